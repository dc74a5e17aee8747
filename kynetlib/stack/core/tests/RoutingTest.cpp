/*
 * Drives packets through the real router and socket manager, with a scripted link below and
 * recording sessions above. ReceiveNow delivers on the test's own thread, so results can be
 * checked as soon as it returns, while Inject delivers on the link's thread and needs a wait. The
 * tests cover which socket gets a packet, which packets are dropped, when the stack is opened and
 * released, interceptors, and receiving while another thread is stuck in a link build.
 */
#include "stack/core/IPktInterceptorHandler.h"
#include "stack/core/KyPktRouter.h"
#include "stack/core/KynetSocket.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/PacketBuilder.h"
#include "stack/core/tests/RecordingSession.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include "stack/core/ICommMediator.h"
#include "stack/core/KySemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ky;
using ky::test::Bytes;
using ky::test::PacketBuilder;
using ky::test::ReceivedCall;
using ky::test::RecordingSession;

namespace {

constexpr uint32_t kLibrary = 0x00FFDFFA;

// The link and the mediator outlive the manager, whose router closes the
// mediator when it goes.
class RoutingTest : public ::testing::Test {
protected:
    ky::test::ScriptedLink link;
    ky::test::ScriptedMediator mediator{&link};
    KynetSocketManager manager{kLibrary, &mediator};
};

TEST_F(RoutingTest, ReplyReachesEverySessionOfItsNodesSocket)
{
    RecordingSession a(0x105), b(0x105), other(0x106);
    ASSERT_TRUE(manager.ActivateSession(&a));
    ASSERT_TRUE(manager.ActivateSession(&b));
    ASSERT_TRUE(manager.ActivateSession(&other));
    EXPECT_EQ(link.ReceiveNow(PacketBuilder::Reply(0x105, kLibrary, 1, 0x21, a.GetLocalAddress(), 0, 18, {7, 8})),
              pkt::RxPass);
    // No wait is needed: the callbacks ran inside ReceiveNow on this thread.
    ASSERT_EQ(a.CallCount(), 1u);
    ASSERT_EQ(b.CallCount(), 1u);  // sessions filter by target themselves
    EXPECT_EQ(other.CallCount(), 0u);
    const ReceivedCall call = a.Calls()[0];
    EXPECT_EQ(call.kind, ReceivedCall::Reply);
    EXPECT_EQ(call.source, 0x105u);
    EXPECT_EQ(call.target, a.GetLocalAddress());
    EXPECT_EQ(call.code, 18);
    EXPECT_EQ(call.data, (Bytes{7, 8}));

    // Not addressed to the library: the node's socket does not take it.
    link.ReceiveNow(PacketBuilder::Reply(0x105, 0x00FFDFFB, 1, 0x21, a.GetLocalAddress(), 0, 18));
    EXPECT_EQ(a.CallCount(), 1u);
    for (auto* s : {&a, &b, &other})
        manager.DeactivateSession(s);
}

TEST_F(RoutingTest, GroupEventReachesOnlyTheGroupSocket)
{
    RecordingSession group(0x80000002), node(0x105);
    manager.ActivateSession(&group);
    manager.ActivateSession(&node);
    // The source 0x105 has a socket of its own, but the destination is the group, so the node's
    // session must stay at zero calls.
    link.ReceiveNow(PacketBuilder::Reply(0x105, 0x80000002, 1, 0x21, 0, 0, 2, {1, 2, 3, 4}));
    EXPECT_EQ(group.CallCount(), 1u);
    EXPECT_EQ(node.CallCount(), 0u);
    // A group request from a node, with its real data length.
    link.ReceiveNow(PacketBuilder::Request(0x105, 0x80000002, 0, 0x40, 0x42, {0, 9, 9}));
    ASSERT_EQ(group.CallCount(), 2u);
    EXPECT_EQ(group.Calls()[1].kind, ReceivedCall::GroupRequest);
    // The body {0, 9, 9} splits into command 0 and two data bytes.
    EXPECT_EQ(group.Calls()[1].command, 0);
    EXPECT_EQ(group.Calls()[1].data, (Bytes{9, 9}));
    manager.DeactivateSession(&group);
    manager.DeactivateSession(&node);
}

TEST_F(RoutingTest, DropsUnknownDestinationsShortAndForeignPackets)
{
    RecordingSession node(0x105);
    manager.ActivateSession(&node);
    link.ReceiveNow(PacketBuilder::Reply(0x999, kLibrary, 1, 0x21, 0, 0, 2));      // nobody talks to 0x999
    link.ReceiveNow(PacketBuilder::Reply(0x105, 0x80000007, 1, 0x21, 0, 0, 2));   // no group socket
    const Bytes reply = PacketBuilder::Reply(0x105, kLibrary, 1, 0x21, node.GetLocalAddress(), 0, 4, {1, 2, 3});
    // The full reply is 23 bytes, 20 before its 3 data bytes, so each cut here ends before the
    // data. Cuts below 16 bytes must be refused; for 16 to 19 only the lack of a delivery is
    // checked, by the call count further down.
    for (size_t n = 0; n < 20; ++n) {
        const uint32_t result = link.ReceiveNow(Bytes(reply.begin(), reply.begin() + long(n)));
        if (n < 16) {
            EXPECT_EQ(result, pkt::RxRefused) << n;
        }
    }
    Bytes foreign = reply;
    foreign[0] = 0x20;
    EXPECT_EQ(link.ReceiveNow(foreign), pkt::RxRefused);
    Bytes kind3 = reply;
    // Byte 11 holds the message kind. With 3 the router passes the packet on instead of refusing
    // it, yet no session is called.
    kind3[11] = 3;
    EXPECT_EQ(link.ReceiveNow(kind3), pkt::RxPass);
    // Covers everything above at once: unknown destinations, all twenty cuts, the changed first
    // byte and the changed kind.
    EXPECT_EQ(node.CallCount(), 0u);

    Bytes longer = reply;
    // Grows the packet from 23 to 120 bytes with padding. The session must still see three data
    // bytes, so the length comes from the packet and not from the buffer size.
    longer.resize(120, 0xEE);  // only the first 89 bytes count
    link.ReceiveNow(longer);
    ASSERT_EQ(node.CallCount(), 1u);
    EXPECT_EQ(node.Calls()[0].data, (Bytes{1, 2, 3}));
    manager.DeactivateSession(&node);
}

TEST_F(RoutingTest, FirstSocketOpensTheStackAndTheLastLetsItGo)
{
    EXPECT_FALSE(mediator.IsBuilt());
    RecordingSession a(0x105);
    manager.ActivateSession(&a);
    EXPECT_TRUE(mediator.IsOpen());
    EXPECT_EQ(mediator.builds, 1);
    EXPECT_EQ(a.Tx()->SendBasicRequest(1, 0x20, 4, 0, nullptr), pkt::TxPass);
    // Transmitting runs on the sender's thread, so the link has recorded the packet by the time
    // the send returns.
    EXPECT_EQ(link.TransmittedCount(), 1u);

    // An interceptor on the router keeps the stack when the last socket goes.
    PktInterceptor watch{nullptr, 1};
    manager.AddInterceptor(&watch);
    manager.DeactivateSession(&a);
    EXPECT_EQ(mediator.releaseCalls, 0);
    EXPECT_TRUE(mediator.IsOpen());
    manager.RemoveInterceptor(&watch);

    manager.ActivateSession(&a);
    EXPECT_EQ(mediator.builds, 1);  // still open: not built again
    manager.DeactivateSession(&a);
    EXPECT_EQ(mediator.releaseCalls, 1);
    // The last deactivation only dropped the wish to keep the stack. ReleaseNow does the unwiring,
    // which is why the next activation has to build a second time.
    EXPECT_TRUE(mediator.ReleaseNow());
    EXPECT_EQ(a.Tx(), nullptr);

    manager.ActivateSession(&a);  // a later session opens it again
    EXPECT_EQ(mediator.builds, 2);
    manager.DeactivateSession(&a);
}

TEST(KyPktRouter, SecondSocketForAnAddressKeepsTheFirst)
{
    ky::test::ScriptedMediator mediator;
    KyPktRouter router(&mediator);
    KynetSocket first(0x105, kLibrary), second(0x105, kLibrary);
    router.RegisterSocket(&first);
    router.RegisterSocket(&second);
    EXPECT_TRUE(router.IsRegistered(&first));
    EXPECT_FALSE(router.IsRegistered(&second));
    router.UnregisterSocket(&second);  // not its entry: nothing changes
    EXPECT_TRUE(router.IsRegistered(&first));
    router.UnregisterSocket(&first);
    // Zero also shows that the second socket left no entry behind.
    EXPECT_EQ(router.SocketCount(), 0u);
}

// Counts the packets it is shown and lets them continue. The pass code has to suit the direction:
// points up to 2 get the receive code, higher ones the transmit code.
class Counter : public IPktInterceptorHandler {
public:
    uint32_t Intercept(uint32_t point, PktBuffer*) override
    {
        ++count;
        return point <= 2 ? pkt::RxPass : pkt::TxPass;
    }
    int count = 0;
};

TEST_F(RoutingTest, SocketInterceptorSeesOnlyItsAddress)
{
    Counter counter;
    PktInterceptor record{&counter, 1};
    manager.AddSocketInterceptor(&record, 0x105);
    EXPECT_TRUE(mediator.IsOpen());  // the socket was registered for it
    link.ReceiveNow(PacketBuilder::Reply(0x105, kLibrary, 1, 0x21, 0, 0, 2));
    link.ReceiveNow(PacketBuilder::Reply(0x106, kLibrary, 1, 0x21, 0, 0, 2));
    // Two packets came in, and the one from 0x106 went by uncounted.
    EXPECT_EQ(counter.count, 1);
    manager.RemoveSocketInterceptor(&record, 0x105);
    // No session uses this socket, so the interceptor was all that kept it registered.
    EXPECT_FALSE(manager.GetRouter().IsRegistered(manager.FindSocket(0x105)));
    manager.RemoveSocketInterceptor(&record, 0x777);  // never used: nothing happens
    // Removing from an unused address must not create a socket as a side effect.
    EXPECT_EQ(manager.FindSocket(0x777), nullptr);
}

TEST_F(RoutingTest, InjectedPacketsArriveOnTheLinkThread)
{
    RecordingSession node(0x105);
    manager.ActivateSession(&node);
    // Runs inside the send, on this thread, but the reply it returns is queued and arrives on the
    // link thread. It takes the target from bytes 12 to 15 and the command from byte 16, which
    // comes back as the reply's code: 33 sent, 33 received.
    link.SetResponder([&](const Bytes& sent) {
        // Echo every request as an empty reply to its target.
        return std::vector<Bytes>{
            PacketBuilder::Reply(0x105, kLibrary, 1, 0x21, KynetPacket::ReadU32(sent.data() + 12), 0, sent[16])};
    });
    node.Tx()->SendExtendedRequest(1, 0x20, 33, 0, node.GetLocalAddress(), nullptr);
    ASSERT_TRUE(node.WaitCalls(1, 5000));
    EXPECT_EQ(node.Calls()[0].code, 33);
    // WaitCalls can return while the link thread is still on its way out of the callback. Waiting
    // for idle lets it finish before the session goes.
    EXPECT_TRUE(link.WaitIdle(5000));
    manager.DeactivateSession(&node);
}

// A mediator whose next build blocks, as a link build with an authentication
// exchange does.
class SlowMediator : public ICommMediator {
public:
    explicit SlowMediator(PktHandlerChain* link) : link_(link) {}
    bool IsOpen() override { return open_; }
    bool Open(PktHandlerChain* upper, bool keepOpen) override
    {
        // A release request changes nothing here and just reports the current state.
        if (!keepOpen)
            return open_;
        // The exchange clears the flag, so one arming blocks one build.
        if (blockNext_.exchange(false)) {
            // Set before blocking, so the test can tell that the opener is already inside Open.
            building = true;
            release.wait();
        }
        upper->SetLower(link_);
        link_->SetUpper(upper);
        open_ = true;
        return true;
    }
    bool Close() override
    {
        open_ = false;
        return true;
    }
    void DropAndBlockNextBuild()
    {
        // Clears the flag but leaves the chain wired: the link can still deliver upwards while
        // IsOpen() says false, which the test below relies on.
        open_ = false;
        blockNext_ = true;
    }
    KySemaphore release;
    std::atomic<bool> building{false};

private:
    PktHandlerChain* link_;
    std::atomic<bool> open_{false};
    std::atomic<bool> blockNext_{false};
};

TEST(RoutingDuringLinkBuild, ReceiveNeverWaitsForALinkBuild)
{
    ky::test::ScriptedLink link;
    SlowMediator mediator(&link);
    KynetSocketManager manager(kLibrary, &mediator);
    RecordingSession node(0x105), late(0x106);
    ASSERT_TRUE(manager.ActivateSession(&node));

    mediator.DropAndBlockNextBuild();
    std::thread opener([&] { manager.ActivateSession(&late); });  // blocks inside the build
    // Without this the packet might be injected before the opener is inside the build, and the
    // test would prove nothing.
    while (!mediator.building)
        std::this_thread::yield();

    // The receive path still routes while the manager and registration locks are held.
    link.Inject(PacketBuilder::Reply(0x105, kLibrary, 1, 0x21, node.GetLocalAddress(), 0, 2));
    // The build is released only after this wait, so a receive path that needed a lock held by the
    // opener would time out here. EXPECT rather than ASSERT lets a failure go on to release and
    // join the opener.
    EXPECT_TRUE(node.WaitCalls(1, 5000));
    mediator.release.signal();
    opener.join();
    EXPECT_EQ(late.Tx(), manager.FindSocket(0x106));
    manager.DeactivateSession(&late);
    manager.DeactivateSession(&node);
}

} // namespace
