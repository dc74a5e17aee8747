#pragma once
// Hands one device-information reply (core information 1) to the operation of
// a query handler that fits the kind of device that answered: family byte 0,
// format byte 1 (must be 1), model letter byte 2.
//
// The received bytes are copied before the big-endian values are put into
// host order, so the caller's buffer is left alone. A reply shorter than its
// 36-byte fixed part is ignored.
#include "KynetQueryHandler.h"
#include <cstdint>

namespace ky {
constexpr uint32_t kDeviceInfoFixedLength = 36;

void DispatchDeviceInfo(KynetQueryHandler& handler, uint32_t source, const uint8_t* data, uint32_t length);
}  // namespace ky
