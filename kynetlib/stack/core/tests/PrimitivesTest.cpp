/*
 * Exercises three building blocks on their own, with no link or router: a semaphore, an error
 * object that adds errno's text, and a service that starts and stops threads. The semaphore's
 * waits return true for a time-out and false for a signal, so the expectations read the other way
 * round from a usual try-wait. The thread tests pass state in as a raw pointer or through lambda
 * captures, and use a semaphore to hold one thread back past its stop time-out.
 */
#include "stack/core/KySemaphore.h"
#include "stack/core/KySystemError.h"
#include "stack/core/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

using namespace ky;
using namespace std::chrono_literals;

TEST(KySemaphore, AutoResetTwoStates)
{
    KySemaphore s;
    EXPECT_TRUE(s.timedwait(0));   // unsignalled: timed out at once
    s.signal();
    EXPECT_FALSE(s.timedwait(0));  // signalled once
    EXPECT_TRUE(s.timedwait(0));   // consumed
    s.signal();
    s.signal();                    // two signals release one waiter
    EXPECT_FALSE(s.wait());
    // The single wait above used up both signals; a counting semaphore would still hold one and
    // return false here.
    EXPECT_TRUE(s.timedwait(20));
    s.signal();
    s.reset();
    EXPECT_TRUE(s.timedwait(0));
}

TEST(KySemaphore, WakesWaiterOnAnotherThread)
{
    KySemaphore s;
    std::thread signaller([&] {
        // The pause lets the main thread block first, but the result does not hang on it: an early
        // signal is kept and the wait still returns false.
        std::this_thread::sleep_for(20ms);
        s.signal();
    });
    EXPECT_FALSE(s.timedwait(5000));
    signaller.join();
}

TEST(KySystemError, TextThenErrorText)
{
    // Set errno directly before the constructor, since a library call in between could change the
    // code it picks up.
    errno = EINVAL;
    KySystemError named("KySemaphore::signal()");
    EXPECT_EQ(std::string(named.what()), std::string("KySemaphore::signal()") + std::strerror(EINVAL));
    errno = ENOENT;
    KySystemError empty("");
    EXPECT_EQ(std::string(empty.what()), std::strerror(ENOENT));
}

TEST(WorkerThread, StartStopAndPriorities)
{
    WorkerThread& threads = WorkerThread::Instance();
    EXPECT_EQ(&threads, &WorkerThread::Instance());

    std::atomic<bool> ran{false};
    auto* handle = threads.Start(
        [](void* arg) -> uint32_t {
            static_cast<std::atomic<bool>*>(arg)->store(true);
            return 42;
        },
        &ran, 3);  // a refused priority still starts the thread
    ASSERT_NE(handle, nullptr);
    // The requested 3 was refused, so the thread has priority 0. The calls below show -3 and 3
    // refused, -2 accepted, and a refusal leaving the earlier value in place.
    EXPECT_EQ(threads.GetPriority(handle), 0);
    EXPECT_FALSE(threads.SetPriority(handle, -3));
    EXPECT_TRUE(threads.SetPriority(handle, -2));
    EXPECT_EQ(threads.GetPriority(handle), -2);
    EXPECT_FALSE(threads.SetPriority(handle, 3));
    EXPECT_EQ(threads.GetPriority(handle), -2);
    uint32_t exitCode = 0;
    EXPECT_TRUE(threads.Stop(handle, 2000, exitCode));
    EXPECT_EQ(exitCode, 42u);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(threads.Suspend(nullptr));
    EXPECT_EQ(threads.Start(nullptr, nullptr, 0), nullptr);
}

TEST(WorkerThread, StopTimesOutAndLeavesThreadToFinish)
{
    KySemaphore release;
    // Captured by value, so the thread shares ownership of the flag. The semaphore is captured by
    // reference and must outlive the thread's wait.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto* handle = WorkerThread::Instance().Start(
        [&release, finished]() -> uint32_t {
            release.wait();
            finished->store(true);
            return 0;
        },
        0, "slow");
    ASSERT_NE(handle, nullptr);
    uint32_t exitCode = 0;
    // The library lives in other programs' processes: a thread left running
    // is its owner's to trace, never a line on the host's error output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WorkerThread::Instance().Stop(handle, 20, exitCode));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(exitCode, WorkerThread::kTerminatedExitCode);
    release.signal();  // the thread was left running, never killed
    // Polls for about a second, 500 rounds of 2 ms, so that the thread is past its use of the
    // local semaphore before the test returns.
    for (int i = 0; i < 500 && !finished->load(); ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(finished->load());
}
