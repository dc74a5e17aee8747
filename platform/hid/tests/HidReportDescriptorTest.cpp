/*
 * Runs the descriptor parser over tables of hand-written descriptors: well-formed ones with the
 * lengths they must give, then malformed ones that must be refused with the lengths cleared. Each
 * case carries a name that is printed on failure, so a new case needs just a table row. The fake
 * board's own descriptor is among the cases, which ties the board's 64-byte reports to what the
 * parser reads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hid/FakeHidBoard.h"
#include "hid/HidReportDescriptor.h"

using plat::HidReportDescriptor;
using plat::HidReportLengths;

namespace {

struct LengthCase {
    const char* name;
    std::vector<uint8_t> descriptor;
    uint16_t input, output, feature;
};

// An empty vector may hand over a null pointer; its size is 0 then, and Parse refuses both.
bool ParseBytes(const std::vector<uint8_t>& d, HidReportLengths& lengths) {
    return HidReportDescriptor::Parse(d.data(), d.size(), lengths);
}

} // namespace

TEST(HidReportDescriptor, ReportLengthsIncludeTheReportIdByte) {
    // In "no report IDs", 8 fields of 8 bits make 8 input bytes, so 9; the count then changes to 2
    // while the size stays, giving 3 for output. In "fields of one report add up", 4 x 8 + 3 x 4 =
    // 44 bits round up to 6 bytes, so 7. In "push and pop", the output uses count 16 and the input
    // the restored count 4.
    const std::vector<LengthCase> cases = {
        {"board", plat::FakeHidBoard::DefaultDescriptor(), 65, 65, 0},
        {"no report IDs", {0xA1, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0x95, 0x02, 0x91, 0x02, 0xC0}, 9, 3, 0},
        {"bits round up", {0x75, 0x01, 0x95, 0x03, 0x81, 0x02}, 2, 0, 0},
        {"longest report wins",
         {0x75, 0x08, 0x85, 0x01, 0x95, 0x0A, 0x81, 0x02, 0x85, 0x02, 0x95, 0x14, 0x81, 0x02, 0xB1, 0x02},
         21, 0, 21},
        {"fields of one report add up", {0x85, 0x03, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x75, 0x04, 0x95, 0x03, 0x81, 0x02}, 7, 0, 0},
        {"push and pop", {0x75, 0x08, 0x95, 0x04, 0xA4, 0x95, 0x10, 0x91, 0x02, 0xB4, 0x81, 0x02}, 5, 17, 0},
        {"long item skipped", {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02}, 3, 0, 0},
        {"four-byte item data", {0x77, 0x08, 0x00, 0x00, 0x00, 0x97, 0x40, 0x00, 0x00, 0x00, 0x91, 0x02}, 0, 65, 0},
        {"no main items", {0x05, 0x01, 0x09, 0x02}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        HidReportLengths lengths;
        // The lengths of a refused descriptor say nothing, so the test stops here; the comparisons
        // below do not stop it and can all be reported.
        ASSERT_TRUE(ParseBytes(c.descriptor, lengths)) << c.name;
        EXPECT_EQ(lengths.input, c.input) << c.name;
        EXPECT_EQ(lengths.output, c.output) << c.name;
        EXPECT_EQ(lengths.feature, c.feature) << c.name;
    }
}

TEST(HidReportDescriptor, MalformedDescriptorsAreRefused) {
    // In the last case one field is 0xF000 x 8 = 491520 bits, under the limit of 524272, so it is
    // the running sum that fails, at the second field. "report too long" fails on a single product
    // instead.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"item cut short", {0x75, 0x08, 0x96, 0x01}},
        {"long item cut short", {0xFE, 0x05, 0x10, 0x01}},
        {"report ID 0", {0x85, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}},
        {"end without collection", {0xC0}},
        {"collection left open", {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}},
        {"pop without push", {0xB4}},
        {"report too long", {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}},
        {"many fields adding past the limit",
         {0x75, 0x08, 0x96, 0x00, 0xF0, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02}},
    };
    for (const auto& [name, descriptor] : cases) {
        // Starting from non-zero values shows that a refusal clears what the caller had there.
        HidReportLengths lengths{1, 2, 3};
        EXPECT_FALSE(ParseBytes(descriptor, lengths)) << name;
        EXPECT_EQ(lengths.input, 0) << name;
        EXPECT_EQ(lengths.output, 0) << name;
    }
    HidReportLengths lengths;
    EXPECT_FALSE(HidReportDescriptor::Parse(nullptr, 4, lengths));
}
