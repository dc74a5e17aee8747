#include "ReplyMailbox.h"

#include "stack/diag/DiagnosticLogs.h"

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

void ReplyMailbox::Open(uint32_t target, uint8_t command, uint8_t protocolClass, uint8_t service) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    target_ = target;
    command_ = command;
    class_ = protocolClass;
    service_ = service;
    queue_.clear();
}

void ReplyMailbox::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    queue_.clear();
}

bool ReplyMailbox::Offer(const MessageRecord& reply) {
    bool full = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The matching rule peers rely on: the target names the request, and a
        // request whose command byte equals the packet's kind never takes it.
        if (!open_ || reply.target != target_ || reply.kind == command_) return false;
        // An answer of another protocol names the same session only by
        // chance (a late one on an address used again): never this request's.
        if (!Fits(class_, service_, reply)) return false;
        if (queue_.size() < kMaxQueued) queue_.push_back(reply);
        else full = true;
    }
    if (full) {
        Ky_Debug(2, "Kynet: more than %u answers to the request on local address 0x%08X: answer dropped\n",
                 static_cast<unsigned>(kMaxQueued), reply.target);
        return false;
    }
    arrived_.notify_one();
    return true;
}

bool ReplyMailbox::Take(uint32_t milliseconds, MessageRecord& reply) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!open_) return false;
    // Open and Close run on the requester's thread, so the request stays open
    // while it waits here; the queue holds only its replies.
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return !queue_.empty(); })) {
        open_ = false;
        return false;
    }
    reply = queue_.front();
    queue_.pop_front();
    return true;
}

bool ReplyMailbox::IsOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

bool ReplyMailbox::HasQueued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !queue_.empty();
}

}  // namespace ky
