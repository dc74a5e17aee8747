/*
 * Turns requests into command text on the line and line text back into addressed answers, with a
 * queue of pairs between the two directions. Going out, OnRequest or OnGroupRequest opens a
 * HandlingScope, the translator's texts are collected by SendCommand, and WriteCommands queues,
 * marks and writes them. Coming in, the reply translator picks a pair through FindAwaited, and the
 * packet raised leaves through QueueTx, which takes its address from Pop. Both directions share
 * the queue under queueLock_, while two thread-local pointers tie nested calls to the request and
 * the watch of their own thread.
 */
#include "KynetParlSession.h"

#include "stack/core/IPktHandler.h"
#include "stack/core/SendDeadline.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace ky {

namespace {
// Untyped because Handling is a private type of the session and cannot be named here. Being per
// thread, it keeps an answer on the receive thread from being taken for part of a request handled
// on another.
thread_local const void* handlingNow = nullptr;
// The innermost watch on this thread, null when nobody watches, so each use tests it first.
thread_local KynetParlSession::TransmitWatch* watchNow = nullptr;

using Clock = std::chrono::steady_clock;
} // namespace

// Watches nest like a stack: each remembers the one before and puts it back when it goes. They
// must therefore end in reverse order on the thread that made them. Only the innermost is marked;
// its flags are not passed on to the outer one.
KynetParlSession::TransmitWatch::TransmitWatch() : outer_(watchNow)
{
    watchNow = this;
}

KynetParlSession::TransmitWatch::~TransmitWatch()
{
    watchNow = outer_;
}

// Points the thread at a Handling on the caller's stack and restores the previous one on every way
// out, exceptions included, so the pointer never outlives what it points to.
class KynetParlSession::HandlingScope {
public:
    explicit HandlingScope(const Handling& handling) : outer_(handlingNow) { handlingNow = &handling; }
    ~HandlingScope() { handlingNow = outer_; }
    static const Handling* Current() { return static_cast<const Handling*>(handlingNow); }

private:
    const void* outer_;
};

KynetParlSession::KynetParlSession(uint32_t address, IParl* linkSide, uint8_t option,
                                   IKynetSessionActivator* activator, IKynetTxProtocol* forward)
    : KynetCorvaneSession(address, option, activator, DeferActivation {}), linkSide_(linkSide), forward_(forward)
{
    // Activation through the frame gives the session the private socket's
    // transmit protocol.
    Activate();
    requestTranslator_ = std::make_unique<Kynet2ParlTranslator>();
    replyTranslator_ = std::make_unique<Parl2KynetTranslator>();
    // Read before queueTx_ is installed below: queueTx_ passes its packets to forward_, so
    // forward_ must not be queueTx_ itself.
    if (forward_ == nullptr)
        forward_ = Tx();
    SetRequestHandler(requestTranslator_.get());
    if (activator != nullptr)
        SetTxProtocol(&queueTx_);
    // The session stands at both ends: text from the request translator arrives in its
    // SendCommand, and what the reply translator reads is raised on the session. The casts choose
    // which of its interfaces is meant.
    requestTranslator_->SetOutput(this);
    replyTranslator_->SetEventTarget(static_cast<IKynetCVEventRefinement*>(this));
    replyTranslator_->SetRequestTarget(static_cast<IKynetCVRequestRefinement*>(this));
    replyTranslator_->SetAwaited(this);
    // Borrowed from replyTranslator_, which keeps ownership.
    if (linkSide_ == nullptr)
        linkSide_ = replyTranslator_.get();
}

KynetParlSession::~KynetParlSession()
{
    // Off the receive path before the translators go.
    Deactivate();
    // The handler is a plain pointer into requestTranslator_, so it is cleared before that object
    // is destroyed.
    SetRequestHandler(nullptr);
    requestTranslator_.reset();
    replyTranslator_.reset();
}

bool KynetParlSession::SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity)
{
    if (linkSide_ == nullptr)
        return false;
    const Handling* handling = HandlingScope::Current();
    // Only text made on this thread during a request of this very session is collected. Anything
    // else, such as a direct call from outside, goes straight to the link side and gets no pair.
    if (handling == nullptr || handling->session != this || length <= 0)
        return linkSide_->SendCommand(text, length, reply, capacity);
    // Kept until the request is translated whole: its commands are written
    // all or none (WriteCommands).
    handling->texts->emplace_back(text, static_cast<size_t>(length));
    if (capacity != nullptr)
        *capacity = 0;  // nothing written yet, no answer
    return true;
}

void KynetParlSession::WriteCommands(const Handling& handling)
{
    const std::vector<std::string>& texts = *handling.texts;
    if (texts.empty())
        return;
    // Every pair is queued before the first write: no write happens for a
    // request whose pairs cannot all be had.
    const uint64_t first = Queue(handling.destination, handling.target, texts);
    // Ids start at 1, which leaves 0 free to mean that nothing was queued.
    if (first == 0) {
        if (watchNow != nullptr)
            watchNow->refused_ = true;
        return;
    }
    // The pairs of commands never written (an exception on the way) go.
    struct Unwritten {
        KynetParlSession& session;
        uint64_t next;
        uint64_t end;
        // Does nothing after a full run, when next has reached end. If the second of three writes
        // throws with ids 10 to 12, it removes 11 and 12, while 10 keeps waiting for its answer.
        ~Unwritten()
        {
            for (; next < end; ++next)
                session.Unpush(next);
        }
    } unwritten {*this, first, first + texts.size()};
    for (const std::string& text : texts) {
        // Marked before the write: the answer may come before the write returns.
        const uint64_t id = unwritten.next;
        MarkWritten(id);
        if (watchNow != nullptr)
            watchNow->text_ = true;  // a failed write ends in the requester's time-out, as on any line
        char reply[Kynet2ParlTranslator::kReplyCapacity];
        uint32_t capacity = sizeof reply;
        const bool ok = linkSide_->SendCommand(text.data(), static_cast<int32_t>(text.size()), reply, &capacity);
        // Advanced as soon as the write returns, so that an exception in a later write leaves this
        // pair in the queue.
        ++unwritten.next;
        // capacity goes in as 1024, so it can be 1 only if the link side set it; the reply buffer
        // is not initialised and is read only in that case.
        if (!ok || (capacity == 1 && reply[0] == 'X'))
            Unpush(id);  // nothing on the line, no answer will come
    }
}

bool KynetParlSession::SendChar(uint8_t character, char* reply, uint32_t* capacity)
{
    // Single characters bypass the queue: no pair is made for them.
    return linkSide_ != nullptr && linkSide_->SendChar(character, reply, capacity);
}

bool KynetParlSession::ReceiveData(const uint8_t* bytes, int32_t count)
{
    return replyTranslator_->ReceiveData(bytes, count);
}

bool KynetParlSession::ReceiveChar(uint8_t character)
{
    return replyTranslator_->ReceiveChar(character);
}

void KynetParlSession::OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                 uint32_t target, uint8_t command, uint8_t commandSet, uint8_t dataLength,
                                 const uint8_t* data)
{
    // Noted before anything is translated, so a request that leads to nothing still counts for the
    // watch.
    if (watchNow != nullptr)
        watchNow->request_ = true;
    std::vector<std::string> texts;
    const Handling handling {this, destination, target, &texts};
    HandlingScope scope(handling);
    KynetCorvaneSession::OnRequest(source, destination, protocolClass, service, target, command, commandSet,
                                   dataLength, data);
    // Runs only when the base class has returned normally; if it throws, the collected texts are
    // dropped unwritten. The scope is still open, so an answer raised on this thread during a
    // write takes this request's address.
    WriteCommands(handling);
}

void KynetParlSession::OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                      uint8_t service, uint32_t target, uint8_t command, uint8_t dataLength,
                                      const uint8_t* data)
{
    if (watchNow != nullptr)
        watchNow->request_ = true;
    // The watch has already noted the request, so a dropped one reads as unanswered without text.
    if (command == kDumpStatusCommand)
        return;
    std::vector<std::string> texts;
    const Handling handling {this, destination, target, &texts};
    HandlingScope scope(handling);
    KynetCorvaneSession::OnGroupRequest(source, destination, protocolClass, service, target, command, dataLength,
                                        data);
    WriteCommands(handling);
}

uint64_t KynetParlSession::Queue(uint32_t destination, uint32_t target, const std::vector<std::string>& texts)
{
    const size_t n = texts.size();
    // The request's own time-out, where its sender opened one on this thread.
    constexpr uint32_t kUnknown = std::numeric_limits<uint32_t>::max();
    const uint32_t left = SendDeadline::Cap(kUnknown);
    const Clock::time_point now = Clock::now();
    const std::chrono::milliseconds wait(left == kUnknown ? 0 : left);
    // With 500 ms left, due is now plus 500 ms and wait is 500 ms. Without a known limit, due is
    // the latest time point, which the clean-up below never treats as ended.
    const Clock::time_point due = left == kUnknown ? Clock::time_point::max() : now + wait;
    std::lock_guard<std::mutex> guard(queueLock_);
    // Ended pairs are cleared only when room is short. With 62 queued and 3 new ones the total
    // would be 65, over the limit of 64, so at least one pair has to go.
    if (queue_.size() + n > kMaxQueued) {
        // Room is made of pairs whose requests wait no more; a pair whose
        // request still waits is never dropped.
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            Ky_Debug(2, "Parl: the request of %s for 0x%08X target %u waits no more, its pair dropped\n",
                     it->text.substr(0, 32).c_str(), it->destination, it->target);
            it = queue_.erase(it);
        }
    }
    if (queue_.size() + n > kMaxQueued) {
        Ky_Debug(2, "Parl: %u commands on the line still wait for their answers, %s for 0x%08X target %u refused\n",
                 static_cast<unsigned>(queue_.size()), texts.front().substr(0, 32).c_str(), destination, target);
        return 0;
    }
    const size_t had = queue_.size();
    try {
        // nextId_ itself moves only after every append has succeeded. From 7, three texts get ids
        // 8, 9 and 10, the call returns 8 and nextId_ becomes 10; after an exception it is still
        // 7.
        for (size_t i = 0; i < n; ++i)
            queue_.push_back(Queued {nextId_ + 1 + i, destination, target, texts[i], kNotWritten, due, wait});
    } catch (...) {
        while (queue_.size() > had)
            queue_.pop_back();  // the pairs just appended go; nothing is allocated for that
        throw;
    }
    const uint64_t first = nextId_ + 1;
    nextId_ += n;
    return first;
}

void KynetParlSession::MarkWritten(uint64_t id)
{
    // Read before the lock is taken, because readCount_ is a callback and the lock is not held
    // while calling out.
    const uint64_t at = readCount_ ? readCount_() : replyTranslator_->Received();
    std::lock_guard<std::mutex> guard(queueLock_);
    // A pair that has left the queue in the meantime is simply not found.
    for (Queued& q : queue_)
        if (q.id == id) {
            q.writtenAt = at;
            return;
        }
}

void KynetParlSession::SetReadCount(ReadCount count)
{
    // Set without the lock, and MarkWritten reads it without the lock too, so it has to be in
    // place before requests are sent.
    readCount_ = std::move(count);
}

void KynetParlSession::SetAwaitQuery(AwaitQuery query)
{
    std::lock_guard<std::mutex> guard(queueLock_);
    awaitQuery_ = std::move(query);
}

bool KynetParlSession::IsAwaited(uint32_t destination, uint32_t target)
{
    AwaitQuery query;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        // The copy lets the query run without the lock and stay valid even if SetAwaitQuery
        // replaces it meanwhile.
        query = awaitQuery_;
    }
    return !query || query(destination, target);
}

// Returns the id of the best rated pair still awaited, or 0 with text left as it was. queueLock_
// must be free throughout the loop, since IsAwaited locks it again and std::mutex is not
// recursive.
uint64_t KynetParlSession::FindAwaited(const Score& score, std::string& text)
{
    // The queue is looked at in a copy: the await query takes other locks.
    std::deque<Queued> snapshot;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        snapshot = queue_;
    }
    std::vector<uint64_t> ended;
    uint64_t best = 0;
    size_t bestScore = 0;
    for (const Queued& q : snapshot) {
        const size_t rated = score(q.id, q.text, q.writtenAt);
        // Pairs are visited oldest first and only a higher rating wins, so ties go to the oldest
        // and a rating of 0 is never chosen. Ratings 0, 4, 4, 6 end with the fourth pair.
        if (rated <= bestScore)
            continue;
        // Asked only of a pair that would take the lead, which spares needless queries. An ended
        // pair does not raise bestScore, so a later one with the same rating can still win.
        if (!IsAwaited(q.destination, q.target)) {
            ended.push_back(q.id);
            continue;
        }
        best = q.id;
        bestScore = rated;
        text = q.text;
    }
    if (!ended.empty()) {
        std::lock_guard<std::mutex> guard(queueLock_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            // Matched by id because the queue may have changed since the snapshot was taken.
            if (std::find(ended.begin(), ended.end(), it->id) == ended.end()) {
                ++it;
                continue;
            }
            Ky_Debug(4, "Parl: the request of %s for 0x%08X target %u waits no more, its pair dropped\n",
                     it->text.substr(0, 32).c_str(), it->destination, it->target);
            it = queue_.erase(it);
        }
    }
    return best;
}

bool KynetParlSession::Pop(uint32_t& destination, uint32_t& target)
{
    destination = 0;
    target = 0;
    const uint64_t id = replyTranslator_ ? replyTranslator_->AnsweringId() : 0;
    // Text that answers no awaited command answers no request.
    if (id == 0)
        return false;
    std::lock_guard<std::mutex> guard(queueLock_);
    // The further packets of one answer go where its first went.
    if (id == answered_.id) {
        // The first packet took the pair off the queue, so the saved copy supplies the address.
        // The initial id of 0 cannot match, as 0 was turned away above.
        destination = answered_.destination;
        target = answered_.target;
        return true;
    }
    const auto it = std::find_if(queue_.begin(), queue_.end(), [id](const Queued& q) { return q.id == id; });
    // The pair may have been removed since it was chosen; the address then stays 0 and 0.
    if (it == queue_.end())
        return false;
    destination = it->destination;
    target = it->target;
    // Copied before the erase, which invalidates the iterator.
    answered_ = *it;
    queue_.erase(it);
    // A request that wrote several commands waits for each further answer
    // as long again.
    const Clock::time_point now = Clock::now();
    for (Queued& q : queue_)
        if (q.destination == destination && q.target == target && q.due != Clock::time_point::max())
            q.due = std::max(q.due, now + q.wait);
    return true;
}

bool KynetParlSession::AddressOfAnswer(uint32_t& destination, uint32_t& target)
{
    // An answer the session gives while it handles a request (on the
    // sender's thread) belongs to that request; one the line gave, to the
    // request it answers.
    const Handling* handling = HandlingScope::Current();
    if (handling != nullptr && handling->session == this) {
        destination = handling->destination;
        target = handling->target;
        return true;
    }
    return Pop(destination, target);
}

// An id no longer in the queue is ignored, as an answer may have taken the pair first.
void KynetParlSession::Unpush(uint64_t id)
{
    std::lock_guard<std::mutex> guard(queueLock_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
        if (it->id == id) {
            queue_.erase(it);
            return;
        }
}

size_t KynetParlSession::QueuedCount()
{
    std::lock_guard<std::mutex> guard(queueLock_);
    return queue_.size();
}

uint32_t KynetParlSession::QueueTx::SendShortMessage(uint32_t, uint8_t protocolClass, uint8_t service, uint32_t,
                                                     PktBuffer* data)
{
    if (watchNow != nullptr)
        watchNow->answered_ = true;
    uint32_t destination = 0, target = 0;
    // The result is not needed: an event that answers no request still goes out, with 0 and 0. The
    // destination and target the caller passed are not used.
    session_.AddressOfAnswer(destination, target);
    IKynetTxProtocol* forward = session_.forward_;
    return forward ? forward->SendShortMessage(destination, protocolClass, service, target, data) : 0xFD0D0001;
}

uint32_t KynetParlSession::QueueTx::SendReply(uint32_t, uint8_t protocolClass, uint8_t service, uint8_t severity,
                                              uint16_t code, uint32_t, PktBuffer* data)
{
    // A refusal of the session itself (an error reply) is no answer that
    // the command language gave.
    if (watchNow != nullptr && severity != kErrorSeverity)
        watchNow->answered_ = true;
    uint32_t destination = 0, target = 0;
    // The address lookup must stand first, since it also fills in destination and target for
    // replies that are not errors. Behind the severity test it would be skipped for them, and they
    // would leave with 0 and 0.
    if (!session_.AddressOfAnswer(destination, target) && severity == kErrorSeverity) {
        // Noise, or the refusal of a command no request waits for any more.
        Ky_Debug(4, "Parl: error %u on the line answers no waiting request, dropped\n", code);
        return pkt::TxTaken;
    }
    IKynetTxProtocol* forward = session_.forward_;
    return forward ? forward->SendReply(destination, protocolClass, service, severity, code, target, data)
                   : 0xFD0D0001;
}

uint32_t KynetParlSession::QueueTx::SendExtendedRequest(uint8_t protocolClass, uint8_t service, uint8_t command,
                                                        uint8_t commandSet, uint32_t target, PktBuffer* data)
{
    // Outgoing requests keep their target, take no pair from the queue and leave the watch
    // unmarked.
    IKynetTxProtocol* forward = session_.forward_;
    return forward ? forward->SendExtendedRequest(protocolClass, service, command, commandSet, target, data)
                   : 0xFD0D0001;
}

uint32_t KynetParlSession::QueueTx::SendBasicRequest(uint8_t protocolClass, uint8_t service, uint8_t command,
                                                     uint32_t target, PktBuffer* data)
{
    IKynetTxProtocol* forward = session_.forward_;
    return forward ? forward->SendBasicRequest(protocolClass, service, command, target, data) : 0xFD0D0001;
}

uint32_t KynetParlSession::QueueTx::GetPeerAddress() const
{
    // Without a forward protocol the address is reported as 0.
    return session_.forward_ ? session_.forward_->GetPeerAddress() : 0;
}

uint32_t KynetParlSession::QueueTx::GetLibraryAddress() const
{
    return session_.forward_ ? session_.forward_->GetLibraryAddress() : 0;
}

} // namespace ky
