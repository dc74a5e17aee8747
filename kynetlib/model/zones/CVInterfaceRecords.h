#pragma once
// The records a client passes to open a zone, and the discovery records the
// model fills (their C layouts). Plain data in the caller's memory; the
// library copies what it keeps.
#include "model/zones/CVZoneRecords.h"
#include "stack/session/records/CVAsyncData.h"
#include "stack/session/records/CVAsyncUpdate.h"

#include <cstdint>

namespace ky {

using CVDataCallback = bool (*)(const CVAsyncData*);
using CVStatusCallback = bool (*)(const CVAsyncUpdate*);

// The records of the C interface, one definition for the library and its
// clients (zeroed when made in C++).
using ::CVAuthSettings;
using ::CVCommMethod;
using ::CVDiagnostics;
using ::CVLocalPreset;
using ::CVNode;
using ::CVVirtualChannel;
using ::CVVirtualMatrix;

static_assert(sizeof(CVVirtualMatrix) == 96);
static_assert(sizeof(CVVirtualChannel) == 96);
static_assert(sizeof(CVLocalPreset) == 92);
static_assert(sizeof(CVNode) == 108);

} // namespace ky
