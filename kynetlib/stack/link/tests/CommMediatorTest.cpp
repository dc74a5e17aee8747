// The platform comm mediator under a real router and socket manager: the
// loop-back link, a serial link on a pseudo-terminal with its idle close,
// the port list, and closing while traffic and sessions come and go.
#include "LinkTestSupport.h"
#include "PtyPair.h"
#include "serial/SerialPort.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/RecordingSession.h"
#include "stack/link/PlatformCommMediator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using ky::DriverSettings;
using ky::KynetSocketManager;
using ky::PlatformCommMediator;
using ky::test::Bytes;
using ky::test::RecordingSession;
using plat::testing::PtyPair;

namespace {

// The library's own address, the same bytes 00 FF DF FA that FramedShortMessage puts in as
// destination.
constexpr uint32_t kLibrary = 0x00FFDFFA;
using Clock = std::chrono::steady_clock;

// Points the sixteen names at a path that does not exist, replacing earlier values. It must run
// before MapAs, whose mapping it would otherwise wipe out. COM17 is outside its range.
void ClearComMappings()
{
    for (unsigned n = 1; n <= 16; ++n)
        ::setenv(("CORVANE_COM" + std::to_string(n)).c_str(), "/nonexistent/port", 1);
}

// The condition is tested before the deadline, so it runs at least once even with a time-out of 0,
// and once more after the last sleep.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A Kynet packet as a serial frame: a short message from `source` to the
// library, for `target`.
Bytes FramedShortMessage(uint32_t source, uint32_t target)
{
    // Sixteen bytes: the source goes into bytes 1 to 4 and the target into 12 to 15, while the
    // library's address stands fixed in 5 to 8.
    Bytes p = {0x40, 0, 0, 0, 0, 0x00, 0xFF, 0xDF, 0xFA, 0x01, 0x20, 0x01, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // High byte first: 0x80000001 is stored as 80 00 00 01.
        p[1 + i] = static_cast<uint8_t>(source >> (24 - 8 * i));
        p[12 + i] = static_cast<uint8_t>(target >> (24 - 8 * i));
    }
    // Sum of the packet bytes modulo 256; the four frame bytes are not included. Source 0x100 and
    // target 0xFFDFFA00 add up to 1555, which leaves 0x13. The frame is then AA 55, length 0x10,
    // sum 0x13 and the packet.
    uint8_t sum = 0;
    for (uint8_t b : p)
        sum = static_cast<uint8_t>(sum + b);
    Bytes frame = {0xAA, 0x55, static_cast<uint8_t>(p.size()), sum};
    frame.insert(frame.end(), p.begin(), p.end());
    return frame;
}

} // namespace

TEST(CommMediatorTest, ListsTheMappedPortsThatExist)
{
    PtyPair com2, com3, com5;
    PlatformCommMediator mediator;
    ClearComMappings();
    com3.MapAs(3);
    com5.MapAs(5);

    int32_t ids[8];
    // 77 is neither a port used here nor the filler -1, so an entry the call did not write can be
    // recognised.
    std::fill(std::begin(ids), std::end(ids), 77);
    int32_t many[256];
    std::fill(std::begin(many), std::end(many), 77);
    EXPECT_FALSE(mediator.GetCommIDs(ky::kDriverSerial, many, 256));
    EXPECT_EQ(many[0], 77) << "a count above 255 leaves the list untouched";
    EXPECT_TRUE(mediator.GetCommIDs(ky::kDriverSerial, ids, 8));
    // Ports come in ascending order and the remainder of the list is filled with -1.
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 8), (std::vector<int32_t> {3, 5, -1, -1, -1, -1, -1, -1}));
    EXPECT_TRUE(mediator.GetCommIDs(ky::kDriverParlModem, ids, 4));
    EXPECT_FALSE(mediator.GetCommIDs(ky::kDriverUdp, ids, 4));
    // Checked after both calls: the 3 and 5 left from the serial list are gone, though this does
    // not show which of the two calls overwrote them.
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 4), (std::vector<int32_t> {-1, -1, -1, -1}));

    ClearComMappings();
    com2.MapAs(2);
    char rows[4][1024];
    // Filling the rows with a letter proves that the unused ones are really emptied and were not
    // zero by chance.
    std::memset(rows, 'z', sizeof rows);
    EXPECT_TRUE(mediator.GetCommNames(ky::kDriverSerial, rows, 4));
    EXPECT_STREQ(rows[0], "COM 2");
    EXPECT_EQ(rows[1][0], '\0');
    EXPECT_EQ(rows[3][0], '\0');
    EXPECT_TRUE(mediator.GetCommDescriptions(ky::kDriverSerial, rows, 4));
    EXPECT_STREQ(rows[0], "COM 2");
    ClearComMappings();
    EXPECT_FALSE(mediator.GetCommNames(ky::kDriverSerial, rows, 4)) << "no port at all";
    EXPECT_FALSE(mediator.GetCommNames(ky::kDriverTcp, rows, 4));
}

TEST(CommMediatorTest, TheProcessMediatorIsThePlatformOne)
{
    PlatformCommMediator& mediator = PlatformCommMediator::Instance();
    EXPECT_EQ(ky::ICommMediator::Platform(), &mediator);
    EXPECT_EQ(&PlatformCommMediator::Instance(), &mediator);
    // The instance is shared by the whole process and these are its initial values. The other
    // tests use mediators of their own, so that none of them disturbs this check.
    EXPECT_FALSE(mediator.IsOpen());
    EXPECT_TRUE(mediator.GetSettings() == DriverSettings(ky::kDriverLoopBack, 1));
    EXPECT_EQ(mediator.GetAuthentication().GetType(), ky::AuthenticationSettings::kNone);
    EXPECT_EQ(mediator.GetLastResult(), 0u);
}

TEST(CommMediatorTest, ASessionOnTheLoopBackLinkGetsItsAnswer)
{
    PlatformCommMediator mediator;
    mediator.SetSettings(DriverSettings(ky::kDriverLoopBack, 1));
    // Held by pointer so that the manager, and its router with it, can end before the mediator,
    // whose state is checked afterwards.
    auto manager = std::make_unique<KynetSocketManager>(kLibrary, &mediator);

    RecordingSession session(0x105);
    ASSERT_TRUE(manager->ActivateSession(&session));
    EXPECT_TRUE(mediator.IsOpen());
    EXPECT_TRUE(mediator.GetSettings() == DriverSettings(ky::kDriverLoopBack, 1));
    const uint8_t data[] = {0x11, 0x22};
    ky::PktBuffer body(data, sizeof data);
    EXPECT_EQ(session.Tx()->SendExtendedRequest(1, 0x20, 3, 4, session.GetLocalAddress(), &body), ky::pkt::TxPass);
    ASSERT_TRUE(session.WaitCalls(1, 2000));
    const auto call = session.Calls()[0];
    EXPECT_EQ(call.kind, ky::test::ReceivedCall::ShortMessage);
    // The loop-back answers with the addresses exchanged: the request went from the library to
    // 0x105 and returns as coming from 0x105. Class and service come back as they were sent.
    EXPECT_EQ(call.source, 0x105u);
    EXPECT_EQ(call.destination, kLibrary);
    EXPECT_EQ(call.target, session.GetLocalAddress());
    EXPECT_EQ(call.protocolClass, 1);
    EXPECT_EQ(call.service, 0x20);
    manager->DeactivateSession(&session);
    manager.reset();
    EXPECT_FALSE(mediator.IsOpen()) << "the router's end closes the link";
}

TEST(CommMediatorTest, IdleCloseAfterAboutASecondUnlessKeptOpenAgain)
{
    PlatformCommMediator mediator;
    mediator.SetSettings(DriverSettings(ky::kDriverLoopBack, 1));
    ky::KyPktRouter router(&mediator);

    ASSERT_TRUE(mediator.Open(&router, true));
    EXPECT_NE(router.GetLower(), nullptr);
    const auto start = Clock::now();
    // Opening with false withdraws the wish to stay open. IsOpen turns false at once, but the
    // stack remains under the router until the idle time has run out.
    mediator.Open(&router, false);
    EXPECT_FALSE(mediator.IsOpen()) << "not kept open any more";
    ASSERT_TRUE(WaitFor([&] { return router.GetLower() == nullptr; }, 3000));
    const auto elapsed = Clock::now() - start;
    // The bounds leave room around one second for a busy machine, yet still catch a stack that is
    // taken down immediately.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LE(elapsed, std::chrono::milliseconds(1800));

    // Kept open again within the idle time: the stack stays.
    ASSERT_TRUE(mediator.Open(&router, true));
    ky::IPktHandler* frame = router.GetLower();
    mediator.Open(&router, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    mediator.Open(&router, true);
    // By now 2100 ms have passed since the link was released, well beyond the idle time. An idle
    // close that had not been called off would have struck.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_TRUE(mediator.IsOpen());
    EXPECT_EQ(router.GetLower(), frame) << "the same stack";
    // An explicit Close does not wait for the idle time: the router has lost its lower link on
    // return.
    mediator.Close();
    EXPECT_EQ(router.GetLower(), nullptr);
}

TEST(CommMediatorTest, RefusesWhatItCannotBuild)
{
    PlatformCommMediator mediator;
    ky::KyPktRouter router(&mediator);

    // A TCP link without authentication settings.
    DriverSettings tcp(ky::kDriverTcp, 5000);
    tcp.SetHostName("127.0.0.1", 9);
    mediator.SetSettings(tcp);
    EXPECT_FALSE(mediator.Open(&router, true));
    EXPECT_FALSE(mediator.IsOpen());
    // The same code the authenticator gives for a settings type it does not handle. The link fails
    // here for want of credentials, before any server matters.
    EXPECT_EQ(mediator.GetLastResult(), 0xFD0F0002u);
    EXPECT_STREQ(mediator.GetLastMessage(), "Invalid AuthenticationSettings type.");

    // A serial port in use: not open, and the current settings stay as they were.
    PtyPair pty;
    pty.MapAs(11);
    plat::SerialPort holder;
    // Opening the port first makes it busy for the mediator.
    ASSERT_EQ(holder.Open(pty.SlavePath()), 0);
    mediator.SetSettings(DriverSettings(ky::kDriverSerial, 11));
    EXPECT_FALSE(mediator.Open(&router, true));
    EXPECT_FALSE(mediator.IsOpen());
    // The requested settings become the current ones only when the link opens. After a failure the
    // two differ, so a caller can see what was asked for and what was last in effect.
    EXPECT_TRUE(mediator.GetSettings() == DriverSettings(ky::kDriverLoopBack, 1));
    EXPECT_TRUE(mediator.GetRequestedSettings() == DriverSettings(ky::kDriverSerial, 11));
    holder.Close();

    // The command language and modem kinds have no link here. The command
    // language's layer is not linked into this test: its kinds fail at
    // their opening with their own code, not the port's.
    for (uint32_t type : {ky::kDriverParlSerial, ky::kDriverModem, ky::kDriverParlModem}) {
        // The port was released above, so a busy port cannot be the reason for these failures.
        mediator.SetSettings(DriverSettings(type, 11));
        EXPECT_FALSE(mediator.Open(&router, true)) << type;
        const bool parl = type != ky::kDriverModem;
        // The plain modem kind fails without a code, so 0 here does not mean that the link is
        // open.
        EXPECT_EQ(mediator.GetLastResult(), parl ? 0xFD0D0005u : 0u) << type;
        if (parl) {
            EXPECT_STREQ(mediator.GetLastMessage(), ky::KyCommMediator::kNoParlLayerText);
        }
    }
    ::unsetenv("CORVANE_COM11");
}

TEST(CommMediatorTest, SerialLinkClosesWhenIdleAndReopensOnTheNextRequest)
{
    PtyPair pty;
    pty.MapAs(12);
    // Counted before the mediator exists, so that its driver and idle threads must have gone for
    // the count to return to this value.
    const int threadsBefore = ky::test::ThreadCount();
    {
        PlatformCommMediator mediator;
        mediator.SetSettings(DriverSettings(ky::kDriverSerial, 12));
        KynetSocketManager manager(kLibrary, &mediator);

        RecordingSession session(0x80000001);
        ASSERT_TRUE(manager.ActivateSession(&session));
        // Opening writes a frame with no packet: the two start bytes, length 0 and sum 0. Reading
        // it also shows that the link is up before the test goes on.
        EXPECT_EQ(pty.Read(4, 2000), (Bytes {0xAA, 0x55, 0x00, 0x00}));
        EXPECT_EQ(session.Tx()->SendBasicRequest(1, 0x20, 8, session.GetLocalAddress(), nullptr), ky::pkt::TxPass);
        // Four frame bytes and a packet of 17.
        EXPECT_EQ(pty.Read(4 + 17, 2000).size(), 21u);

        const auto gone = Clock::now();
        manager.DeactivateSession(&session);
        // The single byte 0x78 is written when the link closes. With the last session gone that
        // happens after about a second, which the bounds below check.
        EXPECT_EQ(pty.Read(1, 3000), (Bytes {0x78}));
        const auto elapsed = Clock::now() - gone;
        EXPECT_GE(elapsed, std::chrono::milliseconds(900));
        EXPECT_LE(elapsed, std::chrono::milliseconds(2000));
        EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 1000)) << "driver and idle threads ended";

        ASSERT_TRUE(manager.ActivateSession(&session));
        EXPECT_EQ(pty.Read(4, 2000), (Bytes {0xAA, 0x55, 0x00, 0x00})) << "reopened";
        // Written after the reopening frame was read, so it meets the rebuilt stack and not the
        // old one.
        pty.Write(FramedShortMessage(0x80000001, session.GetLocalAddress()));
        ASSERT_TRUE(session.WaitCalls(1, 2000)) << "an answer from the VM climbs the rebuilt stack";
        EXPECT_EQ(session.Calls()[0].target, session.GetLocalAddress());
        manager.DeactivateSession(&session);
    }
    // Exactly one closing byte: the second close happened with the mediator, and nothing else was
    // left on the line.
    EXPECT_EQ(pty.Drain(100), (Bytes {0x78})) << "closed with the mediator";
    EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 1000));
    ::unsetenv("CORVANE_COM12");
}

// Receiving, activating and closing take their locks from different directions here. No assertion
// spots a deadlock; it would show as a join that does not return.
TEST(CommMediatorTest, ClosingWhilePacketsArriveAndSessionsComeAndGoNeverDeadlocks)
{
    PtyPair pty;
    pty.MapAs(13);
    PlatformCommMediator mediator;
    mediator.SetSettings(DriverSettings(ky::kDriverSerial, 13));
    KynetSocketManager manager(kLibrary, &mediator);

    std::atomic<bool> stop {false};
    std::atomic<uint64_t> delivered {0};
    // The far end: answers to node sessions, as fast as the line takes them,
    // and reads whatever the library writes.
    std::thread peer([&] {
        uint32_t n = 0;
        while (!stop.load()) {
            // Sources match the sessions 0x100 to 0x103 of the user threads. Targets run through
            // eight addresses, so source 0x100 is paired with 0xFFDFFA00 and 0xFFDFFA04, and some
            // packets may find no session.
            pty.Write(FramedShortMessage(0x100 + (n % 4), 0xFFDFFA00 + (n % 8)));
            ++n;
            pty.Read(4096, 1);
        }
    });
    std::vector<std::thread> users;
    for (int t = 0; t < 4; ++t) {
        users.emplace_back([&, t] {
            while (!stop.load()) {
                RecordingSession session(0x100 + t);
                // The results are not checked, because the closer may take the link away between
                // any two of these calls.
                manager.ActivateSession(&session);
                session.Tx()->SendBasicRequest(1, 0x20, 8, session.GetLocalAddress(), nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                manager.DeactivateSession(&session);
                // Read after deactivation, before the session goes out of scope at the end of the
                // round.
                delivered += session.CallCount();
            }
        });
    }
    std::thread closer([&] {
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            // Closes under active sessions; a later activation opens the link again, so the test
            // keeps passing through both states.
            mediator.Close();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stop = true;
    for (auto& u : users)
        u.join();
    // The far end is joined last, so the line is still being read while the users finish their
    // sends.
    closer.join();
    peer.join();
    // Without this the test would also pass if no packet ever reached a session.
    EXPECT_GT(delivered.load(), 0u) << "traffic did flow";
    ::unsetenv("CORVANE_COM13");
}

TEST(CommMediatorTest, ALinkWhosePeerHungUpClosesPromptly)
{
    const int threadsBefore = ky::test::ThreadCount();
    PtyPair pty;
    pty.MapAs(17);
    {
        PlatformCommMediator mediator;
        mediator.SetSettings(DriverSettings(ky::kDriverSerial, 17));
        KynetSocketManager manager(kLibrary, &mediator);
        RecordingSession session(0x105);
        ASSERT_TRUE(manager.ActivateSession(&session));
        EXPECT_EQ(pty.Read(4, 2000), (Bytes {0xAA, 0x55, 0x00, 0x00}));

        pty.CloseMaster();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double cpu0 = ky::test::CpuMilliseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A thread spinning on the dead line would use close to the whole 300 ms of processor
        // time; 60 leaves room for the other threads.
        EXPECT_LT(ky::test::CpuMilliseconds() - cpu0, 60.0) << "no spinning on a dead line";
        // Sending into a dead line fails quietly; the caller is not held up.
        const auto sent = Clock::now();
        session.Tx()->SendBasicRequest(1, 0x20, 8, session.GetLocalAddress(), nullptr);
        EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(2500));

        const auto start = Clock::now();
        mediator.Close();
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_FALSE(mediator.IsOpen());
        // Still needed after Close: the session is destroyed before the manager and must not
        // remain registered there.
        manager.DeactivateSession(&session);
    }
    EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 1000));
    ::unsetenv("CORVANE_COM17");
}
