#pragma once
// For the Ethernet fuzz targets: a received frame decoded both ways (with
// and without LLC/SNAP) and the packet inside it parsed; traps when the
// packet or its data would reach past the frame.
#include "stack/core/KynetPacket.h"
#include "stack/link/KyEthernetFrame.h"

#include <cstddef>
#include <cstdint>

inline void DecodeFrameChecked(const uint8_t* frame, size_t length)
{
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
