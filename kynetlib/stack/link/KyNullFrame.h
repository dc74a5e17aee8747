#pragma once
// Lowest link of the IP links: passes packets through unchanged, one packet
// per driver write and per received chunk, over a UDP or TCP driver (or any
// CommDriver with the same constructor).
//
// Threads: OnTransmit on the sender's thread; OnDriverData and everything
// above it on the driver's receive thread. No state of its own.
// Results: a transmitted packet reports 4 to the sender, as the IP links
// always have. A packet longer than 89 bytes is refused with 0xFF020002 and
// not sent; an empty received chunk is not passed up.
#include "stack/core/KynetPacket.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/PktHandlerChain.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/CommDriverClient.h"

#include <cstdint>

namespace ky {

template <class Driver>
class KyNullFrame : public PktHandlerChain, public CommDriverClient<Driver> {
public:
    explicit KyNullFrame(const DriverSettings& settings) : CommDriverClient<Driver>(settings)
    {
        this->StartDriver();
    }
    ~KyNullFrame() override { this->StopDriver(); }

    // A driver, not a link, lies below a frame: stores nothing, returns 4.
    uint32_t SetLower(IPktHandler*) override { return 4; }

    uintptr_t OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t) override
    {
        if (bytes == nullptr || length == 0)
            return 0;
        PktBuffer segment(bytes, length);
        PktBuffer* packet = &segment;
        this->Receive(&packet);
        return reinterpret_cast<uintptr_t>(bytes);
    }

protected:
    uint32_t OnTransmit(PktBuffer** packet) override
    {
        const PktBuffer* first = packet != nullptr ? *packet : nullptr;
        if (first == nullptr)
            return 4;
        if (first->TotalLength() > KynetPacket::kMaxSize)
            return rc::BadValue;
        uint8_t bytes[KynetPacket::kMaxSize];
        const size_t n = first->CopyOut(bytes, sizeof bytes);
        this->Send(bytes, static_cast<uint32_t>(n));
        return 4;
    }
};

} // namespace ky
