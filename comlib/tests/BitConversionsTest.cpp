/*
 * Checks conversion between byte arrays and 32-bit integers in both directions, low byte first.
 * Tables cover ordinary and boundary values, and separate blocks check the number, source and
 * description carried by the errors. The LongToBytes table also feeds its results back through
 * BytesToLong, so the two functions must agree on byte order and count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "error/ProgramError.h"
#include "modules/BitConversions.h"

using namespace corvane::BitConversions;

TEST(BitConversions, BytesToLong) {
    // The first byte is the lowest: {0x34, 0x12} gives 0x34 + 0x12 * 256 = 0x1234. Only a fourth
    // byte reaches the sign bit, so three 0xFF bytes stay positive while four give -1.
    const struct {
        std::vector<uint8_t> bytes;
        int32_t count;
        int32_t value;
    } cases[] = {
        {{0x34, 0x12}, 2, 0x1234},
        {{0x34, 0x12, 0x99}, 2, 0x1234}, // only count bytes count
        {{0x05}, 1, 5},
        {{0x78, 0x56, 0x34, 0x12}, 4, 0x12345678},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4, -1},
        {{0x00, 0x00, 0x00, 0x80}, 4, INT32_MIN},
        {{0xFF, 0xFF, 0xFF}, 3, 0xFFFFFF},
        {{0x12}, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(BytesToLong(c.bytes, c.count), c.value) << c.value;
}

TEST(BitConversions, BytesToLongRefusals) {
    const std::vector<uint8_t> five{1, 2, 3, 4, 5};
    try {
        BytesToLong(five, 5);
        // Without this line a call that returns normally would skip the catch block and pass.
        ADD_FAILURE() << "no error";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), 10);
        EXPECT_EQ(e.Source(), "Function:BytesToLong");
        EXPECT_EQ(e.Description(), "5 bytes is too many to convert to long, max is 4");
    }
    // More bytes asked for than given: refused, never read past the array.
    const std::vector<uint8_t> two{1, 2};
    try {
        BytesToLong(two, 3);
        ADD_FAILURE() << "no error";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), 9);
    }
}

TEST(BitConversions, LongToBytes) {
    // count is the smallest number of bytes that holds the value, with 0 still taking one. The
    // array has four entries whatever the count: 0x100 gives count 2 and {0, 1, 0, 0}.
    const struct {
        int32_t value;
        int16_t count;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, 1, {0, 0, 0, 0}},
        {0x7F, 1, {0x7F, 0, 0, 0}},
        {0x100, 2, {0x00, 0x01, 0, 0}},
        {0x1234, 2, {0x34, 0x12, 0, 0}},
        {0x12345, 3, {0x45, 0x23, 0x01, 0}},
        {0x12345678, 4, {0x78, 0x56, 0x34, 0x12}},
        {INT32_MAX, 4, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes{9, 9, 9, 9, 9, 9}; // resized, old content gone
        EXPECT_EQ(LongToBytes(c.value, bytes), c.count) << c.value;
        EXPECT_EQ(bytes, c.bytes) << c.value;
        EXPECT_EQ(BytesToLong(bytes, c.count), c.value);
    }
    std::vector<uint8_t> bytes;
    try {
        LongToBytes(-1, bytes);
        ADD_FAILURE() << "no error";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), 10);
        EXPECT_EQ(e.Source(), "Function:LongToBytes");
        EXPECT_EQ(e.Description(), "Cannot convert a negative long to bytes");
    }
}
