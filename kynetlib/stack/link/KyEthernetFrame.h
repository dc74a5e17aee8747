#pragma once
// Lowest link of the raw Ethernet link (driver type 2): each Kynet packet in
// one 802.3 frame to the system's multicast address, over the EDriver.
//
//   0  destination 03:7A:3C:00:00:00     6  source: the adapter's address
//  12  length: bytes after offset 14, big-endian
//  with LLC/SNAP (the library's setting):
//  14  AA AA 03   17  OUI 02 7A 3C   20  00 00   22  the packet
//  without: the packet from 14.
//
// Threads: OnTransmit on the sender's thread; OnDriverData and everything
// above it on the driver's receive thread. No state is shared between them.
// Results: a transmitted packet reports 9 (8 to the sender); one longer than
// 89 bytes is refused with 0xFF020002 and not sent.
// Receive: only kind 5. A frame is dropped when it is shorter than its
// headers, when its length field is no 802.3 length or claims more bytes
// than arrived, or (with LLC/SNAP) when the OUI or the two bytes after it
// are wrong; the DSAP, SSAP and control bytes are not looked at. Pad bytes
// behind the length the field gives are not passed up.
#include "stack/core/PktHandlerChain.h"
#include "stack/link/CommDriverClient.h"
#include "stack/link/EDriver.h"

#include <cstddef>
#include <cstdint>

namespace ky {

class KyEthernetFrame : public PktHandlerChain, public CommDriverClient<EDriver> {
public:
    static constexpr uint8_t kDestination[6] = {0x03, 0x7A, 0x3C, 0x00, 0x00, 0x00};
    static constexpr uint8_t kOui[3] = {0x02, 0x7A, 0x3C};
    static constexpr size_t kHeaderSize = 14;
    static constexpr size_t kSnapHeaderSize = 8;
    static constexpr size_t kMaxFrameSize = 1514; // 1500 bytes after the header

    explicit KyEthernetFrame(const DriverSettings& settings);
    ~KyEthernetFrame() override;

    // A driver, not a link, lies below a frame: stores nothing, returns 4.
    uint32_t SetLower(IPktHandler* link) override;

    void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind) override;

    // The frame that carries `packet` (at most 89 bytes) from `source`;
    // returns its length, or 0 when the packet does not fit.
    static size_t Encode(const uint8_t* packet, size_t length, bool llcSnap, const uint8_t source[6],
                         uint8_t* frame, size_t capacity);
    // The packet inside a received frame: true with its start and length,
    // false when the frame is to be dropped.
    static bool Decode(const uint8_t* frame, size_t length, bool llcSnap, const uint8_t*& packet,
                       size_t& packetLength);

protected:
    uint32_t OnTransmit(PktBuffer** packet) override;

private:
    bool llcSnap_;
};

} // namespace ky
