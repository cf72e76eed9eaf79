#pragma once

#include "sync/ServerJob.h"
#include "sync/SyncRun.h"

#include <functional>

class BackgroundTask;
class QObject;

// The worker of one synchronisation run, on a background task (common/BackgroundTask.h). It
// opens its own connection to the database file (with a busy timeout) and its own server module,
// runs SyncRun on a copy of the program's context and hands every log line and progress change to
// the owner's thread in order; it never touches a window nor the program's context. The outcome
// comes with the completion, where the caller applies it (ApplySyncOutcome) on the UI thread.
class TVerificaProcessoThread
{
public:
    // `app` is what the run reads.
    struct Settings : ServerJobSettings
    {
        datasync::SyncOptions options;
        datasync::IOpenOrderRepricer* repricer = nullptr;
    };

    // Called on the owner's thread.
    struct Callbacks
    {
        std::function<void(const QString& line)> logLine;
        std::function<void(const QString& step, qint64 done, qint64 total)> progress;
        std::function<void(const datasync::SyncOutcome& outcome)> finished; // after every line
    };

    // Starts the run; the handle belongs to owner (keep it in a QPointer).
    static BackgroundTask* Start(QObject* owner, Settings settings, Callbacks callbacks);
};
