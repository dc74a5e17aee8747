/*
 * Copies each written string into a queue and plays it back to the client from the receive thread.
 * Write appends under the queue lock and signals; RxLoop wakes and drains the queue. A stop must
 * set stop_ before WakeRx signals, or the loop finds an empty queue and waits again.
 */
#include "stack/link/LoopBackDriver.h"

#include "stack/link/CommDriverClient.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace ky {

LoopBackDriver::LoopBackDriver(const DriverSettings& settings, CommDriverClient<LoopBackDriver>* client)
    : CommDriver(settings), client_(client)
{
}

LoopBackDriver::~LoopBackDriver() = default;

void LoopBackDriver::Write(TxRequest& request)
{
    {
        std::lock_guard<CriticalSection> guard(queueLock_);
        queue_.emplace_back(request.buffer, request.buffer + request.length);
    }
    request.status = TxRequest::kSent;
    dataReady_.signal();
}

uint32_t LoopBackDriver::RxLoop()
{
    while (!stop_.load()) {
        dataReady_.wait();
        // Signals given while strings are being delivered collapse into one,
        // so every wake delivers everything queued so far.
        for (;;) {
            // Checked before every string, so a stop leaves the rest of the queue undelivered
            // instead of playing it out first.
            if (stop_.load())
                return 0;
            std::vector<uint8_t> entry;
            {
                std::lock_guard<CriticalSection> guard(queueLock_);
                if (queue_.empty())
                    break;
                entry = std::move(queue_.front());
                queue_.pop_front();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            client_->OnDriverData(entry.data(), static_cast<uint32_t>(entry.size()), kBytesReceived);
        }
    }
    return 0;
}

void LoopBackDriver::WakeRx()
{
    dataReady_.signal();
}

} // namespace ky
