/*
 * Plays the node's side of direct requests: packets are handed to a KynetSession through the
 * scripted link, and the tests compare the handler callbacks that ran with the packets sent back.
 * A request passes from the link to the session, on to the decoder set for its command set, and
 * from there to CallLog. Deliver reads the answers as soon as ReceiveNow returns, so it relies on
 * the request being handled within that call.
 */
#include "DeviceClassAnyRequestDecoder.h"
#include "IKynetCVRequestHandler.h"
#include "IKynetCoreRequestHandler.h"
#include "KynetSession.h"
#include "PeerPackets.h"
#include "stack/core/PktBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ky::test {
namespace {

struct CallLog : IKynetCoreRequestHandler, IKynetCVRequestHandler {
    // One list for both interfaces, so it also keeps the order of core and product calls.
    std::vector<std::string> calls;
    void RxPingRequest(uint32_t source, uint32_t) override { calls.push_back("ping from " + std::to_string(source)); }
    void RxProtocolsRequest(uint32_t, uint32_t) override { calls.push_back("protocols"); }
    void RxGetResourceIDRequest(uint32_t, uint32_t, uint16_t lease, uint8_t b) override {
        calls.push_back("rid " + std::to_string(lease) + " " + std::to_string(b));
    }
    void RxCoreRequest14(uint32_t, uint32_t, const char* text, uint32_t) override {
        // Reads up to the terminating zero, so the decoder must not pass on text that lacks one;
        // the second command 14 row below checks this.
        calls.push_back(std::string("text ") + text);
    }
    void RxCacheOperationRequest(uint32_t, uint32_t, uint8_t op, uint16_t value) override {
        calls.push_back("cache " + std::to_string(op) + " " + std::to_string(value));
    }
    void RxSetElementPropertyRequest(uint32_t, uint32_t, uint16_t table, uint16_t item, PktBuffer& value) override {
        // The length counts only the value, without the table and item numbers in front of it.
        calls.push_back("set " + std::to_string(table) + "/" + std::to_string(item) + " " +
                        std::to_string(value.GetLength()));
    }
};

// What the library sent back, as (kind, severity, code) per packet, "ack" for a short message.
std::vector<std::string> Answers(ScriptedLink& link) {
    std::vector<std::string> out;
    for (const auto& p : link.Transmitted()) {
        EXPECT_EQ(Target(p), 0x0105AA00u);  // the requester's target
        EXPECT_EQ(p[8], 0x05);              // back to the node
        // Tested first because a 16-byte acknowledgement has no bytes 16 to 18. In a longer reply
        // these are the severity and the code, high byte first: 2, 0, 7 becomes "2,7".
        if (p[11] == 1)
            out.push_back("ack" + std::to_string(p.size()));
        else
            out.push_back(std::to_string(p[16]) + "," + std::to_string(p[17] << 8 | p[18]));
    }
    // Leaves the link empty, so the next call reports only the packets of its own request.
    link.ClearTransmitted();
    return out;
}

struct DirectRequestTest : SessionFixture {
    CallLog log;
    std::vector<std::string> Deliver(const Bytes& request) {
        link.ReceiveNow(request);
        return Answers(link);
    }
};

TEST_F(DirectRequestTest, CoreRequestsToTheLibrary) {
    KynetSession session(kNode, 0, &manager);
    ASSERT_TRUE(session.CreateDefaultDecoder(&log, 0));
    // Command set 0 already has its decoder, and a second one is refused.
    EXPECT_FALSE(session.CreateDefaultDecoder(&log, 0));

    // Source 261 is node 0x105. Commands 5, 6 and 7 all end in the protocols callback, but 5 and 6
    // are first answered with an error "2,7". Commands 17 and 30 get "2,4" and reach no callback.
    // In the first command 18 row, bytes 0x01, 0x00 form the lease 256 and the 7 follows as its
    // own byte.
    struct Case {
        uint8_t command;
        Bytes data;
        std::vector<std::string> answers;
        std::vector<std::string> calls;
    } cases[] = {
        {4, {}, {"ack16"}, {"ping from 261"}},
        {6, {}, {"2,7", "0,5"}, {"protocols"}},
        {5, {}, {"2,7", "0,5"}, {"protocols"}},
        {7, {}, {"0,5"}, {"protocols"}},
        {17, {}, {"2,4"}, {}},
        {30, {}, {"2,4"}, {}},
        {18, {0x01, 0x00, 7}, {}, {"rid 256 7"}},
        {18, {0x01}, {}, {}},                          // shorter than its fixed part: ignored
        {14, {'h', 'i', 0}, {}, {"text hi"}},
        {14, {'h', 'i'}, {}, {}},                      // text without its end: ignored
    };
    for (const auto& c : cases) {
        log.calls.clear();
        EXPECT_EQ(Deliver(RequestToLibrary(0, c.command, 0, c.data)), c.answers) << int(c.command);
        EXPECT_EQ(log.calls, c.calls) << int(c.command);
    }
    // Command set 1 reaches no decoder; 5 and above are refused by the session.
    EXPECT_TRUE(Deliver(RequestToLibrary(0, 4, 1)).empty());
    EXPECT_EQ(Deliver(RequestToLibrary(0, 4, 5)), (std::vector<std::string>{"2,1"}));
}

TEST_F(DirectRequestTest, WithoutHandlerNothingIsAnswered) {
    KynetSession session(kNode, 0, &manager);
    ASSERT_TRUE(session.CreateDefaultDecoder(nullptr, 0));
    EXPECT_TRUE(Deliver(RequestToLibrary(0, 4, 0)).empty());
    // Command 30 gets "2,4" when a handler is set; without one even that error is not sent.
    EXPECT_TRUE(Deliver(RequestToLibrary(0, 30, 0)).empty());
    KynetSession bare(0x106, 0, &manager);  // no decoder at all
    Bytes toBare = RequestToLibrary(0, 4, 0);
    // Changes the low byte of the node address from 0x05 to 0x06, so the request belongs to the
    // bare session and not to the one on kNode.
    toBare[4] = 0x06;
    EXPECT_TRUE(Deliver(toBare).empty());
}

TEST_F(DirectRequestTest, ProductRequestsAndHandlersSetOnce) {
    KynetSession session(kNode, 0, &manager);
    DeviceClassAnyRequestDecoder decoder(&session, nullptr, nullptr, nullptr);
    EXPECT_TRUE(decoder.SetProductRequestHandler(&log));
    CallLog other;
    // A refused call must leave the first handler in place; the check that other.calls is empty
    // proves it.
    EXPECT_FALSE(decoder.SetProductRequestHandler(&other));
    EXPECT_TRUE(decoder.SetCoreRequestHandler(&log));
    EXPECT_FALSE(decoder.SetCoreRequestHandler(&other));
    ASSERT_TRUE(session.SetRequestDecoder(&decoder, 0));
    EXPECT_FALSE(session.SetRequestDecoder(&decoder, 5));

    // Command 3 carries the operation 7 and then the value high byte first: 0x0102 is 258.
    EXPECT_TRUE(Deliver(RequestToLibrary(1, 3, 0, {7, 0x01, 0x02})).empty());
    // Two 16-bit numbers, table 2 and item 3, leave the three 9s as the value, hence "set 2/3 3".
    EXPECT_TRUE(Deliver(RequestToLibrary(1, 0, 0, {0, 2, 0, 3, 9, 9, 9})).empty());
    EXPECT_EQ(Deliver(RequestToLibrary(1, 9, 0)), (std::vector<std::string>{"2,4"}));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"cache 7 258", "set 2/3 3"}));
    EXPECT_TRUE(other.calls.empty());
    // The decoder is declared after the session and so destroyed before it. Detaching it keeps the
    // session from holding a pointer to a dead object.
    session.SetRequestDecoder(nullptr, 0);
}

}  // namespace
}  // namespace ky::test
