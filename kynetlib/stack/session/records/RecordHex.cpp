/*
 * Turns integers into fixed-width hexadecimal text and back. Writing sends the magnitude through
 * one formatter and puts a sign in front for the signed type. Reading splits off sign and prefix,
 * checks whether the type wants a sign, then limits the digit count and adds the digits up. The
 * caller's value is stored only after the last check, so a refused text leaves it as it was.
 */
#include "RecordHex.h"

#include <cstdio>

namespace ky::record_hex {
namespace {

std::string Unsigned(uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*x", digits, static_cast<unsigned>(value));
    return buffer;
}

std::string Signed(int32_t value, int digits) {
    // Negating in unsigned arithmetic is defined even for the lowest int32_t, where a signed
    // negation would overflow. With 4 digits, -16 becomes magnitude 16 and the text -0x0010.
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return (value < 0 ? "-" : "+") + Unsigned(magnitude, digits);
}

struct Digits {
    char sign = 0;  // 0, '+' or '-'
    std::string_view digits;
};

// Splits a text into an optional sign and its digits; false when anything
// but one sign stands before the prefix or a character is not a digit.
bool Split(std::string_view text, Digits& out) {
    size_t prefix = text.find("0x");
    if (prefix == std::string_view::npos) prefix = text.find("0X");
    std::string_view digits = text;
    if (prefix != std::string_view::npos) {
        // A prefix is accepted at the start or right behind one sign, so +0x10 passes and 1+0x10
        // does not.
        if (prefix == 1 && (text[0] == '+' || text[0] == '-'))
            out.sign = text[0];
        else if (prefix != 0)
            return false;
        digits = text.substr(prefix + 2);
    } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        out.sign = text[0];
        digits = text.substr(1);
    }
    if (digits.empty()) return false;
    for (char c : digits) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    out.digits = digits;
    return true;
}

uint32_t DigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    return static_cast<uint32_t>(c - 'A' + 10);
}

// Leading zeros count towards the width: 0x00001 has five digits and fails for a 16-bit field. At
// most 8 digits keep the shifts within 32 bits.
bool Magnitude(std::string_view digits, size_t width, uint32_t& value) {
    if (digits.size() > width) return false;
    value = 0;
    for (char c : digits) value = (value << 4) | DigitValue(c);
    return true;
}

bool ParseUnsigned(std::string_view text, size_t width, uint32_t& value) {
    Digits d;
    return Split(text, d) && d.sign == 0 && Magnitude(d.digits, width, value);
}

bool ParseSigned(std::string_view text, size_t width, uint32_t limit, int32_t& value) {
    Digits d;
    uint32_t magnitude = 0;
    if (!Split(text, d) || d.sign == 0 || !Magnitude(d.digits, width, magnitude)) return false;
    // Two's complement reaches one further below zero: with limit 0x8000, -0x8000 passes but
    // +0x8000 does not.
    if (magnitude > (d.sign == '-' ? limit : limit - 1)) return false;
    value = d.sign == '-' ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
    return true;
}

}  // namespace

std::string Hex(uint32_t value) { return Unsigned(value, 8); }
std::string Hex(uint16_t value) { return Unsigned(value, 4); }
std::string Hex(uint8_t value) { return Unsigned(value, 2); }
std::string Hex(int16_t value) { return Signed(value, 4); }

bool Parse(std::string_view text, uint32_t& value) { return ParseUnsigned(text, 8, value); }

bool Parse(std::string_view text, uint16_t& value) {
    uint32_t v = 0;
    if (!ParseUnsigned(text, 4, v)) return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool Parse(std::string_view text, uint8_t& value) {
    uint32_t v = 0;
    if (!ParseUnsigned(text, 2, v)) return false;
    value = static_cast<uint8_t>(v);
    return true;
}

bool Parse(std::string_view text, int16_t& value) {
    int32_t v = 0;
    if (!ParseSigned(text, 4, 0x8000, v)) return false;
    value = static_cast<int16_t>(v);
    return true;
}

}  // namespace ky::record_hex
