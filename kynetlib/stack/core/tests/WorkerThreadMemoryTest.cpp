// A worker thread started when memory runs out: whichever allocation of the
// start fails, the start returns null (no thread runs) and throws nothing,
// so that an owner that starts two threads can stop the first.
#include "stack/core/WorkerThread.h"

#include "ScarceMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace ky {
namespace {

// Every allocation the start makes on the caller's thread fails in turn
// (the first, then the second with the first granted, ...) until a start
// needs no more than were granted: each start that met a failure returns
// null without an exception and leaves no thread behind; the last starts
// its thread, which runs.
TEST(WorkerThreadMemory, AStartThatRunsOutOfMemoryReturnsNullAndThrowsNothing)
{
    std::atomic<int> ran {0};
    const std::function<uint32_t()> body = [&ran] {
        ++ran;
        return 7u;
    };
    WorkerThread::ThreadHandle started = nullptr;
    long granted = 0;
    for (; granted < 64 && started == nullptr; ++granted) {
        SCOPED_TRACE(granted);
        bool threw = false;
        try {
            const test::ScarceMemory scarce(granted);
            started = WorkerThread::Instance().Start(body, 0, "memory");
        } catch (...) {
            threw = true;
        }
        EXPECT_FALSE(threw) << "with " << granted << " allocations granted";
        if (started == nullptr) {
            EXPECT_EQ(ran.load(), 0) << "a start that returned null left a thread running";
        }
    }
    ASSERT_NE(started, nullptr) << "a start with memory enough";
    EXPECT_GT(granted, 1) << "the start allocates more than once: the row shows nothing otherwise";
    uint32_t exitCode = 0;
    EXPECT_TRUE(WorkerThread::Instance().Stop(started, 5000, exitCode));
    EXPECT_EQ(exitCode, 7u);
    EXPECT_EQ(ran.load(), 1);
}

} // namespace
} // namespace ky
