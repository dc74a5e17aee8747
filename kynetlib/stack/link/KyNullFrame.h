#pragma once
// Lowest link of the IP links: passes packets through unchanged, one packet
// per driver write, over a UDP or TCP driver (or any CommDriver with the
// same constructor). Received: over a datagram driver each chunk is one
// packet; over a byte stream (a driver with kByteStream true) the chunks are
// cut into packets by their own length (StreamPacketAssembler), except while
// raw delivery is set (the authentication exchange, whose messages are not
// packets), when each chunk goes up as it came.
//
// Threads: OnTransmit on the sender's thread; OnDriverData and everything
// above it on the driver's receive thread, which alone touches the
// assembler. SetRawDelivery on the thread that builds the link.
// Results: a transmitted packet reports 4 to the sender, as the IP links
// always have. A packet longer than 89 bytes is refused with 0xFF020002 and
// not sent; an empty received chunk is not passed up.
#include "stack/core/KynetPacket.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/PktHandlerChain.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/CommDriverClient.h"
#include "stack/link/StreamPacketAssembler.h"

#include <atomic>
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

    // Whether the driver below delivers a byte stream.
    static constexpr bool kStream = [] {
        if constexpr (requires { Driver::kByteStream; })
            return Driver::kByteStream;
        else
            return false;
    }();

    // Over a stream: pass chunks up as they come (true) or cut packets
    // (false, the default). Switching to packets starts with an empty buffer.
    void SetRawDelivery(bool raw) { raw_.store(raw); }

    void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t) override
    {
        if (bytes == nullptr || length == 0)
            return;
        if (!kStream || raw_.load()) {
            assembler_.Reset();
            PassUp(bytes, length);
        } else {
            assembler_.Feed(bytes, length, [this](const uint8_t* packet, size_t n) {
                PassUp(packet, static_cast<uint32_t>(n));
            });
        }
    }

private:
    void PassUp(const uint8_t* bytes, uint32_t length)
    {
        PktBuffer segment(bytes, length);
        PktBuffer* packet = &segment;
        this->Receive(&packet);
    }

    std::atomic<bool> raw_ {false};
    StreamPacketAssembler assembler_;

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
