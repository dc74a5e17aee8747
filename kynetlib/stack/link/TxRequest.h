#pragma once
// One send, written on the sender's thread or queued for the driver's
// transmit thread. Lives on the sender's stack for the duration of
// CommDriver::Send.
#include <cstdint>

namespace ky {

struct TxRequest {
    static constexpr uint32_t kSent = 3;     // sent whole (also the value before the write)
    static constexpr uint32_t kPartial = 1;  // timed out, partly written or failed by an exception
    static constexpr uint32_t kFailed = 0;

    const uint8_t* buffer = nullptr;  // not owned
    uint32_t length = 0;
    uint32_t status = kSent;
    uint32_t timeout = 0;             // ms the write may take (the serial driver waits on it)
    bool done = false;                // a queued send was served (under the driver's queue lock)
};

} // namespace ky
