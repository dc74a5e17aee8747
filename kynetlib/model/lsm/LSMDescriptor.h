#pragma once
// A client's request for a zone's logical switching model (record of the C
// interface): the LSM file's path, whether to discover the system even when
// the file exists, the status callback, and the result the zone creation
// writes (0xFF000000 or 0xFD0D000A).
#include "CVAsyncUpdate.h"

#include <cstdint>

namespace ky {

using LSMStatusCallback = bool (*)(const CVAsyncUpdate* update);

} // namespace ky

struct LSMDescriptor {
    char* lsmFilepath = nullptr;
    uint8_t alwaysDiscover = 0;  // non-zero: do not read the file
    ky::LSMStatusCallback callback = nullptr;
    uint32_t result = 0;
};
