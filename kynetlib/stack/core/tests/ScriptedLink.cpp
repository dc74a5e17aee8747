/*
 * Runs a small receive thread over a queue and records what is sent down. One mutex guards the
 * queue, the records, the responder and the flags, and one condition variable serves both the
 * thread waiting for work and the tests waiting for a count or for idleness. The responder's
 * answers go back through Inject, so a reply climbs the chain on the receive thread and not inside
 * the sender's call.
 */
#include "stack/core/tests/ScriptedLink.h"

#include "stack/core/PktBuffer.h"

#include <chrono>

namespace ky::test {

// Run uses the mutex, queue and flags at once, so thread_ has to stay the last member declared.
ScriptedLink::ScriptedLink() : thread_([this] { Run(); }) {}

ScriptedLink::~ScriptedLink()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
    }
    cond_.notify_all();
    // A packet already being handed up is finished first; the members must not go while Run can
    // still touch them.
    thread_.join();
}

void ScriptedLink::Inject(Bytes packet)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        queue_.push_back(std::move(packet));
    }
    cond_.notify_all();
}

uint32_t ScriptedLink::ReceiveNow(const Bytes& packet)
{
    PktBuffer segment(packet.data(), uint32_t(packet.size()));
    PktBuffer* chain = &segment;
    return Receive(&chain);
}

bool ScriptedLink::WaitIdle(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: Run takes a packet out before delivering it, and busy_ covers
    // that gap.
    return cond_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return queue_.empty() && !busy_; });
}

void ScriptedLink::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> guard(mutex_);
    responder_ = std::move(responder);
}

std::vector<Bytes> ScriptedLink::Transmitted() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return transmitted_;
}

size_t ScriptedLink::TransmittedCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return transmitted_.size();
}

void ScriptedLink::ClearTransmitted()
{
    std::lock_guard<std::mutex> guard(mutex_);
    transmitted_.clear();
}

bool ScriptedLink::WaitTransmitted(size_t count, uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [&] { return transmitted_.size() >= count; });
}

uint64_t ScriptedLink::DeliveredCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return delivered_;
}

uint32_t ScriptedLink::OnTransmit(PktBuffer** packet)
{
    Bytes bytes;
    if (packet != nullptr && *packet != nullptr) {
        bytes.resize(size_t((*packet)->TotalLength()));
        // Flattens the chain into one block, then trims it to the bytes really copied. A null
        // packet is recorded as an empty one.
        bytes.resize((*packet)->CopyOut(bytes.data(), bytes.size()));
    }
    Responder responder;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        transmitted_.push_back(bytes);
        // Copied under the lock and called after it, so a responder may use the link's other
        // methods, which lock the same non-recursive mutex.
        responder = responder_;
    }
    cond_.notify_all();
    if (responder) {
        for (Bytes& answer : responder(bytes))
            Inject(std::move(answer));
    }
    return pkt::TxTaken;
}

void ScriptedLink::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cond_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // Checked before the queue, so stopping drops what is still waiting.
        if (stop_)
            return;
        Bytes packet = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Delivery can lead to a transmit or another Inject on this thread, and both take the
        // mutex; holding it here would deadlock.
        lock.unlock();
        ReceiveNow(packet);
        lock.lock();
        busy_ = false;
        ++delivered_;
        cond_.notify_all();
    }
}

} // namespace ky::test
