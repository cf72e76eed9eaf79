#pragma once

#include "store/Database.h"
#include "store/LocalDatabase.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class SingleInstanceGuard;
class TClientModule;
class TfrmAcesso;
class TfrmPrincipal;
class QWidget;

// How the program starts; tests change what touches the machine.
struct StartupOptions
{
    QStringList arguments;   // the command line (for --app-dir)
    QString executableDir;   // the executable's folder
    QString guardName;       // name of the single-instance guard
    int splashWaitMs = 1500; // the pause while the splash shows
    // Starts the program again after an update (QProcess::startDetached by default).
    std::function<bool(const QString& program, const QStringList& arguments)> launch;
    // Opens, checks and upgrades DADOS.FRM in the folder given, off the UI thread
    // (store::OpenLocalDatabase when empty).
    std::function<store::LocalDatabaseResult(const QString& appDir)> openDatabase;

    static StartupOptions FromCommandLine(const QStringList& arguments);
};

// One run of the program: the start-up sequence, the windows and what they share.
class ProgramSession
{
public:
    explicit ProgramSession(StartupOptions options);
    ~ProgramSession();

    // The start-up: guard, splash, database, server module, login, context and main window.
    // True when the main window is ready to be shown; false when the program ends (exitCode()).
    bool StartApplication();

    int exitCode() const { return m_exitCode; }
    TfrmPrincipal* MainWindow() const { return m_main.get(); }
    store::Database& Database() { return m_db; }
    TClientModule* Server() const { return m_server.get(); }
    bool ProgramEndRequested() const { return m_endRequested; }

    // The application update window over parent; the program ends (and restarts after a
    // successful update) when it is done.
    void OpenApplicationUpdate(QWidget* parent);
    // Ends the program: releases the guard, starts the program again when asked, closes the windows.
    void EndProgram(bool restart, int exitCode);

    // Shows the main window and runs the event loop until the program ends.
    int RunEventLoop();

private:
    bool acquireGuard();
    bool openDatabase(store::LocalDatabaseResult result);
    bool login();
    void loadContext();
    void openSynchronisation(TfrmPrincipal& main, bool forced);

    StartupOptions m_options;
    std::unique_ptr<SingleInstanceGuard> m_guard;
    store::Database m_db;
    std::unique_ptr<TClientModule> m_server;
    std::unique_ptr<TfrmPrincipal> m_main;
    TfrmAcesso* m_login = nullptr;
    int m_exitCode = 0;
    bool m_endRequested = false;
    bool m_eventLoopRunning = false;
};

// main(): the application object, the theme, the session and the event loop.
int RunProgram(int argc, char** argv);
