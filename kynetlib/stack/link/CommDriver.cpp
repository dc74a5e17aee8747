/*
 * Passes each send to the driver's Write, one at a time and in call order. A send that finds the
 * line idle writes on its own thread; otherwise it queues a pointer to its request and sleeps
 * until the transmit loop marks it done. Both paths claim the line through the writing mark,
 * changed only under the queue lock, and release the lock for the write itself. Stopping fails
 * whatever is still queued, so that its senders wake.
 */
#include "stack/link/CommDriver.h"

namespace ky {

CommDriver::CommDriver(const DriverSettings& settings) : settings_(settings) {}

CommDriver::~CommDriver() = default;

uint32_t CommDriver::Send(const uint8_t* buffer, uint32_t length, uint32_t timeout)
{
    TxRequest request;
    request.buffer = buffer;
    request.length = length;
    request.status = TxRequest::kSent;
    request.timeout = timeout;

    std::unique_lock<std::mutex> lock(queueLock_);
    // Tested under the queue lock, so no request can join the queue after the final FailQueued and
    // wait forever.
    if (!started_.load() || stop_.load() || txEnded_)
        return TxRequest::kFailed; // nobody to serve it
    if (!writing_ && queue_.empty()) {
        // Nothing before it: written here, which spares two thread wake-ups.
        writing_ = true;
        lock.unlock();
        // A destructor does the hand-back so that the mark is also cleared when Write throws; left
        // set, it would block every later send.
        struct Release {
            CommDriver& driver;
            std::unique_lock<std::mutex>& lock;
            ~Release()
            {
                lock.lock();
                driver.writing_ = false;
                // Sends that queued up meanwhile go out from the transmit thread.
                if (!driver.queue_.empty())
                    driver.txReady_.notify_one();
            }
        } release {*this, lock};
        Write(request);
        return request.status;
    }
    // The queue holds a pointer into this stack frame, which stays valid because the sender does
    // not return before done is set.
    queue_.push_back(&request);
    txReady_.notify_one();
    txDone_.wait(lock, [&] { return request.done; });
    return request.status;
}

uint32_t CommDriver::TxLoop()
{
    std::unique_lock<std::mutex> lock(queueLock_);
    for (;;) {
        // A sender's own write also holds the loop back here, even with requests queued; its
        // Release then notifies.
        txReady_.wait(lock, [this] { return stop_.load() || (!writing_ && !queue_.empty()); });
        if (stop_.load())
            break;
        TxRequest* request = queue_.front();
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        try {
            Write(*request);
        } catch (...) {
            // After an exception it is unknown how much went out, and the waiting sender still
            // needs an answer.
            request->status = TxRequest::kPartial;
        }
        lock.lock();
        writing_ = false;
        request->done = true;
        txDone_.notify_all();
    }
    txEnded_ = true;
    FailQueued();
    return 0;
}

void CommDriver::FailQueued()
{
    // A request already taken out for writing is not in the queue and keeps the status its write
    // gives it.
    for (TxRequest* request : queue_) {
        request->status = TxRequest::kFailed;
        request->done = true;
    }
    queue_.clear();
    txDone_.notify_all();
}

bool CommDriver::StartThreads()
{
    WorkerThread& threads = WorkerThread::Instance();
    rxThread_ = threads.Start([this] { return RxLoop(); }, settings_.GetRxPriority(), "driver rx");
    txThread_ = threads.Start([this] { return TxLoop(); }, settings_.GetTxPriority(), "driver tx");
    if (rxThread_ == nullptr || txThread_ == nullptr) {
        StopThreads(2000);
        return false;
    }
    // Set only once both threads run; until then Send returns kFailed.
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
        // Stop stands left of the && so that this thread is waited for even when the receive
        // thread was late.
        ended = threads.Stop(txThread_, timeout, code) && ended;
        txThread_ = nullptr;
    }
    // No sender stays blocked, also when the transmit thread did not end.
    std::lock_guard<std::mutex> guard(queueLock_);
    txEnded_ = true;
    FailQueued();
    return ended;
}

void CommDriver::WakeRx() {}

void CommDriver::WakeTx()
{
    // Taken so that the transmit thread is either waiting or sees the flag.
    { std::lock_guard<std::mutex> guard(queueLock_); }
    txReady_.notify_all();
}

} // namespace ky
