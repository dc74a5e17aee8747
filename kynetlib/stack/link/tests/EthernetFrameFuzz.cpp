// The receive path of the Ethernet frame: a captured frame of any bytes and
// length, with and without LLC/SNAP, down to the packet parse above it.
#include "stack/core/KynetPacket.h"
#include "stack/link/KyEthernetFrame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool llcSnap : {true, false}) {
        const uint8_t* packet = nullptr;
        size_t length = 0;
        if (!ky::KyEthernetFrame::Decode(data, size, llcSnap, packet, length))
            continue;
        if (packet < data || packet + length > data + size)
            __builtin_trap(); // the packet must lie inside the frame
        ky::KynetPacket parsed;
        if (parsed.Parse(packet, length) && parsed.data != nullptr && parsed.data + parsed.dataLength > packet + length)
            __builtin_trap();
    }
    return 0;
}
