#include "store/LogCheckpointer.h"

#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace store {

struct LogCheckpointer::Worker
{
    Database connection;
    std::mutex mutex;
    std::condition_variable wake;
    bool due = false;
    bool stop = false;
    std::thread thread;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return due || stop; });
            if (!due)
                return; // stopped, nothing left to copy
            due = false;
            lock.unlock();
            const int rc = sqlite3_wal_checkpoint_v2(connection.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                     nullptr, nullptr);
            if (rc != SQLITE_OK && rc != SQLITE_BUSY)
                qCWarning(lcStore) << "log copy failed:" << sqlite3_errmsg(connection.handle());
            lock.lock();
        }
    }

    // Called by the engine on the writer's thread after each commit, with the log's size in pages.
    static int afterCommit(void* self, sqlite3*, const char*, int pages)
    {
        auto* worker = static_cast<Worker*>(self);
        if (pages >= kPagesBeforeCopy) {
            {
                std::lock_guard lock(worker->mutex);
                worker->due = true;
            }
            worker->wake.notify_one();
        }
        return SQLITE_OK;
    }
};

LogCheckpointer::LogCheckpointer(Database& writer) : m_writer(writer)
{
    try {
        if (writer.scalar(QStringLiteral("PRAGMA journal_mode"))
                .toString()
                .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return;
        auto worker = std::make_unique<Worker>();
        worker->connection = Database::open(writer.path());
        worker->connection.setBusyTimeout(0); // a passive copy never waits
        // A first read opens the log: until then the connection does not know the file uses one.
        worker->connection.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        m_worker = std::move(worker);
    } catch (const DbError& e) {
        qCWarning(lcStore) << "log copies stay with the writer:" << e.what();
        return;
    }
    m_worker->thread = std::thread([worker = m_worker.get()] { worker->run(); });
    sqlite3_wal_hook(writer.handle(), &Worker::afterCommit, m_worker.get());
}

LogCheckpointer::~LogCheckpointer()
{
    if (!m_worker)
        return;
    // Back to the engine's own copies after the writer's commits (this replaces the hook).
    sqlite3_wal_autocheckpoint(m_writer.handle(), kPagesBeforeCopy);
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->stop = true;
    }
    m_worker->wake.notify_one();
    m_worker->thread.join();
}

} // namespace store
