#pragma once
// Takes apart the requests a node addresses to the library itself, for one
// command set. Receives the session's receive calls (on the link's receive
// thread, with the session lock held; data valid only during the call).
#include "stack/core/IKynetRxProtocol.h"

namespace ky {

class IKynetCoreRequestHandler;

class IKynetDirectRequestDecoder : public IKynetRxProtocol {
public:
    // Stores the handler only when none is stored yet; true when stored.
    virtual bool SetCoreRequestHandler(IKynetCoreRequestHandler* handler) = 0;
};

}  // namespace ky
