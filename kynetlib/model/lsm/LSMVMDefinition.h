#pragma once
#include <cstdint>

namespace ky {

// A virtual matrix as the discovery reports it.
struct LSMVMDefinition {
    uint16_t number = 0;
    uint16_t sources = 0;
    uint16_t destinations = 0;
    uint16_t localPresets = 0;
    char description[64] = {};
    char name[24] = {};
};

} // namespace ky
