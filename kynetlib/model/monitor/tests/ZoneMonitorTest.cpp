/*
 * Drives ZoneMonitor with packets injected through a scripted link and checks what arrives at
 * plain C callbacks and at a handler object. The callbacks take no context argument, so they
 * report through process-wide state: the two recorders, atomic counters and pointers that a test
 * sets before it activates its monitor. Deliveries run on another thread than the test's, so the
 * tests wait with a time limit for an expected count, and pause before they conclude that nothing
 * more came. The later tests hold a callback inside its delivery to check what removal,
 * destruction and registration do meanwhile.
 */
#include "model/monitor/ZoneMonitor.h"
#include "model/monitor/tests/Recorder.h"
#include "stack/core/KynetSocket.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using namespace ky;
using namespace ky::test;

namespace {

// Returning true keeps the registration enabled; RefuseData below shows the other answer.
bool RecordData(const CVAsyncData* d)
{
    Recorder::Data().Add(Text(d));
    return true;
}
bool RecordStatus(const CVAsyncUpdate* u)
{
    Recorder::Status().Add(UpdateText(u));
    return true;
}
std::atomic<int> refusals{0};
// Returning false makes the monitor disable this registration, so the counter rises once per
// enabling and not once per packet.
bool RefuseData(const CVAsyncData*)
{
    ++refusals;
    return false;
}
std::atomic<int> throws{0};
bool ThrowStatus(const CVAsyncUpdate*)
{
    ++throws;
    throw std::runtime_error("client failure");
}

// The counter is atomic because the delivering thread raises it while the test thread polls it.
struct CountingHandler : IAsyncUpdateHandler {
    std::atomic<int> calls{0};
    void HandleAsyncData(const CVAsyncData*) override { ++calls; }
};

class ZoneMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorders live as long as the process, so texts left by an earlier test would
        // satisfy a WaitFor too early.
        Recorder::Data().Clear();
        Recorder::Status().Clear();
        refusals = 0;
        throws = 0;
    }
    // Declared in order of use: the manager works through the mediator and the mediator through
    // the link. Members are destroyed in reverse, so neither is gone while its user still exists.
    // Monitors are locals of the test bodies and go before all three.
    ScriptedLink link;
    ScriptedMediator mediator{&link};
    KynetSocketManager manager{0x00FFDFFA, &mediator};
};

const Bytes kStatus = ProductEvent(4, {1, 0, 1, 0, 5});
// The four payload bytes include the terminating zero, which is why the expected text has a length
// of 0x0004 but the message "bad".
const Bytes kError = PacketBuilder::Reply(kNode, kGroup3, 1, 0x21, 0, 2, 9, {'b', 'a', 'd', 0});

TEST_F(ZoneMonitorTest, InjectedPacketsReachTheCallbacksAsTheirTexts)
{
    ZoneMonitor monitor(kGroup3, &RecordData, &manager);
    monitor.AddStatusCallback(&RecordStatus);
    monitor.Activate();
    link.Inject(kStatus);
    link.Inject(kError);
    link.Inject(ProductEvent(27, {}, 0x80000004));  // another group: another socket
    ASSERT_TRUE(Recorder::Data().WaitFor(2));
    // Two data texts but one status text: the error packet goes to data callbacks and not to
    // status callbacks.
    ASSERT_TRUE(Recorder::Status().WaitFor(1));
    AsyncRecordDecoder decoder;
    EXPECT_EQ(Recorder::Data().Texts(),
              (std::vector<std::string>{Text(DecodeOne(decoder, kStatus).get()),
                                        Text(DecodeOne(decoder, kError).get())}));
    EXPECT_EQ(Recorder::Data().Texts()[0], "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x00000003:Gain_Type_Noop:Gain_Setting_+0x0000:"
              "UpdateType_Status:PDU_IOPairs0x0001->>>0x0005:");
    EXPECT_EQ(Recorder::Data().Texts()[1], "DataType_ErrorUpdate:To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:"
              "UpdateType_Error:ErrRefinement_0x00000001:ErrClass_0x00000002:ErrCode_0x00000009:"
              "PDU_length_0x0004,ErrMsg_bad:");
    EXPECT_EQ(Recorder::Status().Texts(), (std::vector<std::string>{Recorder::Data().Texts()[0]}));
    // The counts above are already reached, so a stray delivery of the packet for 0x80000004 could
    // only come later; the pause gives it time to show.
    EXPECT_TRUE(link.WaitIdle(1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Recorder::Data().Count(), 2u);
}

TEST_F(ZoneMonitorTest, AllTrafficOnTheRouterAndOneAddressOnItsSocket)
{
    ZoneMonitor group(kGroup3, &manager);
    group.Activate();
    // The second call must add no second interceptor, as the count of 1 below checks; the same
    // holds for the router further down.
    group.Activate();
    KynetSocket* socket = manager.FindSocket(kGroup3);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->InterceptorCount(), 1u);
    EXPECT_EQ(manager.GetRouter().InterceptorCount(), 0u);

    ZoneMonitor all(ZoneMonitor::kAllTraffic, &RecordData, &manager);
    all.Activate();
    all.Activate();
    EXPECT_EQ(manager.GetRouter().InterceptorCount(), 1u);
    link.Inject(ProductEvent(27, {}, 0x80000004));  // no socket of its own: the router still sees it
    ASSERT_TRUE(Recorder::Data().WaitFor(1));

    all.Deactivate();
    all.Deactivate();
    EXPECT_EQ(manager.GetRouter().InterceptorCount(), 0u);
    group.Deactivate();
    group.Deactivate();
    // Looked up again because the socket may no longer exist once its monitor is inactive; a null
    // result counts as no interceptors.
    socket = manager.FindSocket(kGroup3);
    EXPECT_EQ(socket ? socket->InterceptorCount() : 0u, 0u);
    // Inactive: nothing reaches the translator.
    link.Inject(ProductEvent(27, {}, 0x80000004));
    EXPECT_TRUE(link.WaitIdle(1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The one text is from the packet injected while the router monitor was active.
    EXPECT_EQ(Recorder::Data().Count(), 1u);
}

TEST_F(ZoneMonitorTest, RegistrationsAreKeptOnceAndReEnabled)
{
    CountingHandler handler;
    ZoneMonitor monitor(kGroup3, &RefuseData, &manager);
    // The constructor already registered this function, so this must find the existing entry. With
    // the handler added twice, a null handler and the removal of an unknown callback, the count
    // stays at 2: one callback and one handler.
    monitor.AddDataCallback(&RefuseData);
    monitor.AddHandler(&handler);
    monitor.AddHandler(&handler);
    monitor.AddHandler(nullptr);
    monitor.RemoveStatusCallback(&RecordStatus);  // never added
    EXPECT_EQ(monitor.DeliveryCount(), 2u);
    monitor.Activate();
    link.Inject(kStatus);
    link.Inject(kStatus);
    ASSERT_TRUE(link.WaitIdle(1000));
    // Polls in steps of 5 ms for at most 200 rounds, about one second; if the time runs out, the
    // expectation that follows reports it.
    for (int i = 0; i < 200 && handler.calls < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(handler.calls, 2);
    // Two packets but one refusal: the first false return disabled the callback, while the handler
    // went on and saw both.
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(monitor.FindDataWrapper(&RefuseData)->IsDisabled());
    // Adding a known callback again enables its existing entry, so the next packet brings the
    // second refusal.
    monitor.AddDataCallback(&RefuseData);
    EXPECT_FALSE(monitor.FindDataWrapper(&RefuseData)->IsDisabled());
    link.Inject(kStatus);
    for (int i = 0; i < 200 && handler.calls < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(refusals, 2);

    // A throwing status callback is disabled the same way; the copy keeps the flags.
    monitor.AddStatusCallback(&ThrowStatus);
    link.Inject(kStatus);
    for (int i = 0; i < 200 && handler.calls < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(throws, 1);
    ZoneMonitor copy(monitor);
    EXPECT_FALSE(copy.IsActive());
    EXPECT_EQ(copy.GetAddress(), kGroup3);
    // The refusing callback, the handler and the throwing callback. The copy has wrappers of its
    // own with the same disabled state, but starts inactive even though its source is active.
    EXPECT_EQ(copy.DeliveryCount(), 3u);
    EXPECT_TRUE(copy.FindStatusWrapper(&ThrowStatus)->IsDisabled());
    EXPECT_NE(copy.FindStatusWrapper(&ThrowStatus), monitor.FindStatusWrapper(&ThrowStatus));

    monitor.RemoveHandler(&handler);
    monitor.RemoveDataCallback(&RefuseData);
    EXPECT_EQ(monitor.DeliveryCount(), 1u);
}

// A callback blocked in a delivery holds up a removal from another thread; once
// the removal returns, the callback is never called again.
std::promise<void>* entered = nullptr;
// Both pointers refer to locals of the running test, so they must be set before its monitor can
// deliver.
std::shared_future<void>* release = nullptr;
std::atomic<int> blockingCalls{0};
bool BlockingData(const CVAsyncData*)
{
    // Only the first call signals and blocks. A promise accepts one value, so a second set_value
    // would throw; later calls just count.
    if (++blockingCalls == 1) {
        entered->set_value();
        release->wait();
    }
    return true;
}

TEST_F(ZoneMonitorTest, RemovalWaitsForTheDeliveryInProgress)
{
    std::promise<void> enteredPromise, releasePromise;
    entered = &enteredPromise;
    std::shared_future<void> releaseFuture = releasePromise.get_future().share();
    release = &releaseFuture;
    blockingCalls = 0;

    ZoneMonitor monitor(kGroup3, &BlockingData, &manager);
    monitor.Activate();
    link.Inject(kStatus);
    enteredPromise.get_future().wait();
    // Waits its turn behind the blocked delivery, so there is work pending when the removal
    // starts.
    link.Inject(kStatus);
    std::atomic<bool> removed{false};
    std::atomic<int> callsAtRemoval{0};
    std::thread remover([&] {
        monitor.RemoveDataCallback(&BlockingData);
        // Taken right after the removal returns. Comparing with this snapshot, not with a fixed
        // number, leaves open whether the pending packet was still delivered before the removal
        // took effect.
        callsAtRemoval = blockingCalls.load();
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed);
    releasePromise.set_value();
    remover.join();
    link.Inject(kStatus);
    EXPECT_TRUE(link.WaitIdle(1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(blockingCalls, callsAtRemoval);
}

TEST_F(ZoneMonitorTest, DestructionWaitsForTheDeliveryInProgress)
{
    std::promise<void> enteredPromise, releasePromise;
    entered = &enteredPromise;
    std::shared_future<void> releaseFuture = releasePromise.get_future().share();
    release = &releaseFuture;
    blockingCalls = 0;

    auto monitor = std::make_unique<ZoneMonitor>(kGroup3, &BlockingData, &manager);
    monitor->Activate();
    link.Inject(kStatus);
    enteredPromise.get_future().wait();
    // Five more packets are pending behind the blocked one, so destruction has to cope with a
    // backlog as well as with the running call.
    for (int i = 0; i < 5; ++i) link.Inject(kStatus);
    std::atomic<bool> destroyed{false};
    std::atomic<int> callsAtDestruction{0};
    std::thread destroyer([&] {
        monitor.reset();
        callsAtDestruction = blockingCalls.load();
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed);
    releasePromise.set_value();
    destroyer.join();
    link.Inject(kStatus);
    EXPECT_TRUE(link.WaitIdle(1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(blockingCalls, callsAtDestruction);
}

// A callback that removes itself (and another) during a delivery.
ZoneMonitor* selfRemovingMonitor = nullptr;
std::atomic<int> selfCalls{0};
// Runs on the delivering thread, so a removal that waited here for the delivery in progress would
// wait for itself.
bool RemoveSelf(const CVAsyncData*)
{
    ++selfCalls;
    selfRemovingMonitor->RemoveDataCallback(&RemoveSelf);
    selfRemovingMonitor->RemoveStatusCallback(&RecordStatus);
    return true;
}

TEST_F(ZoneMonitorTest, CallbackMayRemoveRegistrationsDuringItsDelivery)
{
    selfCalls = 0;
    ZoneMonitor monitor(kGroup3, &RemoveSelf, &manager);
    selfRemovingMonitor = &monitor;
    monitor.AddStatusCallback(&RecordStatus);
    monitor.AddDataCallback(&RecordData);
    monitor.Activate();
    link.Inject(kStatus);
    link.Inject(kStatus);
    ASSERT_TRUE(Recorder::Data().WaitFor(2));
    EXPECT_EQ(selfCalls, 1);
    // The status callback was removed during the first packet before its turn came, so it never
    // ran; RecordData is the one registration left.
    EXPECT_EQ(Recorder::Status().Count(), 0u);
    EXPECT_EQ(monitor.DeliveryCount(), 1u);
}

// A callback that waits for a lock the registering thread holds, as a client
// callback waits for the library lock.
std::mutex* heldByCaller = nullptr;
std::atomic<bool> waiterEntered{false}, waiterLeft{false};
bool WaitForCaller(const CVAsyncData*)
{
    // Set before the lock is requested, and waiterLeft after it is granted, so the pair tells
    // whether the callback is stuck between them.
    waiterEntered = true;
    std::lock_guard<std::mutex> guard(*heldByCaller);
    waiterLeft = true;
    return true;
}

TEST_F(ZoneMonitorTest, RegistrationsNeverWaitForACallbackThatWaitsForTheirCaller)
{
    std::mutex library;
    heldByCaller = &library;
    waiterEntered = false;
    waiterLeft = false;
    ZoneMonitor monitor(kGroup3, &WaitForCaller, &manager);
    monitor.Activate();
    // Taken before the packet is injected, so the callback is sure to block. Being declared after
    // the monitor, it is also released first on an early return, which lets the monitor's
    // destructor finish.
    std::unique_lock<std::mutex> held(library);
    link.Inject(kStatus);
    for (int i = 0; i < 400 && !waiterEntered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(waiterEntered);

    // While the callback waits for `library`: adding and removing (the
    // waiting callback included) return at once; the wait for its call is
    // made when the deferring scope closes.
    std::atomic<bool> changed{false};
    auto registrar = std::async(std::launch::async, [&] {
        // Declared first, so it closes after `changed` is set. That is why the test can see the
        // changes done while the future is still not ready.
        DeliveryList::DeferredWaits scope;
        monitor.AddStatusCallback(&RecordStatus);
        monitor.RemoveStatusCallback(&RecordStatus);
        monitor.RemoveDataCallback(&WaitForCaller);
        changed = true;
    });
    for (int i = 0; i < 1000 && !changed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(waiterLeft);
    EXPECT_EQ(registrar.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    held.unlock();
    registrar.get();
    EXPECT_TRUE(waiterLeft);
    EXPECT_EQ(monitor.DeliveryCount(), 0u);
}

} // namespace
