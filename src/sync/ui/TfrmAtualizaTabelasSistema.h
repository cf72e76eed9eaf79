#pragma once

#include "common/ui/BusyCursor.h"
#include "sync/SyncRun.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class BackgroundTask;

// ":: Atualização das Tabelas do Sistema": runs a synchronisation on a worker thread and shows
// its log and progress. Opened modally by the main window, which reacts to its signals (side
// bar, date of the last synchronisation, picture download, application update, end of the
// program). In the forced mode (IniciaAutomatico) the run starts as the window is shown and
// the program may not be used until a run succeeds: closing the window then asks the program
// to end (programEndRequested) instead of ending it here.
class TfrmAtualizaTabelasSistema : public QDialog
{
    Q_OBJECT

public:
    // `db` is the UI thread's connection (release notes, erase request); the worker opens its own
    // connection to the same file.
    explicit TfrmAtualizaTabelasSistema(store::Database& db, QWidget* parent = nullptr);
    ~TfrmAtualizaTabelasSistema() override;

    bool IniciaAutomatico() const { return m_iniciaAutomatico; }
    void SetIniciaAutomatico(bool forced) { m_iniciaAutomatico = forced; }
    // The later order repricing plugs in here; without it open orders are reported as not repriced.
    void SetOpenOrderRepricer(datasync::IOpenOrderRepricer* repricer) { m_repricer = repricer; }
    // A line from the repricer joins the log (UI thread).
    void AppendLogLine(const QString& line) { appendLog(line); }

    bool IsRunning() const { return !m_run.isNull(); }
    // True once the window decided that the program has to end (forced mode closed, erase request).
    bool ProgramMustEnd() const { return m_programMustEnd; }
    const datasync::SyncOutcome& LastOutcome() const { return m_outcome; }

    void btAtualizarClick();
    void btFecharClick();
    void btHistoricoClick();

signals:
    void mainNavigationEnabled(bool enabled);     // the main window's side bar
    void lastUpdateChanged();                     // show the date of the last synchronisation
    void imagesDownloadRequested(bool allImages); // start the picture download after a success
    void applicationUpdateRequested();            // the server expects another version
    void startupSyncCleared();                    // clear the main window's update-at-start flag
    void programEndRequested();                   // the program must end now
    void runFinished(bool succeeded);             // after the completion was handled

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWidgets();
    void appendLog(const QString& line);
    void showProgress(const QString& step, qint64 done, qint64 total);
    void FinalizaAtualizacao(const datasync::SyncOutcome& outcome);
    void requestProgramEnd();
    void closeNormally();

    store::Database& m_db;
    datasync::IOpenOrderRepricer* m_repricer = nullptr;
    bool m_iniciaAutomatico = false;
    bool m_programMustEnd = false;
    bool m_firstShow = true;
    bool m_closing = false;
    QPointer<BackgroundTask> m_run; // TVerificaProcessoThread
    datasync::SyncOutcome m_outcome;

    QListWidget* m_log = nullptr;
    QProgressBar* m_progress = nullptr;
    QProgressBar* m_busy = nullptr;
    BusyState m_busyState; // a run: the bar shown, the buttons and the option disabled
    QCheckBox* m_full = nullptr;
    QCheckBox* m_allImages = nullptr;
    QPushButton* m_btAtualizar = nullptr;
    QPushButton* m_btHistorico = nullptr;
    QPushButton* m_btFechar = nullptr;
};
