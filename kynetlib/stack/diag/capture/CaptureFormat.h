#pragma once
// Byte layout of the capture files (libpcap format, little-endian fields):
// the 24-byte global header, the 16-byte record header and the synthesized
// 22-byte 802.3 + LLC/SNAP link header placed in front of a Kynet packet.
// Pure functions, any thread.
#include <cstddef>
#include <cstdint>

namespace ky {

class CaptureFormat {
public:
    static constexpr size_t kGlobalHeaderSize = 24;
    static constexpr size_t kRecordHeaderSize = 16;
    static constexpr size_t kLinkHeaderSize = 22;
    static constexpr uint32_t kMagic = 0xA1B2C3D4;
    static constexpr uint32_t kSnapLength = 65535;
    static constexpr uint32_t kLinkTypeEthernet = 1;

    struct Time {
        uint32_t seconds = 0;       // since the epoch (UTC)
        uint32_t microseconds = 0;  // 0 to 999999
    };

    // The wall clock now.
    static Time Now();

    // Version 2.4, zone 0, accuracy 0, snapshot 65535, link type Ethernet.
    static void GlobalHeader(uint8_t out[kGlobalHeaderSize]);

    // The 22-byte link header for a Kynet packet of `length` bytes (the
    // addresses are taken from the packet when it holds them, else 0).
    static void LinkHeader(uint8_t out[kLinkHeaderSize], const uint8_t* packet, uint32_t length);

    // Writes the record header and, when `linkHeader`, the link header behind
    // it; returns the bytes written (16 or 38). `out` holds 38 bytes.
    static size_t RecordHeader(uint8_t* out, Time time, const uint8_t* packet, uint32_t length, bool linkHeader);
};

}  // namespace ky
