#pragma once
#include <cstdint>

namespace ky {

// A local preset as the discovery reports it.
struct LSMPresetRecord {
    uint16_t number = 0;
    uint16_t switchCount = 0;
    char description[64] = {};
    char name[24] = {};
};

} // namespace ky
