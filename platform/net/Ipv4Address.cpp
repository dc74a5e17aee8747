#include "net/Ipv4Address.h"

namespace plat {

uint32_t Ipv4Address::Parse(const char* text)
{
    if (text == nullptr)
        return kNone;
    // Four decimal numbers of 0 to 255 joined by ".", each written as its
    // digits alone (no sign, blank or leading zero): a leading zero would be
    // octal to the classic conversion and decimal to the operator, so it
    // names no host rather than the wrong one.
    uint32_t address = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.')
            return kNone;
        if (*p < '0' || *p > '9')
            return kNone;
        uint32_t value = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (digits == 3 || (digits == 1 && value == 0))
                return kNone;
            value = value * 10 + static_cast<uint32_t>(*p - '0');
        }
        if (value > 255)
            return kNone;
        address = address << 8 | value;
    }
    return *p == '\0' ? address : kNone;
}

} // namespace plat
