#pragma once

// Background work for windows: a job runs on a thread of its own and returns plain data; its
// completion runs on the owner's thread (the UI thread) with the outcome.
//
//   struct Found { QList<Customer> customers; };
//   m_search = StartBackgroundTask(
//       this,
//       [path = m_db.path(), filter](TaskControl& control) {
//           store::Database db = store::Database::open(path); // a job opens its own connection
//           db.setBusyTimeout(store::kBusyTimeoutMs);
//           Found found;
//           ... if (control.cancelled()) return found; ...
//           control.post([line] { /* runs on the UI thread, in order, before the completion */ });
//           return found;
//       },
//       [this](TaskOutcome<Found> outcome) {
//           if (outcome.status == TaskStatus::Finished)
//               show(outcome.value->customers);
//           else if (outcome.status == TaskStatus::Failed)
//               ShowMessage(MessageKind::Error, "Erro na busca: " + outcome.error);
//       },
//       {.timeLimitMs = 60000});
//   ...
//   if (m_search) m_search->cancel(); // m_search is a QPointer<BackgroundTask>
//
// Rules:
// - The job captures copies (texts, settings, a database path, a context copy), never a widget
//   or the UI thread's connection: it may outlive its owner.
// - An exception thrown by the job ends it as TaskStatus::Failed with the exception's message.
// - The completion runs once, on the owner's thread, after every posted call; never after the
//   owner is destroyed (the job is then asked to stop and its result dropped).
// - Cancellation is cooperative: cancel() asks, the job looks at control.cancelled(); the
//   completion still waits for the job and reports Cancelled.
// - A time limit does not wait: when it passes, the completion runs at once with TimedOut and
//   the job, asked to stop, ends on its own; its late result and posts are dropped.
// - The program calls BackgroundTask::WaitForAll() before it ends.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;

enum class TaskStatus
{
    Finished,  // the job returned
    Failed,    // the job threw: TaskOutcome::error holds the message
    Cancelled, // cancel() was asked before the job returned
    TimedOut,  // the time limit passed first; no value
};

template <typename Result> struct TaskOutcome
{
    TaskStatus status = TaskStatus::Failed;
    std::optional<Result> value; // what the job returned (Finished; also Cancelled when it still returned)
    QString error;               // the exception's message (Failed)
};

struct TaskOptions
{
    int timeLimitMs = 0; // 0: no limit
};

namespace taskdetail {
struct State;
}

class BackgroundTask;

// Starts job(TaskControl&) -> Result on a new thread; done(TaskOutcome<Result>) runs on the
// owner's thread. Returns the handle (owned by owner; keep it in a QPointer).
template <typename Job, typename Done>
BackgroundTask* StartBackgroundTask(QObject* owner, Job job, Done done, TaskOptions options = {});

// What a running job sees of its task.
class TaskControl
{
public:
    TaskControl(std::shared_ptr<taskdetail::State> state, QThread* thread);
    // True once the owner asked to stop (cancel(), time limit, owner destroyed).
    bool cancelled() const;
    // Runs call on the owner's thread, in the order posted, before the completion; dropped once
    // the task has been abandoned (owner destroyed, time limit passed).
    void post(std::function<void()> call) const;

private:
    std::shared_ptr<taskdetail::State> m_state;
    QThread* m_thread;
};

// The owner's handle of one running job; a child of the owner, deleted after the completion.
class BackgroundTask : public QObject
{
    Q_OBJECT

public:
    ~BackgroundTask() override;

    void cancel();
    bool isRunning() const;
    // Blocks until the job has returned (tests; -1 waits without limit). The completion still
    // needs the owner's event loop.
    bool waitForJob(int milliseconds = -1);

    // Waits for every job still running, those abandoned by their owners included.
    static void WaitForAll();

private:
    template <typename Job, typename Done>
    friend BackgroundTask* StartBackgroundTask(QObject* owner, Job job, Done done, TaskOptions options);

    BackgroundTask(QObject* owner, TaskOptions options);
    // body returns false when the job threw.
    void start(std::function<bool(TaskControl&)> body, std::function<void(TaskStatus)> completion);
    void jobEnded();
    void complete(TaskStatus status);

    TaskOptions m_options;
    std::shared_ptr<taskdetail::State> m_state;
    QPointer<QThread> m_thread;
    std::function<void(TaskStatus)> m_complete;
    bool m_completed = false;
};

template <typename Job, typename Done>
BackgroundTask* StartBackgroundTask(QObject* owner, Job job, Done done, TaskOptions options)
{
    using Result = std::decay_t<std::invoke_result_t<Job&, TaskControl&>>;
    static_assert(!std::is_void_v<Result>, "a background job returns its data");
    auto result = std::make_shared<std::optional<Result>>();
    auto error = std::make_shared<QString>();
    auto* task = new BackgroundTask(owner, options);
    task->start(
        [job = std::move(job), result, error](TaskControl& control) mutable {
            try {
                result->emplace(job(control));
                return true;
            } catch (const std::exception& e) {
                *error = QString::fromUtf8(e.what());
            } catch (...) {
                *error = QStringLiteral("erro desconhecido");
            }
            return false;
        },
        [done = std::move(done), result, error](TaskStatus status) mutable {
            TaskOutcome<Result> outcome;
            outcome.status = status;
            // A job that timed out may still be writing its result: it is not read.
            if (status != TaskStatus::TimedOut) {
                outcome.value = std::move(*result);
                outcome.error = *error;
            }
            done(std::move(outcome));
        });
    return task;
}
