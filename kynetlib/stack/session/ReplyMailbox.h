#pragma once
// Hands a reply from the link's receive thread to the thread waiting for it.
//
// A request opens the mailbox; replies that match it (same target address,
// the request's protocol class, a service of that class's answers, and a
// kind other than the request's command byte) are queued until the requester
// takes them. When the wait times out, or the request ends, the mailbox
// closes and drops what it held: a reply that comes before the next request
// opens is dropped. A reply that comes later still, while the next request
// with the same target waits, matches that request: packets carry no request
// number, so the mailbox cannot tell them apart. The session therefore takes
// a fresh target (local address) for each request, and one whose answer is
// owed is not used for that node until the answer came (KynetSession,
// KynetSocket). The receive thread never waits: it
// queues (at most kMaxQueued replies) and notifies. No request takes more
// answers than the bound holds (a multi-part answer stops after 255 parts:
// KynetSession, KynetCorvaneSession), so a reply past it, from a node that
// sends more answers to one request than it takes, is one the request would
// never take: it is dropped, and traced at level 2 of the debug trace
// ("Kynet: more than 256 answers to the request on local address
// 0x<target>: answer dropped"). A taker blocks on the condition at once.
//
// Lock: one mutex of its own, never held while calling out.
#include "MessageRecord.h"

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

    // Sender thread: starts a request; drops whatever an earlier one left.
    // A reply whose kind equals `command` is not taken (kTakeEveryKind: any),
    // nor one that does not fit the request's class and service (Fits).
    void Open(uint32_t target, uint8_t command, uint8_t protocolClass, uint8_t service);
    // Sender thread: the request is over; later replies are dropped.
    void Close();
    // Receive thread: queues the reply when it answers the open request.
    // Returns whether it was taken.
    bool Offer(const MessageRecord& reply);
    // Sender thread: waits up to `milliseconds` for the next reply of the open
    // request. False on time-out (the mailbox is then closed) or when none is open.
    bool Take(uint32_t milliseconds, MessageRecord& reply);
    // Whether a request is open.
    bool IsOpen();
    // Whether a reply of the open request came and was not taken yet.
    bool HasQueued();

    // Whether an answer can answer a request of (requestClass,
    // requestService): one of the same class with the request's service (an
    // acknowledgement) or one above it (replies, events and status messages:
    // core 0x41, product 0x21 and up); or the core protocol's error reply
    // (service 0x41, severity 2), with which a node refuses a request of any
    // protocol it does not know.
    static bool Fits(uint8_t requestClass, uint8_t requestService, const MessageRecord& answer);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    bool open_ = false;
    uint32_t target_ = 0;
    uint8_t command_ = 0xFF;
    uint8_t class_ = 0;
    uint8_t service_ = 0;
    std::deque<MessageRecord> queue_;
};

}  // namespace ky
