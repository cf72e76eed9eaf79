#include "common/BackgroundTask.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace taskdetail {

struct State
{
    std::atomic_bool cancelRequested{false};
    std::atomic_bool abandoned{false}; // posts and the result are no longer wanted
    std::atomic_bool failed{false};
};

} // namespace taskdetail

namespace {

// Every job thread that has not been deleted yet (owner's thread only).
QSet<QThread*>& LiveThreads()
{
    static QSet<QThread*> threads;
    return threads;
}

// One job's thread. It lives on the owner's thread and deletes itself once the job has returned,
// whether or not its task is still there.
class JobThread : public QThread
{
public:
    JobThread(std::shared_ptr<taskdetail::State> state, std::function<bool(TaskControl&)> body)
        : m_state(std::move(state)), m_body(std::move(body))
    {
        LiveThreads().insert(this);
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    }
    ~JobThread() override { LiveThreads().remove(this); }

protected:
    void run() override
    {
        TaskControl control(m_state, this);
        if (!m_body(control))
            m_state->failed = true;
        m_body = nullptr; // the job's captures go with the thread that used them
    }

private:
    std::shared_ptr<taskdetail::State> m_state;
    std::function<bool(TaskControl&)> m_body;
};

} // namespace

TaskControl::TaskControl(std::shared_ptr<taskdetail::State> state, QThread* thread)
    : m_state(std::move(state)), m_thread(thread)
{
}

bool TaskControl::cancelled() const
{
    return m_state->cancelRequested;
}

void TaskControl::post(std::function<void()> call) const
{
    // Queued on the thread object, which lives on the owner's thread until after the job ends.
    QMetaObject::invokeMethod(
        m_thread,
        [state = m_state, call = std::move(call)] {
            if (!state->abandoned)
                call();
        },
        Qt::QueuedConnection);
}

BackgroundTask::BackgroundTask(QObject* owner, TaskOptions options)
    : QObject(owner), m_options(options), m_state(std::make_shared<taskdetail::State>())
{
}

BackgroundTask::~BackgroundTask()
{
    if (!m_completed) {
        m_state->abandoned = true;
        m_state->cancelRequested = true;
    }
}

void BackgroundTask::start(std::function<bool(TaskControl&)> body, std::function<void(TaskStatus)> completion)
{
    m_complete = std::move(completion);
    auto* thread = new JobThread(m_state, std::move(body));
    m_thread = thread;
    connect(thread, &QThread::finished, this, &BackgroundTask::jobEnded);
    if (m_options.timeLimitMs > 0)
        QTimer::singleShot(m_options.timeLimitMs, this, [this] {
            if (m_completed)
                return;
            m_state->cancelRequested = true;
            complete(TaskStatus::TimedOut);
        });
    thread->start();
}

void BackgroundTask::cancel()
{
    m_state->cancelRequested = true;
}

bool BackgroundTask::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool BackgroundTask::waitForJob(int milliseconds)
{
    if (!m_thread)
        return true;
    return milliseconds < 0 ? m_thread->wait() : m_thread->wait(QDeadlineTimer(milliseconds));
}

void BackgroundTask::jobEnded()
{
    if (m_completed)
        return;
    if (m_state->failed)
        complete(TaskStatus::Failed);
    else if (m_state->cancelRequested)
        complete(TaskStatus::Cancelled);
    else
        complete(TaskStatus::Finished);
}

void BackgroundTask::complete(TaskStatus status)
{
    m_completed = true;
    m_state->abandoned = true;
    deleteLater();
    // Moved out first: the completion may delete the owner, and with it this task.
    auto done = std::move(m_complete);
    m_complete = nullptr;
    done(status);
}

void BackgroundTask::WaitForAll()
{
    const QList<QThread*> threads = LiveThreads().values();
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
}
