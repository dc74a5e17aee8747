/*
 * One reader parses the text in 64 bits against given limits, and the two public functions supply
 * the limits and narrow the result.
 */
#include "model/DecimalText.h"

#include "model/RuntimeError.h"

#include <cctype>

namespace tdl::DecimalText {

namespace {

// Reads the signed number and checks it against [minimum, maximum].
int64_t Read(std::string_view text, int64_t minimum, int64_t maximum)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        throw RuntimeError(plat::kErrTypeMismatch);
    size_t last = text.find_last_not_of(' ');
    const bool negative = text[first] == '-';
    if (negative || text[first] == '+')
        ++first;
    if (first > last)
        throw RuntimeError(plat::kErrTypeMismatch);
    // The negative side reaches one further: "-32768" passes for 16 bits, while "32768" overflows.
    const int64_t limit = negative ? -minimum : maximum;
    int64_t value = 0;
    for (size_t i = first; i <= last; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            throw RuntimeError(plat::kErrTypeMismatch);
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so a very long text cannot overflow the 64-bit sum. It also
        // means that "99999x" read as 16 bits reports overflow before the x is reached.
        if (value > limit)
            throw RuntimeError(plat::kErrOverflow);
    }
    return negative ? -value : value;
}

} // namespace

int16_t ToInteger(std::string_view text)
{
    return static_cast<int16_t>(Read(text, INT16_MIN, INT16_MAX));
}

int32_t ToLong(std::string_view text)
{
    return static_cast<int32_t>(Read(text, INT32_MIN, INT32_MAX));
}

} // namespace tdl::DecimalText
