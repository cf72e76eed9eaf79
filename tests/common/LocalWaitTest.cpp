#include "common/LocalWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class LocalWaitTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        BackgroundTask::WaitForAll();
        QCoreApplication::processEvents();
    }
};

// The pause and the job both end before the result comes back, whichever ends first; the job runs
// off the waiting thread and an exception of any kind comes back as a failure, not the end of the
// program.
TEST_F(LocalWaitTest, RunDuringPauseWaitsForTheJobAndThePause)
{
    struct Case
    {
        const char* name;
        int pauseMs;
        int jobMs;
        bool throws;
    };
    const Case cases[] = {
        {"pause longer than the job", 300, 0, false},
        {"job longer than the pause", 0, 300, false},
        {"no pause", 0, 0, false},
        {"job throws during the pause", 200, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qt::HANDLE jobThread = nullptr;
        QElapsedTimer clock;
        clock.start();
        const TaskOutcome<int> outcome = RunDuringPause(c.pauseMs, [&, c](TaskControl&) {
            jobThread = QThread::currentThreadId();
            QThread::msleep(c.jobMs);
            if (c.throws)
                throw std::logic_error("leitura interrompida");
            return 42;
        });
        EXPECT_GE(clock.elapsed(), std::max(c.pauseMs, c.jobMs) - 5);
        EXPECT_NE(jobThread, QThread::currentThreadId());
        if (c.throws) {
            EXPECT_EQ(outcome.status, TaskStatus::Failed);
            EXPECT_EQ(outcome.error, "leitura interrompida");
            EXPECT_FALSE(outcome.value.has_value());
        } else {
            EXPECT_EQ(outcome.status, TaskStatus::Finished);
            ASSERT_TRUE(outcome.value.has_value());
            EXPECT_EQ(*outcome.value, 42);
        }
    }
}

// The waiting thread keeps running its timers and queued calls during the pause.
TEST_F(LocalWaitTest, TheEventLoopRunsWhileItWaits)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    RunDuringPause(200, [](TaskControl&) { return 0; });
    EXPECT_GE(ticks, 3);
}

TEST_F(LocalWaitTest, WaitUntilDestroyedReturnsWhenTheObjectGoes)
{
    auto* window = new QObject;
    bool gone = false;
    QObject::connect(window, &QObject::destroyed, [&gone] { gone = true; });
    QTimer::singleShot(50, window, [window] { window->deleteLater(); });
    WaitUntilDestroyed(window);
    EXPECT_TRUE(gone);

    // Finished before it started: exec() does not wait at all.
    LocalWait wait;
    wait.finish();
    QElapsedTimer clock;
    clock.start();
    wait.exec();
    EXPECT_TRUE(wait.finished());
    EXPECT_LT(clock.elapsed(), 1000);
}

} // namespace
