#pragma once
// The records a client passes to open a zone, and the discovery records the
// model fills (their C layouts). Plain data in the caller's memory; the
// library copies what it keeps.
#include "stack/session/records/CVAsyncData.h"
#include "stack/session/records/CVAsyncUpdate.h"
#include "KynetLib.h"

#include <cstdint>

namespace ky {

using CVDataCallback = bool (*)(const CVAsyncData*);
using CVStatusCallback = bool (*)(const CVAsyncUpdate*);

// The records of the C interface, one definition for the library and its
// clients (zeroed when made in C++).
using ::CVAuthSettings;
using ::CVCommMethod;
using ::CVDiagnostics;
using ::CVNode;

struct CVVirtualMatrix {
    uint16_t number = 0;
    uint16_t sources = 0;
    uint16_t destinations = 0;
    uint16_t localPresets = 0;
    char description[64] = {};
    char name[24] = {};
};

struct CVVirtualChannel {
    uint32_t number = 0;     // 16 bits used
    uint32_t direction = 0;  // 0 source, 1 destination, 2 any other definition
    char description[64] = {};
    char name[24] = {};
};

struct CVLocalPreset {
    uint16_t number = 0;
    uint16_t switchCount = 0;
    char description[64] = {};
    char name[24] = {};
};

static_assert(sizeof(CVVirtualMatrix) == 96);
static_assert(sizeof(CVVirtualChannel) == 96);
static_assert(sizeof(CVLocalPreset) == 92);
static_assert(sizeof(CVNode) == 108);

} // namespace ky
