// Cutting a TCP stream into packets: reads of any bytes and sizes. Every
// packet handed on lies within the 89-byte limit, starts as a packet can,
// has the length its own fields give, and parses.
//
// Input: reads, each a length byte and that many bytes.
#include "stack/core/KynetPacket.h"
#include "stack/link/StreamPacketAssembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ky::StreamPacketAssembler assembler;
    size_t delivered = 0;
    size_t at = 0;
    while (at < size) {
        const size_t n = data[at++];
        const size_t take = n < size - at ? n : size - at;
        delivered += assembler.Feed(data + at, take, [](const uint8_t* p, size_t length) {
            if (length < ky::KynetPacket::kHeaderSize || length > ky::KynetPacket::kMaxSize ||
                !ky::KynetPacket::IsKynetType(p[0]) || p[11] > 2 || p[9] > 1)
                std::abort();
            const bool status = p[11] == 2 || (p[11] == 1 && p[9] == 1 && p[10] >= 0x21);
            if (status && length != ky::KynetPacket::kStatusHeaderSize + p[19])
                std::abort();
            if (p[11] == 1 && !status && length != ky::KynetPacket::kHeaderSize)
                std::abort();
            ky::KynetPacket packet;
            if (!packet.Parse(p, length))
                std::abort();
        });
        if (assembler.Buffered() >= ky::KynetPacket::kMaxSize)
            std::abort();
        at += take;
    }
    (void)delivered;
    return 0;
}
