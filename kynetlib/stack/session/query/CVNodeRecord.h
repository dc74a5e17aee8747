#pragma once
#include <cstdint>

namespace ky {

// One node of the discovery model as a device query records it.
struct CVNodeRecord {
    uint32_t address = 0;
    uint32_t productType = 0;  // CVProductType
    uint8_t subKind = 0;
    char name[24] = {};        // at most 23 characters and the terminator
    char version[12] = {};     // "a.b.c", three decimal bytes
};

}  // namespace ky
