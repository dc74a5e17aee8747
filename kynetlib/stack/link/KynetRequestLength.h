#pragma once
// The length of a received Kynet request, which the packet itself does not
// carry: taken from the layout of its command where the protocol fixes one,
// or describes it in the request's own fields (a count, a length byte, a
// text ended by a zero byte). A byte stream without message bounds (TCP) is
// cut with it.
//
// Known: the core requests (class 0, command set 0: commands 0 to 23; to a
// group, the device query); the product requests to a group (basic
// commands 0 to 4, 6, 8 to 16, 18 to 21, 24 to 28); the product requests to
// a node of command set 1 (commands 0 to 42 but 29), of command set 0
// (message text 2, cache operation 3), 64 (0, 1) and 72 (0, 1). Every other
// request has no known length: the element-property writes and reads of
// command set 0 and the development command 17 (their data run to the end
// of the packet), core commands above 23, product commands and command
// sets not named here.
#include <cstddef>
#include <cstdint>

namespace ky {

class KynetRequestLength {
public:
    enum class Outcome {
        Known,     // `length` is the whole packet's length
        NeedMore,  // the fields that give the length have not all arrived
        Unknown,   // no length is known for this command
        TooLong,   // the fields give more than a packet holds (89 bytes)
    };

    // `packet` holds `have` bytes of a request (kind 0), at least its
    // 16-byte header.
    static Outcome Measure(const uint8_t* packet, size_t have, size_t& length);
};

}  // namespace ky
