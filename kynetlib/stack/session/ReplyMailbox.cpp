#include "ReplyMailbox.h"

#include <chrono>
#include <thread>

namespace ky {

bool ReplyMailbox::Fits(uint8_t requestClass, uint8_t requestService, const MessageRecord& answer) {
    constexpr uint8_t kCoreClass = 0, kCoreReplyService = 0x41, kReplyKind = 2, kError = 2;
    if (answer.protocolClass != requestClass)
        return answer.protocolClass == kCoreClass && answer.service == kCoreReplyService &&
               answer.kind == kReplyKind && answer.severity == kError;
    if (answer.service < requestService) return false;
    // The core protocol has one answer service; the product protocol numbers
    // its status services from 0x21 up.
    return requestClass != kCoreClass || answer.service <= requestService + 1;
}

uint64_t ReplyMailbox::Open(uint32_t target, uint8_t command, uint8_t protocolClass, uint8_t service) {
    std::lock_guard<std::mutex> lock(mutex_);
    openSequence_ = ++nextSequence_;
    target_ = target;
    command_ = command;
    class_ = protocolClass;
    service_ = service;
    queue_.clear();
    queued_.store(0, std::memory_order_relaxed);
    return openSequence_;
}

void ReplyMailbox::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    openSequence_ = 0;
    queue_.clear();
    queued_.store(0, std::memory_order_relaxed);
}

bool ReplyMailbox::Offer(const MessageRecord& reply) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The matching rule peers rely on: the target names the request, and a
        // request whose command byte equals the packet's kind never takes it.
        if (openSequence_ == 0 || reply.target != target_ || reply.kind == command_) return false;
        // An answer of another protocol names the same session only by
        // chance (a late one on an address used again): never this request's.
        if (!Fits(class_, service_, reply)) return false;
        if (queue_.size() >= kMaxQueued) return false;
        queue_.push_back(Entry{openSequence_, reply});
        queued_.store(queue_.size(), std::memory_order_release);
    }
    arrived_.notify_one();
    return true;
}

void ReplyMailbox::SpinForReply(uint32_t milliseconds) const {
    static const bool alone = std::thread::hardware_concurrency() < 2;
    if (alone || milliseconds == 0) return;
    // A few rounds of pure spinning catch a reply that is all but there;
    // after that each round yields, so that on a busy or small machine the
    // thread that delivers the reply gets the processor.
    constexpr int kPureRounds = 64;
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int round = 0; queued_.load(std::memory_order_acquire) == 0; ++round) {
        if (std::chrono::steady_clock::now() >= until) return;
        if (round >= kPureRounds) std::this_thread::yield();
    }
}

bool ReplyMailbox::Take(uint32_t milliseconds, MessageRecord& reply) {
    SpinForReply(milliseconds);
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t sequence = openSequence_;
    if (sequence == 0) return false;
    const bool arrived = arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        return openSequence_ != sequence || (!queue_.empty() && queue_.front().sequence == sequence);
    });
    if (!arrived || openSequence_ != sequence) {
        openSequence_ = 0;
        queue_.clear();
        queued_.store(0, std::memory_order_relaxed);
        return false;
    }
    reply = queue_.front().record;
    queue_.pop_front();
    queued_.store(queue_.size(), std::memory_order_relaxed);
    return true;
}

uint64_t ReplyMailbox::OpenSequence() {
    std::lock_guard<std::mutex> lock(mutex_);
    return openSequence_;
}

}  // namespace ky
