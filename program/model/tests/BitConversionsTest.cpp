/*
 * Checks the conversions between bit lists, bytes, integers, bit strings and hexadecimal text
 * against fixed values. Bit lists are compared through Marked as the positions of their set bits,
 * and byte lists run from the low byte up. Refused input is run through ErrorOf, and the number,
 * often with source and description, is compared exactly, so rewording a message breaks a test.
 */
#include "model/BitConversions.h"
#include "model/HexText.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

using namespace tdl;
using tdl::test::ErrorOf;

namespace {

// Gives the positions of the set bits in ascending order. Trailing clear bits leave no trace, so a
// list's length has to be checked separately.
std::vector<int> Marked(const std::vector<bool>& bits)
{
    std::vector<int> out;
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            out.push_back(static_cast<int>(i));
    return out;
}

// Negative as an int32_t, so adding a small error code cannot overflow.
constexpr int32_t kBase = static_cast<int32_t>(0x80040000u);

} // namespace

TEST(BitConversionsTest, ParseBitStringMarksDigitsAndRanges)
{
    struct Case { const char* text; int16_t count; std::vector<int> marked; };
    // The count is of marks made, not of distinct bits: "1,1" gives 2 for one bit. Digits stand
    // alone, so "10" marks bits 1 and 0, and a descending range such as "3:1" marks just its
    // start.
    const Case cases[] = {
        {"", 0, {}},
        {"7", 1, {7}},
        {"0:7", 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"0:2,5:7", 6, {0, 1, 2, 5, 6, 7}},
        {"3:1", 1, {3}},
        {":3", 4, {0, 1, 2, 3}},
        {"1:,3", 5, {0, 1, 2, 3}},
        {"10", 2, {0, 1}},
        {"9", 1, {9}},
        {"6:9", 4, {6, 7, 8, 9}},
        {"1,1", 2, {1}},
    };
    for (const Case& c : cases) {
        // Starts with bit 0 set, so a case like "7" fails if old marks survive the call.
        std::vector<bool> bits{true};
        EXPECT_EQ(ParseBitString(c.text, bits), c.count) << c.text;
        EXPECT_EQ(Marked(bits), c.marked) << c.text;
        EXPECT_GE(bits.size(), 8u);
    }
    std::vector<bool> bits;
    ParseBitString("9", bits);
    EXPECT_EQ(bits.size(), 16u);  // doubled to cover the mark

    for (auto [text, code] : {std::pair{"0, 1", 32}, std::pair{"a", 97}}) {
        auto err = ErrorOf([&] { ParseBitString(text, bits); });
        EXPECT_EQ(err.Number(), kBase + 100);
        EXPECT_EQ(err.Source(), "Function ParseBitString");
        EXPECT_EQ(err.Description(), "Invalid character " + std::to_string(code) + " in parse string");
    }
}

TEST(BitConversionsTest, BytesAndBits)
{
    EXPECT_EQ(Marked(ByteToBits(0xA5)), (std::vector<int>{0, 2, 5, 7}));
    EXPECT_EQ(BitsToByte(std::vector<bool>(8, true)), 255);
    EXPECT_EQ(BitsToByte({false, true}), 2);
    // The limit is on the list's length: nine bits are refused even though all are clear.
    auto err = ErrorOf([] { BitsToByte(std::vector<bool>(9, false)); });
    EXPECT_EQ(err.Number(), kBase + 1);
    EXPECT_EQ(err.Source(), "Function:BitsToByte");
    EXPECT_EQ(err.Description(), "Too many bits, 9, passed to convert to byte, max is 8");

    EXPECT_EQ(BitStringToByte("101"), 5);
    EXPECT_EQ(BitStringToByte(" 11 "), 3);
    // The leftmost character is the highest bit, and a 2 keeps its place but adds nothing: 4 + 0 +
    // 0.
    EXPECT_EQ(BitStringToByte("102"), 4);
    err = ErrorOf([] { BitStringToByte("111111111"); });
    EXPECT_EQ(err.Number(), kBase);
    EXPECT_EQ(err.Source(), "Function:BitStringToByte");
    EXPECT_EQ(err.Description(), "source bitString represents more than 8 bits");

    std::vector<bool> sixteen(16, false);
    sixteen[9] = sixteen[15] = true;
    // Positions are renumbered from the start bit: 9 - 8 = 1 and 15 - 8 = 7.
    EXPECT_EQ(Marked(Extract8Bits(sixteen, 8, 8)), (std::vector<int>{1, 7}));
    EXPECT_EQ(Marked(Extract8Bits(sixteen, 8, 2)), (std::vector<int>{1}));
    // The 18 in the message is 10 + 8, one past the last bit wanted.
    err = ErrorOf([&] { Extract8Bits(sixteen, 10, 8); });
    EXPECT_EQ(err.Number(), kBase);
    EXPECT_EQ(err.Source(), "Function:Extract8Bits");
    EXPECT_EQ(err.Description(), "Not enough bits to extract beginning at 10 thru 18");
}

TEST(BitConversionsTest, LongsAndIntegers)
{
    EXPECT_EQ(BytesToLong({0x34, 0x12}, 2), 0x1234);
    EXPECT_EQ(BytesToLong({0x00, 0x00, 0x00, 0x80}, 4), INT32_MIN);
    EXPECT_EQ(BytesToLong({0x34, 0x12}, 1), 0x34);
    auto err = ErrorOf([] { BytesToLong({1, 2, 3, 4, 5}, 5); });
    EXPECT_EQ(err.Number(), 10);
    EXPECT_EQ(err.Source(), "Function:BytesToLong");
    EXPECT_EQ(err.Description(), "5 bytes is too many to convert to long, max is 4");
    // A count of zero and a count beyond the bytes supplied fail with different numbers, 13 and 9.
    EXPECT_EQ(ErrorOf([] { BytesToLong({1}, 0); }).Number(), 13);
    EXPECT_EQ(ErrorOf([] { BytesToLong({1}, 2); }).Number(), 9);

    // The count is the fewest bytes that hold the value, at least 1 for zero, while the list comes
    // back with four bytes.
    struct Case { int32_t value; int16_t count; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {0, 1, {0, 0, 0, 0}},
        {255, 1, {0xFF, 0, 0, 0}},
        {256, 2, {0, 1, 0, 0}},
        {0x1234, 2, {0x34, 0x12, 0, 0}},
        {0x123456, 3, {0x56, 0x34, 0x12, 0}},
        {0x7FFFFFFF, 4, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes{9};
        EXPECT_EQ(LongToBytes(c.value, bytes), c.count) << c.value;
        EXPECT_EQ(bytes, c.bytes) << c.value;
    }
    std::vector<uint8_t> bytes;
    err = ErrorOf([&] { LongToBytes(-1, bytes); });
    EXPECT_EQ(err.Number(), 10);
    EXPECT_EQ(err.Source(), "Function:LongToBytes");
    EXPECT_EQ(err.Description(), "Cannot convert a negative long to bytes");

    EXPECT_EQ(IntToBytes(0x0102), (std::vector<uint8_t>{0x02, 0x01}));
    EXPECT_EQ(HighByte(0x7F00), 0x7F);
    err = ErrorOf([] { IntToBytes(-5); });
    EXPECT_EQ(err.Number(), 10);
    EXPECT_EQ(err.Source(), "Function:IntToBytes");
    EXPECT_EQ(err.Description(), "Cannot convert a negative integer to bytes");
}

TEST(BitConversionsTest, HexTextReadsLikeAnAmpersandHConstant)
{
    EXPECT_EQ(HexText::ToLong("7a31"), 0x7A31);
    EXPECT_EQ(HexText::ToLong(" 0A00 "), 0x0A00);
    // Eight digits fill all 32 bits, so the top one carries the sign.
    EXPECT_EQ(HexText::ToLong("FFFFFFFF"), -1);
    // Leading zeros do not count towards the eight-digit limit, whereas nine significant digits
    // raise error 6.
    EXPECT_EQ(HexText::ToLong("000000012"), 0x12);
    EXPECT_EQ(ErrorOf([] { HexText::ToLong(""); }).Number(), 13);
    EXPECT_EQ(ErrorOf([] { HexText::ToLong("&H12"); }).Number(), 13);
    EXPECT_EQ(ErrorOf([] { HexText::ToLong("1G"); }).Number(), 13);
    EXPECT_EQ(ErrorOf([] { HexText::ToLong("123456789"); }).Number(), 6);
    // The second argument is a minimum width filled with zeros; without it no padding is added.
    EXPECT_EQ(HexText::Format(0x7A31, 4), "7A31");
    EXPECT_EQ(HexText::Format(0xA00, 4), "0A00");
    EXPECT_EQ(HexText::Format(0), "0");
    EXPECT_EQ(HexText::Format(0xC4A0), "C4A0");
}
