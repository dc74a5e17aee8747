#include "model/monitor/NetworkTrafficTranslator.h"
#include "model/monitor/tests/DecodeHelpers.h"
#include "stack/core/PktBuffer.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace ky;
using namespace ky::test;
using Clock = std::chrono::steady_clock;

namespace {

// Blocks every call until released; counts calls; can throw instead.
struct GateSink : IAsyncUpdateHandler {
    std::mutex mutex;
    std::condition_variable cond;
    bool open = true;
    bool failing = false;
    int calls = 0;
    int finished = 0;
    std::vector<std::string> texts;

    void HandleAsyncData(const CVAsyncData* data) override
    {
        std::unique_lock<std::mutex> hold(mutex);
        ++calls;
        texts.push_back(Text(data));
        cond.notify_all();
        cond.wait(hold, [&] { return open; });
        ++finished;
        cond.notify_all();
        if (failing) throw std::runtime_error("sink failure");
    }
    void Open()
    {
        std::lock_guard<std::mutex> hold(mutex);
        open = true;
        cond.notify_all();
    }
    bool WaitCalls(int count, int milliseconds = 2000)
    {
        std::unique_lock<std::mutex> hold(mutex);
        return cond.wait_for(hold, std::chrono::milliseconds(milliseconds), [&] { return calls >= count; });
    }
};

uint32_t Feed(NetworkTrafficTranslator& t, const Bytes& packet, uint32_t point = 1)
{
    PktBuffer tail(packet.data() + 10, uint32_t(packet.size() - 10));
    PktBuffer head(packet.data(), 10, &tail);  // two segments, as the stack sends
    return t.Intercept(point, &head);
}

const Bytes kStatus = ProductEvent(4, {1, 0, 1, 0, 5});

TEST(NetworkTrafficTranslator, PassCodesAndOrderOfDelivery)
{
    GateSink sink;
    NetworkTrafficTranslator t(&sink);
    EXPECT_EQ(Feed(t, kStatus, 1), 3u);
    EXPECT_EQ(Feed(t, ProductEvent(27, {}), 2), 3u);
    EXPECT_EQ(Feed(t, ProductEvent(28, {0, 4}), 4), 8u);
    EXPECT_EQ(Feed(t, Bytes(20, 0), 8), 8u);  // decodes to nothing
    EXPECT_EQ(t.Intercept(1, nullptr), 3u);
    ASSERT_TRUE(sink.WaitCalls(3));
    AsyncRecordDecoder d;
    std::lock_guard<std::mutex> hold(sink.mutex);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{Text(DecodeOne(d, kStatus).get()),
                                                    Text(DecodeOne(d, ProductEvent(27, {})).get()),
                                                    Text(DecodeOne(d, ProductEvent(28, {0, 4})).get())}));
}

TEST(NetworkTrafficTranslator, SinkThatThrowsDoesNotStopTheWorker)
{
    GateSink sink;
    sink.failing = true;
    NetworkTrafficTranslator t(&sink);
    for (int i = 0; i < 5; ++i) Feed(t, kStatus);
    EXPECT_TRUE(sink.WaitCalls(5));
}

TEST(NetworkTrafficTranslator, StopWithWorkQueuedDropsItAndReturnsPromptly)
{
    GateSink sink;
    sink.open = false;
    auto t = std::make_unique<NetworkTrafficTranslator>(&sink);
    for (int i = 0; i < 50; ++i) Feed(*t, kStatus);
    ASSERT_TRUE(sink.WaitCalls(1));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sink.Open();
    });
    const auto start = Clock::now();
    t.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
    opener.join();
    std::lock_guard<std::mutex> hold(sink.mutex);
    EXPECT_EQ(sink.calls, 1);  // the rest was dropped with the translator
}

TEST(NetworkTrafficTranslator, SinkBlockingPastTheStopTimeIsLeftToFinish)
{
    GateSink sink;  // outlives the detached worker: it is waited for below
    sink.open = false;
    auto t = std::make_unique<NetworkTrafficTranslator>(&sink);
    Feed(*t, kStatus);
    ASSERT_TRUE(sink.WaitCalls(1));
    const auto start = Clock::now();
    t.reset();
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    sink.Open();
    // The detached worker finishes on its own, on state it still holds; the
    // sink must live until its call has returned.
    std::unique_lock<std::mutex> hold(sink.mutex);
    EXPECT_TRUE(sink.cond.wait_for(hold, std::chrono::seconds(2), [&] { return sink.finished == 1; }));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(NetworkTrafficTranslator, DestroyedWhileItsSinkBlocksItFreesTheBacklogAtOnce)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator answers mallinfo2 with its own figures";
    GateSink sink;  // outlives the worker left blocked in it
    sink.open = false;
    auto t = std::make_unique<NetworkTrafficTranslator>(&sink);
    Feed(*t, kStatus);
    ASSERT_TRUE(sink.WaitCalls(1));
    const auto allocated = [] { return static_cast<long>(mallinfo2().uordblks); };
    const long before = allocated();
    for (int i = 0; i < 3000; ++i) Feed(*t, kStatus);
    // Behind the held sink, each update waits as its packet copy (90 bytes).
    const long backlog = allocated() - before;
    ASSERT_GT(backlog, 3000L * 90);
    t.reset();
    EXPECT_LT(allocated() - before, backlog / 10);
    sink.Open();
    std::unique_lock<std::mutex> hold(sink.mutex);
    EXPECT_TRUE(sink.cond.wait_for(hold, std::chrono::seconds(2), [&] { return sink.finished == 1; }));
}

// What a slow sink costs: an update behind it waits as the packet it came in
// and is decoded when its turn comes, so the backlog holds no decoded records
// beyond a handful.
TEST(NetworkTrafficTranslator, AnUpdateBehindAHeldSinkCostsAtMost128Bytes)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator answers mallinfo2 with its own figures";
    GateSink sink;
    sink.open = false;
    NetworkTrafficTranslator t(&sink);
    Feed(t, kStatus);
    ASSERT_TRUE(sink.WaitCalls(1));
    const auto allocated = [] { return static_cast<long>(mallinfo2().uordblks + mallinfo2().hblkhd); };
    const long before = allocated();
    const int total = 20000;
    for (int i = 0; i < total; ++i) Feed(t, ProductEvent(4, {1, uint8_t(i >> 8), uint8_t(i), 0, 5}));
    // Time for RxWorker to decode all it would (before the change: all of it).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double perUpdate = double(allocated() - before) / total;
    EXPECT_LE(perUpdate, 128.0);
    EXPECT_GT(perUpdate, 90.0) << "the updates behind are still there";
    sink.Open();
    EXPECT_TRUE(sink.WaitCalls(1 + total, 60000)) << "every update is delivered: " << sink.calls;
}

TEST(NetworkTrafficTranslator, HeldSinkLosesNothingAndGetsItAllInOrder)
{
    GateSink sink;
    sink.open = false;
    NetworkTrafficTranslator t(&sink);
    Feed(t, kStatus);
    ASSERT_TRUE(sink.WaitCalls(1));
    // TxWorker is held while far more packets arrive than any fixed queue of
    // a few thousand would take; each one's first input is its number.
    const int total = 12000;
    for (int i = 0; i < total; ++i)
        Feed(t, ProductEvent(4, {1, uint8_t(i >> 8), uint8_t(i), 0, 5}));
    sink.Open();
    ASSERT_TRUE(sink.WaitCalls(1 + total, 60000)) << sink.calls;
    AsyncRecordDecoder d;
    std::lock_guard<std::mutex> hold(sink.mutex);
    int firstOut = -1;
    for (int i = 0; i < total && firstOut < 0; ++i)
        if (sink.texts[size_t(i) + 1] != Text(DecodeOne(d, ProductEvent(4, {1, uint8_t(i >> 8), uint8_t(i), 0, 5})).get()))
            firstOut = i;
    EXPECT_EQ(firstOut, -1);
}

} // namespace
