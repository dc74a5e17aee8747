#include "ReplyMailbox.h"

#include <chrono>

namespace ky {

uint64_t ReplyMailbox::Open(uint32_t target, uint8_t command) {
    std::lock_guard<std::mutex> lock(mutex_);
    openSequence_ = ++nextSequence_;
    target_ = target;
    command_ = command;
    queue_.clear();
    return openSequence_;
}

void ReplyMailbox::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    openSequence_ = 0;
    queue_.clear();
}

bool ReplyMailbox::Offer(const MessageRecord& reply) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The matching rule peers rely on: the target names the request, and a
        // request whose command byte equals the packet's kind never takes it.
        if (openSequence_ == 0 || reply.target != target_ || reply.kind == command_) return false;
        if (queue_.size() >= kMaxQueued) return false;
        queue_.push_back(Entry{openSequence_, reply});
    }
    arrived_.notify_one();
    return true;
}

bool ReplyMailbox::Take(uint32_t milliseconds, MessageRecord& reply) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t sequence = openSequence_;
    if (sequence == 0) return false;
    const bool arrived = arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        return openSequence_ != sequence || (!queue_.empty() && queue_.front().sequence == sequence);
    });
    if (!arrived || openSequence_ != sequence) {
        openSequence_ = 0;
        queue_.clear();
        return false;
    }
    reply = queue_.front().record;
    queue_.pop_front();
    return true;
}

uint64_t ReplyMailbox::OpenSequence() {
    std::lock_guard<std::mutex> lock(mutex_);
    return openSequence_;
}

}  // namespace ky
