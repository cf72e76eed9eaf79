#include "sync/TVerificaProcessoThread.h"

#include "store/LocalDatabase.h"

namespace {

// Forwards the run's reports as the thread's signals.
class SignalObserver : public datasync::ISyncObserver
{
public:
    explicit SignalObserver(TVerificaProcessoThread& thread) : m_thread(thread) {}
    void logLine(const QString& line) override { emit m_thread.logLine(line); }
    void progress(const QString& step, qint64 done, qint64 total) override
    {
        emit m_thread.progressChanged(step, done, total);
    }

private:
    TVerificaProcessoThread& m_thread;
};

} // namespace

TVerificaProcessoThread::TVerificaProcessoThread(Settings settings, QObject* parent)
    : QThread(parent), m_settings(std::move(settings))
{
}

void TVerificaProcessoThread::run()
{
    SignalObserver observer(*this);
    m_outcome = {};
    try {
        store::Database db = store::Database::open(m_settings.databasePath);
        db.setBusyTimeout(store::kBusyTimeoutMs);
        TClientModule module(m_settings.endpoints, m_settings.limits);
        datasync::SyncRun run(db, *m_settings.app, module, observer, m_settings.repricer, m_settings.options);
        m_outcome = run.Execute();
    } catch (const std::exception& error) {
        // The database could not be opened: nothing was done.
        observer.logLine(QString::fromUtf8(error.what()));
        m_outcome.failed = true;
    }
}
