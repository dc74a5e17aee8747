#pragma once
// The frame of the command-language link kinds (driver types 3 and 5). The
// command-language layer provides it; where that layer is not linked in,
// CreateParlFrame is null and those kinds get no frame.
#include "stack/link/DriverSettings.h"

namespace ky {

class PktHandlerChain;

// Weak: defined by the command-language layer. Throws what the frame's
// driver throws (KySystemError).
__attribute__((weak)) PktHandlerChain* CreateParlFrame(const DriverSettings& settings);

} // namespace ky
