/*
 * Tests StartBackgroundTask. The job runs on another thread, sends closures to the owner's thread
 * through control.post, and reports a single TaskOutcome to the completion callback on the owner's
 * thread. The tests run the event loop themselves through processEventsUntil, because posts and
 * the completion arrive as events. They cover a normal finish, a thrown exception, cancellation, a
 * time limit and an owner destroyed before its job ends, and the fixture's TearDown waits for
 * every task so no job outlives the locals it captured by reference.
 */
#include "common/BackgroundTask.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Runs the event loop until done() holds or the time is up.
bool processEventsUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    // Each round processes events for at most 20 ms; done() is asked once more after the loop, so
    // a condition met in the last round still counts.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class BackgroundTaskTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Waits for every job first, since jobs capture test locals by reference; processEvents
        // then runs whatever they left queued.
        BackgroundTask::WaitForAll();
        QCoreApplication::processEvents();
    }
    // Parent of the tasks in most tests; a running task shows up among its children, which the
    // first test uses to watch the handle go away.
    QObject owner;
};

TEST_F(BackgroundTaskTest, TheJobRunsElsewhereAndItsPostsAndCompletionArriveInOrderOnTheOwnersThread)
{
    QStringList events;
    Qt::HANDLE jobThread = nullptr;
    // Stays empty until the completion runs, which is what the waiting loops test for.
    std::optional<TaskOutcome<int>> outcome;
    StartBackgroundTask(
        &owner,
        [&jobThread, &events](TaskControl& control) {
            jobThread = QThread::currentThreadId();
            for (int i = 1; i <= 3; ++i)
                control.post([i, &events] { events << QStringLiteral("linha %1").arg(i); });
            return 42;
        },
        [&](TaskOutcome<int> result) {
            events << QStringLiteral("fim");
            EXPECT_EQ(QThread::currentThread(), owner.thread());
            outcome = result;
        });
    ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
    // Thread ids are compared, showing the job ran on a thread other than the test's.
    EXPECT_NE(jobThread, QThread::currentThreadId());
    EXPECT_EQ(events, QStringList({"linha 1", "linha 2", "linha 3", "fim"}));
    EXPECT_EQ(outcome->status, TaskStatus::Finished);
    EXPECT_EQ(outcome->value, 42);
    // The handle goes once completed (deleted by the event loop after the completion ran).
    EXPECT_TRUE(processEventsUntil([&] { return owner.findChildren<BackgroundTask*>().isEmpty(); }));
}

TEST_F(BackgroundTaskTest, AThrowingJobFailsWithItsMessage)
{
    std::optional<TaskOutcome<QString>> outcome;
    StartBackgroundTask(
        &owner, [](TaskControl&) -> QString { throw std::runtime_error("Conexão recusada"); },
        [&](TaskOutcome<QString> result) { outcome = std::move(result); });
    ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->status, TaskStatus::Failed);
    EXPECT_EQ(outcome->error, QStringLiteral("Conexão recusada"));
    EXPECT_FALSE(outcome->value.has_value());
}

TEST_F(BackgroundTaskTest, CancelAsksTheJobAndTheCompletionWaitsForIt)
{
    std::atomic_bool started{false};
    std::optional<TaskOutcome<int>> outcome;
    QPointer<BackgroundTask> task = StartBackgroundTask(
        &owner,
        [&started](TaskControl& control) {
            started = true;
            int rounds = 0;
            // The loop ends only once cancellation is seen, so rounds counts the work done, and a
            // cancelled outcome still carries it.
            while (!control.cancelled()) {
                ++rounds;
                QThread::msleep(5);
            }
            return rounds;
        },
        [&](TaskOutcome<int> result) { outcome = result; });
    ASSERT_TRUE(processEventsUntil([&] { return started.load(); }));
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isRunning());
    // cancel only asks; the completion waits until the job has returned.
    task->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->status, TaskStatus::Cancelled);
    ASSERT_TRUE(outcome->value.has_value()) << "the job returned what it had";
    EXPECT_GT(*outcome->value, 0);
}

TEST_F(BackgroundTaskTest, TheTimeLimitCompletesAtOnceAndDropsTheLateResultAndPosts)
{
    // release holds the job past the 50 ms limit, so the time-out fires while the job is still
    // running.
    std::atomic_bool release{false};
    std::atomic_bool sawCancel{false};
    int completions = 0;
    bool latePostRan = false;
    std::optional<TaskOutcome<int>> outcome;
    StartBackgroundTask(
        &owner,
        [&](TaskControl& control) {
            while (!release)
                QThread::msleep(5);
            sawCancel = control.cancelled();
            control.post([&latePostRan] { latePostRan = true; });
            return 7;
        },
        [&](TaskOutcome<int> result) {
            ++completions;
            outcome = result;
        },
        {.timeLimitMs = 50});
    ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->status, TaskStatus::TimedOut);
    EXPECT_FALSE(outcome->value.has_value());

    // Released only after the timed-out completion: the job then sees cancellation set, and its
    // late post and its value must both be dropped.
    release = true;
    BackgroundTask::WaitForAll();
    QCoreApplication::processEvents();
    // A second pass gives any queued post or second completion a chance to run before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(latePostRan);
    EXPECT_EQ(completions, 1);
}

TEST_F(BackgroundTaskTest, AnOwnerDestroyedFirstGetsNoCompletionAndTheJobIsAskedToStop)
{
    // The owner lives in a unique_ptr so it can be destroyed while the job runs.
    auto transientOwner = std::make_unique<QObject>();
    std::atomic_bool started{false};
    std::atomic_bool sawCancel{false};
    bool completed = false;
    bool postRan = false;
    StartBackgroundTask(
        transientOwner.get(),
        [&](TaskControl& control) {
            started = true;
            // The 5 second cap keeps the job from spinning forever if destroying the owner never
            // asks it to stop.
            QDeadlineTimer limit(5000);
            while (!control.cancelled() && !limit.hasExpired())
                QThread::msleep(5);
            sawCancel = control.cancelled();
            control.post([&postRan] { postRan = true; });
            return 1;
        },
        [&completed](TaskOutcome<int>) { completed = true; });
    ASSERT_TRUE(processEventsUntil([&] { return started.load(); }));
    // Destroying the owner must ask the job to stop and drop both its post and its completion.
    transientOwner.reset();
    BackgroundTask::WaitForAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(postRan);
}

} // namespace
