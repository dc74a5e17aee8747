#pragma once
// Lowest link of the chain for serial and modem links (driver types 1 and 4):
// wraps each transmitted packet in a serial frame (SerialFrameFormat) written
// through its SerialDriver, and rebuilds packets from the received bytes
// (SerialFrameReceiver), answering a frame whose sum is wrong with 'x'.
// No acknowledgement, retransmission or time-out of its own.
//
// Building the frame opens the port and writes the empty frame AA 55 00 00
// (the far end's receiver starts hunting afresh); destroying it writes 'x'
// and then stops and closes the driver.
//
// Threads: OnTransmit on the sender's thread; OnDriverData, the receiver and
// everything above it (Receive) on the driver's receive thread; the 'x'
// answer is written from the receive thread itself, or queued behind a send
// in progress. The receive buffer is reused as soon as Receive returns: links
// above copy what they keep.
// Errors: the constructor throws KySystemError when the driver cannot open
// the port. A packet longer than 89 bytes is refused with 0xFF020002 and
// nothing is written; other write failures are not reported.
// Time-out: a write that the line does not take within kWriteTimeoutMs (a
// peer holding flow control, a line that nobody reads) is given up and the
// output purged, so that neither the sender nor a closing link hangs; the
// protocol sessions' reply time-out covers the lost frame.
#include "stack/core/PktHandlerChain.h"
#include "stack/link/CommDriverClient.h"
#include "stack/link/SerialDriver.h"
#include "stack/link/SerialFrameReceiver.h"

#include <cstdint>

namespace ky {

class KySerialFrame : public PktHandlerChain, public CommDriverClient<SerialDriver> {
public:
    // A 93-byte frame takes under 0.1 s at 9600 baud.
    static constexpr uint32_t kWriteTimeoutMs = 2000;

    explicit KySerialFrame(const DriverSettings& settings);
    ~KySerialFrame() override;

    // A driver, not a link, lies below a frame: stores nothing, returns 4.
    uint32_t SetLower(IPktHandler* link) override;

    void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind) override;

    // True once the driver's line hung up (any thread): the link is dead and
    // its owner builds a new one.
    bool IsLinkDown() const { return GetDriver()->IsLinkDown(); }

protected:
    uint32_t OnTransmit(PktBuffer** packet) override;

private:
    uint8_t frameMode_;
    SerialFrameReceiver receiver_;
};

} // namespace ky
