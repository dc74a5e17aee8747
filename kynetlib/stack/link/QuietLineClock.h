#pragma once
// The clock a serial receive loop times the gaps between received bytes
// with (SerialFrameReceiver). It moves only when the loop's wait for bytes
// found the line quiet for a whole step (a little more than the receiver's
// byte gap), and then by that step. Time the receiving thread spends
// elsewhere while bytes wait in the line's queue (handing packets up, or
// waiting for a processor on a loaded machine) is never taken for a pause,
// so a late receive thread drops no frame; a real pause is seen as long as
// the thread wakes within the time the pause lasts beyond the step.
//
// One quiet spell moves the clock once: after that the loop may wait
// without a time-out, and the next bytes start a new spell.
//
// Threads: used by the receive thread only; no locks.
#include "stack/link/SerialFrameReceiver.h"

#include <chrono>

namespace ky {

class QuietLineClock {
public:
    using Clock = SerialFrameReceiver::Clock;
    static constexpr std::chrono::milliseconds kStep = SerialFrameReceiver::kByteGap + std::chrono::milliseconds(1);

    // The time-out for the next wait for bytes, in milliseconds: the step,
    // or -1 (none) once the present quiet spell has moved the clock.
    int NextWaitMs() const { return counted_ ? -1 : static_cast<int>(kStep.count()); }
    // The wait with NextWaitMs() ended without a byte.
    void WaitTimedOut();
    // Bytes were read: a new quiet spell starts after them.
    void BytesRead() { counted_ = false; }
    // The time to stamp the bytes just read with.
    Clock::time_point Now() const { return now_; }

private:
    Clock::time_point now_ {};
    bool counted_ = false;
};

} // namespace ky
