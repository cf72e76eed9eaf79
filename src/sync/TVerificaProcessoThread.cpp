/*
 * Runs one SyncRun on a background task and relays its log lines and progress to the owner's
 * thread through a posting observer. If building the job throws, the worker logs the message and
 * returns a failed outcome. The completion also turns a missing result into a failed outcome and
 * logs its error when there is one, so finished always receives an outcome.
 */
#include "sync/TVerificaProcessoThread.h"

#include "common/BackgroundTask.h"

namespace {

// Posts the run's reports to the owner's thread.
class PostingObserver : public datasync::ISyncObserver
{
public:
    PostingObserver(const TaskControl& control, const TVerificaProcessoThread::Callbacks& callbacks)
        : m_control(control), m_callbacks(callbacks)
    {
    }
    void logLine(const QString& line) override
    {
        if (m_callbacks.logLine)
            m_control.post([log = m_callbacks.logLine, line] { log(line); });
    }
    void progress(const QString& step, qint64 done, qint64 total) override
    {
        if (m_callbacks.progress)
            m_control.post([show = m_callbacks.progress, step, done, total] { show(step, done, total); });
    }

private:
    const TaskControl& m_control;
    // Refers to the callbacks captured by the worker lambda, which outlive this observer because
    // it lives on that lambda's stack.
    const TVerificaProcessoThread::Callbacks& m_callbacks;
};

} // namespace

BackgroundTask* TVerificaProcessoThread::Start(QObject* owner, Settings settings, Callbacks callbacks)
{
    // Copied before callbacks is moved into the worker lambda, because the completion needs these
    // two as well.
    auto finished = callbacks.finished;
    auto logLine = callbacks.logLine;
    return StartBackgroundTask(
        owner,
        [settings = std::move(settings), callbacks = std::move(callbacks)](TaskControl& control) {
            PostingObserver observer(control, callbacks);
            try {
                ServerJob job(control, settings, {}); // progress goes through the observer
                datasync::SyncRun run(job.db, settings.app, job.server, observer, settings.repricer,
                                      settings.options);
                return run.Execute();
            } catch (const std::exception& error) {
                // The database could not be opened: nothing was done.
                observer.logLine(QString::fromUtf8(error.what()));
                datasync::SyncOutcome outcome;
                outcome.failed = true;
                return outcome;
            }
        },
        [finished, logLine](TaskOutcome<datasync::SyncOutcome> result) {
            datasync::SyncOutcome outcome;
            if (result.value) {
                outcome = std::move(*result.value);
            } else {
                outcome.failed = true;
                if (logLine && !result.error.isEmpty())
                    logLine(result.error);
            }
            if (finished)
                finished(outcome);
        });
}
