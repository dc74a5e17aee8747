// Replies of any shape through every node-request reply parser, with small
// and large caller capacities.
#include "NodeRequestCoder.h"

#include <cstddef>
#include <cstdint>

// The first byte sets the capacity, the second picks the parser, and the rest is the reply.
// Results are ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using C = ky::NodeRequestCoder;
    if (size < 2) return 0;
    // At most 39, so a parser that keeps to its capacity stays inside the 40-entry arrays.
    const uint32_t capacity = data[0] % 40;
    const uint8_t selector = data[1];
    data += 2;
    size -= 2;
    const uint32_t length = static_cast<uint32_t>(size);
    uint16_t list[40];
    uint8_t states[40];
    uint8_t value[256];
    uint32_t count = 0;
    switch (selector % 6) {
    case 0: {
        uint8_t header[8];
        // Width is 0 to 7 and n 0 to 31, so a value needs at most 7 * 31 = 217 of the 256 bytes.
        const uint8_t width = static_cast<uint8_t>(selector >> 5), n = static_cast<uint8_t>(capacity % 32);
        C::SigProcHeader(header, 1, 2, 3, 4, width, n);
        C::ParseSigProcReply(header, width, n, size ? data : nullptr, length, value);
        // Using the input as both header and reply makes the echo match, which random bytes would
        // seldom do against the built header.
        if (size >= 8) C::ParseSigProcReply(data, width, n, data, length, value);
        break;
    }
    case 1: C::ParseSlotIDsReply(size ? data : nullptr, length, list, capacity, count); break;
    case 2: C::ParseNodeListReply(size ? data[0] : 0, 0, size ? data : nullptr, length, list, capacity, count); break;
    case 3: {
        const uint8_t payload[6] = {0, 0, 0, 0, 0, 0};
        C::ParseNodeStateReply(size >= 6 ? data : payload, size ? data : nullptr, length, list, capacity, count);
        break;
    }
    case 4: C::ParseMetricsReply(size ? data[0] : 0, size ? data : nullptr, length, list); break;
    default: C::ParseHeartbeatReply(size ? data : nullptr, length, list, states, capacity, count); break;
    }
    return 0;
}
