#pragma once
#include "IKynetDirectRequestDecoder.h"

namespace ky {

class IKynetCVRequestHandler;

// A direct request decoder that also takes product requests.
class IKynetCVDirectRequestDecoder : public IKynetDirectRequestDecoder {
public:
    // Stores the handler only when none is stored yet; true when stored.
    virtual bool SetProductRequestHandler(IKynetCVRequestHandler* handler) = 0;
};

}  // namespace ky
