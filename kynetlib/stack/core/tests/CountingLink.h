#pragma once
// Test and benchmark support (not shipped): the top of a chain that only
// counts the packets handed up to it, so a caller can wait for n of them.
#include "stack/core/PktHandlerChain.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ky::test {

class CountingLink : public PktHandlerChain {
public:
    uint32_t Receive(PktBuffer**) override
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ++count_;
        }
        cond_.notify_all();
        return pkt::RxTaken;
    }
    void WaitFor(uint64_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait(lock, [&] { return count_ >= n; });
    }
    // False when fewer than n arrived within the time.
    bool WaitFor(uint64_t n, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, timeout, [&] { return count_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    uint64_t count_ = 0;
};

} // namespace ky::test
