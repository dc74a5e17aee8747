#pragma once
// Builds the product events that command-language answers become and sends
// each at once through a transmit protocol (the command-language session's
// own, which fills in destination and target). Layouts as a Kynet system
// sends them: protocol class 1; kind 1 (service 0x21: severity, BE code,
// length, data) for the short events, kind 2 (service 0x21) for the others,
// kind 1 service 0x20 without body for the acknowledgement. Numbers go out
// big-endian. Status events go in parts of at most 17 entries (further
// parts only while the target is 0); a list too long for one packet in any
// other event is refused (0xFF020002, nothing sent), never cut.
//
// Thread: the caller's (the link's receive thread); no lock of its own.
#include "IParlEventTarget.h"

#include <cstdint>

namespace ky {

class IKynetTxProtocol;

class ParlEventCoder : public IParlEventTarget {
public:
    static constexpr uint8_t kProductClass = 1;
    static constexpr uint8_t kEventService = 0x21;
    static constexpr uint8_t kAckService = 0x20;
    static constexpr uint32_t kMaxEventData = 69; // what one kind-1 or kind-2 packet carries
    static constexpr uint32_t kStatusChunk = 17;

    explicit ParlEventCoder(IKynetTxProtocol* tx = nullptr) : tx_(tx) {}
    void SetTx(IKynetTxProtocol* tx) { tx_ = tx; }

    uint32_t TxEvent(uint32_t destination, uint8_t severity, uint16_t code, uint32_t target,
                     PktBuffer* data) override;
    uint32_t TxShortEvent(uint32_t destination, uint32_t target, uint8_t severity, uint16_t code, PktBuffer* data);
    uint32_t TxAcknowledge(uint32_t destination, uint32_t target) override;
    uint32_t TxInputStatusShortEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count,
                                     const uint16_t* outputs) override;
    void TxStatusShortEvent(uint32_t destination, uint32_t target, uint8_t count, const uint16_t* sources) override;
    uint32_t TxOutputsFreeShortEvent(uint32_t destination, uint32_t target, uint8_t count,
                                     const uint16_t* outputs) override;
    uint32_t TxDisconnectAllShortEvent(uint32_t destination, uint32_t target) override;
    uint32_t TxChangeToAllShortEvent(uint32_t destination, uint32_t target, uint16_t input) override;
    uint32_t TxGainStatusShortEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel,
                                    int16_t gain) override;
    void TxStatusEvent(uint32_t destination, uint32_t target, uint8_t count, const uint16_t* sources,
                       const uint16_t* outputs) override;
    uint32_t TxInputStatusEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count,
                                const uint16_t* outputs) override;
    uint32_t TxGainStatusEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel,
                               int16_t gain) override;

private:
    IKynetTxProtocol* tx_;
};

} // namespace ky
