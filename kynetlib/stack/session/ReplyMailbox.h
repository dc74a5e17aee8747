#pragma once
// Hands a reply from the link's receive thread to the thread waiting for it.
//
// A request opens the mailbox with a new sequence number; replies that match
// it (same target address, and a kind other than the request's command byte)
// are queued under that number until the requester takes them. When the wait
// times out, or the request ends, the mailbox closes: a reply that comes
// before the next request opens is dropped. A reply that comes later still,
// while the next request with the same target waits, matches that request:
// packets carry no request number, so the mailbox cannot tell them apart.
// The session therefore changes its target (local address) after a time-out
// (KynetSession). The receive thread never waits: it queues (at most
// kMaxQueued replies) and notifies. The bound holds a whole multi-part answer
// (at most 255 parts and its end mark) even when a node sends it faster than
// the caller takes it.
//
// A taker first spins a little (kSpin at most) before it blocks: a reply on
// a fast link then comes without the taker's own wake-up, and a request
// that waits long costs only that much processor time.
//
// Lock: one mutex of its own, never held while calling out.
#include "MessageRecord.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace ky {

class ReplyMailbox {
public:
    static constexpr size_t kMaxQueued = 256;

    // Passed as the command of Open: no kind is refused.
    static constexpr uint8_t kTakeEveryKind = 0xFF;

    // The longest a taker spins for a reply before it blocks.
    static constexpr std::chrono::microseconds kSpin{100};

    // Sender thread: starts a request; drops whatever an earlier one left.
    // A reply whose kind equals `command` is not taken (kTakeEveryKind: any).
    uint64_t Open(uint32_t target, uint8_t command);
    // Sender thread: the request is over; later replies are dropped.
    void Close();
    // Receive thread: queues the reply when it answers the open request.
    // Returns whether it was taken.
    bool Offer(const MessageRecord& reply);
    // Sender thread: waits up to `milliseconds` for the next reply of the open
    // request. False on time-out (the mailbox is then closed) or when none is open.
    bool Take(uint32_t milliseconds, MessageRecord& reply);
    // The sequence number of the open request (0 when none is open).
    uint64_t OpenSequence();

private:
    struct Entry {
        uint64_t sequence;
        MessageRecord record;
    };

    // Spins until a reply is queued or kSpin (or the wait, when shorter) has
    // passed; not at all on a single processor, where it would only delay
    // the thread that delivers the reply.
    void SpinForReply(uint32_t milliseconds) const;

    std::mutex mutex_;
    std::condition_variable arrived_;
    uint64_t nextSequence_ = 0;
    uint64_t openSequence_ = 0;
    uint32_t target_ = 0;
    uint8_t command_ = 0xFF;
    std::deque<Entry> queue_;
    // queue_.size(), written under the mutex; read without it while spinning.
    std::atomic<size_t> queued_{0};
};

}  // namespace ky
