#pragma once
// Driver of the loop-back link: every byte string it transmits comes back to
// its own receive side, about 1 ms later, for running without hardware.
//
// Threads: each send queues its string (on the sender's thread, or on the
// transmit thread when sends queue up, CommDriver); the receive thread
// delivers every queued string, oldest first, each in its own OnDriverData
// call (kind 5). The queue lock is never held while the client is called.
#include "stack/core/CriticalSection.h"
#include "stack/core/KySemaphore.h"
#include "stack/link/CommDriver.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace ky {

template <class Driver>
class CommDriverClient;

class LoopBackDriver : public CommDriver {
public:
    // Its threads end as soon as they are woken; the wait only covers a
    // delivery in progress.
    static constexpr uint32_t kStopTimeoutMs = 1000;

    LoopBackDriver(const DriverSettings& settings, CommDriverClient<LoopBackDriver>* client);
    ~LoopBackDriver() override;

protected:
    uint32_t RxLoop() override;
    void Write(TxRequest& request) override;
    void WakeRx() override;

private:
    CriticalSection queueLock_;
    std::deque<std::vector<uint8_t>> queue_;
    KySemaphore dataReady_;
    CommDriverClient<LoopBackDriver>* client_;
};

} // namespace ky
