// The dispatch centre: order of delivery, handlers coming and going, a
// throwing handler, and stopping while a handler is busy.
#include "LSMDispatchCenter.h"

#include "CVAsyncUpdate.h"
#include "kynetlib/model/monitor/DeliveryList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace ky {
namespace {

using namespace std::chrono_literals;

// Sends a status record whose VM field numbers it.
void Send(IAsyncUpdateHandler& target, uint32_t n)
{
    CVAsyncHeader header;
    CVAsyncUpdate update;
    update.vm = n;
    CVAsyncData data{&header, &update, 0};
    target.HandleAsyncData(&data);
}

class Recorder : public IAsyncUpdateHandler {
public:
    void HandleAsyncData(const CVAsyncData* data) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        seen_.push_back(static_cast<const CVAsyncUpdate*>(data->data)->vm);
        if (throwOn_ == seen_.back())
            throw std::runtime_error("handler failed");
        changed_.notify_all();
    }
    // Waits (up to 2 s) until n records arrived; returns what arrived.
    std::vector<uint32_t> WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, 2s, [&] { return seen_.size() >= n; });
        return seen_;
    }
    void ThrowOn(uint32_t n) { throwOn_ = n; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint32_t> seen_;
    uint32_t throwOn_ = 0xFFFFFFFF;
};

TEST(LSMDispatchCenter, DeliversEveryRecordInOrderToEachHandler)
{
    Recorder a, b;  // outlive the centre, whose worker calls them
    LSMDispatchCenter center;
    Send(center, 99);  // no handler yet: dropped
    center.RegisterHandler(&a);
    center.RegisterHandler(&b);
    center.RegisterHandler(&a);  // stays once
    for (uint32_t n = 1; n <= 50; ++n)
        Send(center, n);
    std::vector<uint32_t> expected(50);
    for (uint32_t n = 1; n <= 50; ++n)
        expected[n - 1] = n;
    EXPECT_EQ(a.WaitFor(50), expected);
    EXPECT_EQ(b.WaitFor(50), expected);

    center.UnregisterHandler(&b);
    Send(center, 51);
    EXPECT_EQ(a.WaitFor(51).back(), 51u);
    EXPECT_EQ(b.WaitFor(50).size(), 50u);  // never called after Unregister returned
}

TEST(LSMDispatchCenter, ThrowingHandlerEndsThatRecordOnlyAndStaysRegistered)
{
    auto a = std::make_unique<Recorder>();
    auto b = std::make_unique<Recorder>();
    // Handlers are served in address order.
    Recorder* earlier = std::min(a.get(), b.get());
    Recorder* later = std::max(a.get(), b.get());
    LSMDispatchCenter center;
    earlier->ThrowOn(2);
    center.RegisterHandler(later);
    center.RegisterHandler(earlier);
    for (uint32_t n = 1; n <= 3; ++n)
        Send(center, n);
    // The earlier handler saw record 2 and threw: the later one never gets
    // record 2; record 3 reaches both, the thrower included.
    EXPECT_EQ(earlier->WaitFor(3), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(later->WaitFor(2), (std::vector<uint32_t>{1, 3}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(later->WaitFor(0), (std::vector<uint32_t>{1, 3}));

    // A throw by the later handler costs no one else anything.
    later->ThrowOn(4);
    Send(center, 4);
    Send(center, 5);
    EXPECT_EQ(earlier->WaitFor(5), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(later->WaitFor(4), (std::vector<uint32_t>{1, 3, 4, 5}));
}

// Blocks inside its handler until released.
struct Blocker : IAsyncUpdateHandler {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, released = false;
    void HandleAsyncData(const CVAsyncData*) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait_for(lock, 5s, [&] { return released; });
    }
};

TEST(LSMDispatchCenter, StopsWithinItsTimeOutEvenWhenAHandlerHangs)
{
    // Idle: stops at once (the worker is woken).
    auto start = std::chrono::steady_clock::now();
    { LSMDispatchCenter idle; }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);

    static Blocker blocker;  // outlives the worker left behind
    auto* center = new LSMDispatchCenter;
    center->RegisterHandler(&blocker);
    Send(*center, 1);
    {
        std::unique_lock<std::mutex> lock(blocker.mutex);
        ASSERT_TRUE(blocker.cv.wait_for(lock, 2s, [] { return blocker.entered; }));
    }
    start = std::chrono::steady_clock::now();
    delete center;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 2s);
    {
        std::lock_guard<std::mutex> guard(blocker.mutex);
        blocker.released = true;
    }
    blocker.cv.notify_all();
}

TEST(LSMDispatchCenter, InstanceAfterDestroyIsANewCentre)
{
    Recorder recorder;
    LSMDispatchCenter* first = LSMDispatchCenter::Instance();
    EXPECT_EQ(LSMDispatchCenter::Instance(), first);
    first->RegisterHandler(&recorder);
    LSMDispatchCenter::DestroyInstance();
    LSMDispatchCenter* second = LSMDispatchCenter::Instance();
    ASSERT_NE(second, nullptr);
    Send(*second, 7);  // no handler in the new centre: nothing delivered
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(recorder.WaitFor(0).empty());
    LSMDispatchCenter::DestroyInstance();
    LSMDispatchCenter::DestroyInstance();  // harmless
}

// Waits in its handler for a lock the test's thread holds, as a client
// callback waits for the library lock.
struct LockTaker : IAsyncUpdateHandler {
    explicit LockTaker(std::mutex& l) : lock(l) {}
    std::mutex& lock;
    std::atomic<bool> entered{false}, left{false};
    void HandleAsyncData(const CVAsyncData*) override
    {
        entered = true;
        std::lock_guard<std::mutex> guard(lock);
        left = true;
    }
};

TEST(LSMDispatchCenter, HandlersComeAndGoWhileAHandlerWaitsForTheirCaller)
{
    std::mutex library;
    LockTaker taker(library);
    Recorder other;
    LSMDispatchCenter center;
    center.RegisterHandler(&taker);
    std::unique_lock<std::mutex> held(library);
    Send(center, 1);
    for (int i = 0; i < 400 && !taker.entered; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(taker.entered);

    // While the handler waits for `library`: registering and unregistering
    // (the waiting handler included) return at once; the wait for the
    // handler's call is made when the deferring scope closes.
    std::atomic<bool> changed{false};
    auto worker = std::async(std::launch::async, [&] {
        DeliveryList::DeferredWaits scope;
        center.RegisterHandler(&other);
        center.UnregisterHandler(&other);
        center.UnregisterHandler(&taker);
        changed = true;
    });
    for (int i = 0; i < 1000 && !changed; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(taker.left);
    EXPECT_EQ(worker.wait_for(200ms), std::future_status::timeout);  // waiting for the handler's call
    held.unlock();
    worker.get();
    EXPECT_TRUE(taker.left);
    Send(center, 2);  // nobody registered any more
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(other.WaitFor(0).empty());
}

} // namespace
} // namespace ky
