/*
 * Builds the headers of a capture file in buffers the caller supplies, and reads the clock for the
 * record stamps. GlobalHeader's bytes open the file; each packet then follows RecordHeader's
 * output, which includes LinkHeader's when a link header is wanted. The pcap fields are
 * little-endian, while the 802.3 length goes high byte first.
 */
#include "CaptureFormat.h"

#include <ctime>

namespace ky {
namespace {

void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

CaptureFormat::Time CaptureFormat::Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    Time t;
    t.seconds = static_cast<uint32_t>(now.tv_sec);
    t.microseconds = static_cast<uint32_t>(now.tv_nsec / 1000);
    return t;
}

void CaptureFormat::GlobalHeader(uint8_t out[kGlobalHeaderSize]) {
    PutLE32(out, kMagic);
    PutLE16(out + 4, 2);
    PutLE16(out + 6, 4);
    PutLE32(out + 8, 0);   // time zone: the stamps are UTC
    PutLE32(out + 12, 0);  // accuracy
    PutLE32(out + 16, kSnapLength);
    PutLE32(out + 20, kLinkTypeEthernet);
}

void CaptureFormat::LinkHeader(uint8_t out[kLinkHeaderSize], const uint8_t* packet, uint32_t length) {
    for (size_t i = 0; i < kLinkHeaderSize; ++i) out[i] = 0;
    // Byte 8 is the last address byte read, so a shorter packet keeps zero addresses.
    if (packet != nullptr && length >= 9) {
        for (int i = 0; i < 4; ++i) {
            out[2 + i] = packet[5 + i];  // destination address
            out[8 + i] = packet[1 + i];  // source address
        }
    }
    // A 20-byte packet gives 28, stored as 00 1C; bytes 20 and 21, the protocol, keep the zeros
    // set above.
    const uint32_t frameLength = length + 8;  // LLC/SNAP + packet
    out[12] = static_cast<uint8_t>(frameLength >> 8);
    out[13] = static_cast<uint8_t>(frameLength);
    out[14] = 0xAA;
    out[15] = 0xAA;
    out[16] = 0x03;
    out[17] = 0x02;
    out[18] = 0x7A;
    out[19] = 0x3C;
}

size_t CaptureFormat::RecordHeader(uint8_t* out, Time time, const uint8_t* packet, uint32_t length,
                                   bool linkHeader) {
    // Goes into both length fields, captured and original: a 20-byte packet gives 42 with the link
    // header, 20 without.
    const uint32_t recordLength = length + (linkHeader ? kLinkHeaderSize : 0);
    PutLE32(out, time.seconds);
    PutLE32(out + 4, time.microseconds);
    PutLE32(out + 8, recordLength);
    PutLE32(out + 12, recordLength);
    if (!linkHeader) return kRecordHeaderSize;
    LinkHeader(out + kRecordHeaderSize, packet, length);
    return kRecordHeaderSize + kLinkHeaderSize;
}

}  // namespace ky
