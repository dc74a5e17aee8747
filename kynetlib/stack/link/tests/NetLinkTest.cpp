// The network links for real: UDP and TCP on 127.0.0.1 with a simulated node
// in the test process, the authentication exchange of TCP links, teardown
// with a silent peer and one that hangs up, hostile lengths, and raw
// Ethernet through packet capture on the loop-back adapter.
//
// The process moves into a network namespace of its own before main (UDP
// needs the fixed local port 5000; captures on "lo" must see only the test's
// frames). Where that is not possible, the UDP and Ethernet tests are
// skipped and the TCP tests run on the machine's own loop-back.
#include "KynetSession.h"
#include "LinkTestSupport.h"
#include "PrivateNetwork.h"
#include "SimNode.h"
#include "TcpNodeTransport.h"
#include "UdpNodeTransport.h"
#include "net/PacketCapture.h"
#include "stack/core/KyPktRouter.h"
#include "stack/core/KynetPacket.h"
#include "stack/core/KySystemError.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/EDriver.h"
#include "stack/link/KyEthernetFrame.h"
#include "stack/link/KyNullFrame.h"
#include "stack/link/PlatformCommMediator.h"
#include "stack/link/TCPDriver.h"
#include "stack/link/UDPDriver.h"
#include "stack/session/direct/IKynetCoreRequestHandler.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using ky::DriverSettings;
using ky::KynetSession;
using ky::KynetSocketManager;
using ky::PlatformCommMediator;
using ky::simnode::SimNode;
using ky::test::Bytes;
using ky::test::TcpNodeTransport;
using ky::simnode::UdpNodeTransport;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Before main, while the process has one thread.
const bool kPrivateNetwork = plat::testing::PrivateNetwork::Get().entered;

#define REQUIRE_PRIVATE_NETWORK()                                                                            \
    do {                                                                                                     \
        if (!kPrivateNetwork) {                                                                              \
            GTEST_SKIP() << "skipped: UDP port 5000 and captures on lo need a network namespace of the test's " \
                            "own; "                                                                          \
                         << plat::testing::PrivateNetwork::Get().reason;                                     \
        }                                                                                                    \
    } while (false)

constexpr uint32_t kLibrary = 0x00FFDFFA;
constexpr uint32_t kNode = 0x00000105;

DriverSettings IpSettings(uint32_t type, uint16_t port, const char* host = "127.0.0.1")
{
    DriverSettings s(type, port);
    s.SetHostName(host, static_cast<uint32_t>(std::strlen(host)));
    return s;
}

long Milliseconds(Clock::duration d)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// A port on 127.0.0.1 that nobody listens on.
uint16_t ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

void SendDatagramToLibrary(const Bytes& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(5000);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

// A short message from the node to the library, for `target`.
Bytes ShortMessage(uint32_t target)
{
    return SimNode::Header(kNode, kLibrary, 1, 0x20, 1, target);
}

} // namespace

// ---------------------------------------------------------------- UDP

TEST(NetLinkTest, UdpSessionPingIsAnsweredAndSilenceTimesOut)
{
    REQUIRE_PRIVATE_NETWORK();
    UdpNodeTransport line;
    SimNode node(line, kNode);
    const int threadsBefore = ky::test::ThreadCount();
    {
        PlatformCommMediator mediator;
        mediator.SetSettings(IpSettings(ky::kDriverUdp, line.Port()));
        KynetSocketManager manager(kLibrary, &mediator);
        KynetSession session(kNode, 0, &manager);
        ASSERT_TRUE(session.IsActive());
        session.SetReplyTimeout(1000);
        EXPECT_TRUE(mediator.IsOpen());

        EXPECT_EQ(session.TxPingRequest(), ky::rc::Success);
        ASSERT_EQ(node.Requests().size(), 1u);
        EXPECT_EQ(node.Requests()[0][16], 4) << "the ping command, as one datagram";

        // A second UDP link cannot have port 5000 while the first holds it.
        try {
            ky::KyNullFrame<ky::UDPDriver> second(IpSettings(ky::kDriverUdp, line.Port()));
            ADD_FAILURE() << "a second link on port 5000";
        } catch (const ky::KySystemError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bind()", 0), 0u) << e.what();
        }

        node.SetMode(SimNode::Mode::Silent);
        session.SetReplyTimeout(300);
        const auto start = Clock::now();
        EXPECT_EQ(session.TxPingRequest(), ky::rc::Timeout);
        EXPECT_LT(Milliseconds(Clock::now() - start), 1500);

        const auto closing = Clock::now();
        mediator.Close();
        // Below the drivers' one-second stop time: a close that waited that
        // out still fails; the rest is room for a loaded machine.
        EXPECT_LT(Milliseconds(Clock::now() - closing), 900) << "a silent peer does not hold the teardown";
        EXPECT_FALSE(mediator.IsOpen());
    }
    EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 3000)) << "the link's threads ended";
}

TEST(NetLinkTest, UdpDriverPassesUpWhatFitsAndDropsTheRest)
{
    REQUIRE_PRIVATE_NETWORK();
    {
        ky::test::RecordingLink upper;
        ky::KyNullFrame<ky::UDPDriver> frame(IpSettings(ky::kDriverUdp, 1234));
        frame.SetUpper(&upper);
        EXPECT_EQ(frame.GetDriver()->Peer().port, 1234);
        EXPECT_EQ(frame.GetDriver()->Peer().address, 0x7F000001u);

        SendDatagramToLibrary(Bytes(1500, 0x40)); // longer than the receive buffer
        SendDatagramToLibrary(Bytes {});           // empty
        SendDatagramToLibrary(ShortMessage(0x00FFDF00));
        ASSERT_TRUE(upper.WaitPackets(1, 2000));
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(upper.Packets().size(), 1u);
        EXPECT_EQ(upper.Packets()[0], ShortMessage(0x00FFDF00));

        // The null frame refuses what it cannot carry whole.
        Bytes big(100, 0x40);
        ky::PktBuffer segment(big.data(), static_cast<uint32_t>(big.size()));
        ky::PktBuffer* chain = &segment;
        EXPECT_EQ(frame.Transmit(&chain), ky::rc::BadValue);
        frame.ClearUpper();
    }
    // Text that is no dotted-decimal address gives the address "none"; the
    // link is built all the same.
    ky::KyNullFrame<ky::UDPDriver> none(IpSettings(ky::kDriverUdp, 1234, "peer.example"));
    EXPECT_EQ(none.GetDriver()->Peer().address, 0xFFFFFFFFu);
}

// ---------------------------------------------------------------- TCP

struct TcpLink : ::testing::Test {
    TcpNodeTransport line;
    SimNode node {line, kNode};
    PlatformCommMediator mediator;

    void SetUp() override
    {
        // Servers that answer get room for a loaded machine; the silent
        // server's case sets its own short step.
        mediator.SetAuthenticationStepTimeout(2000);
        mediator.SetSettings(IpSettings(ky::kDriverTcp, line.Port()));
    }
};

TEST_F(TcpLink, GoodCredentialsOpenTheLinkAndAPingIsAnswered)
{
    line.SetAuthentication(TcpNodeTransport::Auth::PlainText, "operator", "pa55word");
    mediator.SetAuthentication(ky::AuthenticationSettings(0, "operator", "pa55word"));
    KynetSocketManager manager(kLibrary, &mediator);
    KynetSession session(kNode, 0, &manager);
    session.SetReplyTimeout(1000);
    EXPECT_TRUE(mediator.IsOpen());
    EXPECT_EQ(mediator.GetLastResult(), 0xFD0FFFFFu);
    EXPECT_STREQ(mediator.GetLastMessage(), "AUTH_ERRCODE_SUCCESS");
    EXPECT_EQ(session.TxPingRequest(), ky::rc::Success);
    ASSERT_EQ(node.Requests().size(), 1u) << "the exchange itself never reaches the node";
    EXPECT_EQ(line.RawReceived(), node.Requests()[0]);
}

TEST_F(TcpLink, BadCredentialsLeaveNoLinkAndTheServersAnswer)
{
    struct Case {
        const char* user;
        const char* password;
        uint32_t result;
        const char* message;
    } cases[] = {
        {"intruder", "pa55word", 0xFD0F0000, "Unknown user"},
        {"operator", "guess", 0xFD0F0001, "Wrong"},
    };
    line.SetAuthentication(TcpNodeTransport::Auth::PlainText, "operator", "pa55word");
    ky::KyPktRouter router(&mediator);
    for (const Case& c : cases) {
        mediator.SetAuthentication(ky::AuthenticationSettings(0, c.user, c.password));
        const int before = line.Connections();
        EXPECT_FALSE(mediator.Open(&router, true)) << c.user;
        EXPECT_FALSE(mediator.IsOpen());
        EXPECT_EQ(router.GetLower(), nullptr);
        EXPECT_EQ(mediator.GetLastResult(), c.result);
        EXPECT_STREQ(mediator.GetLastMessage(), c.message);
        EXPECT_EQ(std::string(mediator.GetLastMessage()).find(c.password), std::string::npos);
        EXPECT_EQ(line.Connections(), before + 1);
    }
    // A server that needs no authentication.
    line.SetAuthentication(TcpNodeTransport::Auth::NotNeeded);
    EXPECT_TRUE(mediator.Open(&router, true));
    EXPECT_EQ(mediator.GetLastResult(), 0xFD0FFFFFu);
    mediator.Close();

    // A server that never answers: the build gives up after the step time.
    line.SetAuthentication(TcpNodeTransport::Auth::Silent);
    mediator.SetAuthenticationStepTimeout(500);
    const auto start = Clock::now();
    EXPECT_FALSE(mediator.Open(&router, true));
    EXPECT_LT(Milliseconds(Clock::now() - start), 2000);
    EXPECT_EQ(mediator.GetLastResult(), 0xFD0F0003u);
    EXPECT_STREQ(mediator.GetLastMessage(), "Negotiation transaction timed out.");
}

TEST(NetLinkTest, TcpLinkToAClosedPortIsRefused)
{
    try {
        ky::KyNullFrame<ky::TCPDriver> frame(IpSettings(ky::kDriverTcp, ClosedPort()));
        ADD_FAILURE() << "connected to nobody";
    } catch (const ky::KySystemError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("connect(): failure connecting to server!", 0), 0u) << e.what();
    }
    try {
        ky::KyNullFrame<ky::TCPDriver> frame(IpSettings(ky::kDriverTcp, 80, "not an address"));
        ADD_FAILURE() << "connected to no address";
    } catch (const ky::KySystemError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("connect(): failure connecting to server!", 0), 0u) << e.what();
    }
    PlatformCommMediator mediator;
    mediator.SetSettings(IpSettings(ky::kDriverTcp, ClosedPort()));
    mediator.SetAuthentication(ky::AuthenticationSettings(0, "a", "b"));
    ky::KyPktRouter router(&mediator);
    EXPECT_FALSE(mediator.Open(&router, true));
    EXPECT_FALSE(mediator.IsOpen());
}

TEST_F(TcpLink, ASilentPeerDoesNotHoldTheTeardown)
{
    const int threadsBefore = ky::test::ThreadCount();
    line.SetAuthentication(TcpNodeTransport::Auth::NotNeeded);
    mediator.SetAuthentication(ky::AuthenticationSettings(0, "a", "b"));
    {
        KynetSocketManager manager(kLibrary, &mediator);
        KynetSession session(kNode, 0, &manager);
        session.SetReplyTimeout(300);
        ASSERT_TRUE(mediator.IsOpen());
        node.SetMode(SimNode::Mode::Silent);
        const auto asked = Clock::now();
        EXPECT_EQ(session.TxPingRequest(), ky::rc::Timeout);
        EXPECT_LT(Milliseconds(Clock::now() - asked), 1500);
        const auto start = Clock::now();
        mediator.Close();
        EXPECT_LT(Milliseconds(Clock::now() - start), 900);  // below the drivers' stop time
        EXPECT_FALSE(mediator.IsOpen());
    }
    EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 3000)) << "driver threads ended";
}

TEST_F(TcpLink, APeerThatHangsUpLeavesALinkThatFailsQuietlyAndClosesPromptly)
{
    const int threadsBefore = ky::test::ThreadCount();
    line.SetAuthentication(TcpNodeTransport::Auth::NotNeeded);
    mediator.SetAuthentication(ky::AuthenticationSettings(0, "a", "b"));
    {
        KynetSocketManager manager(kLibrary, &mediator);
        KynetSession session(kNode, 0, &manager);
        session.SetReplyTimeout(300);
        ASSERT_EQ(session.TxPingRequest(), ky::rc::Success);

        line.HangUp();
        std::this_thread::sleep_for(100ms);
        const double cpu0 = ky::test::CpuMilliseconds();
        std::this_thread::sleep_for(300ms);
        EXPECT_LT(ky::test::CpuMilliseconds() - cpu0, 60.0) << "no spinning on a closed stream";

        const auto asked = Clock::now();
        EXPECT_NE(session.TxPingRequest(), ky::rc::Success);
        EXPECT_LT(Milliseconds(Clock::now() - asked), 1500);
        const auto start = Clock::now();
        mediator.Close();
        EXPECT_LT(Milliseconds(Clock::now() - start), 900);  // below the drivers' stop time
    }
    EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 3000));
}

// A TCP link that needs no authentication, with one session on it.
struct OpenTcpLink : TcpLink {
    std::unique_ptr<KynetSocketManager> manager;
    std::unique_ptr<KynetSession> session;

    void SetUp() override
    {
        TcpLink::SetUp();
        line.SetAuthentication(TcpNodeTransport::Auth::NotNeeded);
        mediator.SetAuthentication(ky::AuthenticationSettings(0, "a", "b"));
        manager = std::make_unique<KynetSocketManager>(kLibrary, &mediator);
        session = std::make_unique<KynetSession>(kNode, 0, manager.get());
        session->SetReplyTimeout(1000);
    }
    void TearDown() override
    {
        session.reset();
        manager.reset();
    }
};

TEST_F(OpenTcpLink, HostileChunksReachNoSessionAndTheLinkGoesOn)
{
    KynetSession& session = *this->session;
    // The peer answers at once; the time-out only bounds a failure, with room
    // for a loaded machine.
    session.SetReplyTimeout(2000);
    ASSERT_EQ(session.TxPingRequest(), ky::rc::Success);
    const uint32_t local = session.GetLocalAddress();

    Bytes claimsTooMuch = SimNode::Header(kNode, kLibrary, 0, 0x20, 2, local);
    claimsTooMuch.insert(claimsTooMuch.end(), {0, 0, 0, 200, 1, 2, 3}); // a reply announcing 200 data bytes
    Bytes huge(4000, 0x40);
    for (const Bytes& chunk : {claimsTooMuch, huge, Bytes {0x40, 0x00}, Bytes(89, 0xFF)}) {
        ASSERT_TRUE(line.SendRaw(chunk));
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(session.TxPingRequest(), ky::rc::Success) << "the garbage answered nothing, the link still works";
}

namespace {

uint32_t TargetOf(const Bytes& request)
{
    return ky::KynetPacket::ReadU32(request.data() + 12);
}

} // namespace

TEST_F(OpenTcpLink, TwoPacketsInOneWriteArriveAsTwo)
{
    // One write: an acknowledgement for another session, then the answer.
    node.SetScript([&](const Bytes& request) {
        const uint32_t target = TargetOf(request);
        Bytes both = SimNode::Header(kNode, kLibrary, 0, 0x40, 1, target + 1);
        const Bytes answer = SimNode::Header(kNode, kLibrary, 0, 0x40, 1, target);
        both.insert(both.end(), answer.begin(), answer.end());
        EXPECT_EQ(both.size(), 32u);
        line.SendRaw(both);
        return std::vector<Bytes> {};
    });
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(session->TxPingRequest(), ky::rc::Success) << i;
}

TEST_F(OpenTcpLink, APacketSplitAtAnyOffsetArrivesWhole)
{
    // Core command 1 is answered by reply 2: a 16-bit value and six bytes,
    // 28 bytes in all; the node writes it in two parts, a pause between.
    size_t split = 1;
    node.SetScript([&](const Bytes& request) {
        const Bytes reply =
            SimNode::Reply(kNode, kLibrary, 0, 0x41, TargetOf(request), 0, 2, {0x12, 0x34, 1, 2, 3, 4, 5, 6});
        EXPECT_EQ(reply.size(), 28u);
        line.SendRaw(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(split)));
        std::this_thread::sleep_for(5ms);
        line.SendRaw(Bytes(reply.begin() + static_cast<std::ptrdiff_t>(split), reply.end()));
        return std::vector<Bytes> {};
    });
    for (split = 1; split < 28; ++split) {
        uint16_t value = 0;
        uint8_t six[6] = {};
        ASSERT_EQ(session->TxCoreRequest1(value, six), ky::rc::Success) << "split at " << split;
        EXPECT_EQ(value, 0x1234) << split;
        EXPECT_EQ(Bytes(six, six + 6), (Bytes {1, 2, 3, 4, 5, 6})) << split;
    }
}

// A node's request to the library carries no length: it is cut by its
// command's layout, whether it arrives one byte per read or in one read with
// the answer to the library's own request behind it.
TEST_F(OpenTcpLink, ARequestToTheLibraryIsCutByItsCommandsLayout)
{
    struct Handler : ky::IKynetCoreRequestHandler {
        std::mutex mutex;
        std::vector<std::pair<uint16_t, uint8_t>> requests;
        void RxGetResourceIDRequest(uint32_t, uint32_t, uint16_t lease, uint8_t byte) override
        {
            std::lock_guard<std::mutex> guard(mutex);
            requests.emplace_back(lease, byte);
        }
        size_t Count()
        {
            std::lock_guard<std::mutex> guard(mutex);
            return requests.size();
        }
    } handler;
    ASSERT_TRUE(session->CreateDefaultDecoder(&handler, 0));
    // Core command 18 (resource ID): lease 0x1234, byte 7; 21 bytes in all.
    Bytes request = SimNode::Header(kNode, kLibrary, 0, 0x40, 0, 0x0105AA00);
    request.insert(request.end(), {18, 0, 0x12, 0x34, 0x07});
    for (uint8_t b : request) {
        ASSERT_TRUE(line.SendRaw({b}));
        std::this_thread::sleep_for(2ms);
    }
    for (int i = 0; i < 500 && handler.Count() < 1; ++i)
        std::this_thread::sleep_for(10ms);

    // The same request, then the acknowledgement of the library's ping, in one write.
    node.SetScript([&](const Bytes& ping) {
        Bytes both = request;
        const Bytes ack = SimNode::Header(kNode, kLibrary, 0, 0x40, 1, TargetOf(ping));
        both.insert(both.end(), ack.begin(), ack.end());
        line.SendRaw(both);
        return std::vector<Bytes> {};
    });
    session->SetReplyTimeout(2000);
    EXPECT_EQ(session->TxPingRequest(), ky::rc::Success);
    for (int i = 0; i < 500 && handler.Count() < 2; ++i)
        std::this_thread::sleep_for(10ms);
    std::lock_guard<std::mutex> guard(handler.mutex);
    EXPECT_EQ(handler.requests, (std::vector<std::pair<uint16_t, uint8_t>> {{0x1234, 7}, {0x1234, 7}}));
}

// ---------------------------------------------------------------- raw Ethernet

namespace {

const uint8_t kPeerMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

Bytes EthernetFrame(const uint8_t destination[6], const uint8_t source[6], const Bytes& packet,
                    const uint8_t* oui = ky::KyEthernetFrame::kOui)
{
    Bytes f(destination, destination + 6);
    f.insert(f.end(), source, source + 6);
    const size_t length = 8 + packet.size();
    f.insert(f.end(), {uint8_t(length >> 8), uint8_t(length), 0xAA, 0xAA, 0x03, oui[0], oui[1], oui[2], 0, 0});
    f.insert(f.end(), packet.begin(), packet.end());
    return f;
}

int LoopBackIndex()
{
    for (uint32_t i = 0; i < 64; ++i) {
        plat::CaptureAdapter entry;
        if (!ky::EDriver::GetAdapterEntry(i, entry))
            break;
        if (entry.name == "lo")
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

TEST(NetLinkTest, EthernetFramesOnTheLoopBackAdapter)
{
    REQUIRE_PRIVATE_NETWORK();
    const int lo = LoopBackIndex();
    ASSERT_GE(lo, 0) << "the capture library lists lo";

    // The adapter lists of the mediator.
    PlatformCommMediator mediator;
    char rows[8][1024];
    ASSERT_TRUE(mediator.GetCommNames(ky::kDriverEthernet, rows, 8));
    if (lo < 8) {
        EXPECT_STREQ(rows[lo], "lo");
    }
    int32_t ids[8];
    ASSERT_TRUE(mediator.GetCommIDs(ky::kDriverEthernet, ids, 8));
    EXPECT_EQ(ids[0], 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ids[i], rows[i][0] != '\0' ? i : -1) << i;
    EXPECT_TRUE(mediator.GetCommDescriptions(ky::kDriverEthernet, rows, 8));

    plat::PacketCapture peer;
    ASSERT_TRUE(peer.Open("lo", 256, true, 10)) << peer.Error();
    ASSERT_TRUE(peer.SetFilter("ether dst 03:7a:3c:00:00:00 and not ether src 02:00:00:00:00:01", 0))
        << peer.Error();

    // Chosen by its place in the list (the name left empty).
    const int threadsBefore = ky::test::ThreadCount();
    ky::test::RecordingLink upper;
    auto owned = std::make_unique<ky::KyEthernetFrame>(DriverSettings(ky::kDriverEthernet, static_cast<uint32_t>(lo)));
    ky::KyEthernetFrame& frame = *owned;
    frame.SetUpper(&upper);
    EXPECT_STREQ(frame.GetDriver()->AdapterName(), "lo");
    uint8_t own[6];
    frame.GetDriver()->GetOwnMAC(own);

    // Out: one 802.3 frame with LLC/SNAP to the multicast address.
    const Bytes packet = SimNode::Header(kLibrary, kNode, 1, 0x20, 1, 0x00FFDF01);
    ky::PktBuffer segment(packet.data(), static_cast<uint32_t>(packet.size()));
    ky::PktBuffer* chain = &segment;
    EXPECT_EQ(frame.Transmit(&chain), ky::pkt::TxPass);
    const uint8_t* captured = nullptr;
    size_t length = 0;
    Bytes seen;
    for (int i = 0; i < 200 && seen.empty(); ++i)
        if (peer.Next(captured, length) == plat::PacketCapture::Read::Frame)
            seen.assign(captured, captured + length);
    ASSERT_EQ(seen.size(), 38u);
    EXPECT_EQ(seen, EthernetFrame(ky::KyEthernetFrame::kDestination, own, packet));

    // In: only frames to the multicast address, from another station, with
    // the right OUI.
    const uint8_t otherGroup[6] = {0x03, 0x7A, 0x3C, 0x00, 0x00, 0x01};
    const uint8_t wrongOui[3] = {0x02, 0x7A, 0x3D};
    const Bytes answer = ShortMessage(0x00FFDF01);
    ASSERT_TRUE(peer.SendFrame(EthernetFrame(otherGroup, kPeerMac, answer).data(), 38));
    ASSERT_TRUE(peer.SendFrame(EthernetFrame(ky::KyEthernetFrame::kDestination, own, answer).data(), 38));
    ASSERT_TRUE(peer.SendFrame(EthernetFrame(ky::KyEthernetFrame::kDestination, kPeerMac, answer, wrongOui).data(), 38));
    const Bytes good = EthernetFrame(ky::KyEthernetFrame::kDestination, kPeerMac, answer);
    ASSERT_TRUE(peer.SendFrame(good.data(), good.size()));
    ASSERT_TRUE(upper.WaitPackets(1, 2000));
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(upper.Packets().size(), 1u);
    EXPECT_EQ(upper.Packets()[0], answer);
    frame.ClearUpper();
    const auto stopping = Clock::now();
    owned.reset();
    // The receive thread is woken, not left waiting for a frame that never
    // comes; the bound leaves room for a loaded machine's scheduling.
    EXPECT_LT(Milliseconds(Clock::now() - stopping), 1000) << "the receive thread ends when told";
    EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 3000));

    // The mediator builds the link by name; an adapter that does not exist
    // leaves no link.
    ky::KyPktRouter router(&mediator);
    DriverSettings byName(ky::kDriverEthernet, 0);
    byName.SetAdapterName("lo", 2);
    mediator.SetSettings(byName);
    EXPECT_TRUE(mediator.Open(&router, true));
    EXPECT_TRUE(mediator.GetSettings() == byName);
    mediator.Close();
    DriverSettings missing(ky::kDriverEthernet, 0);
    missing.SetAdapterName("nosuch0", 7);
    mediator.SetSettings(missing);
    EXPECT_FALSE(mediator.Open(&router, true));
    EXPECT_FALSE(mediator.IsOpen());
}
