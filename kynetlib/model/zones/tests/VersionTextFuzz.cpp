// A node's version text, any bytes in its record's field: three numbers come
// back only for the text they print as, and every three bytes' text gives
// them back.
#include "model/zones/NodeIdentity.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    uint8_t parts[3] = {};
    if (ky::ParseVersion(text, size, parts)) {
        char printed[16];
        std::snprintf(printed, sizeof printed, "%u.%u.%u", parts[0], parts[1], parts[2]);
        // The field is read up to its first NUL or its end.
        if (std::string(text, strnlen(text, size)) != printed) __builtin_trap();
    }
    if (size >= 3) {
        char printed[16];
        std::snprintf(printed, sizeof printed, "%u.%u.%u", data[0], data[1], data[2]);
        uint8_t back[3] = {};
        // In a field of its own size (no NUL) and in the record's field of 12.
        char field[12] = {};
        std::memcpy(field, printed, std::strlen(printed));
        if (!ky::ParseVersion(printed, std::strlen(printed), back) || std::memcmp(back, data, 3) != 0)
            __builtin_trap();
        if (!ky::ParseVersion(field, sizeof field, back) || std::memcmp(back, data, 3) != 0) __builtin_trap();
    }
    return 0;
}
