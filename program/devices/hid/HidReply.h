#pragma once
// Checks an input report that answers a read request. Nothing in it is
// trusted: the packet must fit in the bytes that arrived and carry no more
// data bytes than were asked for (a board may return fewer).
#include <cstdint>
#include <vector>

#include "devices/packet/I2CPacket.h"

namespace tdl {

class HidReply {
public:
    // True when bytes 1 to 4 of the report (processor and parameter ID) equal
    // those of the request; both must hold them.
    static bool AddressMatches(const std::vector<uint8_t>& request, const std::vector<uint8_t>& report,
                               int received);

    // Takes the packet from bytes 1 to received - 1 of the report. True when it
    // is whole and carries at most `wanted` data bytes; packet then holds it
    // (its dataSize() is the count the board returned).
    static bool Parse(const std::vector<uint8_t>& report, int received, int wanted, I2CPacket& packet);
};

} // namespace tdl
