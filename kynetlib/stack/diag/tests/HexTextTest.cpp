/*
 * Pins the hexadecimal text of fixed-width integers and the way back. HexString writes two digits
 * for each byte, with a sign in front for signed types; FromHexString accepts that form and some
 * looser ones, and rejects the rest with one of three messages. The parsing tests use a helper
 * that turns either the value or the exception's message into a string, so one comparison covers
 * both.
 */
#include "stack/diag/HexText.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace ky;

TEST(HexText, FixedWidths)
{
    EXPECT_EQ(HexString(uint32_t(0)), "0x00000000");
    EXPECT_EQ(HexString(uint32_t(255)), "0x000000ff");
    EXPECT_EQ(HexString(uint32_t(0xDEADBEEF)), "0xdeadbeef");
    EXPECT_EQ(HexString(uint16_t(0)), "0x0000");
    EXPECT_EQ(HexString(uint16_t(0xAB)), "0x00ab");
    EXPECT_EQ(HexString(uint8_t(0)), "0x00");
    EXPECT_EQ(HexString(uint8_t(0xF)), "0x0f");
    EXPECT_EQ(HexString(int32_t(0)), "+0x00000000");
    EXPECT_EQ(HexString(int32_t(-1)), "-0x00000001");
    // The digits show the magnitude, not the two's complement bits. Here the magnitude 0x80000000
    // does not fit in int32_t, so negating the signed value cannot produce it.
    EXPECT_EQ(HexString(int32_t(INT32_MIN)), "-0x80000000");
    EXPECT_EQ(HexString(int16_t(-16)), "-0x0010");
    EXPECT_EQ(HexString(int16_t(-32768)), "-0x8000");
    EXPECT_EQ(HexString(int16_t(0)), "+0x0000");
    EXPECT_EQ(HexString(int16_t(0x7FFF)), "+0x7fff");
    EXPECT_EQ(HexString(int8_t(-128)), "-0x80");
    EXPECT_EQ(HexString(int8_t(0)), "+0x00");
    EXPECT_EQ(HexString(int8_t(5)), "+0x05");
}

TEST(HexText, HexValue)
{
    EXPECT_EQ(HexValue('0'), 0);
    EXPECT_EQ(HexValue('a'), 10);
    EXPECT_EQ(HexValue('F'), 15);
    try {
        HexValue('g');
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Coding error in ky::HexValue.");
    }
}

namespace {
const char kConvert[] = "Exception converting in ky::FromHexString.";
const char kRange[] = "Out of range in FromHexString.";
const char kCoding[] = "Coding error in ky::HexValue.";

template <typename T>
std::string Outcome(const std::string& text)
{
    T value{};
    try {
        FromHexString(text, value);
        return std::to_string(value);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}
} // namespace

TEST(HexText, FromHexStringUnsigned)
{
    EXPECT_EQ(Outcome<uint16_t>("0x1"), "1");
    EXPECT_EQ(Outcome<uint16_t>("12345"), kRange);
    EXPECT_EQ(Outcome<uint16_t>("-0x1"), kRange);
    // For unsigned types a plus sign goes to HexValue as if it were a digit, hence that function's
    // message, while a minus is recognised and reported as out of range.
    EXPECT_EQ(Outcome<uint16_t>("+0x1"), kCoding);
    EXPECT_EQ(Outcome<uint16_t>("0XFFFF"), "65535");
    EXPECT_EQ(Outcome<uint32_t>("ff"), "255");
    EXPECT_EQ(Outcome<uint32_t>("ab0x12"), kConvert);
    EXPECT_EQ(Outcome<uint32_t>("0x"), kConvert);
    EXPECT_EQ(Outcome<uint32_t>(""), kConvert);
    EXPECT_EQ(Outcome<uint32_t>("0x12g"), kConvert);
    EXPECT_EQ(Outcome<uint32_t>("0xffffffff"), "4294967295");
    EXPECT_EQ(Outcome<uint32_t>("0x100000000"), kRange);
    EXPECT_EQ(Outcome<uint8_t>("0x0f"), "15");
    EXPECT_EQ(Outcome<uint8_t>("0x100"), kRange);
}

TEST(HexText, FromHexStringSigned)
{
    // 0x8000 fits in 16 bits but is one more than int16_t can hold, which counts as a conversion
    // error; a magnitude wider than the type, such as 0x10000, is out of range.
    EXPECT_EQ(Outcome<int16_t>("+0x8000"), kConvert);
    EXPECT_EQ(Outcome<int16_t>("-0x8000"), "-32768");
    EXPECT_EQ(Outcome<int16_t>("+0x7fff"), "32767");
    // Signed types require the sign, while the 0x stays optional: "-10" below is still
    // hexadecimal, so -16.
    EXPECT_EQ(Outcome<int16_t>("0x10"), kConvert);
    EXPECT_EQ(Outcome<int16_t>("-0x10000"), kRange);
    EXPECT_EQ(Outcome<int16_t>("-10"), "-16");
    EXPECT_EQ(Outcome<int8_t>("-0x80"), "-128");
    EXPECT_EQ(Outcome<int8_t>("+0x80"), kConvert);
    EXPECT_EQ(Outcome<int32_t>("-0x80000000"), "-2147483648");
    EXPECT_EQ(Outcome<int32_t>("+0x7fffffff"), "2147483647");
    EXPECT_EQ(Outcome<int32_t>("x-0x1"), kConvert);
    // Round trips through the fixed-width texts.
    for (int16_t v : {int16_t(-32768), int16_t(-1), int16_t(0), int16_t(1234), int16_t(32767)})
        EXPECT_EQ(Outcome<int16_t>(HexString(v)), std::to_string(v));
}
