// Replies of any shape through the reply parsers of the virtual-matrix,
// element and model requests, with small and large caller rooms.
#include "ElementRequestCoder.h"
#include "ModelRequestCoder.h"
#include "VmRequestCoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The first byte sets the caller's room, the second picks the parser, and the rest is the reply.
// Results are not compared with expected values; a run shows a fault by what a parser does to its
// buffers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    using V = ky::VmRequestCoder;
    using M = ky::ModelRequestCoder;
    using E = ky::ElementRequestCoder;
    if (size < 2) return 0;
    // Gives 0 to 40, so even a full room leaves one of the 41 bytes of text spare.
    const uint32_t room = input[0] % 41;
    const uint8_t selector = input[1];
    // An exact-size copy, so that a read past the reply is caught.
    const std::vector<uint8_t> reply(input + 2, input + size);
    // An empty reply goes in as null with length 0; a room of 0 likewise makes l and b null.
    const uint8_t* d = reply.empty() ? nullptr : reply.data();
    const uint32_t n = static_cast<uint32_t>(reply.size());
    // These request arguments come from the reply itself, so they can agree with its first bytes.
    // Reply 05 01 02 gives b0 5 and w 0x0102.
    const uint8_t b0 = n > 0 ? d[0] : 0;
    const uint16_t w = n > 2 ? static_cast<uint16_t>(d[1] << 8 | d[2]) : 0;
    std::vector<uint16_t> list(room);
    std::vector<uint8_t> bytes(room);
    uint16_t* l = room ? list.data() : nullptr;
    uint8_t* b = room ? bytes.data() : nullptr;
    uint32_t count = 0, parts = 0, written = 0;
    uint16_t u16 = 0, a = 0, c = 0, e16 = 0;
    uint8_t u8 = 0, v8 = 0;
    uint32_t u32 = 0;
    uint16_t five[5];
    char text[41];
    uint8_t value[73];
    // Remainder 16 has no case of its own and goes to default.
    switch (selector % 17) {
    case 0: V::ParseStatusReply(w, d, n, u16); break;
    case 1: V::ParseSwitchListPart(static_cast<uint16_t>(b0 << 8), d, n, l, room, written, parts, u16); break;
    case 2: V::ParseGainReply(b0, w, d, n, u16); break;
    case 3: V::ParseAvailablePresetsPart(b0, d, n, l, room, written, parts); break;
    case 4: V::ParseSystemAttributeReply(b0, w, d, n, l, room, count); break;
    case 5: {
        uint16_t values[21];
        // room % 22 is at most 21, the size of values.
        V::ParseToneReply(b0, n > 1 ? d[1] : 0, n > 3 ? static_cast<uint16_t>(d[2] << 8 | d[3]) : 0,
                          static_cast<uint8_t>(room % 22), d, n, values);
        break;
    }
    case 6: V::ParseBalanceReply(b0, w, d, n, b, room, count); break;
    case 7: M::ParseNamespaceText(d, n, room ? text : nullptr, room); break;
    case 8: M::ParseMatrixInfo(d, n, five, u8, u32, text, room); break;
    case 9: M::ParseGlobalPreset(0, 0, d, n, l, room, count); break;
    case 10: M::ParseLocalPresetInfo(b0, d, n, a, c, u8, v8, u32); break;
    // With room / 2 the list holds at least two entries for each one announced.
    case 11: M::ParseLocalPresetPart(0, 0, d, n, l, room / 2, written, parts); break;
    case 12: M::ParseNodeRecord(0, 0, 0, d, n, u8, room, count, a, c, e16, b); break;
    case 13: {
        const uint8_t echo[4] = {0, 0, 0, 0};
        uint8_t out[65];
        M::ParseNodeBlock(echo, d, n, out, room % 66);
        M::ParseNodeBytes(0, d, n, b, room, count);
        M::ParseNodeValue(0, d, n, u32);
        break;
    }
    case 14: {
        const uint8_t* t = nullptr;
        // t is set by the parser; summing count bytes from it exposes a count that runs past the
        // reply.
        M::ParseNodeTextPart(b0, n > 1 ? d[1] : 0, 0, d, n, a, c, t, count);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < count; ++i) sum += t[i];
        (void)sum;
        break;
    }
    case 15: {
        const uint8_t* v = nullptr;
        uint32_t length = 0;
        // v is null before this call, so the table parsers run only after this one result.
        if (E::ParseElementReply(static_cast<uint16_t>(b0 << 8), w, d, n, v, length) == 0xFF000000) {
            uint32_t values[17];
            E::ParseTable0Entry(1, v, length, a, u8, c);
            E::ParseTable1List(v, length, values, room % 18, count);
            E::ParseTable2Entry(v, length, a, u8);
            E::ParseTable3Property(v, length, u8, value);
        }
        break;
    }
    // Gives the property parser the bare reply, without the outer element parser in front of it.
    default: E::ParseTable3Property(d, n, u8, value); break;
    }
    return 0;
}
