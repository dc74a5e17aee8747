#pragma once
// A link whose transmit direction enters the link below it as a received
// packet: what a session above transmits climbs the lower link's receive path
// (used by the command-language frame to bring translated replies up to the
// router). Transmit: OnTransmit(); on pass, with the lower lock held, the lower
// neighbour's Receive (6 when there is none); a result of 4 becomes 8. No
// interceptors run on this direction. Everything else as PktHandlerChain.
#include "stack/core/PktHandlerChain.h"

namespace ky {

class PktHandlerTxInverter : public PktHandlerChain {
public:
    uint32_t Transmit(PktBuffer** packet) override;
};

} // namespace ky
