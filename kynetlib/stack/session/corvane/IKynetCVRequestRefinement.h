#pragma once
// The product requests a session sends to one node (command set 1): signal-
// processing parameters, slot IDs, routes, node lists, Trivant fabric state,
// heartbeat and fragmentation. Each returns a 32-bit result code (see
// KynetCorvaneSession for the codes and the threads).
#include <cstdint>

namespace ky {

class IKynetCVRequestRefinement {
public:
    virtual ~IKynetCVRequestRefinement() = default;

    virtual uint32_t TxSetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi, uint16_t sigProcID,
                                                           uint16_t paramID, uint8_t width, uint8_t count,
                                                           const uint8_t* value) = 0;
    virtual uint32_t TxGetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi, uint16_t sigProcID,
                                                           uint16_t paramID, uint8_t width, uint8_t count,
                                                           uint8_t* value) = 0;
};

}  // namespace ky
