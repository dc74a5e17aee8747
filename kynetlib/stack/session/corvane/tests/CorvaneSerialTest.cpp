// The product session over a real serial line (a pseudo-terminal) against the
// simulated node: signal-processing set and get, a refused frame, events,
// development requests, and a capture of the traffic read back by tshark.
#include "ACPLogger.h"
#include "KynetCorvaneSession.h"
#include "KynetDevelopmentSession.h"
#include "RecordingEventHandler.h"
#include "SerialTestRig.h"
#include "stack/core/PktInterceptor.h"
#include "stack/core/tests/AnswerTimeout.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace ky::test {
namespace {

using simnode::Bytes;
using simnode::PtySerialTransport;
using simnode::SimNode;
using namespace std::chrono_literals;

// Appears big-endian as 00 00 01 05 in packets and as 00:00:00:00:01:05 in the capture.
constexpr uint32_t kNode = 0x00000105;
constexpr std::chrono::milliseconds kAnswerWithin{kAnswerTimeoutMs};

// Reads the big-endian field in bytes 12 to 15, which holds the sender's local address in a
// request and must come back in the answer. The packet must have at least 16 bytes, as nothing is
// checked here.
uint32_t Target(const Bytes& p) {
    return static_cast<uint32_t>(p[12]) << 24 | static_cast<uint32_t>(p[13]) << 16 |
           static_cast<uint32_t>(p[14]) << 8 | p[15];
}

// Each test gets its own rig. Sessions are locals of the test body, so they are destroyed before
// the rig whose manager they use.
struct CorvaneSerialTest : ::testing::Test {
    simnode::SerialTestRig rig{kNode};

    // Waits until the line has been quiet for a moment, then returns what the
    // node received and forgets it.
    Bytes TakeLine() {
        Bytes last;
        // At most 100 looks 10 ms apart, about a second. If nothing arrives, the whole second
        // passes and the result is empty.
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(10ms);
            Bytes now = rig.line.RawReceived();
            // Two equal looks in a row mean quiet. Without the check for empty, the first look
            // would equal the still empty last and end the wait before a byte had arrived.
            if (now == last && !now.empty()) break;
            last = std::move(now);
        }
        // The next call then sees just what arrived later.
        rig.line.ClearRawReceived();
        return last;
    }

    // Waits until the last byte the node received is `last`.
    bool LineEndsWith(uint8_t last) {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerWithin;
        for (;;) {
            const Bytes now = rig.line.RawReceived();
            // Compares the final byte alone and clears nothing, so earlier traffic may still stand
            // in front of it.
            if (!now.empty() && now.back() == last) return true;
            // Checked after the look, so the line is examined at least once.
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
    }
};

TEST_F(CorvaneSerialTest, SignalProcessingSetAndGetOverTheSerialLine) {
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    // The rest of the test needs an open line, so a failure ends it here.
    ASSERT_TRUE(session.IsActive());
    session.SetReplyTimeout(kAnswerTimeoutMs);
    // Opening the link puts the empty frame on the line.
    EXPECT_EQ(TakeLine(), (Bytes{0xAA, 0x55, 0x00, 0x00}));

    const uint8_t value[2] = {0x12, 0x34};
    EXPECT_EQ(session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, value), rc::Success);
    // The expected packet is built with the session's own local address in the target field, where
    // the node finds whom to answer.
    const uint32_t local = session.GetLocalAddress();
    Bytes packet = SimNode::Header(0x00FFDFFA, kNode, 1, 0x20, 0, local);
    // After command 40 and command set 1 come 8 parameter bytes: 01, 00 02, 00 10, 00 20 and 22.
    // The value 12 34 follows them.
    packet.insert(packet.end(), {40, 1, 0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 0x22, 0x12, 0x34});
    const Bytes frame = PtySerialTransport::Frame(packet);
    // The length byte stands behind the start bytes AA 55: 16 header bytes and 12 from the command
    // on make 28.
    EXPECT_EQ(frame[2], 28);
    EXPECT_EQ(TakeLine(), frame);
    // Shows that the node split the parameter bytes into the same four numbers the caller passed.
    EXPECT_EQ(rig.node.StoredValue(1, 2, 0x10, 0x20), (Bytes{0x12, 0x34}));

    uint8_t read[2] = {};
    EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, read), rc::Success);
    EXPECT_EQ(Bytes(read, read + 2), (Bytes{0x12, 0x34}));
    // Clears the get's bytes, or the check for an empty line below would find them.
    TakeLine();

    // Refused before anything goes on the line.
    const uint8_t wide[8] = {};
    EXPECT_EQ(session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 8, 1, wide), rc::BadValue);
    // Gives wrongly sent bytes time to arrive; an empty line straight after the call would prove
    // little.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(rig.line.RawReceived().empty());

    // Replies that do not answer the get.
    struct Case {
        const char* what;
        // Receives 10 bytes, 8 echoed and 2 of value. Flipping the low bit of d[6] turns the
        // echoed 0x20 into 0x21; dropping the last byte leaves one value byte where two were asked
        // for.
        std::function<Bytes(Bytes)> mangle;  // of the correct reply data
    } cases[] = {
        {"echo differs", [](Bytes d) { d[6] ^= 0x01; return d; }},
        {"value short", [](Bytes d) { d.pop_back(); return d; }},
    };
    for (const Case& c : cases) {
        rig.node.SetScript([&](const Bytes& r) {
            // The echo starts at 18, behind 16 header bytes, the command and the command set, and
            // is 8 bytes long.
            Bytes d(r.begin() + 18, r.begin() + 26);
            d.insert(d.end(), {0x12, 0x34});
            return std::vector<Bytes>{SimNode::Reply(kNode, 0x00FFDFFA, 1, 0x21, Target(r), 0, 36, c.mangle(d))};
        });
        // The marker EE EE must survive: a refused reply may not write part of its value into the
        // caller's buffer.
        uint8_t untouched[2] = {0xEE, 0xEE};
        EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, untouched),
                  rc::UnexpectedValue)
            << c.what;
        EXPECT_EQ(Bytes(untouched, untouched + 2), (Bytes{0xEE, 0xEE})) << c.what;
    }
    // The script holds a reference to the loop's case; it is taken off before the node is asked
    // again in another mode.
    rig.node.SetScript(nullptr);

    // A node error comes back as its packed code.
    rig.node.SetMode(SimNode::Mode::Error);
    rig.node.SetError(2, 5);
    // The top byte is the protocol class 1, the next the severity 2, and the low half the node's
    // code 5.
    EXPECT_EQ(session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, value), 0x01020005u);
    EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, read), 0x01020005u);
}

TEST_F(CorvaneSerialTest, NodeAnswersPingAndDeviceInformationAndCanStaySilent) {
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    EXPECT_EQ(session.TxPingRequest(), rc::Success);
    rig.node.SetDeviceName("Node 5");
    uint8_t first[3], second[3];
    uint32_t address = 0;
    // The room is passed along as sizeof name, 24 bytes.
    char name[24] = {};
    EXPECT_EQ(session.TxDeviceInfoRequest(first, address, second, name, sizeof name), rc::Success);
    EXPECT_EQ(address, kNode);
    EXPECT_STREQ(name, "Node 5");
    rig.node.SetMode(SimNode::Mode::Silent);
    // No answer will come, so a short time-out keeps the test quick.
    session.SetReplyTimeout(100);
    EXPECT_EQ(session.TxPingRequest(), rc::Timeout);
    // The request reached the node, perhaps only after the time-out.
    ASSERT_TRUE(rig.node.WaitRequests(3, kAnswerWithin));
    // Ping, device information and the unanswered ping make three; a fourth would mean that a
    // request was sent again.
    EXPECT_EQ(rig.node.Requests().size(), 3u);
}

TEST_F(CorvaneSerialTest, LateReplyIsDroppedAndTheNextGetIsAnsweredRightly) {
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    // The two parameters hold different values, so an answer taken for the wrong request shows up
    // in read.
    const uint8_t a[1] = {0x0A}, b[1] = {0x0B};
    session.SetReplyTimeout(kAnswerTimeoutMs);
    ASSERT_EQ(session.TxSetSignalProcessingParameterRequest(0, 0, 1, 1, 1, 1, a), rc::Success);
    ASSERT_EQ(session.TxSetSignalProcessingParameterRequest(0, 0, 1, 2, 1, 1, b), rc::Success);
    // Must be shorter than the node's delay of 300 ms, so that the first get gives up before its
    // answer is sent.
    session.SetReplyTimeout(150);
    rig.node.SetMode(SimNode::Mode::Late);
    rig.node.SetDelay(300ms);
    uint8_t read[1] = {0};
    EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(0, 0, 1, 1, 1, 1, read), rc::Timeout);
    rig.node.SetMode(SimNode::Mode::Answer);
    // The late answer (parameter 1) arrives while this get (parameter 2) waits.
    session.SetReplyTimeout(kAnswerTimeoutMs);
    EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(0, 0, 1, 2, 1, 1, read), rc::Success);
    // 0x0A here would mean that the late answer to the first get had been accepted.
    EXPECT_EQ(read[0], 0x0B);
}

TEST_F(CorvaneSerialTest, AReplyCutTo89BytesWithItsLongerLengthByteIsTaken) {
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    // The node answers the get with 8 echoed request bytes, the value 5A A5
    // and 70 bytes more: 80 data bytes, a 100-byte packet that the node cuts
    // to 89 bytes while its length byte still says 80.
    rig.node.SetScript([&](const Bytes& r) {
        Bytes data(r.begin() + 18, r.begin() + 26);
        data.insert(data.end(), {0x5A, 0xA5});
        // Fills up from 10 to 80 bytes; the echo and the value stay in front.
        data.resize(80, 0x33);
        Bytes reply = SimNode::Reply(kNode, 0x00FFDFFA, 1, 0x21, Target(r), 0, 36, data);
        // Byte 19 is the data length: 16 header bytes, the severity and a two-byte code come
        // before it.
        EXPECT_EQ(reply[19], 80);
        // Leaves 89 - 20 = 69 data bytes. The get needs just the first 10, the echo and the two
        // value bytes, so the cut does not touch them.
        reply.resize(89);
        return std::vector<Bytes>{reply};
    });
    uint8_t read[2] = {};
    EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, read), rc::Success);
    EXPECT_EQ(Bytes(read, read + 2), (Bytes{0x5A, 0xA5}));
}

TEST_F(CorvaneSerialTest, DefineListsTakeTheNodesAcknowledgement) {
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    // The two entries have different high bytes, so a swapped byte order would show in the packet
    // below.
    const uint16_t list[2] = {0x000A, 0x010B};
    // Command 1 and command 2, each acknowledged by the node.
    EXPECT_EQ(session.TxDefineList1Request(5, 6, 2, list, nullptr), rc::Success);
    EXPECT_EQ(session.TxDefineList2Request(5, 6, 2, list, nullptr), rc::Success);
    // With a text, the name follows the acknowledged list.
    EXPECT_EQ(session.TxDefineList1Request(5, 6, 1, list, "in"), rc::Success);
    const auto requests = rig.node.Requests();
    // Two plain lists give one request each, and the list with a text gives two: the list and then
    // its name.
    ASSERT_EQ(requests.size(), 4u);
    // Command, command set 1, BE16 a, BE16 b, a zero byte, the count, the list.
    EXPECT_EQ(Bytes(requests[0].begin() + 16, requests[0].end()),
              (Bytes{1, 1, 0x00, 0x05, 0x00, 0x06, 0x00, 0x02, 0x00, 0x0A, 0x01, 0x0B}));
    // Byte 16, the first behind the header, is the command.
    EXPECT_EQ(requests[1][16], 2);
    EXPECT_EQ(requests[2][16], 1);
    // An error reply to the list ends the request with its code.
    rig.node.SetMode(SimNode::Mode::Error);
    rig.node.SetError(2, 4);
    // Class 1, severity 2 and code 4 are packed into one number, as with the other requests.
    EXPECT_EQ(session.TxDefineList1Request(5, 6, 2, list, nullptr), 0x01020004u);
}

TEST_F(CorvaneSerialTest, FrameWithBadSumIsRefusedAndTheRequestTimesOut) {
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    ASSERT_EQ(session.TxPingRequest(), rc::Success);  // the line works
    // Removes the ping's bytes from the record, so they cannot be taken for the session's answer
    // to the bad frame.
    TakeLine();
    session.SetReplyTimeout(300);
    rig.node.SetScript([&](const Bytes& r) {
        // Apart from its sum this is the acknowledgement the set waits for: class 1, service 0x20,
        // flag 1 and the request's own target. The sum alone can therefore be the reason it is not
        // accepted.
        Bytes frame = PtySerialTransport::Frame(SimNode::Header(kNode, 0x00FFDFFA, 1, 0x20, 1, Target(r)));
        // XOR with a value other than zero changes the byte whatever the right sum was.
        frame[3] ^= 0x5A;  // wrong sum
        // Sent past the node's usual framing, which would put in a correct sum; the empty list
        // returned next adds no second answer.
        rig.node.SendRaw(frame);
        return std::vector<Bytes>{};
    });
    const uint8_t value[1] = {1};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.TxSetSignalProcessingParameterRequest(0, 0, 1, 1, 1, 1, value), rc::Timeout);
    // Shows that the request waited its full 300 ms and was not ended early by the bad frame.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_TRUE(LineEndsWith(0x78)) << "the library answers the bad frame with 'x'";
}

TEST_F(CorvaneSerialTest, EventsReachTheHandlerOnTheReceiveThread) {
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    RecordingEventHandler handler;
    session.SetEventHandler(&handler);
    ASSERT_EQ(session.TxPingRequest(), rc::Success);  // the link is up, the node knows us
    const uint32_t me = session.GetLocalAddress();
    // Two entries of 4 bytes, with the number in the middle and the state last: 00 00 03 01
    // becomes 3:1 and 00 00 04 00 becomes 4:0.
    ASSERT_TRUE(rig.node.SendEvent(me, 0, 2, {0, 0, 3, 1, 0, 0, 4, 0}));
    ASSERT_TRUE(rig.node.SendEvent(me, 0, 4, {1, 0, 5, 0xFF, 0xFF}));
    // The last two bytes are a signed number: FF FA is -6.
    ASSERT_TRUE(rig.node.SendEvent(me, 0, 18, {0, 0, 3, 0xFF, 0xFA}));
    // The final true asks for the acknowledge flag too, so this one packet causes two calls,
    // Acknowledge and then DisconnectAll.
    ASSERT_TRUE(rig.node.SendEvent(me, 0, 27, {}, true));
    // Hostile counts: the lists hold only what arrived.
    ASSERT_TRUE(rig.node.SendEvent(me, 0, 8, {0, 3, 255, 0, 1}));
    // The count byte says 200, but just the entries 3 and 4 follow. They form one pair, so the
    // handler is told 1 and [3 4].
    ASSERT_TRUE(rig.node.SendEvent(me, 0, 23, {0, 1, 0, 2, 9, 9, 200, 9, 9, 0, 3, 0, 4}));
    // Six packets were sent, and one of them makes two calls. The wait is needed because the calls
    // come from another thread.
    ASSERT_TRUE(handler.WaitFor(7, kAnswerTimeoutMs));
    EXPECT_EQ(handler.Events(), (std::vector<std::string>{
                                    "VMHeartbeat 2 3:1 4:0",
                                    "MasterStatus 65535 5",
                                    "GainStatus 3 0 -6",
                                    "Acknowledge",
                                    "DisconnectAll",
                                    "MasterInputStatus 3 1 [1]",
                                    "LocalPreset 1 2 1 [3 4]",
                                }));
    for (const auto& id : handler.Threads()) EXPECT_NE(id, std::this_thread::get_id());
    // The handler was declared after the session and is destroyed first, so it must be taken off
    // before the test ends.
    session.SetEventHandler(nullptr);
}

TEST_F(CorvaneSerialTest, DevelopmentRequests) {
    KynetDevelopmentSession group(0x80000002, 0, &rig.manager);
    group.SetReplyTimeout(kAnswerTimeoutMs);
    const uint16_t list[2] = {3, 4};
    EXPECT_EQ(group.TxDevCommand19Request1(2, list), rc::Success);
    // Read right after the first request, to compare with the target that request carried.
    const uint32_t firstLocal = group.GetLocalAddress();
    const uint32_t values[1] = {0xCAFEF00D};
    EXPECT_EQ(group.TxDevValueListRequest(7, 1, values), rc::Success);
    // A count of 0 makes a null list acceptable; the body is then the command and two zero bytes.
    EXPECT_EQ(group.TxDevCommand20Request0(0, nullptr), rc::Success);
    KynetDevelopmentSession node(kNode, 0, &rig.manager);
    node.SetReplyTimeout(kAnswerTimeoutMs);
    EXPECT_EQ(node.TxDevCoreCommand17Request(0x0102), rc::Success);
    EXPECT_EQ(node.TxDevCoreCommand17Request(0x0102), rc::Success);
    // The core command is refused for a group address and adds nothing to the five requests
    // counted below.
    EXPECT_EQ(group.TxDevCoreCommand17Request(1), rc::SocketMismatch);

    ASSERT_TRUE(rig.node.WaitRequests(5, kAnswerWithin));
    const auto requests = rig.node.Requests();
    ASSERT_EQ(requests.size(), 5u);
    auto body = [&](size_t i) { return Bytes(requests[i].begin() + 16, requests[i].end()); };
    EXPECT_EQ(body(0), (Bytes{19, 0x01, 0x02, 0x00, 0x03, 0x00, 0x04}));
    EXPECT_EQ(Target(requests[0]), firstLocal);
    EXPECT_EQ(body(1), (Bytes{17, 0x00, 0x01, 0x00, 0x07, 1, 0xCA, 0xFE, 0xF0, 0x0D}));
    // The value list goes out with target 0, so it names no local address for an answer.
    EXPECT_EQ(Target(requests[1]), 0u);
    EXPECT_EQ(body(2), (Bytes{20, 0x00, 0x00}));
    // Bytes 9 to 11 are class, service and flags. Class 0 tells this command 17 from the value
    // list, which has the same command number in class 1.
    EXPECT_EQ(Bytes(requests[3].begin() + 9, requests[3].begin() + 12), (Bytes{0x00, 0x40, 0x00}));
    EXPECT_EQ(body(3), (Bytes{17, 0, 0x01, 0x02}));
}

TEST_F(CorvaneSerialTest, TrafficIsCapturedAndTsharkReadsIt) {
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark not installed";
    namespace fs = std::filesystem;
    // The process number keeps test runs at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("corvane_capture_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "zone.acp").string();
    {
        // Lives only in this block, so the logger is gone before tshark opens the file.
        ACPLogger logger(file.c_str());
        PktInterceptor interceptor{&logger, PktInterceptor::RxBefore | PktInterceptor::TxBefore};
        rig.manager.AddInterceptor(&interceptor);
        {
            // The inner block destroys the session while the interceptor is still in place; the
            // interceptor is removed after that and before its own end.
            KynetCorvaneSession session(kNode, 0, &rig.manager);
            session.SetReplyTimeout(kAnswerTimeoutMs);
            const uint8_t value[2] = {0x12, 0x34};
            uint8_t read[2] = {};
            EXPECT_EQ(session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, value), rc::Success);
            EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, read), rc::Success);
        }
        rig.manager.RemoveInterceptor(&interceptor);
    }
    const std::string out = (dir / "fields.txt").string();
    // eth.len comes out 14 below frame.len, by the Ethernet header: the 28-byte set gives a frame
    // of 50 and a length of 36.
    const std::string command = "tshark -r '" + file +
                                "' -T fields -E separator=, -e frame.len -e eth.dst -e eth.src -e eth.len > '" +
                                out + "' 2>/dev/null";
    // A failed check returns here and leaves the directory in place, as the removal comes last.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // set (28-byte packet), its acknowledgement (16), get (26), its reply (30),
    // each behind the 22-byte link header.
    EXPECT_EQ(text,
              "50,00:00:00:00:01:05,00:00:00:ff:df:fa,36\n"
              "38,00:00:00:ff:df:fa,00:00:00:00:01:05,24\n"
              "48,00:00:00:00:01:05,00:00:00:ff:df:fa,34\n"
              "52,00:00:00:ff:df:fa,00:00:00:00:01:05,38\n");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ky::test
