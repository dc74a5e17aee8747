#pragma once
// A client's request for a zone's logical switching model: the record of the
// C interface (the LSM file's path, whether to discover the system even when
// the file exists, the status callback, and the result the zone creation
// writes: 0xFF000000 or 0xFD0D000A). Plain C layout: zero it before use.
#include "CVAsyncUpdate.h"
#include "KynetLib.h"

namespace ky {

using LSMStatusCallback = bool (*)(const CVAsyncUpdate* update);

} // namespace ky
