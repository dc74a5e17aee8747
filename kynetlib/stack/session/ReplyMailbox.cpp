#include "ReplyMailbox.h"

#include <chrono>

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
        // An answer of another protocol names the same session only by
        // chance (a late one on an address used again): never this request's.
        if (!Fits(class_, service_, reply)) return false;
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
