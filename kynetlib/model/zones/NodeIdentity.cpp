/*
 * Maps the identity bytes of a node to a product type number and converts version numbers to and
 * from text. The two version functions are not inverses: FormatVersion pads 1, 2, 3 to "01.02.03",
 * which ParseVersion refuses for its leading zeros.
 */
#include "NodeIdentity.h"

#include <cstdio>

namespace ky {

uint32_t DeviceInfoToProductType(uint8_t deviceClass, uint8_t family, uint8_t letter, uint8_t qualifier)
{
    switch (deviceClass) {
    case 1:
        if (family != 1 || letter < 0x40 || letter > 0x4C) return 19;
        switch (letter) {
        case 0x40: return 0;
        case 'E': return 1;
        case 'G': return 2;
        case 'I': return 3;
        case 'K': return 4;
        case 'L': return 24;
        default: return 19;
        }
    case 2:
        if (family != 1 || qualifier < 1 || qualifier > 4) return 18;
        if (letter == 'A') return qualifier == 1 ? 10 : qualifier == 2 ? 8 : 9;
        if (letter == 'F') return (qualifier == 1 || qualifier == 3) ? 12 : 13;
        if (letter == 'H') {
            static const uint32_t kH[] = {7, 5, 11, 6};
            // The qualifier was checked to be 1 to 4 above, so the index stays within the table:
            // qualifier 3 reads kH[2] and gives 11.
            return kH[qualifier - 1];
        }
        return 18;
    case 3:
        if (family != 1) return 17;
        if (letter == 'C' && qualifier == 1) return 15;
        if (letter == 'J' && qualifier == 1) return 14;
        return 17;
    case 4:
        if (family != 1) return 17;
        if (letter == 'D' && qualifier == 1) return 16;
        return 17;
    default:
        return 20;
    }
}

std::string FormatVersion(uint8_t a, uint8_t b, uint8_t c)
{
    if (a > 99 || b > 99 || c > 99) return "unknown";
    char text[16];
    std::snprintf(text, sizeof text, "%02u.%02u.%02u", unsigned(a), unsigned(b), unsigned(c));
    return text;
}

bool ParseVersion(const char* text, size_t size, uint8_t (&parts)[3])
{
    size_t at = 0;
    const auto more = [&] { return at < size && text[at] != '\0'; };
    for (int part = 0; part < 3; ++part) {
        if (part > 0 && !(more() && text[at++] == '.')) return false;
        unsigned value = 0;
        int digits = 0;
        for (; more() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
            // Refuses a fourth digit and any digit after a leading zero: "0" passes, "07" does
            // not. With three digits at most, value cannot exceed 999, and the test below cuts it
            // to 255.
            if (digits == 3 || (digits == 1 && value == 0)) return false;
            value = value * 10 + unsigned(text[at] - '0');
        }
        if (digits == 0 || value > 255) return false;
        // Parts are stored as they are read, so "1.2.x" returns false with the first two already
        // written.
        parts[part] = static_cast<uint8_t>(value);
    }
    return !more();
}

} // namespace ky
