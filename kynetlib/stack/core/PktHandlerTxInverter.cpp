/*
 * Redirects what the link's own hook passes into the lower neighbour's receive side, on the
 * caller's thread.
 */
#include "stack/core/PktHandlerTxInverter.h"

#include <mutex>

namespace ky {

uint32_t PktHandlerTxInverter::Transmit(PktBuffer** packet)
{
    uint32_t result = OnTransmit(packet);
    if (result == pkt::TxPass) {
        std::lock_guard<CriticalSection> guard(lowerLock_);  // re-entrant: GetLower takes it again
        IPktHandler* lower = GetLower();
        result = lower == nullptr ? pkt::TxBottom : lower->Receive(packet);
    }
    // A 3 from the lower Receive goes back as 3; only 4 is translated.
    return result == pkt::RxTaken ? pkt::TxPass : result;
}

} // namespace ky
