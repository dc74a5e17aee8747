#pragma once
// Rebuilds packets from the bytes of a serial line, one byte at a time (see
// SerialFrameFormat). Pure state machine: no I/O, no threads, no locks; the
// serial frame feeds it on its driver's receive thread.
//
// Beyond the plain format it never trusts the line: a length above 89 drops
// the frame, a repeated 0xAA while 0x55 is awaited keeps waiting for 0x55, and
// a pause of more than 100 ms inside a frame drops what was gathered.
#include "SerialFrameFormat.h"

#include <chrono>
#include <cstdint>

namespace ky {

class SerialFrameReceiver {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kByteGap {100};

    enum State : uint32_t {
        kHunting = 0,
        kExpectSync2 = 1,
        kExpectLength = 2,
        kExpectSum = 3,
        kGathering = 4,
        kDropSum = 6, // the sum byte of an empty frame
    };

    enum class Result {
        kNone,    // byte taken, nothing completed
        kPacket,  // a frame with a good sum: Payload() / PayloadLength()
        kBadSum,  // a complete frame whose sum was wrong: answer with 'x'
        kDropped, // a frame given up (oversize length or a pause inside it)
    };

    explicit SerialFrameReceiver(uint8_t frameMode) : frameMode_(frameMode) {}

    // One received byte, with the time it came on the line's clock
    // (QuietLineClock on a real line).
    Result Feed(uint8_t b, Clock::time_point when);

    State GetState() const { return state_; }
    // Valid after kPacket until the next Feed.
    const uint8_t* Payload() const { return buffer_; }
    uint8_t PayloadLength() const { return expectedLength_; }

private:
    State state_ = kHunting;
    uint8_t frameMode_;
    uint8_t expectedLength_ = 0;
    uint8_t received_ = 0;
    uint8_t expectedSum_ = 0;
    bool hasLast_ = false;
    Clock::time_point last_ {};
    uint8_t buffer_[SerialFrameFormat::kMaxPayload] = {};
};

} // namespace ky
