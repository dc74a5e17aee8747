// Threads adding and removing registrations, activating and deactivating, and
// creating and destroying monitors while packets flow through the scripted
// link. Checks that nothing crashes or hangs, that no callback runs after its
// removal returned, and that packets still arrive afterwards.
#include "model/monitor/ZoneMonitor.h"
#include "model/monitor/tests/DecodeHelpers.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace ky;
using namespace ky::test;

namespace {

// The callbacks are plain functions with no context argument, so they report to the test through
// these globals.
std::atomic<int> dataCalls{0};
std::atomic<int> statusCalls{0};
// Set while the remover thread believes the callback is not registered.
std::atomic<bool> lateCallSeen{false};
std::atomic<bool> trackedRegistered{false};

bool Data(const CVAsyncData*)
{
    ++dataCalls;
    return true;
}
bool Status(const CVAsyncUpdate*)
{
    ++statusCalls;
    // False whenever the count is a multiple of 7, for example at 0 or 14.
    return dataCalls % 7 != 0;  // now and then disabled, re-enabled by the next add
}
bool Tracked(const CVAsyncData*)
{
    if (!trackedRegistered.load()) lateCallSeen = true;
    return true;
}

struct Handler : IAsyncUpdateHandler {
    std::atomic<int> calls{0};
    void HandleAsyncData(const CVAsyncData*) override { ++calls; }
};

TEST(MonitorStress, RegistrationsChangeWhilePacketsFlow)
{
    // Locals are destroyed in reverse order, so the monitors go before the manager they were
    // given, and the manager before its mediator and link.
    ScriptedLink link;
    ScriptedMediator mediator{&link};
    KynetSocketManager manager{0x00FFDFFA, &mediator};
    ZoneMonitor all(ZoneMonitor::kAllTraffic, &manager);
    ZoneMonitor group(kGroup3, &Data, &manager);
    ZoneMonitor tracked(kGroup3 + 1, &manager);
    all.Activate();
    group.Activate();
    tracked.Activate();

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; !stop; ++i) {
            // Odd and even packets alternate between kGroup3 and kGroup3 + 1, so both group and
            // tracked have traffic; the last data byte wraps after 255.
            link.Inject(ProductEvent(4, {1, 0, 1, 0, uint8_t(i)}, kGroup3 + uint32_t(i % 2)));
            if (i % 64 == 0) link.WaitIdle(200);
        }
    });
    threads.emplace_back([&] {
        // Each pass takes h off both monitors before stop is read again, so h is not registered
        // any more when it is destroyed.
        Handler h;
        while (!stop) {
            all.AddDataCallback(&Data);
            group.AddStatusCallback(&Status);
            all.AddHandler(&h);
            group.AddHandler(&h);
            std::this_thread::yield();
            all.RemoveHandler(&h);
            group.RemoveHandler(&h);
            all.RemoveDataCallback(&Data);
        }
    });
    threads.emplace_back([&] {
        while (!stop) {
            // Set before the add, or a prompt first call would count as late; cleared only once
            // the removal has returned, since a call is allowed until then.
            trackedRegistered = true;
            tracked.AddDataCallback(&Tracked);
            std::this_thread::yield();
            tracked.RemoveDataCallback(&Tracked);
            trackedRegistered = false;
            std::this_thread::yield();
        }
    });
    threads.emplace_back([&] {
        while (!stop) {
            auto m = std::make_unique<ZoneMonitor>(kGroup3, &Data, &manager);
            m->Activate();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ZoneMonitor copy(*m);
            copy.Activate();
            // The source goes while its copy is still active; the copy itself is destroyed at the
            // end of the pass.
            m.reset();
            group.Deactivate();
            group.Activate();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop = true;
    // The threads use the monitors and stop by reference, so they must have ended before the test
    // returns.
    for (auto& t : threads) t.join();
    EXPECT_FALSE(lateCallSeen);
    EXPECT_GT(dataCalls.load(), 0);

    // Still delivering afterwards.
    const int before = dataCalls;
    // Every pass ends with group active again, and its Data callback from the constructor is never
    // removed, so this packet has a receiver.
    link.Inject(ProductEvent(27, {}, kGroup3));
    // Waits up to 200 times 5 ms, one second in all, and ends as soon as a call is counted.
    for (int i = 0; i < 200 && dataCalls == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(dataCalls.load(), before);
}

} // namespace
