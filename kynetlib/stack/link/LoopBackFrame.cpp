/*
 * Stands in for the addressed node: OnTransmit flattens a packet chain and sends it to the driver,
 * and OnDriverData builds a reply from the first 16 bytes that come back. None of the request's
 * data beyond those bytes is echoed. The driver is started and stopped in the constructor and
 * destructor bodies, while the base classes exist.
 */
#include "stack/link/LoopBackFrame.h"

#include "stack/core/KynetPacket.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/ResultCode.h"

#include <cstring>

namespace ky {

LoopBackFrame::LoopBackFrame(const DriverSettings& settings) : CommDriverClient<LoopBackDriver>(settings)
{
    StartDriver();
}

LoopBackFrame::~LoopBackFrame()
{
    StopDriver();
}

uint32_t LoopBackFrame::SetLower(IPktHandler*)
{
    return 4;
}

uint32_t LoopBackFrame::OnTransmit(PktBuffer** packet)
{
    const PktBuffer* first = packet != nullptr ? *packet : nullptr;
    if (first == nullptr)
        return pkt::TxTaken;
    if (first->TotalLength() > KynetPacket::kMaxSize)
        return rc::BadValue;
    uint8_t bytes[KynetPacket::kMaxSize];
    const size_t n = first->CopyOut(bytes, sizeof bytes);
    Send(bytes, static_cast<uint32_t>(n));
    return pkt::TxTaken;
}

void LoopBackFrame::OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind)
{
    if (kind != CommDriver::kBytesReceived || length < KynetPacket::kHeaderSize)
        return;
    uint8_t answer[KynetPacket::kHeaderSize];
    answer[0] = bytes[0];
    std::memcpy(answer + 1, bytes + 5, 4);  // from the addressee
    std::memcpy(answer + 5, bytes + 1, 4);  // back to the sender
    answer[9] = bytes[9];                   // protocol class
    answer[10] = bytes[10];                 // service
    answer[11] = KynetPacket::ShortMessage;
    std::memcpy(answer + 12, bytes + 12, 4); // target address
    // The packet lives on this stack, so a handler above must not keep a pointer to it after
    // Receive returns.
    PktBuffer segment(answer, sizeof answer);
    PktBuffer* packet = &segment;
    Receive(&packet);
}

} // namespace ky
