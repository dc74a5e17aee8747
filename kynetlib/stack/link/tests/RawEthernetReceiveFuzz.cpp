// The raw-Ethernet receive path from the capture library up: a capture file
// of any bytes (its header, its record headers with their captured lengths,
// its frames) read by the capture layer, filtered as the driver filters, then
// the frame decoded and the packet inside it parsed.
#include "CheckedFrameDecode.h"

#include "net/PacketCapture.h"
#include "stack/link/EDriver.h"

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
        DecodeFrameChecked(frame, length);
    }
    return 0;
}
