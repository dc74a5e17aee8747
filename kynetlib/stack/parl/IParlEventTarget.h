#pragma once
// The product events the answer translator raises, as the product session's
// event refinement sends them (same names, argument orders and meanings).
// Destination and target are passed 0: the sending session fills them in.
//
// Thread: the link's receive thread; must not block.
#include <cstdint>

namespace ky {

class PktBuffer;

class IParlEventTarget {
public:
    virtual ~IParlEventTarget() = default;

    virtual uint32_t TxEvent(uint32_t destination, uint8_t severity, uint16_t code, uint32_t target,
                             PktBuffer* data) = 0;
    virtual uint32_t TxAcknowledge(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxInputStatusShortEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count,
                                             const uint16_t* outputs) = 0;
    virtual void TxStatusShortEvent(uint32_t destination, uint32_t target, uint8_t count,
                                    const uint16_t* sources) = 0;
    virtual uint32_t TxOutputsFreeShortEvent(uint32_t destination, uint32_t target, uint8_t count,
                                             const uint16_t* outputs) = 0;
    virtual uint32_t TxDisconnectAllShortEvent(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxChangeToAllShortEvent(uint32_t destination, uint32_t target, uint16_t input) = 0;
    virtual uint32_t TxGainStatusShortEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel,
                                            int16_t gain) = 0;
    virtual void TxStatusEvent(uint32_t destination, uint32_t target, uint8_t count, const uint16_t* sources,
                               const uint16_t* outputs) = 0;
    virtual uint32_t TxInputStatusEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count,
                                        const uint16_t* outputs) = 0;
    virtual uint32_t TxGainStatusEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel,
                                       int16_t gain) = 0;
};

} // namespace ky
