#pragma once
#include <cstdint>
#include <vector>

namespace ky {

// What a zone's system cache is made of when it is seeded from the model:
// the participants (enclosures) and the VM numbers.
struct LSMSystemCacheSeed {
    std::vector<uint32_t> participants;
    std::vector<uint16_t> vmNumbers;
};

} // namespace ky
