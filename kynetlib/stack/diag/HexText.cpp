/*
 * Turns integers into fixed-width hexadecimal text and back. Going out, the HexString overloads
 * pass through Format, with Signed putting a sign in front of the magnitude. Coming in, Digits
 * strips the prefix and checks the characters, then FromUnsigned or FromSigned applies the width
 * and range of the target type. Text made by HexString for a type is read back to the same value
 * by FromHexString for that type.
 */
#include "stack/diag/HexText.h"

#include <cstdio>
#include <stdexcept>

namespace ky {

namespace {

const char kConvertError[] = "Exception converting in ky::FromHexString.";
const char kRangeError[] = "Out of range in FromHexString.";

std::string Format(uint32_t magnitude, int digits)
{
    // The '#' flag adds no "0x" to a zero, so zero is put together by hand. Other values get the
    // prefix from snprintf: 0x1f with 4 digits gives "0x001f".
    if (magnitude == 0)
        return "0x" + std::string(size_t(digits), '0');
    char buffer[256];
    const int written = std::snprintf(buffer, sizeof buffer, "%#.*x", digits, magnitude);
    if (written < 0 || size_t(written) >= sizeof buffer)
        throw std::runtime_error("Exception converting in ky::HexString.");
    return buffer;
}

std::string Signed(int64_t value, int digits)
{
    // The 64-bit value lets the lowest int32_t be negated: -2147483648 gives the magnitude
    // 0x80000000. An int8_t of -1 becomes "-0x01", not "0xff".
    const uint32_t magnitude = uint32_t(value < 0 ? -value : value);
    std::string text(1, value < 0 ? '-' : '+');
    text += Format(magnitude, digits);
    return text;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The digits of a hexadecimal text, with a sign in front when one stands
// right before the prefix (or, without a prefix, at the start of the text).
std::string Digits(std::string_view text)
{
    size_t prefix = text.find("0x");
    if (prefix == std::string_view::npos)
        prefix = text.find("0X");
    std::string digits;
    if (prefix == std::string_view::npos) {
        digits = std::string(text);
    } else {
        const std::string_view before = text.substr(0, prefix);
        digits = std::string(text.substr(prefix + 2));
        if (before.size() == 1 && (before[0] == '-' || before[0] == '+'))
            digits.insert(digits.begin(), before[0]);
        else if (!before.empty())
            throw std::runtime_error(kConvertError);
    }
    const size_t first = (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) ? 1 : 0;
    // Refuses an empty text, a bare sign and a bare "0x"; the callers rely on this when they look
    // at digits[0].
    if (digits.size() == first)
        throw std::runtime_error(kConvertError);
    for (size_t i = first; i < digits.size(); ++i) {
        if (!IsHexDigit(digits[i]))
            throw std::runtime_error(kConvertError);
    }
    return digits;
}

uint32_t FromUnsigned(std::string_view text, size_t width)
{
    const std::string digits = Digits(text);
    // Leading zeros count towards the width, so "0x0ff" is out of range for a width of 2.
    if (digits[0] == '-' || digits.size() > width)
        throw std::runtime_error(kRangeError);
    uint32_t value = 0;
    for (char c : digits)
        value = (value << 4) | HexValue(c);  // a "+" sign throws here
    return value;
}

int64_t FromSigned(std::string_view text, size_t width, uint32_t negativeLimit)
{
    const std::string digits = Digits(text);
    if (digits[0] != '-' && digits[0] != '+')
        throw std::runtime_error(kConvertError);
    if (digits.size() - 1 > width)
        throw std::runtime_error(kRangeError);
    uint32_t magnitude = 0;
    for (size_t i = 1; i < digits.size(); ++i)
        magnitude = (magnitude << 4) | HexValue(digits[i]);
    const bool negative = digits[0] == '-';
    // Negative numbers reach one further: with the limit 0x80, "-0x80" gives -128 while "+0x80"
    // throws, 0x7f being the highest positive magnitude.
    if (magnitude > (negative ? negativeLimit : negativeLimit - 1))
        throw std::runtime_error(kConvertError);
    return negative ? -int64_t(magnitude) : int64_t(magnitude);
}

} // namespace

std::string HexString(uint32_t value) { return Format(value, 8); }
std::string HexString(uint16_t value) { return Format(value, 4); }
std::string HexString(uint8_t value) { return Format(value, 2); }
std::string HexString(int32_t value) { return Signed(value, 8); }
std::string HexString(int16_t value) { return Signed(value, 4); }
std::string HexString(int8_t value) { return Signed(value, 2); }

uint8_t HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return uint8_t(digit - '0');
    if (digit >= 'a' && digit <= 'f')
        return uint8_t(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F')
        return uint8_t(digit - 'A' + 10);
    throw std::runtime_error("Coding error in ky::HexValue.");
}

// The value is assigned only after the parse succeeded, so a throw leaves it as it was. The width
// check ensures that the narrowing casts drop no bits.
void FromHexString(std::string_view text, uint32_t& value) { value = FromUnsigned(text, 8); }
void FromHexString(std::string_view text, uint16_t& value) { value = uint16_t(FromUnsigned(text, 4)); }
void FromHexString(std::string_view text, uint8_t& value) { value = uint8_t(FromUnsigned(text, 2)); }
void FromHexString(std::string_view text, int32_t& value) { value = int32_t(FromSigned(text, 8, 0x80000000u)); }
void FromHexString(std::string_view text, int16_t& value) { value = int16_t(FromSigned(text, 4, 0x8000u)); }
void FromHexString(std::string_view text, int8_t& value) { value = int8_t(FromSigned(text, 2, 0x80u)); }

} // namespace ky
