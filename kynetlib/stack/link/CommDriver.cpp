#include "stack/link/CommDriver.h"

#include <mutex>

namespace ky {

namespace {
constexpr uint32_t kSendPollMs = 20; // how often a waiting sender checks for a stopped driver
}

CommDriver::CommDriver(const DriverSettings& settings) : settings_(settings) {}

CommDriver::~CommDriver() = default;

uint32_t CommDriver::Send(const uint8_t* buffer, uint32_t length, uint32_t timeout)
{
    TxRequest request;
    request.buffer = buffer;
    request.length = length;
    request.status = TxRequest::kSent;
    request.timeout = timeout;

    std::lock_guard<CriticalSection> guard(sendLock_);
    if (!started_.load() || stop_.load() || txEnded_.load())
        return TxRequest::kFailed; // no transmit thread to serve it
    pending_.store(&request);
    txRequest_.signal();
    // Wait for the transmit thread; a thread that ended (driver stopping)
    // never serves the request, so the sender is released with status 0.
    while (txDone_.timedwait(kSendPollMs)) {
        if (txEnded_.load()) {
            TxRequest* expected = &request;
            if (pending_.compare_exchange_strong(expected, nullptr))
                return TxRequest::kFailed;
            // Taken and finished just before the thread ended.
            txDone_.reset();
            return request.status;
        }
    }
    return request.status;
}

TxRequest* CommDriver::NextRequest()
{
    for (;;) {
        txRequest_.wait();
        if (stop_.load())
            return nullptr;
        if (TxRequest* request = pending_.exchange(nullptr))
            return request;
        // A wake without a request (WakeTx): look at the stop flag again.
    }
}

void CommDriver::Complete(TxRequest* request)
{
    (void)request;
    txDone_.signal();
}

bool CommDriver::StartThreads()
{
    WorkerThread& threads = WorkerThread::Instance();
    rxThread_ = threads.Start([this] { return RxLoop(); }, settings_.GetRxPriority(), "driver rx");
    txThread_ = threads.Start(
        [this] {
            const uint32_t code = TxLoop();
            txEnded_.store(true);
            return code;
        },
        settings_.GetTxPriority(), "driver tx");
    if (rxThread_ == nullptr || txThread_ == nullptr) {
        StopThreads(2000);
        return false;
    }
    started_.store(true);
    return true;
}

bool CommDriver::StopThreads(uint32_t timeout)
{
    stop_.store(true);
    WakeRx();
    WakeTx();
    bool ended = true;
    WorkerThread& threads = WorkerThread::Instance();
    if (rxThread_ != nullptr) {
        uint32_t code = 0;
        ended = threads.Stop(rxThread_, timeout, code) && ended;
        rxThread_ = nullptr;
    }
    if (txThread_ != nullptr) {
        uint32_t code = 0;
        ended = threads.Stop(txThread_, timeout, code) && ended;
        txThread_ = nullptr;
    }
    txEnded_.store(true);
    return ended;
}

void CommDriver::WakeRx() {}

void CommDriver::WakeTx()
{
    txRequest_.signal();
}

} // namespace ky
