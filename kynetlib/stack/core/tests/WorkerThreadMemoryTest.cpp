// A worker thread started when memory runs out: whichever allocation of the
// start fails, the start returns null (no thread runs) and throws nothing,
// so that an owner that starts two threads can stop the first.
#include "stack/core/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// The allocations of this thread still to succeed before every further one
// fails; -1: none fails.
thread_local long t_allocationsLeft = -1;

bool Refused()
{
    if (t_allocationsLeft < 0) return false;
    if (t_allocationsLeft == 0) return true;
    --t_allocationsLeft;
    return false;
}
} // namespace

void* operator new(std::size_t size)
{
    if (Refused()) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Refused() ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
// g++ cannot see that these frees pair with the mallocs above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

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
        {
            t_allocationsLeft = granted;
            try {
                started = WorkerThread::Instance().Start(body, 0, "memory");
            } catch (...) {
                threw = true;
            }
            t_allocationsLeft = -1;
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
