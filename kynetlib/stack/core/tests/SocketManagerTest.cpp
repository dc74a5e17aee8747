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
    std::vector<std::unique_ptr<RecordingSession>> sessions;
    auto activate = [&](uint32_t address) {
        sessions.push_back(std::make_unique<RecordingSession>(address));
        EXPECT_TRUE(manager.ActivateSession(sessions.back().get()));
        return sessions.back()->GetLocalAddress();
    };
    EXPECT_EQ(activate(0x105), 0xFFDFFA00u);
    EXPECT_EQ(activate(0x105), 0xFFDFFA01u);
    EXPECT_TRUE(manager.DeactivateSession(sessions[0].get()));
    EXPECT_EQ(activate(0x106), 0xFFDFFA02u);
    for (uint32_t n = 3; n <= 0xFF; ++n)
        EXPECT_EQ(activate(0x107), 0xFFDFFA00u | n);
    EXPECT_EQ(activate(0x107), 0xFFDFFA00u);  // back only after 0xFFDFFAFF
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
    EXPECT_EQ(extra.GetLocalAddress(), sessions[7]->GetLocalAddress());
    manager.DeactivateSession(&extra);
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
    s.SetAddress(0x80000003);
    EXPECT_FALSE(manager.ReaddressSession(&s, 0x777));  // not where it was
    EXPECT_TRUE(manager.ReaddressSession(&s, 0x105));
    EXPECT_EQ(s.Tx(), manager.FindSocket(0x80000003));
    EXPECT_EQ(s.GetLocalAddress(), local);
    EXPECT_FALSE(manager.GetRouter().IsRegistered(manager.FindSocket(0x105)));
    RecordingSession never(0x105);
    EXPECT_FALSE(manager.ReaddressSession(&never, 0x105));
    EXPECT_TRUE(manager.DeactivateSession(&s));
    EXPECT_FALSE(manager.DeactivateSession(&s));
}

// An address left owing an answer is handed to nobody until an answer naming
// it came, however long that takes: every other free address goes first,
// and when only owed ones are left, activation and renewal fail at once
// (the renewing session keeps its own) until the answer comes.
TEST_F(SocketManagerTest, AnAddressLeftOwingAnAnswerIsUsedAgainOnlyOnceItCame)
{
    // A reply from node 0x105 to the library that names `target`.
    auto answer = [&](uint32_t target) {
        uint8_t packet[20] = {0x40, 0x00, 0x00, 0x01, 0x05, 0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x41, 0x02,
                              uint8_t(target >> 24), uint8_t(target >> 16), uint8_t(target >> 8), uint8_t(target),
                              0x00, 0x00, 0x01, 0x00};
        PktBuffer buffer(packet, sizeof packet);
        PktBuffer* chain = &buffer;
        manager.GetRouter().Receive(&chain);
    };
    RecordingSession timedOut(0x105);
    ASSERT_TRUE(manager.ActivateSession(&timedOut));
    const uint32_t left = timedOut.GetLocalAddress();
    timedOut.SetOwesAnswer(true);
    ASSERT_TRUE(manager.RenewLocalAddress(&timedOut));
    EXPECT_NE(timedOut.GetLocalAddress(), left);
    EXPECT_EQ(manager.OwedAddressCount(), 1u);

    // Every other address taken; the owed one is not handed out.
    std::vector<std::unique_ptr<RecordingSession>> others;
    while (manager.FreeAddressCount() > 1) {
        others.push_back(std::make_unique<RecordingSession>(0x106));
        ASSERT_TRUE(manager.ActivateSession(others.back().get()));
        ASSERT_NE(others.back()->GetLocalAddress(), left);
    }
    RecordingSession next(0x107);
    EXPECT_FALSE(manager.ActivateSession(&next));
    // The renewing session owes its own answer too: it keeps its address.
    const uint32_t own = timedOut.GetLocalAddress();
    EXPECT_FALSE(manager.RenewLocalAddress(&timedOut));
    EXPECT_EQ(timedOut.GetLocalAddress(), own);

    // The late answer comes: the address goes out again.
    answer(left);
    EXPECT_EQ(manager.OwedAddressCount(), 0u);
    ASSERT_TRUE(manager.ActivateSession(&next));
    EXPECT_EQ(next.GetLocalAddress(), left);

    // An address whose session owes nothing comes back to that session
    // when it is the only one usable.
    timedOut.SetOwesAnswer(false);
    EXPECT_TRUE(manager.RenewLocalAddress(&timedOut));
    EXPECT_EQ(timedOut.GetLocalAddress(), own);

    manager.DeactivateSession(&next);
    manager.DeactivateSession(&timedOut);
    for (auto& s : others)
        manager.DeactivateSession(s.get());
    EXPECT_EQ(manager.FreeAddressCount(), 256u);
}

TEST(SocketManagerInstance, FirstCallFixesTheLibraryAddress)
{
    KynetSocketManager& first = KynetSocketManager::Instance(0x00ABCDEF);
    KynetSocketManager& later = KynetSocketManager::Instance(0x00FFDFFA);
    EXPECT_EQ(&first, &later);
    EXPECT_EQ(later.GetLibraryAddress(), 0x00ABCDEFu);
    RecordingSession s(0x105);
    ASSERT_TRUE(later.ActivateSession(&s));
    EXPECT_EQ(s.GetLocalAddress(), 0xABCDEF00u);
    EXPECT_EQ(s.Tx()->GetLibraryAddress(), 0x00ABCDEFu);
    later.DeactivateSession(&s);
}

} // namespace
