/*
 * Checks how the socket manager hands out local addresses, shares one socket among the sessions of
 * an address, and holds back addresses that still owe a node an answer. The mediator has no link,
 * so activation succeeds with nothing below, and answers are fed straight into the router. The
 * pool has 256 addresses, and several tests end by checking that all of them came back.
 */
#include "stack/core/KynetSocket.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/tests/RecordingSession.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace ky;
using ky::test::RecordingSession;

namespace {

class SocketManagerTest : public ::testing::Test {
protected:
    ky::test::ScriptedMediator mediator;
    KynetSocketManager manager{0x00FFDFFA, &mediator};
};

TEST_F(SocketManagerTest, AddressPoolIsFirstInFirstOut)
{
    // Holds pointers so that each session stays at one place in memory while the vector grows.
    std::vector<std::unique_ptr<RecordingSession>> sessions;
    auto activate = [&](uint32_t address) {
        sessions.push_back(std::make_unique<RecordingSession>(address));
        EXPECT_TRUE(manager.ActivateSession(sessions.back().get()));
        return sessions.back()->GetLocalAddress();
    };
    // A local address is the library address shifted left by 8 bits plus a number from 0 to 255:
    // 0x00FFDFFA gives 0xFFDFFA00 for number 0.
    EXPECT_EQ(activate(0x105), 0xFFDFFA00u);
    EXPECT_EQ(activate(0x105), 0xFFDFFA01u);
    EXPECT_TRUE(manager.DeactivateSession(sessions[0].get()));
    // The address just returned went to the end of the queue, so number 2 comes next and not
    // number 0.
    EXPECT_EQ(activate(0x106), 0xFFDFFA02u);
    for (uint32_t n = 3; n <= 0xFF; ++n)
        EXPECT_EQ(activate(0x107), 0xFFDFFA00u | n);
    EXPECT_EQ(activate(0x107), 0xFFDFFA00u);  // back only after 0xFFDFFAFF
    // Starts at 1 because session 0 was deactivated above. The other 256 sessions hold the whole
    // pool.
    for (size_t i = 1; i < sessions.size(); ++i)
        EXPECT_TRUE(manager.DeactivateSession(sessions[i].get()));
    EXPECT_EQ(manager.FreeAddressCount(), 256u);
}

TEST_F(SocketManagerTest, SessionsOfOneAddressShareItsSocket)
{
    RecordingSession a(0x105), b(0x105);
    manager.ActivateSession(&a);
    manager.ActivateSession(&b);
    KynetSocket* socket = manager.FindSocket(0x105);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(a.Tx(), socket);
    EXPECT_EQ(b.Tx(), socket);
    EXPECT_EQ(socket->SessionCount(), 2u);
    EXPECT_EQ(socket->GetLibraryAddress(), 0x00FFDFFAu);
    manager.DeactivateSession(&a);
    // One session is still on the socket; the last one to leave takes it off the router.
    EXPECT_TRUE(manager.GetRouter().IsRegistered(socket));
    manager.DeactivateSession(&b);
    EXPECT_FALSE(manager.GetRouter().IsRegistered(socket));
    RecordingSession c(0x105);
    manager.ActivateSession(&c);
    EXPECT_EQ(manager.FindSocket(0x105), socket);  // the same socket object again
    EXPECT_TRUE(manager.GetRouter().IsRegistered(socket));
    manager.DeactivateSession(&c);
}

TEST_F(SocketManagerTest, The257thSessionIsRefused)
{
    std::vector<std::unique_ptr<RecordingSession>> sessions;
    for (int i = 0; i < 256; ++i) {
        // Spreads the sessions over three sockets, so the limit met below is that of the manager's
        // pool and not of a single socket.
        sessions.push_back(std::make_unique<RecordingSession>(0x200 + uint32_t(i % 3)));
        ASSERT_TRUE(manager.ActivateSession(sessions.back().get()));
    }
    RecordingSession extra(0x999);
    EXPECT_FALSE(manager.ActivateSession(&extra));
    EXPECT_EQ(extra.Tx(), nullptr);
    EXPECT_EQ(manager.FindSocket(0x999), nullptr);  // nothing was set up for it
    EXPECT_FALSE(manager.DeactivateSession(&extra));  // and nothing goes back to the pool
    EXPECT_EQ(manager.FreeAddressCount(), 0u);
    manager.DeactivateSession(sessions[7].get());
    EXPECT_TRUE(manager.ActivateSession(&extra));
    // The pool was empty, so the only address to hand out is the one session 7 gave back. Session
    // 7 still reports it after deactivation, which makes the comparison possible.
    EXPECT_EQ(extra.GetLocalAddress(), sessions[7]->GetLocalAddress());
    manager.DeactivateSession(&extra);
    // This includes session 7 for a second time. Deactivating an inactive session returns nothing
    // to the pool, so the count below is 256 and not 257.
    for (auto& s : sessions)
        manager.DeactivateSession(s.get());
    EXPECT_EQ(manager.ActiveSessionCount(), 0u);
    EXPECT_EQ(manager.FreeAddressCount(), 256u);
}

TEST_F(SocketManagerTest, ReaddressMovesTheSessionAndKeepsItsLocalAddress)
{
    RecordingSession s(0x105);
    manager.ActivateSession(&s);
    const uint32_t local = s.GetLocalAddress();
    // The new address is set first: ReaddressSession is given the old one and takes the new one
    // from the session.
    s.SetAddress(0x80000003);
    EXPECT_FALSE(manager.ReaddressSession(&s, 0x777));  // not where it was
    EXPECT_TRUE(manager.ReaddressSession(&s, 0x105));
    EXPECT_EQ(s.Tx(), manager.FindSocket(0x80000003));
    EXPECT_EQ(s.GetLocalAddress(), local);
    // This was the old socket's only session, so moving it away also takes the socket off the
    // router.
    EXPECT_FALSE(manager.GetRouter().IsRegistered(manager.FindSocket(0x105)));
    RecordingSession never(0x105);
    EXPECT_FALSE(manager.ReaddressSession(&never, 0x105));
    EXPECT_TRUE(manager.DeactivateSession(&s));
    EXPECT_FALSE(manager.DeactivateSession(&s));
}

// An address whose request owes node 0x105 an answer is not handed out for
// 0x105 until an answer from 0x105 names it; other nodes get it meanwhile,
// and an answer naming it from another node ends nothing. When every free
// address owes 0x105, activation and renewal for 0x105 fail at once (the
// renewing session keeps its own) while 0x106 is served.
TEST_F(SocketManagerTest, AnAddressOwedToANodeIsNotUsedForThatNodeUntilItAnswers)
{
    // A reply from `node` to the library that names `target`.
    auto answer = [&](uint32_t node, uint32_t target) {
        // Bytes 1 to 4 hold the source, 5 to 8 the library address and 12 to 15 the target, high
        // byte first: target 0xFFDFFA00 is stored as FF DF FA 00.
        uint8_t packet[20] = {0x40, uint8_t(node >> 24), uint8_t(node >> 16), uint8_t(node >> 8), uint8_t(node),
                              0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x41, 0x02,
                              uint8_t(target >> 24), uint8_t(target >> 16), uint8_t(target >> 8), uint8_t(target),
                              0x00, 0x00, 0x01, 0x00};
        PktBuffer buffer(packet, sizeof packet);
        PktBuffer* chain = &buffer;
        manager.GetRouter().Receive(&chain);
    };
    RecordingSession silent(0x105);
    ASSERT_TRUE(manager.ActivateSession(&silent));
    const uint32_t owed = silent.GetLocalAddress();
    // Enters the debt directly, with no request sent.
    silent.Tx()->OweAnswer(owed);
    // The session moves to a fresh address and the old one goes back to the pool, free but still
    // owed to 0x105.
    ASSERT_TRUE(manager.RenewLocalAddress(&silent));
    EXPECT_NE(silent.GetLocalAddress(), owed);
    EXPECT_EQ(manager.OwedAddressCount(0x105), 1u);

    // Every other address taken by sessions of 0x105: the owed one is not
    // handed to 0x105, but 0x106 gets it.
    std::vector<std::unique_ptr<RecordingSession>> others;
    // Ends with a single free address, the owed one: the silent session holds one and the loop
    // takes the other 254.
    while (manager.FreeAddressCount() > 1) {
        others.push_back(std::make_unique<RecordingSession>(0x105));
        ASSERT_TRUE(manager.ActivateSession(others.back().get()));
        ASSERT_NE(others.back()->GetLocalAddress(), owed);
    }
    RecordingSession next(0x105);
    EXPECT_FALSE(manager.ActivateSession(&next));
    // Now the session's current address is owed as well, which makes two debts for 0x105.
    silent.Tx()->OweAnswer(silent.GetLocalAddress());
    const uint32_t own = silent.GetLocalAddress();
    EXPECT_FALSE(manager.RenewLocalAddress(&silent));
    EXPECT_EQ(silent.GetLocalAddress(), own);
    {
        RecordingSession elsewhere(0x106);
        ASSERT_TRUE(manager.ActivateSession(&elsewhere));
        // A debt binds an address to one node, so another node can have it at once.
        EXPECT_EQ(elsewhere.GetLocalAddress(), owed);
        manager.DeactivateSession(&elsewhere);
    }

    // An answer naming it from another node ends nothing; the owing node's does.
    answer(0x106, owed);
    // Still refused: the answer named the right address but came from 0x106.
    EXPECT_FALSE(manager.ActivateSession(&next));
    answer(0x105, owed);
    // One of two debts is settled; the one left is on the silent session's own address.
    EXPECT_EQ(manager.OwedAddressCount(0x105), 1u);
    ASSERT_TRUE(manager.ActivateSession(&next));
    EXPECT_EQ(next.GetLocalAddress(), owed);

    manager.DeactivateSession(&next);
    manager.DeactivateSession(&silent);
    for (auto& s : others)
        manager.DeactivateSession(s.get());
    // The silent session's address is still owed but counts as free: the count covers the whole
    // pool, whoever may use an address.
    EXPECT_EQ(manager.FreeAddressCount(), 256u);
}

// A debt lapses after the manager's bound, and the lapse is reported.
TEST(SocketManagerDebts, ADebtLapsesAfterTheBound)
{
    // Static, so that the lambda below can reach it without a capture.
    static std::vector<std::pair<uint32_t, uint32_t>> lapses;
    KynetAnswerDebts::SetLapseReport(
        [](uint32_t peer, uint32_t local, uint32_t) { lapses.emplace_back(peer, local); });
    ky::test::ScriptedMediator mediator;
    KynetSocketManager manager{0x00FFDFFA, &mediator, std::chrono::milliseconds(200)};
    RecordingSession session(0x105);
    ASSERT_TRUE(manager.ActivateSession(&session));
    session.Tx()->OweAnswer(session.GetLocalAddress());
    EXPECT_EQ(manager.OwedAddressCount(0x105), 1u);
    EXPECT_TRUE(lapses.empty());
    // Sleeps 50 ms beyond the 200 ms bound given to the manager.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(manager.OwedAddressCount(0x105), 0u);
    ASSERT_EQ(lapses.size(), 1u);
    EXPECT_EQ(lapses[0], std::make_pair(0x105u, session.GetLocalAddress()));
    // The report is set on the class, not on this manager, so it is cleared to keep later tests
    // from adding to the list.
    KynetAnswerDebts::SetLapseReport(nullptr);
    manager.DeactivateSession(&session);
}

TEST(SocketManagerInstance, FirstCallFixesTheLibraryAddress)
{
    // Must be the first Instance call in the process. The address of a later call is ignored, so
    // an earlier call with another value would break the checks below.
    KynetSocketManager& first = KynetSocketManager::Instance(0x00ABCDEF);
    KynetSocketManager& later = KynetSocketManager::Instance(0x00FFDFFA);
    EXPECT_EQ(&first, &later);
    EXPECT_EQ(later.GetLibraryAddress(), 0x00ABCDEFu);
    RecordingSession s(0x105);
    ASSERT_TRUE(later.ActivateSession(&s));
    // Same rule as for any manager: 0x00ABCDEF shifted left by 8 bits, number 0.
    EXPECT_EQ(s.GetLocalAddress(), 0xABCDEF00u);
    EXPECT_EQ(s.Tx()->GetLibraryAddress(), 0x00ABCDEFu);
    // The shared instance outlives this test, so the session has to leave before it is destroyed.
    later.DeactivateSession(&s);
}

} // namespace
