#pragma once
// Lowest link of the loop-back link (driver type 0): answers every packet
// inside the library, for running without hardware. Each transmitted packet
// goes round the LoopBackDriver and comes back as a 16-byte short message
// (kind 1) from the addressee to the sender, with the same type byte,
// protocol class, service and target address.
//
// Threads: OnTransmit on the sender's thread; OnDriverData and everything
// above it on the driver's receive thread. No state is shared between them.
// Errors: a packet longer than 89 bytes is refused with 0xFF020002 and not
// sent; a returning string shorter than a header is dropped.
#include "stack/core/PktHandlerChain.h"
#include "stack/link/CommDriverClient.h"
#include "stack/link/LoopBackDriver.h"

#include <cstdint>

namespace ky {

class LoopBackFrame : public PktHandlerChain, public CommDriverClient<LoopBackDriver> {
public:
    explicit LoopBackFrame(const DriverSettings& settings);
    ~LoopBackFrame() override;

    // A driver, not a link, lies below a frame: stores nothing, returns 4.
    uint32_t SetLower(IPktHandler* link) override;

    void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind) override;

protected:
    uint32_t OnTransmit(PktBuffer** packet) override;
};

} // namespace ky
