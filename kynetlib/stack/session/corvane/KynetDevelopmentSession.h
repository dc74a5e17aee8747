#pragma once
// A product session with a few development requests besides the product
// ones. Threads, locks and time-outs as KynetCorvaneSession.
//
// Every waiting development request is recorded as the pending request
// before it goes out, so that the node's acknowledgement is recognised (and a
// late one dropped) exactly as for the product requests.
#include "KynetCorvaneSession.h"

namespace ky {

class KynetDevelopmentSession : public KynetCorvaneSession {
public:
    KynetDevelopmentSession(uint32_t address, uint8_t option = 0, IKynetSessionActivator* activator = nullptr);
    ~KynetDevelopmentSession() override;

    // Group address only. Product command 17, target 0: BE selector, BE
    // value, then the data. 0xFF000000 once sent; nothing is awaited.
    uint32_t TxDevCommand17Request(uint16_t selector, uint16_t value, PktBuffer* data);
    // Group address only. As command 17 with selector 1: BE value, count,
    // count BE32 values.
    uint32_t TxDevValueListRequest(uint16_t value, uint8_t count, const uint32_t* values);
    // Group address only. Product commands 19 and 20, target = the local
    // address: sub-command (0, 1 or 2), count, count BE16 values; then the
    // acknowledgement is awaited.
    uint32_t TxDevCommand19Request0(uint8_t count, const uint16_t* list);
    uint32_t TxDevCommand19Request1(uint8_t count, const uint16_t* list);
    uint32_t TxDevCommand19Request2(uint8_t count, const uint16_t* list);
    uint32_t TxDevCommand20Request0(uint8_t count, const uint16_t* list);
    uint32_t TxDevCommand20Request1(uint8_t count, const uint16_t* list);
    uint32_t TxDevCommand20Request2(uint8_t count, const uint16_t* list);
    // Node address only. Core extended request 17 (class 0, service 0x40,
    // command set 0), target = the local address: BE value; then the
    // acknowledgement is awaited.
    uint32_t TxDevCoreCommand17Request(uint16_t value);

private:
    uint32_t SendListRequest(uint8_t command, uint8_t subCommand, uint8_t count, const uint16_t* list);
};

}  // namespace ky
