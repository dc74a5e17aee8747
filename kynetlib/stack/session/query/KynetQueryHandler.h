#pragma once
// Receives the device-information replies of a device query, one operation
// per kind of device that answered (chosen by DeviceInfoDispatch). Every
// operation is empty here; a handler overrides what it records.
//
// Thread: the operations run on the link's receive thread while the querying
// thread waits in the session; the body pointers are valid only during the
// call. `body` is the reply data (at least the 36-byte fixed part, with the
// 32-bit value at bytes 3-6 already in host order); `extension` points at the
// bytes from 36 on (null when the reply has none).
#include "KynetQueryStatus.h"
#include <cstdint>

namespace ky {

class KynetQueryHandler {
public:
    virtual ~KynetQueryHandler() = default;

    // Enclosures (family 1): slot 0 for an unknown model letter, 1-9 by letter.
    virtual void RxEnclosureReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxEnclosure40Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxEnclosure42Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxEnclosure45Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxEnclosure47Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxEnclosure49Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxEnclosure4BReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxEnclosure4CReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxEnclosure4DReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxEnclosure4EReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    // Controllers (family 2): slot 10 for an unknown letter, then "A", "H", "F".
    virtual void RxControllerReply(uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxControllerAReply(uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxControllerHReply(uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxControllerFReply(uint32_t, const uint8_t*, uint32_t) {}
    // Accessories (family 3): "C" and "J".
    virtual void RxAccessoryCReply(uint32_t, const uint8_t*, uint32_t) {}
    virtual void RxAccessoryJReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) {}
    // Power supplies (family 4).
    virtual void RxPowerSupplyReply(uint32_t, const uint8_t*, uint32_t) {}
    // A reply or query that could not be dispatched (see KynetQueryStatus).
    virtual void RxQueryError(uint32_t, const KynetQueryStatus&) {}
};

}  // namespace ky
