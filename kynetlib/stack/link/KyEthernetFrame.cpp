/*
 * Carries packets in 802.3 frames between the link above and the Ethernet driver. Outgoing packets
 * pass from OnTransmit through Encode to Send; incoming frames pass from OnDriverData through
 * Decode to Receive. Encode and Decode are static and work only on their arguments, so both must
 * be given the same llcSnap choice for a frame to survive the round trip.
 */
#include "stack/link/KyEthernetFrame.h"

#include "stack/core/KynetPacket.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/ResultCode.h"

#include <cstring>

namespace ky {

namespace {
constexpr size_t kMax8023Length = 1500; // above this the field is an EtherType
}

KyEthernetFrame::KyEthernetFrame(const DriverSettings& settings)
    : CommDriverClient<EDriver>(settings), llcSnap_(settings.GetLlcSnap() != 0)
{
    // Started in the body, when llcSnap_ is already set, because received frames are decoded with
    // it.
    StartDriver();
}

KyEthernetFrame::~KyEthernetFrame()
{
    // Stopped here, while the members and the overridden OnDriverData still exist; in the base
    // destructors it would be too late.
    StopDriver();
}

uint32_t KyEthernetFrame::SetLower(IPktHandler*)
{
    return 4;
}

size_t KyEthernetFrame::Encode(const uint8_t* packet, size_t length, bool llcSnap, const uint8_t source[6],
                               uint8_t* frame, size_t capacity)
{
    const size_t header = kHeaderSize + (llcSnap ? kSnapHeaderSize : 0);
    const size_t total = header + length;
    if (length > KynetPacket::kMaxSize || total > capacity)
        return 0;
    std::memcpy(frame, kDestination, 6);
    std::memcpy(frame + 6, source, 6);
    // The length field leaves out the 14-byte header but counts the SNAP bytes: a 20-byte packet
    // with SNAP gives a total of 42 and a field of 28.
    KynetPacket::WriteU16(frame + 12, static_cast<uint16_t>(total - kHeaderSize));
    if (llcSnap) {
        const uint8_t snap[kSnapHeaderSize] = {0xAA, 0xAA, 0x03, kOui[0], kOui[1], kOui[2], 0x00, 0x00};
        std::memcpy(frame + kHeaderSize, snap, sizeof snap);
    }
    if (length > 0)
        std::memcpy(frame + header, packet, length);
    return total;
}

bool KyEthernetFrame::Decode(const uint8_t* frame, size_t length, bool llcSnap, const uint8_t*& packet,
                             size_t& packetLength)
{
    if (frame == nullptr || length < kHeaderSize)
        return false;
    const size_t field = KynetPacket::ReadU16(frame + 12);
    // The subtraction cannot wrap, since length is at least 14 here. A 60-byte frame with field 28
    // passes, because 28 is not above 46; the last 18 bytes are padding.
    if (field > kMax8023Length || field > length - kHeaderSize)
        return false;
    size_t offset = kHeaderSize;
    size_t remaining = field;
    if (llcSnap) {
        if (remaining < kSnapHeaderSize)
            return false;
        // Offsets up to 21 can be read: the field is at least 8 and lies within the received
        // bytes, so the frame has at least 22.
        if (std::memcmp(frame + 17, kOui, sizeof kOui) != 0 || frame[20] != 0 || frame[21] != 0)
            return false;
        offset += kSnapHeaderSize;
        remaining -= kSnapHeaderSize;
    }
    // The result points into the caller's frame and is valid only as long as that buffer.
    packet = frame + offset;
    packetLength = remaining;
    return true;
}

uint32_t KyEthernetFrame::OnTransmit(PktBuffer** packet)
{
    const PktBuffer* first = packet != nullptr ? *packet : nullptr;
    if (first == nullptr)
        return pkt::TxTaken;
    // Refused before the copy, so that a packet too long for the buffer is never sent in part.
    if (first->TotalLength() > KynetPacket::kMaxSize)
        return rc::BadValue;
    uint8_t bytes[KynetPacket::kMaxSize];
    const size_t n = first->CopyOut(bytes, sizeof bytes);
    uint8_t source[6];
    GetDriver()->GetOwnMAC(source);
    uint8_t frame[kHeaderSize + kSnapHeaderSize + KynetPacket::kMaxSize];
    const size_t total = Encode(bytes, n, llcSnap_, source, frame, sizeof frame);
    Send(frame, static_cast<uint32_t>(total));
    return pkt::TxTaken;
}

void KyEthernetFrame::OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind)
{
    if (kind != CommDriver::kBytesReceived)
        return;
    const uint8_t* packet = nullptr;
    size_t packetLength = 0;
    // A frame with a valid header and no packet bytes decodes successfully, so the empty case is
    // dropped separately.
    if (!Decode(bytes, length, llcSnap_, packet, packetLength) || packetLength == 0)
        return;
    PktBuffer segment(packet, static_cast<uint32_t>(packetLength));
    PktBuffer* chain = &segment;
    Receive(&chain);
}

} // namespace ky
