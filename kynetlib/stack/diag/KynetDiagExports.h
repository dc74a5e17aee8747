#pragma once
// C exports of the diagnostic layer (CVTranslateReturnType and the
// OutputFormattedString family), declared in the library's public header.
// Never throw. "unsigned long" of the C interface is uint32_t here.
#include "KynetLib.h"
