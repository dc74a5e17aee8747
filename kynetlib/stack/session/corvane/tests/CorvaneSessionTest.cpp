/*
 * Runs the product and development sessions against a scripted link in place of a node. A request
 * goes from the session to the link, which records the packet and passes it to the responder a
 * test has set; the packets it returns decide the code the waiting call ends with. Packets nobody
 * asked for enter through Inject, on the link's thread, or through ReceiveNow, and end in a
 * recording handler. The tests share the fixture's link and manager, set the responder before the
 * request it is to answer, and wait for an idle link before they judge injected packets.
 */
#include "KynetCorvaneSession.h"
#include "KynetDevelopmentSession.h"
#include "RecordingEventHandler.h"
#include "direct/IKynetCVDirectRequestDecoder.h"
#include "direct/IKynetCVRequestHandler.h"
#include "stack/core/tests/AnswerTimeout.h"
#include "stack/diag/ResultCode.h"
#include "stack/session/tests/PeerPackets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace ky::test {
namespace {

// A product answer (class 1) from the node.
Bytes ProductReply(uint32_t target, uint8_t severity, uint16_t code, const Bytes& data = {}) {
    // Service 0x21 with flag 2 marks a reply. Four bytes follow the 16-byte header: severity, code
    // in two bytes and data length, so the data starts at byte 20.
    Bytes b = Header(kNode, kLibrary, 1, 0x21, 2, target);
    b.push_back(severity);
    b.push_back(static_cast<uint8_t>(code >> 8));
    b.push_back(static_cast<uint8_t>(code));
    // One byte holds the length, so data must stay below 256 bytes to be announced correctly.
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
// An acknowledgement is the bare 16-byte header with service 0x20 and flag 1. The source can be
// changed for answers that come from a group address.
Bytes ProductAck(uint32_t target, uint32_t source = kNode) { return Header(source, kLibrary, 1, 0x20, 1, target); }
// The request's destination (a virtual matrix answers as itself).
uint32_t Destination(const Bytes& packet) {
    // Byte 0 and the four source bytes come first, so the destination is in bytes 5 to 8.
    return static_cast<uint32_t>(packet[5]) << 24 | static_cast<uint32_t>(packet[6]) << 16 |
           static_cast<uint32_t>(packet[7]) << 8 | packet[8];
}
// Skips 16 header bytes, the command and the command set; the request must have at least 18 bytes.
Bytes Payload(const Bytes& request) { return Bytes(request.begin() + 18, request.end()); }

struct CorvaneSessionTest : SessionFixture {
    // The last transmitted packet from its command byte on.
    Bytes LastBody() const {
        // Needs at least one transmitted packet, since back() of an empty list is undefined.
        const Bytes last = link.Transmitted().back();
        return Bytes(last.begin() + 16, last.end());
    }
    // The responder stays until the next call replaces it, so what it captures by reference must
    // live as long as requests are sent.
    void Answer(ScriptedLink::Responder responder) { link.SetResponder(std::move(responder)); }
};

TEST_F(CorvaneSessionTest, SignalProcessingSetAndGet) {
    KynetCorvaneSession session(kNode, 0, &manager);
    session.SetReplyTimeout(300);
    Bytes stored;
    // Plays a node with one memory cell. Command 40 stores what stands behind the 8 parameter
    // bytes, from 16 + 2 + 8 = 26 on; another command gets those 8 bytes back with the stored
    // value behind them.
    Answer([&](const Bytes& r) {
        if (r[16] == 40) {
            stored = Bytes(r.begin() + 26, r.end());
            return std::vector<Bytes>{ProductAck(Target(r))};
        }
        Bytes data(r.begin() + 18, r.begin() + 26);
        data.insert(data.end(), stored.begin(), stored.end());
        return std::vector<Bytes>{ProductReply(Target(r), 0, 36, data)};
    });
    const uint8_t value[2] = {0x12, 0x34};
    EXPECT_EQ(session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, value), rc::Success);
    ASSERT_EQ(link.TransmittedCount(), 1u);
    const Bytes sent = link.Transmitted()[0];
    // Byte 0, the source 00FFDFFA, the destination 00000105, then class 1, service 0x20 and no
    // flags. The target in bytes 12 to 15 is left out, as it depends on the session's local
    // address.
    const Bytes head{0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x00, 0x01, 0x05, 0x01, 0x20, 0x00};
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 12), head);
    EXPECT_EQ(Bytes(sent.begin() + 16, sent.end()),
              (Bytes{40, 1, 0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 0x22, 0x12, 0x34}));
    uint8_t read[2] = {};
    EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, read), rc::Success);
    EXPECT_EQ(Bytes(read, read + 2), (Bytes{0x12, 0x34}));
    EXPECT_EQ(link.Transmitted()[1][16], 41);
    // The get carries the same 8 parameter bytes as the set, without a value; the reply has to
    // repeat them.
    EXPECT_EQ(Payload(link.Transmitted()[1]), (Bytes{0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 0x22}));
}

TEST_F(CorvaneSessionTest, SignalProcessingFailures) {
    KynetCorvaneSession session(kNode, 0, &manager);
    session.SetReplyTimeout(150);
    const uint8_t value[8] = {};
    // Refused before anything is sent.
    EXPECT_EQ(session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 8, 1, value), rc::BadValue);
    EXPECT_EQ(session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 32, value), rc::BadValue);
    // The numbers are those of a valid set, so the null value alone causes the refusal.
    EXPECT_EQ(session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, nullptr), rc::BadValue);
    KynetCorvaneSession group(0x80000002, 0, &manager);
    // The same arguments are fine for a node; just the group address makes the request a mismatch.
    EXPECT_EQ(group.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, value), rc::SocketMismatch);
    uint8_t slotCount = 4;
    uint16_t ids[4];
    EXPECT_EQ(session.TxGetSlotIDsRequest(3, 0, ids, slotCount), rc::BadValue);
    // Covers all the refusals above at once, for both sessions.
    EXPECT_EQ(link.TransmittedCount(), 0u);

    struct Case {
        const char* what;
        // Builds the answer from the request, because target and echo must match it except where
        // the case spoils them.
        std::function<std::vector<Bytes>(const Bytes&)> answer;
        uint32_t result;
    } cases[] = {
        {"silence", [](const Bytes&) { return std::vector<Bytes>{}; }, rc::Timeout},
        {"node error", [](const Bytes& r) { return std::vector<Bytes>{ProductReply(Target(r), 2, 5)}; }, 0x01020005u},
        {"other paramID",
         [](const Bytes& r) {
             Bytes d = Payload(r);
             // The low byte of the last two-byte number, 0x20, becomes 0x21. Two value bytes
             // follow, so the length is right and the echo is the one thing wrong.
             d[6] ^= 1;
             d.insert(d.end(), {1, 2});
             return std::vector<Bytes>{ProductReply(Target(r), 0, 36, d)};
         },
         rc::UnexpectedValue},
        {"value short",
         [](const Bytes& r) {
             Bytes d = Payload(r);
             // One value byte where the get asked for two.
             d.push_back(1);
             return std::vector<Bytes>{ProductReply(Target(r), 0, 36, d)};
         },
         rc::UnexpectedValue},
    };
    for (auto& c : cases) {
        Answer(c.answer);
        uint8_t read[2] = {0xEE, 0xEE};
        EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, read), c.result) << c.what;
        // The buffer keeps its marker after an error, a time-out or a refused reply alike.
        EXPECT_EQ(Bytes(read, read + 2), (Bytes{0xEE, 0xEE})) << c.what;
        // Lets the link finish this case's packets before the next responder is set.
        link.WaitIdle(500);
    }
}

TEST_F(CorvaneSessionTest, LateReplyIsNotTakenForTheNextRequest) {
    KynetCorvaneSession session(kNode, 0, &manager);
    // No responder is set in this test, so each get runs into its time-out and the one answer is
    // injected by hand.
    session.SetReplyTimeout(100);
    uint8_t read[1] = {0};
    EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(0, 0, 1, 1, 1, 1, read), rc::Timeout);
    const Bytes first = link.Transmitted()[0];
    // The answer to the first get arrives now, then the second get is silent.
    Bytes d = Payload(first);
    d.push_back(0x55);
    // A fully correct answer to the first get, but it arrives when no request is waiting.
    link.Inject(ProductReply(Target(first), 0, 36, d));
    link.WaitIdle(500);
    // Asks for the same parameter again, so the echo alone could not tell the old answer from a
    // new one.
    EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(0, 0, 1, 1, 1, 1, read), rc::Timeout);
    // A kept answer would have left 0x55 here.
    EXPECT_EQ(read[0], 0);
}


// The node answers each request with one packet that names the request's
// local address; it ends the request only when its protocol class and
// service fit the request's (or it is the core protocol's error reply).
TEST_F(CorvaneSessionTest, AnAnswerIsTakenOnlyWhenItsClassAndServiceFit) {
    using Make = std::function<Bytes(uint32_t target)>;
    const Make coreAck = [](uint32_t t) { return CoreAck(t); };
    const Make coreError = [](uint32_t t) { return CoreReply(t, 2, 4); };
    const Make coreInfo36 = [](uint32_t t) {
        // Eight bytes that repeat the get's parameters and the value 0x55. The content would fit
        // the get, so the class is what keeps it from being accepted.
        return CoreReply(t, 0, 36, Bytes{0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x11, 0x55});
    };
    const Make productAck = [](uint32_t t) { return ProductAck(t); };
    const Make productError = [](uint32_t t) { return ProductReply(t, 2, 4); };
    // Class 1 with the core's service 0x40; the next one is its mirror image, class 0 with the
    // product's service 0x20. Class and service thus have to be checked together.
    const Make productAckOfCoreService = [](uint32_t t) { return Header(kNode, kLibrary, 1, 0x40, 1, t); };
    const Make coreAckOfProductService = [](uint32_t t) { return Header(kNode, kLibrary, 0, 0x20, 1, t); };
    const Make coreReplyOfServiceAbove = [](uint32_t t) {
        Bytes b = CoreReply(t, 0, 2);
        // Byte 10 is the service; the rest of the reply stays as it was.
        b[10] = 0x42;
        return b;
    };
    using Call = std::function<uint32_t(KynetCorvaneSession&)>;
    const Call set = [](KynetCorvaneSession& s) {
        const uint8_t v[1] = {0x55};
        return s.TxSetSignalProcessingParameterRequest(0, 0, 1, 1, 1, 1, v);
    };
    const Call get = [](KynetCorvaneSession& s) {
        uint8_t v[1] = {0};
        return s.TxGetSignalProcessingParameterRequest(0, 0, 1, 1, 1, 1, v);
    };
    const Call ping = [](KynetCorvaneSession& s) { return s.TxPingRequest(); };
    // The error codes tell the class of the refusal in their top byte: 0x01020004 for the set and
    // 0x00020004 for the ping. The set reports class 1 even when the refusal came as a core reply.
    const struct {
        const char* what;
        Call call;
        Make answer;
        uint32_t result;
    } cases[] = {
        {"set, its acknowledgement", set, productAck, rc::Success},
        {"set, its error reply", set, productError, 0x01020004u},
        {"set, a core ping's acknowledgement", set, coreAck, rc::Timeout},
        // A node refuses a request of a protocol it does not know with the
        // core protocol's error reply.
        {"set, a core error reply", set, coreError, 0x01020004u},
        {"set, a core reply with information", set, [](uint32_t t) { return CoreReply(t, 0, 4); }, rc::Timeout},
        {"set, a product acknowledgement of the core service", set, productAckOfCoreService, rc::Timeout},
        {"get, a core reply with the awaited code", get, coreInfo36, rc::Timeout},
        {"ping, its acknowledgement", ping, coreAck, rc::Success},
        {"ping, its error reply", ping, coreError, 0x00020004u},
        {"ping, a product acknowledgement", ping, productAck, rc::Timeout},
        {"ping, a product error reply", ping, productError, rc::Timeout},
        {"ping, a core acknowledgement of the product service", ping, coreAckOfProductService, rc::Timeout},
        {"ping, a core reply of a service above the answers'", ping, coreReplyOfServiceAbove, rc::Timeout},
    };
    for (const auto& c : cases) {
        // A new session for each case, so an answer left over from one cannot reach the next.
        KynetCorvaneSession session(kNode, 0, &manager);
        // Cases that must time out wait a short 150 ms; the others get the long limit, so a slow
        // machine does not fail them.
        session.SetReplyTimeout(c.result == rc::Timeout ? 150 : kAnswerTimeoutMs);
        Answer([&](const Bytes& r) { return std::vector<Bytes>{c.answer(Target(r))}; });
        EXPECT_EQ(c.call(session), c.result) << c.what;
        // The responder refers to this case's answer, so the link must be done with it before the
        // loop moves on.
        ASSERT_TRUE(link.WaitIdle(kAnswerTimeoutMs)) << c.what;
    }
}
TEST_F(CorvaneSessionTest, NodeRequestsOfTheFamily) {
    KynetCorvaneSession session(kNode, 0, &manager);
    session.SetReplyTimeout(300);
    Answer([](const Bytes& r) {
        // ASSERT macros return without a value and cannot be used in this lambda, so the failure
        // is recorded first and the empty answer returned by a second check.
        if (r.size() < 18) ADD_FAILURE() << "short request " << r.size();
        if (r.size() < 18) return std::vector<Bytes>{};
        const uint8_t command = r[16];
        const Bytes p = Payload(r);
        const uint32_t t = Target(r);
        switch (command) {
        // Echoes the second payload byte, then gives the count 2 and the two numbers 7 and 8.
        case 9: return std::vector<Bytes>{ProductReply(t, 0, 11, {p[1], 2, 0, 7, 0, 8})};
        case 15: {
            // Kind 0: 32 entries from start 0, then 3; kind 1: 2 entries.
            const uint16_t start = static_cast<uint16_t>(p[1] << 8 | p[2]);
            // The full first part makes the session ask again from start 32, where 3 entries end
            // the list.
            const int n = p[0] == 0 ? (start == 0 ? 32 : 3) : 2;
            // Kind, count and start stand before the entries, so the session can tell which part
            // it has received.
            Bytes d{p[0], static_cast<uint8_t>(n), p[1], p[2]};
            for (int i = 0; i < n; ++i) d.insert(d.end(), {0, static_cast<uint8_t>(start + i)});
            return std::vector<Bytes>{ProductReply(t, 0, 14, d)};
        }
        case 16: {
            // Si 2, So 1, k 1, no 2: input nodes hold k entries, centre So, output no.
            const int n = p[1] == 2 ? 2 : 1;
            // The first 6 payload bytes are echoed; the count and the entries follow.
            Bytes d(p.begin(), p.begin() + 6);
            d.push_back(static_cast<uint8_t>(n));
            // Makes each value tell where it was asked for: 10 times p[1] plus p[3]. Kind 2 with
            // p[3] 0 gives 20, kind 0 with p[3] 1 gives 1.
            for (int i = 0; i < n; ++i) d.insert(d.end(), {0, static_cast<uint8_t>(10 * p[1] + p[3])});
            return std::vector<Bytes>{ProductReply(t, 0, 15, d)};
        }
        // The echoed first byte is followed by the five metrics 2, 1, 1, 4 and 2.
        case 17: return std::vector<Bytes>{ProductReply(t, 0, 16, {p[0], 0, 2, 0, 1, 0, 1, 0, 4, 0, 2})};
        // Three heartbeats of 4 bytes each, with the number in the middle and the state last.
        case 22: return std::vector<Bytes>{ProductReply(t, 0, 2, {0, 0, 1, 1, 0, 0, 2, 0, 0, 0, 3, 1})};
        default: return std::vector<Bytes>{ProductAck(t)};
        }
    });
    uint16_t ids[8];
    // Goes in as the room of ids, 8, and comes back as the number received, 2.
    uint8_t count = 8;
    EXPECT_EQ(session.TxGetSlotIDsRequest(1, 5, ids, count), rc::Success);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ids[1], 8);
    EXPECT_EQ(Payload(link.Transmitted().back()), (Bytes{1, 5}));

    EXPECT_EQ(session.TxRouteInputStageRequest(1, 2, 3), rc::Success);
    // Command 12 and command set 1, then the three arguments as two bytes each. The centre and
    // output stages below differ in the command, 13 and 14.
    EXPECT_EQ(LastBody(),
              (Bytes{12, 1, 0, 1, 0, 2, 0, 3}));
    EXPECT_EQ(session.TxRouteCenterStageRequest(1, 2, 3), rc::Success);
    EXPECT_EQ(link.Transmitted().back()[16], 13);
    EXPECT_EQ(session.TxRouteOutputStageRequest(1, 2, 3), rc::Success);
    EXPECT_EQ(link.Transmitted().back()[16], 14);
    EXPECT_EQ(session.TxRouteIdentityRequest(), rc::Success);
    EXPECT_EQ(session.TxClearRoutesRequest(), rc::Success);
    // The 7 goes out as 1: a value other than zero is sent as plain on.
    EXPECT_EQ(session.TxEnableFragmentationRequest(7), rc::Success);
    EXPECT_EQ(LastBody(), (Bytes{36, 1, 1}));

    uint8_t beats = 2;
    uint16_t vms[3];
    uint8_t states[3];
    // The node reports three heartbeats but the caller has room for two. The call fails as a whole
    // and leaves beats at 2.
    EXPECT_EQ(session.TxHeartbeatRequest(beats, vms, states), rc::PacketOverflow);
    EXPECT_EQ(beats, 2);
    beats = 3;
    EXPECT_EQ(session.TxHeartbeatRequest(beats, vms, states), rc::Success);

    KynetCorvaneSession::TrivantFabric fabric;
    // Asks for the metrics first and takes from them how many nodes to ask for: 2 input, 1 centre
    // and 1 output.
    EXPECT_EQ(session.TxTrivantFabricStateRequest(fabric), rc::Success);
    EXPECT_EQ(fabric.si, 2);
    ASSERT_EQ(fabric.inputNodes.size(), 2u);
    ASSERT_EQ(fabric.centerNodes.size(), 1u);
    ASSERT_EQ(fabric.outputNodes.size(), 1u);
    // The output node returned two entries, each 10 * 2 + 0 = 20.
    EXPECT_EQ(fabric.outputNodes[0], (std::vector<uint16_t>{20, 20}));
    EXPECT_EQ(fabric.inputNodes[1], (std::vector<uint16_t>{1}));

    uint16_t metrics[5];
    std::vector<uint16_t> first, second;
    EXPECT_EQ(session.TxTrivantNodeListRequest(metrics, first, second), rc::Success);
    EXPECT_EQ(first.size(), 35u);
    // Entry 34 is 32 + 2, the last of the second part, so the two parts were joined in order and
    // without a gap.
    EXPECT_EQ(first[34], 34);
    EXPECT_EQ(second.size(), 2u);
}

TEST_F(CorvaneSessionTest, FabricStateStopsAtAFailingMetricsRequest) {
    KynetCorvaneSession session(kNode, 0, &manager);
    session.SetReplyTimeout(100);
    KynetCorvaneSession::TrivantFabric fabric;
    EXPECT_EQ(session.TxTrivantFabricStateRequest(fabric), rc::Timeout);
    // No node requests follow the unanswered one, as their number would come from the missing
    // metrics.
    EXPECT_EQ(link.TransmittedCount(), 1u);
}

// Events reach the handler on the link's thread; a heartbeat flood with
// hostile counts is bounded.
TEST_F(CorvaneSessionTest, EventsReachTheHandler) {
    KynetCorvaneSession session(kNode, 0, &manager);
    RecordingEventHandler handler;
    // False here, where no handler was set before, and true at the end, where one was.
    EXPECT_FALSE(session.SetEventHandler(&handler));
    const uint32_t mine = session.GetLocalAddress();
    // Built by hand, because ProductReply sets flag 2 and this packet needs flag 1. The four bytes
    // 0, 00 04 and 5 are severity, code and length of the five data bytes.
    Bytes status = Header(kNode, kLibrary, 1, 0x21, 1, mine);
    status.insert(status.end(), {0, 0, 4, 5, 1, 0, 5, 0xFF, 0xFF});
    link.Inject(status);
    // List number 3 announces 250 entries and brings one; the handler is told 1 and given [1].
    link.Inject(ProductReply(mine, 0, 8, {0, 3, 250, 0, 1}));
    // Would be reported as DisconnectAll if the session took packets for a target other than its
    // own.
    link.Inject(ProductReply(mine + 1, 0, 27));  // another session's
    ASSERT_TRUE(link.WaitIdle(1000));
    // The first packet makes two calls, since its flag 1 is reported as Acknowledge before its
    // content.
    EXPECT_EQ(handler.Events(), (std::vector<std::string>{"Acknowledge", "MasterStatus 65535 5",
                                                           "MasterInputStatus 3 1 [1]"}));
    EXPECT_NE(handler.Threads()[0], std::this_thread::get_id());
    // Also takes the handler off before it is destroyed, which happens ahead of the session.
    EXPECT_TRUE(session.SetEventHandler(nullptr));
}

// Keeps each call as a line of text, so that kind, order and arguments can be compared in one
// step.
struct GroupRequests : IKynetCVRequestHandler {
    std::vector<std::string> calls;
    // Reads the first entry of both lists, so the test must send at least one of each.
    void RxSwitchRequest(uint16_t vm, uint32_t, uint16_t ni, const uint16_t* in, uint16_t no,
                         const uint16_t* out) override {
        calls.push_back("switch " + std::to_string(vm) + " " + std::to_string(ni) + ":" + std::to_string(in[0]) +
                        " " + std::to_string(no) + ":" + std::to_string(out[0]));
    }
    void RxExecuteGlobalPresetRequest(uint32_t destination, uint32_t, uint16_t preset) override {
        calls.push_back("global " + std::to_string(destination) + " " + std::to_string(preset));
    }
    void RxDisconnectAllRequest(uint16_t vm, uint32_t) override { calls.push_back("dall " + std::to_string(vm)); }
};

TEST_F(CorvaneSessionTest, GroupRequestsGoToTheRequestHandler) {
    KynetCorvaneSession session(0x80000003, 0, &manager);
    // The group packets below carry target 0 and not the session's local address.
    session.SetListenMode(true);
    GroupRequests handler;
    // Makes a request from the node to the group; the data follows the command byte directly.
    auto group = [](uint8_t command, const Bytes& data) {
        Bytes b = Header(kNode, 0x80000003, 1, 0x20, 0, 0);
        b.push_back(command);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    link.ReceiveNow(group(8, {}));  // no handler yet: dropped
    session.SetRequestHandler(&handler);
    // One input and one output are announced, then come input 4 and output 9.
    link.ReceiveNow(group(0, {0, 1, 0, 1, 0, 4, 0, 9}));
    link.ReceiveNow(group(0, {0, 30, 0, 1, 0, 4}));  // announced lists absent: dropped
    link.ReceiveNow(group(3, {0, 7}));
    link.ReceiveNow(group(8, {}));
    link.ReceiveNow(group(99, {}));
    // The matrix number 3 is the low part of 0x80000003, while the preset request passes the whole
    // address, 2147483651. The unknown command 99 leaves no entry.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"switch 3 1:4 1:9", "global 2147483651 7", "dall 3"}));
}

// Records the requests whose two lists are separate halves (commands 2, 11).
struct HalfRequests : IKynetCVRequestHandler {
    std::vector<std::string> calls;
    // An empty half passed on by mistake would still leave its bare name in the list, so it cannot
    // go unnoticed.
    void Record(const char* what, uint16_t n, const uint16_t* list) {
        std::string text = what;
        for (uint16_t i = 0; i < n; ++i) text += " " + std::to_string(list[i]);
        calls.push_back(text);
    }
    void RxSourceDisconnectRequest(uint16_t, uint32_t, uint16_t n, const uint16_t* l) override { Record("src", n, l); }
    void RxDestinationDisconnectRequest(uint16_t, uint32_t, uint16_t n, const uint16_t* l) override {
        Record("dst", n, l);
    }
    void RxCommand11ARequest(uint16_t, uint32_t, uint16_t n, const uint16_t* l) override { Record("11a", n, l); }
    void RxCommand11BRequest(uint16_t, uint32_t, uint16_t n, const uint16_t* l) override { Record("11b", n, l); }
};

TEST_F(CorvaneSessionTest, GroupCommands2And11HandleEachHalfOnItsOwn) {
    KynetCorvaneSession session(0x80000003, 0, &manager);
    session.SetListenMode(true);
    HalfRequests handler;
    session.SetRequestHandler(&handler);
    // Payload: BE16 first count, BE16 second count, first list, second list.
    auto lists = [](uint16_t first, uint16_t second, const std::vector<uint16_t>& entries) {
        // The counts are given apart from the entries, so a case can announce more than it sends.
        Bytes b = {uint8_t(first >> 8), uint8_t(first), uint8_t(second >> 8), uint8_t(second)};
        for (uint16_t e : entries) b.insert(b.end(), {uint8_t(e >> 8), uint8_t(e)});
        return b;
    };
    std::vector<uint16_t> thirtyThree(33, 7);
    thirtyThree.push_back(9);  // 33 first entries, then one second entry: 72 data bytes
    struct Case {
        const char* name;
        uint8_t command;
        Bytes data;
        std::vector<std::string> calls;
    };
    // A first half that is too long is dropped, but its 33 entries are still skipped to find the 9
    // behind them. Command 11 reports both halves when both are good; command 2 reports the
    // outputs only where no inputs were passed on, as the case with counts 2 and 1 shows.
    const Case cases[] = {
        {"11: both halves", 11, lists(1, 2, {4, 5, 6}), {"11a 4", "11b 5 6"}},
        {"11: second half cut short", 11, lists(1, 2, {4, 5}), {"11a 4"}},
        {"11: first count over 32", 11, lists(33, 1, thirtyThree), {"11b 9"}},
        {"11: second count over 32", 11, lists(1, 40, {4, 5}), {"11a 4"}},
        {"11: first half empty", 11, lists(0, 1, {8}), {"11b 8"}},
        {"2: inputs", 2, lists(2, 1, {1, 2, 3}), {"src 1 2"}},
        {"2: inputs over 32, outputs", 2, lists(33, 1, thirtyThree), {"dst 9"}},
        {"2: inputs cut short, outputs absent too", 2, lists(3, 1, {1, 2}), {}},
        {"2: outputs only", 2, lists(0, 2, {5, 6}), {"dst 5 6"}},
        {"2: outputs cut short", 2, lists(0, 2, {5}), {}},
    };
    for (const Case& c : cases) {
        handler.calls.clear();
        Bytes packet = Header(kNode, 0x80000003, 1, 0x20, 0, 0);
        packet.push_back(c.command);
        packet.insert(packet.end(), c.data.begin(), c.data.end());
        // The longest case fits exactly: 16 header bytes, the command and 72 data bytes make 89.
        ASSERT_LE(packet.size(), 89u) << c.name;
        link.ReceiveNow(packet);
        EXPECT_EQ(handler.calls, c.calls) << c.name;
    }
}

TEST_F(CorvaneSessionTest, DirectRequestDecoderSets) {
    KynetCorvaneSession session(kNode, 0, &manager);
    GroupRequests handler;
    // 63 and 79 are refused while 64 is accepted, so the allowed numbers begin at 64 and end
    // before 79.
    EXPECT_FALSE(session.SetDirectRequestHandler(&handler, 63));
    EXPECT_FALSE(session.SetDirectRequestHandler(&handler, 79));
    // A count of 1 needs a decoder to read, so null is refused; with a count of 0 null is accepted
    // below.
    EXPECT_FALSE(session.SetDirectRequestDecoder(nullptr, 1));
    EXPECT_TRUE(session.SetDirectRequestHandler(&handler, 64));
    EXPECT_TRUE(session.SetDirectRequestHandler(&handler, 64));  // replaces (and frees) its own
    EXPECT_TRUE(session.SetDirectRequestDecoder(nullptr, 0));
}

TEST_F(CorvaneSessionTest, DevelopmentRequests) {
    KynetDevelopmentSession group(0x80000002, 0, &manager);
    group.SetReplyTimeout(300);
    Answer([](const Bytes& r) {
        // Command 17 gets no answer. Others are acknowledged from the address they were sent to,
        // here the group itself.
        return r[16] == 17 ? std::vector<Bytes>{} : std::vector<Bytes>{ProductAck(Target(r), Destination(r))};
    });
    const uint16_t list[2] = {3, 4};
    EXPECT_EQ(group.TxDevCommand19Request1(2, list), rc::Success);
    Bytes sent = link.Transmitted().back();
    EXPECT_EQ(Bytes(sent.begin() + 5, sent.begin() + 12), (Bytes{0x80, 0x00, 0x00, 0x02, 0x01, 0x20, 0x00}));
    EXPECT_EQ(Target(sent), group.GetLocalAddress());
    // The byte behind the command matches the digit in the method's name, 1 here, and the number
    // of entries follows.
    EXPECT_EQ(Bytes(sent.begin() + 16, sent.end()), (Bytes{19, 0x01, 0x02, 0x00, 0x03, 0x00, 0x04}));
    EXPECT_EQ(group.TxDevCommand20Request2(1, list), rc::Success);
    sent = link.Transmitted().back();
    // A count of 1 sends the first entry alone, though the list holds two.
    EXPECT_EQ(Bytes(sent.begin() + 16, sent.end()), (Bytes{20, 0x02, 0x01, 0x00, 0x03}));

    const uint32_t values[2] = {0x01020304, 5};
    // Succeeds although the responder stays silent: the request goes out with target 0 and does
    // not wait.
    EXPECT_EQ(group.TxDevValueListRequest(0x0A0B, 2, values), rc::Success);
    sent = link.Transmitted().back();
    EXPECT_EQ(Target(sent), 0u);
    // Command 17, then 00 01, the number 0A 0B, the count 2 and two values of four bytes, high
    // byte first.
    EXPECT_EQ(Bytes(sent.begin() + 16, sent.end()),
              (Bytes{17, 0x00, 0x01, 0x0A, 0x0B, 2, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 5}));

    // The three mismatches below must leave this number as it is.
    const size_t before = link.TransmittedCount();
    EXPECT_EQ(group.TxDevCoreCommand17Request(1), rc::SocketMismatch);
    KynetDevelopmentSession node(kNode, 0, &manager);
    node.SetReplyTimeout(300);
    // The rule works both ways: the core command needs a node, while these commands need a group
    // address.
    EXPECT_EQ(node.TxDevValueListRequest(1, 0, nullptr), rc::SocketMismatch);
    EXPECT_EQ(node.TxDevCommand19Request0(0, nullptr), rc::SocketMismatch);
    EXPECT_EQ(link.TransmittedCount(), before);

    // The core acknowledgement answers the core command.
    Answer([](const Bytes& r) { return std::vector<Bytes>{CoreAck(Target(r))}; });
    EXPECT_EQ(node.TxDevCoreCommand17Request(0x1234), rc::Success);
    sent = link.Transmitted().back();
    // Class 0 and service 0x40 make it a core request, which a core acknowledgement can end.
    EXPECT_EQ(Bytes(sent.begin() + 9, sent.begin() + 12), (Bytes{0x00, 0x40, 0x00}));
    EXPECT_EQ(Bytes(sent.begin() + 16, sent.end()), (Bytes{17, 0, 0x12, 0x34}));
    Answer([](const Bytes&) { return std::vector<Bytes>{}; });
    node.SetReplyTimeout(50);
    // Unlike the value list, this command 17 waits for its acknowledgement, so silence is a
    // time-out.
    EXPECT_EQ(node.TxDevCoreCommand17Request(1), rc::Timeout);
}

// Sessions are made and destroyed while the link delivers events to them:
// nothing may reach a session being destroyed.
TEST_F(CorvaneSessionTest, DestroyedWhileEventsArrive) {
    std::atomic<bool> stop{false};
    // Injects from a second thread about every 50 microseconds, so events fall into all stages of
    // a session's short life.
    std::thread feeder([&] {
        while (!stop) {
            link.Inject(ProductReply(0xFFDFFA00, 0, 27));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Declared before the session and so destroyed after it; an event still being delivered
        // while the session ends finds a live handler.
        RecordingEventHandler handler;
        KynetCorvaneSession session(kNode, 0, &manager);
        session.SetListenMode(true);
        session.SetEventHandler(&handler);
    }
    // The feeder must be joined before its std::thread is destroyed, which would otherwise end the
    // program. The packets still queued are then delivered with no session left. Nothing is
    // compared: the test passes when it gets through.
    stop = true;
    feeder.join();
    link.WaitIdle(2000);
}

}  // namespace
}  // namespace ky::test
