// A zone's host address text, any bytes: an address comes back only for the
// text that address prints as, and every address's text gives it back.
#include "net/Ipv4Address.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Text(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);  // read up to its first NUL
    const uint32_t address = plat::Ipv4Address::Parse(text.c_str());
    if (address != plat::Ipv4Address::kNone && Text(address) != text.c_str())
        __builtin_trap();
    if (size >= 4) {
        uint32_t chosen = 0;
        std::memcpy(&chosen, data, 4);
        const uint32_t back = plat::Ipv4Address::Parse(Text(chosen).c_str());
        if (back != chosen)  // kNone's own text included: it gives kNone
            __builtin_trap();
    }
    return 0;
}
