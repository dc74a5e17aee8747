#pragma once
// One link of the packet handler chain. A packet argument is the address of
// the pointer to its first segment, so that a link may replace the chain it
// passes on.
//
// Receive runs on a driver's receive thread; Transmit on the sender's thread.
// Result codes (any other value stops the packet and is returned as it came):
#include <cstdint>

namespace ky {

class PktBuffer;

namespace pkt {
constexpr uint32_t RxRefused = 0;   // refused (router: not a Kynet packet)
constexpr uint32_t RxTop = 1;       // no upper neighbour
constexpr uint32_t RxPass = 3;      // keep going up
constexpr uint32_t RxTaken = 4;     // taken here (reported to the caller as 3)
constexpr uint32_t TxBottom = 6;    // no lower neighbour
constexpr uint32_t TxPass = 8;      // keep going down
constexpr uint32_t TxTaken = 9;     // taken here (reported to the caller as 8)
} // namespace pkt

class IPktHandler {
public:
    virtual ~IPktHandler() = default;
    virtual uint32_t Receive(PktBuffer** packet) = 0;
    virtual uint32_t Transmit(PktBuffer** packet) = 0;
};

} // namespace ky
