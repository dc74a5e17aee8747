#pragma once
// The C callbacks a client registers for notifications. Both return false to
// say "stop calling me": the library then disables the registration for good.
#include "CVAsyncData.h"
#include "CVAsyncUpdate.h"

namespace ky {

using CVDataCallback = bool (*)(const CVAsyncData*);
using CVStatusCallback = bool (*)(const CVAsyncUpdate*);

} // namespace ky
