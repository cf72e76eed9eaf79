#pragma once

#include "server/ServerEndpoints.h"
#include "sync/SyncRun.h"

#include <QThread>

// The worker of one synchronisation run. It opens its own connection to the database file
// (with a busy timeout) and its own server module, runs SyncRun and hands every log line and
// progress change to the thread that owns it through queued signals; it never touches a
// window. The outcome is read after finished().
class TVerificaProcessoThread : public QThread
{
    Q_OBJECT

public:
    struct Settings
    {
        QString databasePath;
        ServerEndpoints endpoints = ServerEndpoints::BuiltIn();
        ConnectionLimits limits;
        datasync::SyncOptions options;
        AppContext* app = &App();
        datasync::IOpenOrderRepricer* repricer = nullptr;
    };

    explicit TVerificaProcessoThread(Settings settings, QObject* parent = nullptr);

    // Valid once the thread has finished.
    datasync::SyncOutcome outcome() const { return m_outcome; }

signals:
    void logLine(const QString& line);
    void progressChanged(const QString& step, qint64 done, qint64 total);

protected:
    void run() override;

private:
    Settings m_settings;
    datasync::SyncOutcome m_outcome;
};
