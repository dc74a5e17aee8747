/*
 * Checks the node-request coder against hand-written byte strings: the request header it builds,
 * the argument limits it sets, and what each reply parser takes or refuses. Replies are big-endian
 * and open with fields that must echo the request; a mismatch or a cut fixed field gives
 * UnexpectedValue. List parsers go by the entries really present, not by the announced count, and
 * report PacketOverflow when the caller's capacity is smaller than that. The coder is called
 * through static functions, so the tests need no link or session.
 */
#include "NodeRequestCoder.h"

#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <vector>

namespace ky {
namespace {

using C = NodeRequestCoder;
using Bytes = std::vector<uint8_t>;

// The last header byte packs the width into the top three bits and the count into the low five:
// width 1 and count 2 give 1 * 32 + 2 = 0x22.
TEST(NodeRequestCoder, SignalProcessingHeaderAndArgumentChecks) {
    uint8_t header[8];
    C::SigProcHeader(header, 1, 2, 0x10, 0x20, 1, 2);
    EXPECT_EQ(Bytes(header, header + 8), (Bytes{0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 0x22}));
    EXPECT_EQ(C::WidthAndCount(4, 1), 0x81);
    EXPECT_EQ(C::WidthAndCount(7, 31), 0xFF);

    // Width 8 and count 32 fail because they overflow their three and five bits. The other
    // refusals come from width times count, where a reply has less room than a set.
    struct Case {
        uint8_t width, count;
        bool isGet;
        uint32_t result;
    } cases[] = {
        {1, 2, false, rc::Success},   {7, 9, false, rc::Success},   {8, 1, false, rc::BadValue},
        {1, 32, false, rc::BadValue}, {7, 10, false, rc::BadValue},  // 70 bytes do not fit one packet
        {3, 21, false, rc::Success},  {3, 21, true, rc::BadValue},   // 63 bytes: set yes, reply no
        {1, 31, true, rc::Success},   {0, 0, true, rc::Success},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C::CheckSigProc(c.width, c.count, c.isGet), c.result) << int(c.width) << "x" << int(c.count);
}

TEST(NodeRequestCoder, SignalProcessingReplyMustEchoAndHoldTheValue) {
    uint8_t header[8];
    C::SigProcHeader(header, 1, 2, 0x10, 0x20, 1, 2);
    // The eight header bytes as sent, then the two value bytes that width 1 and count 2 call for.
    const Bytes good{0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 0x22, 0x12, 0x34};
    struct Case {
        const char* what;
        Bytes reply;
        uint32_t result;
    } cases[] = {
        {"good", good, rc::Success},
        {"longer than needed", Bytes{0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 0x22, 0x12, 0x34, 0x99}, rc::Success},
        {"other paramID", Bytes{0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x21, 0x22, 0x12, 0x34}, rc::UnexpectedValue},
        {"other direction", Bytes{0x00, 0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 0x22, 0x12, 0x34}, rc::UnexpectedValue},
        {"other width", Bytes{0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 0x42, 0x12, 0x34}, rc::UnexpectedValue},
        {"value short", Bytes{0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x20, 0x22, 0x12}, rc::UnexpectedValue},
        {"echo short", Bytes{0x01, 0x00, 0x02}, rc::UnexpectedValue},
        {"empty", Bytes{}, rc::UnexpectedValue},
    };
    for (const Case& c : cases) {
        // The 0xEE filler shows whether a refused reply wrote to the caller's buffer; it must stay
        // untouched.
        uint8_t value[2] = {0xEE, 0xEE};
        EXPECT_EQ(C::ParseSigProcReply(header, 1, 2, c.reply.data(), static_cast<uint32_t>(c.reply.size()), value),
                  c.result)
            << c.what;
        const Bytes expected = c.result == rc::Success ? Bytes{0x12, 0x34} : Bytes{0xEE, 0xEE};
        EXPECT_EQ(Bytes(value, value + 2), expected) << c.what;
    }
}

TEST(NodeRequestCoder, ListRepliesAreBoundedByBytesAndCapacity) {
    uint16_t list[4] = {};
    uint32_t count = 99;
    // Slot IDs: 30 announced, two present.
    const Bytes slots{0, 30, 0, 1, 0, 2, 0};
    // Two head bytes leave five, which make two whole entries; the odd last byte is dropped.
    EXPECT_EQ(C::ParseSlotIDsReply(slots.data(), 7, list, 4, count), rc::Success);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list[1], 2);
    // Capacity 1: the first entry and a packet-overflow result.
    EXPECT_EQ(C::ParseSlotIDsReply(slots.data(), 7, list, 1, count), rc::PacketOverflow);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(C::ParseSlotIDsReply(slots.data(), 1, list, 4, count), rc::UnexpectedValue);

    // The first byte and the 16-bit 5 are echoes, so changing either argument below fails. The
    // announced 3 matches the six bytes left after the head.
    const Bytes nodes{1, 3, 0, 5, 0, 7, 0, 8, 0, 9};
    EXPECT_EQ(C::ParseNodeListReply(1, 5, nodes.data(), 10, list, 4, count), rc::Success);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(C::ParseNodeListReply(0, 5, nodes.data(), 10, list, 4, count), rc::UnexpectedValue);
    EXPECT_EQ(C::ParseNodeListReply(1, 6, nodes.data(), 10, list, 4, count), rc::UnexpectedValue);

    uint8_t payload[6];
    C::NodeStatePayload(payload, 0, 2, 7, 0);
    // Six echoed bytes, then an announced 255; the remaining four bytes hold two entries.
    const Bytes state{0, 2, 0, 7, 0, 0, 255, 0, 1, 0, 2};
    EXPECT_EQ(C::ParseNodeStateReply(payload, state.data(), 11, list, 4, count), rc::Success);
    EXPECT_EQ(count, 2u);
    Bytes otherNode = state;
    otherNode[3] = 8;
    EXPECT_EQ(C::ParseNodeStateReply(payload, otherNode.data(), 11, list, 4, count), rc::UnexpectedValue);

    uint16_t metrics[5] = {};
    // One echoed byte and five 16-bit values need all 11 bytes, so a length of 10 is refused
    // rather than read in part.
    const Bytes m{3, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5};
    EXPECT_EQ(C::ParseMetricsReply(3, m.data(), 11, metrics), rc::Success);
    EXPECT_EQ(metrics[4], 5);
    EXPECT_EQ(C::ParseMetricsReply(3, m.data(), 10, metrics), rc::UnexpectedValue);
    EXPECT_EQ(C::ParseMetricsReply(4, m.data(), 11, metrics), rc::UnexpectedValue);

    uint16_t ids[2];
    uint8_t states[2];
    // Entries take four bytes, so 13 bytes hold three and overflow a capacity of 2, while 9 bytes
    // hold two and one spare byte.
    const Bytes beat{0, 0, 1, 1, 0, 0, 2, 0, 0, 0, 3, 1, 9};
    EXPECT_EQ(C::ParseHeartbeatReply(beat.data(), 13, ids, states, 2, count), rc::PacketOverflow);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(C::ParseHeartbeatReply(beat.data(), 9, ids, states, 2, count), rc::Success);
    EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace ky
