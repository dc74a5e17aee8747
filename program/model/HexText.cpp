/*
 * Converts between hexadecimal text and 32-bit values, four bits per digit, treating the sign bit
 * as an ordinary bit in both directions.
 */
#include "model/HexText.h"

#include "model/RuntimeError.h"

namespace tdl::HexText {

int32_t ToLong(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string_view::npos)
        throw RuntimeError(plat::kErrTypeMismatch);
    uint64_t value = 0;
    int significant = 0;
    for (size_t i = first; i <= last; ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            throw RuntimeError(plat::kErrTypeMismatch);
        // Leading zeros are not counted, so "000000001F" has two significant digits and reads as
        // 31.
        if (significant > 0 || digit != 0)
            ++significant;
        if (significant > 8)
            throw RuntimeError(plat::kErrOverflow);
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    // Eight digits fill all 32 bits: "FFFFFFFF" becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string Format(int32_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Unsigned, so the right shift brings in zeros and the loop ends for negative values too.
    uint32_t v = static_cast<uint32_t>(value);
    std::string out;
    // Runs at least once, so 0 gives "0"; value 10 with four digits gives "000A".
    do {
        out.insert(out.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    while (static_cast<int>(out.size()) < digits)
        out.insert(out.begin(), '0');
    return out;
}

} // namespace tdl::HexText
