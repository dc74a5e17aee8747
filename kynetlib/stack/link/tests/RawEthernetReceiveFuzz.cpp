// The raw-Ethernet receive path from the capture library up: a capture file
// of any bytes (its header, its record headers with their captured lengths,
// its frames) read by the capture layer, filtered as the driver filters, then
// the frame decoded and the packet inside it parsed.
#include "net/PacketCapture.h"
#include "stack/core/KynetPacket.h"
#include "stack/link/EDriver.h"
#include "stack/link/KyEthernetFrame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const plat::MacAddress own {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    plat::PacketCapture capture;
    if (!capture.OpenSavefile(data, size))
        return 0;
    const uint8_t* frame = nullptr;
    size_t length = 0;
    while (capture.Next(frame, length) == plat::PacketCapture::Read::Frame) {
        if (!ky::EDriver::IsDelivered(frame, length, own))
            continue;
        if (length > static_cast<size_t>(ky::EDriver::kSnapshotLength))
            __builtin_trap();
        for (bool llcSnap : {true, false}) {
            const uint8_t* packet = nullptr;
            size_t packetLength = 0;
            if (!ky::KyEthernetFrame::Decode(frame, length, llcSnap, packet, packetLength))
                continue;
            if (packet < frame || packet + packetLength > frame + length)
                __builtin_trap(); // the packet must lie inside the frame
            ky::KynetPacket parsed;
            if (parsed.Parse(packet, packetLength) && parsed.data != nullptr &&
                parsed.data + parsed.dataLength > packet + packetLength)
                __builtin_trap();
        }
    }
    return 0;
}
