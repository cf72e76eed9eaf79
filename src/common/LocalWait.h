#pragma once

// The program's one local event loop: the few places that must not return before something
// asynchronous is over (a window opened from inside a call, the start-up pause) wait here, while
// the windows keep painting and the timers and queued calls keep running. What the user may
// click meanwhile is decided by the windows' modality, not here.
//
// Nothing else runs a QEventLoop or calls processEvents in a loop: work that takes long runs on
// a BackgroundTask and hands its result back.

#include "common/BackgroundTask.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

class QEventLoop;

// Runs the event loop until finish() is called (at once when it was called before exec()).
class LocalWait
{
public:
    LocalWait();
    ~LocalWait();
    LocalWait(const LocalWait&) = delete;
    LocalWait& operator=(const LocalWait&) = delete;

    void exec();
    void finish();
    bool finished() const { return m_finished; }
    // The object that lives as long as the wait: the owner of timers and tasks it waits for.
    QObject* context() const;

private:
    std::unique_ptr<QEventLoop> m_loop;
    bool m_finished = false;
};

// Shows nothing itself: returns once `object` has been destroyed (a window with
// Qt::WA_DeleteOnClose, shown by the caller just before).
void WaitUntilDestroyed(QObject* object);

// Runs job(TaskControl&) on a BackgroundTask while the event loop waits, idle, for at least
// minimumMs; returns the job's outcome once both are over. An exception of the job comes back
// as TaskStatus::Failed with its message.
template <typename Job> auto RunDuringPause(int minimumMs, Job job)
{
    using Result = std::decay_t<std::invoke_result_t<Job&, TaskControl&>>;
    LocalWait wait;
    TaskOutcome<Result> outcome;
    bool paused = minimumMs <= 0;
    bool done = false;
    QTimer::singleShot(std::max(minimumMs, 0), wait.context(), [&] {
        paused = true;
        if (done)
            wait.finish();
    });
    StartBackgroundTask(wait.context(), std::move(job), [&](TaskOutcome<Result> ended) {
        outcome = std::move(ended);
        done = true;
        if (paused)
            wait.finish();
    });
    wait.exec();
    return outcome;
}
