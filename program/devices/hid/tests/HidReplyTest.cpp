/*
 * Checks how Parse and AddressMatches judge a reply by the received count as well as by the
 * buffer. Parse runs over a table of reports, AddressMatches over replies compared with one
 * request.
 */
#include <gtest/gtest.h>

#include "devices/hid/HidReply.h"

using tdl::HidReply;
using Bytes = std::vector<uint8_t>;

TEST(HidReply, ParseChecksTheCountAgainstWhatArrivedAndWhatWasAsked) {
    struct Case {
        const char* name;
        Bytes report;
        int received, wanted;
        bool ok;
        int count = -1; // data bytes taken when ok (-1: as wanted)
    };
    const Bytes good{2, 1, 0, 5, 0, 0x22, 0xAA, 0xBB, 0, 0};
    // Byte 5, 0x22, means two items of width 1, so the packet runs from byte 1 to byte 7 and needs
    // 8 received bytes; the last two are padding.
    const std::vector<Case> cases = {
        {"whole", good, 10, 2, true},
        {"exactly the packet", good, 8, 2, true},
        {"data cut off", good, 7, 2, false},
        {"fewer bytes than asked", good, 10, 3, true, 2},
        {"none of the bytes asked", {2, 1, 0, 5, 0, 0x00, 0, 0}, 8, 2, true, 0},
        {"more bytes than asked", good, 10, 1, false},
        {"header only", good, 6, 2, false},
        {"no packet", good, 5, 0, false},
        {"received beyond the buffer", good, 11, 2, false},
        {"nothing", {}, 0, 0, false},
        {"negative", good, -1, 0, false},
        {"count byte 0xFF", {2, 1, 0, 5, 0, 0xFF, 1, 2, 3}, 9, 1, false},
        {"no data asked, none given", {2, 1, 0, 5, 0, 0x00}, 6, 0, true},
        {"two-byte items", {2, 1, 0, 5, 0, 0x41, 7, 8}, 8, 2, true},
    };
    for (const auto& c : cases) {
        tdl::I2CPacket packet;
        EXPECT_EQ(HidReply::Parse(c.report, c.received, c.wanted, packet), c.ok) << c.name;
        if (c.ok) {
            // The row asking for 3 sets count to 2: a complete reply with less data is accepted
            // and keeps its own size.
            EXPECT_EQ(packet.dataSize(), c.count < 0 ? c.wanted : c.count) << c.name;
        }
    }
}

TEST(HidReply, AddressMatchesComparesBytesOneToFour) {
    const Bytes request{2, 1, 0, 5, 0, 0x21, 0};
    // Bytes 0 and 6 differ from the request, yet the reply matches, as both lie outside the
    // address.
    EXPECT_TRUE(HidReply::AddressMatches(request, {9, 1, 0, 5, 0, 0x21, 3}, 7));
    EXPECT_FALSE(HidReply::AddressMatches(request, {9, 1, 0, 6, 0, 0x21, 3}, 7));
    EXPECT_FALSE(HidReply::AddressMatches(request, {9, 1, 0, 5, 0}, 4)); // address not all there
    EXPECT_FALSE(HidReply::AddressMatches(request, {9, 1, 0, 5, 0}, 0));
    EXPECT_FALSE(HidReply::AddressMatches(request, {9, 1, 0, 5, 0}, 6)); // more than the buffer
}
