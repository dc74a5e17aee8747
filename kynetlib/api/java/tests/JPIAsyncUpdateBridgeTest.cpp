// The bridge's stop without a Java VM: a VM stand-in holds the
// worker in its attach until the test opens a gate, so that nothing takes
// records off the queue meanwhile.
#include "JPIAsyncUpdateBridge.h"

#include "CVAsyncUpdate.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int attaches = 0;
};
Gate gate;

// Waits for the gate, then refuses: the worker never reaches Java.
jint JNICALL AttachAfterGate(JavaVM*, void**, void*)
{
    std::unique_lock<std::mutex> lock(gate.mutex);
    ++gate.attaches;
    gate.changed.notify_all();
    gate.changed.wait(lock, [] { return gate.open; });
    return JNI_ERR;
}
jint JNICALL NoEnv(JavaVM*, void**, jint) { return JNI_EDETACHED; }
jint JNICALL Detach(JavaVM*) { return JNI_OK; }
jint JNICALL Destroy(JavaVM*) { return JNI_OK; }

const JNIInvokeInterface_ kFunctions{nullptr, nullptr, nullptr, Destroy, AttachAfterGate, Detach, NoEnv, AttachAfterGate};

class BridgeQueue : public ::testing::Test {
protected:
    void SetUp() override { Close(); }
    void TearDown() override { Open(); }

    static void Close()
    {
        std::lock_guard<std::mutex> guard(gate.mutex);
        gate.open = false;
        gate.attaches = 0;
    }
    static void Open()
    {
        std::lock_guard<std::mutex> guard(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    // The worker is inside its attach (holding no record).
    static bool WorkerHeld()
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        return gate.changed.wait_for(lock, std::chrono::seconds(10), [] { return gate.attaches > 0; });
    }

    static void Feed(JPIAsyncUpdateBridge& bridge, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            CVAsyncHeader header;
            CVAsyncUpdate update;
            update.updateType = 9;
            update.inputCount = 1;
            update.inputs[0] = static_cast<uint16_t>(i);
            CVAsyncData data{&header, &update, 0};
            bridge.HandleAsyncData(&data);
        }
    }

    JavaVM vm_{&kFunctions};
};

std::unique_ptr<JPIAsyncUpdateBridge> Bridge(JavaVM* vm, JPIAsyncUpdateBridge::Backlog backlog)
{
    return std::make_unique<JPIAsyncUpdateBridge>(vm, nullptr, -1, nullptr, backlog);
}

TEST_F(BridgeQueue, StopDoesNotWaitForeverForAWorkerThatIsHeld)
{
    auto bridge = Bridge(&vm_, JPIAsyncUpdateBridge::Backlog::Copies);
    ASSERT_TRUE(WorkerHeld());
    Feed(*bridge, 10);
    const auto start = std::chrono::steady_clock::now();
    bridge.reset();  // the worker is left to end by itself; the queued records are freed at once
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(10));
    Open();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets the released worker end before exit
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Bytes the process has allocated and not freed.
long Allocated() { return static_cast<long>(mallinfo2().uordblks); }

TEST_F(BridgeQueue, RemovedBridgeFreesItsBacklogWhileItsWorkerIsStillHeld)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator answers mallinfo2 with its own figures";
    auto bridge = Bridge(&vm_, JPIAsyncUpdateBridge::Backlog::Copies);
    ASSERT_TRUE(WorkerHeld());
    const long before = Allocated();
    Feed(*bridge, 3000);
    const long backlog = Allocated() - before;
    ASSERT_GT(backlog, 3000L * 40);  // a compact copy of a status update is more than its 40 bytes of fields
    bridge.reset();
    // The worker still holds the bridge's shared state; the backlog is gone all the same.
    EXPECT_LT(Allocated() - before, backlog / 10);
    Open();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets the released worker end before exit
}

// A monitor bridge's hand-off returns while fewer than a handful of records
// wait; the next one waits until the worker takes a record, the stop begins
// or the bridge is told to keep copies, whichever comes first. A model
// bridge's never waits.
TEST_F(BridgeQueue, AMonitorBridgesHandOffWaitsForRoomUntilTheWorkerTakesOrTheStopBegins)
{
    enum class Release { Stop, WorkerTakes, KeepCopies };
    using Backlog = JPIAsyncUpdateBridge::Backlog;
    constexpr int kRecords = 10;
    constexpr int kHandful = static_cast<int>(JPIAsyncUpdateBridge::kHandful);
    const struct {
        const char* what;
        Backlog backlog;
        int handedWhileHeld;
        Release release;
    } cases[] = {
        {"monitor bridge, stop begins", Backlog::InPackets, kHandful - 1, Release::Stop},
        // The VM stand-in refuses the worker: it takes every record, delivering none.
        {"monitor bridge, worker takes", Backlog::InPackets, kHandful - 1, Release::WorkerTakes},
        {"monitor bridge, told to keep copies", Backlog::InPackets, kHandful - 1, Release::KeepCopies},
        {"model bridge", Backlog::Copies, kRecords, Release::Stop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Close();
        auto bridge = Bridge(&vm_, c.backlog);
        ASSERT_TRUE(WorkerHeld());
        std::atomic<int> handed{0};
        std::thread feeder([&] {
            for (int i = 0; i < kRecords; ++i) {
                Feed(*bridge, 1);
                ++handed;
            }
        });
        // Half a second for hand-offs that must not return.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(handed.load(), c.handedWhileHeld);
        switch (c.release) {
        case Release::Stop: bridge->BeginStop(); break;
        case Release::WorkerTakes: Open(); break;
        case Release::KeepCopies: bridge->SetBacklog(Backlog::Copies); break;
        }
        feeder.join();
        EXPECT_EQ(handed.load(), kRecords);
        bridge.reset();
        Open();
    }
}

} // namespace
