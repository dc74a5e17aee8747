#pragma once
// The time a request allows for putting its packet on the line. A session
// opens a SendDeadline on its own thread around the transmit call; the
// frames below, which write on the same thread through the driver, cap their
// write wait with Cap(), so that a line that takes nothing (a peer that stops
// reading) ends the write within the request's time-out instead of the
// frame's own, longer, write time-out.
//
// Threads: per thread (thread-local); scopes nest, the innermost holds.
#include <chrono>
#include <cstdint>

namespace ky {

class SendDeadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit SendDeadline(Clock::time_point due);
    ~SendDeadline();
    SendDeadline(const SendDeadline&) = delete;
    SendDeadline& operator=(const SendDeadline&) = delete;

    // Milliseconds a write may wait: `fallback` when no deadline is open on
    // this thread, else the smaller of `fallback` and the time left (at least 1,
    // so that a write whose time is up still tries once without waiting long).
    static uint32_t Cap(uint32_t fallback);

private:
    Clock::time_point due_;
    SendDeadline* outer_;
};

}  // namespace ky
