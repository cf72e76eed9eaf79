// The ThreadSanitizer build still follows a thread that started a program. The synchronisation
// tests start the reference server on the main thread and then hand the rows of streamed answers
// between the reading thread and the main thread. When the sanitizer took the started program's
// bookkeeping for the parent's own (tests/support/ThreadSanitizerClone.cpp), it lost sight of the
// main thread's locks, and each hand-over was reported as a race; with another thread alive at the
// start, as here, it ends the program at the next thread it starts. Outside that build there is
// nothing to show, and the test is skipped.
#include "support/TestSupport.h"

#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(ThreadSanitizerBuild, AThreadThatStartedAProgramStillHandsValuesOverUnderItsLocks)
{
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "only the ThreadSanitizer build watches the hand-over";
#endif
    // The program starts while another thread runs (the sanitizer's fork bookkeeping differs for a
    // lone thread).
    std::mutex startMutex;
    std::condition_variable startDone;
    bool programEnded = false;
    std::thread bystander([&] {
        std::unique_lock lock(startMutex);
        startDone.wait(lock, [&] { return programEnded; });
    });
    const testsupport::ProcessResult started = testsupport::RunProcess(QStringLiteral("/bin/true"), {});
    {
        std::lock_guard lock(startMutex);
        programEnded = true;
    }
    startDone.notify_one();
    bystander.join();
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();

    // The same hand-over as the streamed answers': a queue under a std::mutex, a condition variable
    // for "something arrived or the producer ended", the consumer on the thread that started the
    // program. A report of the sanitizer fails the test program.
    constexpr int kValues = 2000;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<int> queue;
    bool finished = false;
    std::thread producer([&] {
        for (int value = 0; value < kValues; ++value) {
            {
                std::lock_guard lock(mutex);
                queue.push_back(value);
            }
            ready.notify_one();
        }
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        ready.notify_one();
    });
    std::vector<int> received;
    for (;;) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return finished || !queue.empty(); });
        if (queue.empty())
            break;
        received.push_back(queue.front());
        queue.pop_front();
    }
    producer.join();

    ASSERT_EQ(received.size(), size_t(kValues));
    for (int value = 0; value < kValues; ++value)
        ASSERT_EQ(received[size_t(value)], value);
}

} // namespace
