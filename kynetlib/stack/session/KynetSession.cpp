/*
 * Runs the core protocol for one address: callers' threads send requests and block, while the
 * receive thread hands answers over through a mailbox. A request takes a fresh local address,
 * notes an owed answer and opens the mailbox before sending; Await then takes the answer into
 * record_ and lets a reader judge it, and RequestScope closes the mailbox at the end. record_ and
 * the first-wait fields belong to the one request in progress, so requests must not overlap.
 * Handlers and decoders run under sessionLock_, and a timed group query collects its answers under
 * queryMutex_ instead of through the mailbox.
 */
#include "KynetSession.h"

#include "CoreMessageDecoder.h"
#include "CoreReplyCoder.h"
#include "IKynetCoreEventHandler.h"
#include "KynetBytes.h"
#include "direct/DeviceClassAnyRequestDecoder.h"
#include "query/DeviceInfoDispatch.h"
#include "query/KynetQueryHandler.h"
#include "stack/core/IKynetSessionActivator.h"
#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/KynetAnswerDebts.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/SendDeadline.h"
#include "stack/diag/ResultCode.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace ky {
namespace {

constexpr uint8_t kCoreClass = 0;
constexpr uint8_t kCoreRequestService = 0x40;
constexpr uint8_t kCoreReplyService = 0x41;
// The send result that lets a multi-part reply go on to its next part; another value ends it.
constexpr uint32_t kPassedOn = 8;
// A multi-part answer stops after this many parts, whatever the peer sends.
constexpr uint32_t kMaxParts = 255;
// Parts can arrive faster than the caller reads them, so the queue is sized for the case where the
// whole text is there before the first part is taken.
static_assert(ReplyMailbox::kMaxQueued > kMaxParts, "a whole multi-part answer must fit the mailbox");
static_assert(KynetAnswerDebts::kBound >= std::chrono::seconds(60) &&
                  KynetAnswerDebts::kBound >= 10 * std::chrono::milliseconds(KynetSession::kDefaultReplyTimeout),
              "a debt stands for at least a minute and ten default reply time-outs");

}  // namespace

// Ends the request in progress whichever way the operation returns.
class RequestScope {
public:
    explicit RequestScope(KynetSession& session) : session_(session) {}
    // Also runs on refused sends and early returns. If the mailbox stayed open, IsAwaiting would
    // go on reporting a request that no caller is waiting for.
    ~RequestScope() { session_.EndRequest(); }

private:
    KynetSession& session_;
};

// The delegated constructor finishes first, so the activator receives a session whose address,
// option and record are set. Virtual calls it makes back into the session at this point reach
// KynetSession's own versions, not those of a derived class.
KynetSession::KynetSession(uint32_t address, uint8_t option, IKynetSessionActivator* activator)
    : KynetSession(address, option, activator, DeferActivation{}) {
    Activate();
}

// A null activator is replaced by the socket manager's instance, which is why later code uses
// activator_ without a check. This form registers nothing; Activate must follow, either called
// directly or through the first request.
KynetSession::KynetSession(uint32_t address, uint8_t option, IKynetSessionActivator* activator, DeferActivation)
    : address_(address), option_(option),
      activator_(activator != nullptr ? activator : &KynetSocketManager::Instance(KynetSocketManager::kDefaultLibraryAddress)) {
    ResetRecord();
}

void KynetSession::Activate() {
    // Does nothing while the session is active and tries again after a failed attempt, so
    // TakeFreshAddress can call it ahead of each request.
    if (!active_) active_ = activator_->ActivateSession(this);
}

KynetSession::~KynetSession() {
    // The session leaves the activator before its decoders are deleted, because OnRequest uses
    // them on the receive thread. Only decoders made by CreateDefaultDecoder are marked as owned;
    // one given to SetRequestDecoder stays the caller's to delete.
    Deactivate();
    for (uint32_t i = 0; i < kDecoderSlots; ++i)
        if (decoderOwned_[i]) delete decoders_[i];
}

// A second call returns at once. tx_ is cleared after the activator has let the session go, and
// replies attempted later then return CommunicationFailure. A later request activates the session
// again through TakeFreshAddress.
void KynetSession::Deactivate() {
    if (!active_) return;
    activator_->DeactivateSession(this);
    active_ = false;
    tx_ = nullptr;
    mailbox_.Close();
}

uint32_t KynetSession::GetAddress() const { return address_; }
uint32_t KynetSession::GetLocalAddress() const { return localAddress_; }
void KynetSession::SetTxProtocol(IKynetTxProtocol* tx) { tx_ = tx; }
void KynetSession::SetLocalAddress(uint32_t localAddress) { localAddress_ = localAddress; }
bool KynetSession::IsActive() const { return active_; }
IKynetTxProtocol* KynetSession::Tx() const { return tx_; }
// The top bit marks a group: 0x80000001 is a group address, 0x7FFFFFFF is not.
bool KynetSession::IsGroupSession() const { return (address_ & 0x80000000u) != 0; }
bool KynetSession::IsListening() const { return listen_; }
void KynetSession::SetListenMode(bool listen) { listen_ = listen; }
void KynetSession::SetReplyTimeout(uint32_t milliseconds) { replyTimeout_ = milliseconds; }
uint32_t KynetSession::GetReplyTimeout() const { return replyTimeout_; }
void KynetSession::EndRequest() { mailbox_.Close(); }

// The new address is in place before the activator is called, and the old one is passed along with
// it. If the move is refused the old address is put back, so that the session does not send under
// an address it was not moved to. An inactive session refuses and keeps its address.
bool KynetSession::Readdress(uint32_t newAddress) {
    if (!active_) return false;
    const uint32_t old = address_;
    address_ = newAddress;
    const bool moved = activator_->ReaddressSession(this, old);
    if (!moved) address_ = old;
    return moved;
}

// The result tells whether a handler was set before, not whether the call worked. The receive path
// calls the handler under the same lock, so when this returns on another thread the previous
// handler is no longer in use and may be destroyed. Null removes the handler.
bool KynetSession::SetCoreEventHandler(IKynetCoreEventHandler* handler) {
    std::lock_guard<CriticalSection> guard(sessionLock_);
    const bool had = coreEventHandler_ != nullptr;
    coreEventHandler_ = handler;
    return had;
}

// Follows the rules of SetCoreEventHandler, here for the handler that OnGroupRequest calls.
bool KynetSession::SetGroupRequestHandler(IKynetCoreEventHandler* handler) {
    std::lock_guard<CriticalSection> guard(sessionLock_);
    const bool had = groupRequestHandler_ != nullptr;
    groupRequestHandler_ = handler;
    return had;
}

// Fills or, with null, empties one slot. An owned default decoder in the slot is deleted under the
// lock, so that the receive thread cannot be inside it; a decoder set by a caller is merely
// forgotten. The new decoder is not owned and must stay alive for as long as it is set.
bool KynetSession::SetRequestDecoder(IKynetDirectRequestDecoder* decoder, uint32_t commandSet) {
    if (commandSet >= kDecoderSlots) return false;
    std::lock_guard<CriticalSection> guard(sessionLock_);
    if (decoderOwned_[commandSet]) {
        delete decoders_[commandSet];
        decoderOwned_[commandSet] = false;
    }
    decoders_[commandSet] = decoder;
    return true;
}

// Works for command set 0 alone and only while that slot is empty, so it does not displace a
// decoder that a caller has set. On false nothing is created.
bool KynetSession::CreateDefaultDecoder(IKynetCoreRequestHandler* handler, uint32_t commandSet) {
    if (commandSet != 0) return false;
    std::lock_guard<CriticalSection> guard(sessionLock_);
    if (decoders_[0] != nullptr) return false;
    decoders_[0] = new DeviceClassAnyRequestDecoder(this, handler, nullptr, nullptr);
    decoderOwned_[0] = true;
    return true;
}

// ---- receiving ---------------------------------------------------------------

void KynetSession::OfferReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                              uint32_t target, uint8_t kind, uint8_t severity, uint16_t code, uint8_t dataLength,
                              const uint8_t* data) {
    MessageRecord reply;
    reply.protocolClass = protocolClass;
    reply.target = target;
    reply.kind = kind;
    reply.service = service;
    reply.source = source;
    reply.destination = destination;
    // A short message leaves severity, code and data at the record's defaults.
    if (kind == 2) {
        reply.severity = severity;
        reply.code = code;
        uint32_t n = data != nullptr ? dataLength : 0;
        // A reply longer than the record's array is cut here, not refused. Await copies by this
        // stored length without a further check, so the cap protects both copies.
        if (n > MessageRecord::kMaxReplyData) n = MessageRecord::kMaxReplyData;
        if (n > 0) std::memcpy(reply.data, data, n);
        reply.dataLength = static_cast<uint8_t>(n);
    }
    mailbox_.Offer(reply);
}

void KynetSession::OnShortMessage(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                  uint32_t target, uint8_t, uint16_t, uint8_t, const uint8_t*) {
    // Read once, so that both tests below agree even if the mode changes while the message is
    // being handled.
    const bool listening = listen_;
    if (target != localAddress_ && !listening) return;
    if (protocolClass != kCoreClass) return;
    {
        std::lock_guard<CriticalSection> guard(sessionLock_);
        if (coreEventHandler_ != nullptr) CoreMessageDecoder::DecodeShortMessage(*coreEventHandler_, service);
    }
    // A listening session passes on messages meant for other targets too, so it must not feed the
    // mailbox: a stranger's answer could otherwise end a request. The offer comes after the
    // handler call, so the event is seen before the waiting caller can return.
    if (!listening) OfferReply(source, destination, protocolClass, service, target, 1, 0, 0, 0, nullptr);
}

void KynetSession::OnReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                           uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength, const uint8_t* data) {
    const bool listening = listen_;
    if (target != localAddress_ && !listening) return;
    if (protocolClass != kCoreClass) return;
    // With null data the announced length is dropped, so neither the decoder nor the
    // device-information dispatch is told of bytes that are not there.
    const uint32_t length = data != nullptr ? dataLength : 0;
    {
        std::lock_guard<CriticalSection> guard(sessionLock_);
        if (coreEventHandler_ != nullptr)
            CoreMessageDecoder::DecodeReply(*coreEventHandler_, source, service, severity, code, data, length);
    }
    // Device information has two possible takers. While a timed query is running its handler gets
    // the reply under queryMutex_, so TxQueryRequest cannot return during the call; otherwise the
    // reply goes on to the mailbox for a single-node request.
    if (severity == 0 && code == 1) {
        std::lock_guard<std::mutex> guard(queryMutex_);
        if (queryHandler_ != nullptr) {
            DispatchDeviceInfo(*queryHandler_, source, data, length);
            return;  // a timed query collects; it waits for no single answer
        }
    }
    if (!listening) OfferReply(source, destination, protocolClass, service, target, 2, severity, code, dataLength, data);
}

void KynetSession::OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                             uint32_t target, uint8_t command, uint8_t commandSet, uint8_t dataLength,
                             const uint8_t* data) {
    // The command set indexes the decoder array, so a value beyond it is turned down first, with
    // error 1 sent to the peer. A value in range whose slot is empty gets no answer from here.
    if (commandSet >= kDecoderSlots) {
        SendCoreError1(source, target);
        return;
    }
    // Held through the decoder call, so another thread cannot replace or delete the decoder while
    // it runs.
    std::lock_guard<CriticalSection> guard(sessionLock_);
    if (decoders_[commandSet] != nullptr)
        decoders_[commandSet]->OnRequest(source, destination, protocolClass, service, target, command, commandSet,
                                         dataLength, data);
}

// The address alone is not enough, since it stays in place after a request has ended; the mailbox
// shows whether one is still in progress.
bool KynetSession::IsAwaiting(uint32_t target) {
    return target == localAddress_ && mailbox_.IsOpen();
}

void KynetSession::OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t,
                                  uint32_t target, uint8_t command, uint8_t, const uint8_t*) {
    // Group requests other than core command 0 are dropped silently.
    if (protocolClass != kCoreClass || command != 0) return;
    std::lock_guard<CriticalSection> guard(sessionLock_);
    if (groupRequestHandler_ != nullptr) groupRequestHandler_->RxGroupDeviceQuery(source, destination, target);
}

// ---- sending requests and waiting ------------------------------------------------

void KynetSession::ResetRecord() {
    // Starting from defaults keeps the data of an earlier answer from being read as part of this
    // one, which matters because some requests look into record_ after their wait.
    record_ = MessageRecord();
    record_.target = localAddress_;
    // Copied once, so that the null test and the call use the same pointer even if tx_ changes in
    // between.
    IKynetTxProtocol* tx = tx_;
    record_.source = tx != nullptr ? tx->GetLibraryAddress() : 0;
    record_.destination = address_;
}

// Decides whether an answer can still come. A result other than these four counts as sent and
// leads to a wait, so a new refusal code has to be added here or it would cost callers a full
// time-out.
bool KynetSession::SendRefused(uint32_t result) {
    return result == rc::BadValue || result == rc::CommunicationFailure || result == rc::UnsupportedOnCommLink ||
           result == rc::AnswersOwed;
}

// False means that the session could not be activated or that no new local address was to be had;
// the senders report both as AnswersOwed. The first request skips the renewal, as nothing has been
// sent from its address yet.
bool KynetSession::TakeFreshAddress() {
    // A session built while no address was usable tries again.
    Activate();
    if (!active_) return false;
    // The address of an earlier request is left behind: an answer still on
    // its way to it (late, duplicated, or after another answer) then names
    // an address no request waits on.
    if (addressUsed_ && !activator_->RenewLocalAddress(this)) return false;
    // Set before the send, so even a refused request uses up its address.
    addressUsed_ = true;
    return true;
}

// The order is fixed. The new address must be there first because the record, the debt and the
// mailbox all use it, and the mailbox must be open before the caller sends, or a quick answer
// would find it closed. With option 1 no debt is noted, because Await will not wait for the
// answer.
bool KynetSession::BeginRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint8_t commandSet,
                                PktBuffer* data) {
    if (!TakeFreshAddress()) return false;
    ResetRecord();
    record_.dataLength = static_cast<uint8_t>(data != nullptr ? data->TotalLength() : 0);
    record_.kind = 0;
    record_.command = command;
    record_.commandSet = commandSet;
    record_.protocolClass = protocolClass;
    record_.service = service;
    // Owed from before it goes out, so that no answer can come first.
    if (IKynetTxProtocol* tx = tx_; tx != nullptr && option_ != 1) tx->OweAnswer(localAddress_);
    mailbox_.Open(localAddress_, expectAck_ ? ReplyMailbox::kTakeEveryKind : command, protocolClass, service);
    // The wider filter holds for one request; the next one is opened with its own command again.
    expectAck_ = false;
    return true;
}

uint32_t KynetSession::SendBasicRequest(uint8_t protocolClass, uint8_t service, uint8_t command, PktBuffer* data) {
    // A basic request carries no command set, so the record gets the default of a new
    // MessageRecord.
    if (!BeginRequest(protocolClass, service, command, MessageRecord().commandSet, data)) return rc::AnswersOwed;
    IKynetTxProtocol* tx = tx_;
    if (tx == nullptr) return rc::CommunicationFailure;
    SendDeadline deadline(StartRequestClock());
    const uint32_t r = tx->SendBasicRequest(protocolClass, service, command, localAddress_, data);
    // A refused request will get no answer, so the debt noted in BeginRequest is withdrawn; left
    // alone it would stand with nothing to end it.
    if (SendRefused(r)) tx->ForgoAnswer(localAddress_);
    return r;
}

// Takes the same steps as SendBasicRequest, so a change to the debt or the deadline belongs in
// both.
uint32_t KynetSession::SendExtendedRequest(uint8_t protocolClass, uint8_t service, uint8_t command,
                                           uint8_t commandSet, PktBuffer* data) {
    if (!BeginRequest(protocolClass, service, command, commandSet, data)) return rc::AnswersOwed;
    IKynetTxProtocol* tx = tx_;
    if (tx == nullptr) return rc::CommunicationFailure;
    SendDeadline deadline(StartRequestClock());
    const uint32_t r = tx->SendExtendedRequest(protocolClass, service, command, commandSet, localAddress_, data);
    if (SendRefused(r)) tx->ForgoAnswer(localAddress_);
    return r;
}

// Fixes one instant that bounds the send and also ends the first wait, so time spent sending comes
// out of the reply time-out. With a time-out of 1000 ms and a send that takes 300 ms, the first
// wait has 700 ms left.
SendDeadline::Clock::time_point KynetSession::StartRequestClock() {
    firstWaitDue_ = SendDeadline::Clock::now() + std::chrono::milliseconds(replyTimeout_.load());
    firstWaitPending_ = true;
    return firstWaitDue_;
}

// Clears the first-wait flag, so it must be called once per wait. Further parts of an answer each
// get the full time-out.
uint32_t KynetSession::WaitBudget() {
    if (!firstWaitPending_) return replyTimeout_;
    // The first answer after a send: the time-out counts from the send.
    firstWaitPending_ = false;
    // Rounding up keeps a remainder of 0.4 ms as 1 ms. If the due time has passed the difference
    // is negative, and the next line turns it into 0 before it could become a huge unsigned wait.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(firstWaitDue_ - SendDeadline::Clock::now()).count();
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

// Both under the socket's delivery lock: an answer already queued for this
// request ended the debt, and one still to come will end it.
void KynetSession::OweFurtherPart() {
    if (IKynetTxProtocol* tx = tx_; tx != nullptr && option_ != 1)
        tx->OweAnswerAgainForBound(localAddress_, [this] { return mailbox_.HasQueued(); });
}

void KynetSession::OweAnswerBehindWrongKind() {
    // The request's own answer comes right behind (a node that sends another
    // code first) or not at all: owed until the node answers anything, and no
    // longer than the request waits.
    if (IKynetTxProtocol* tx = tx_; tx != nullptr && option_ != 1)
        tx->OweAnswerAgainUntilNextAnswer(localAddress_, std::chrono::milliseconds(replyTimeout_.load()),
                                          [this] { return mailbox_.HasQueued(); });
}

// Withdraws the debt of the current request when its answer will not be waited for.
void KynetSession::AwaitNoAnswer() {
    if (IKynetTxProtocol* tx = tx_) tx->ForgoAnswer(localAddress_);
}

// Takes one answer and lets the reader judge it on the caller's thread. The first-wait flag has to
// be tested before WaitBudget clears it: while it is set the debt from BeginRequest still covers
// this answer, and afterwards each further part needs a new one.
uint32_t KynetSession::Await(const AnswerReader& read) {
    if (option_ == 1) return rc::SendOnly;
    // The first answer has been owed since the request went out; a further
    // one (the next part of a multi-part answer) from the start of its wait.
    if (!firstWaitPending_) OweFurtherPart();
    MessageRecord reply;
    if (!mailbox_.Take(WaitBudget(), reply)) {
        // The debt stays as it is: ended if the answer came meanwhile, else
        // standing until it comes or lapses.
        if (waitOverHook_) waitOverHook_();
        return rc::Timeout;
    }
    // Only the answer's own fields are taken over; class, target and command stay those of the
    // request. The copy is made before the reader runs and remains after the return, so callers
    // can read values that came with an error.
    record_.severity = reply.severity;
    record_.code = reply.code;
    record_.kind = reply.kind;
    record_.service = reply.service;
    record_.source = reply.source;
    record_.destination = reply.destination;
    record_.dataLength = reply.dataLength;
    std::memcpy(record_.data, reply.data, reply.dataLength);
    // Read while the request is still open, so that its own answer, if it
    // already came behind this one, is seen queued.
    const uint32_t r = read(record_);
    // The reader's UnexpectedValue means that what arrived was not the answer sought, so the right
    // one may still be on its way.
    if (r == rc::UnexpectedValue) OweAnswerBehindWrongKind();
    return r;
}

// Class 0, severity 2 and code 11 pack to 0x0002000B. The class is the request's, since Await does
// not copy it from the answer.
uint32_t KynetSession::RecordCode() const {
    return MakeResultCode(record_.protocolClass, record_.severity, record_.code);
}

// Only waits; the request must already have gone out. A short message means Success, while a
// kind-2 reply gives its packed code whatever its severity, so even information 3 comes back as
// 0x00000003 and not as Success.
uint32_t KynetSession::SendAndWaitAck() {
    return Await([this](const MessageRecord& answer) { return answer.kind == 2 ? RecordCode() : rc::Success; });
}

uint32_t KynetSession::WaitReply(uint8_t severity, uint16_t code, const AnswerReader& read) {
    return Await([&](const MessageRecord& answer) -> uint32_t {
        // An acknowledgement is no reply: another request's answer.
        if (answer.kind == 1) return rc::UnexpectedValue;
        // Another reply is not read, but its code is returned and its data stays in record_, where
        // the resource and publish requests find the values that accompany an error.
        if (answer.severity != severity || answer.code != code) return RecordCode();
        // Without a reader the matching severity and code are enough.
        return read ? read(answer) : rc::Success;
    });
}

// Turns every accepted send result into Success, so callers compare against one value. The segment
// lives in this stack frame and is gone when the call returns; with length 0 it is not passed at
// all.
uint32_t KynetSession::SendCoreRequest(uint8_t command, const uint8_t* data, uint32_t length) {
    PktBuffer segment(data, length);
    const uint32_t r =
        SendExtendedRequest(kCoreClass, kCoreRequestService, command, 0, length > 0 ? &segment : nullptr);
    return SendRefused(r) ? r : rc::Success;
}

// ---- core requests -----------------------------------------------------------------

#define KY_NODE_ONLY()                                  \
    do {                                                \
        if (IsGroupSession()) return rc::SocketMismatch; \
    } while (0)

// Declares the scope directly in the calling function, so the mailbox stays open through the wait
// that follows. Enclosed in a block of its own, the macro would close the mailbox before the
// answer came. For the same reason it can stand only once in a function.
#define KY_SEND(command, data, length)                             \
    RequestScope scope(*this);                                     \
    if (uint32_t sent = SendCoreRequest(command, data, length); sent != rc::Success) return sent

uint32_t KynetSession::TxDeviceInfoRequest(uint8_t first[3], uint32_t& value, uint8_t second[3], char* name,
                                           uint32_t capacity) {
    KY_NODE_ONLY();
    KY_SEND(0, nullptr, 0);
    return WaitReply(0, 1, [&](const MessageRecord& answer) -> uint32_t {
        // Tested before an output is written, so a short answer leaves the caller's variables as
        // they were.
        if (answer.dataLength < CoreReplyCoder::kDeviceInfoLength) return rc::UnexpectedValue;
        const uint8_t* d = answer.data;
        if (first != nullptr) std::memcpy(first, d, 3);
        value = bytes::Get32(d + 3);
        // Bytes 7 and 8 lie between the address and this field and are skipped.
        if (second != nullptr) std::memcpy(second, d + 9, 3);
        if (name != nullptr && capacity > 0) {
            // The name field has 24 bytes. With a capacity of 10 and no zero among the ten bytes
            // copied, the last is overwritten, leaving nine characters and a terminator.
            const uint32_t n = capacity < 24 ? capacity : 24;
            std::memcpy(name, d + 12, n);
            if (std::memchr(name, 0, n) == nullptr) name[n - 1] = 0;
        }
        return rc::Success;
    });
}

uint32_t KynetSession::TxQueryDeviceRequest(KynetQueryHandler& handler) {
    KY_NODE_ONLY();
    KY_SEND(0, nullptr, 0);
    // Here the handler is called on the caller's own thread, from within the wait; in
    // TxQueryRequest it is called on the receive thread.
    return WaitReply(0, 1, [&](const MessageRecord& answer) {
        DispatchDeviceInfo(handler, answer.source, answer.data, answer.dataLength);
        return rc::Success;
    });
}

uint32_t KynetSession::TxQueryRequest(KynetQueryHandler& handler, uint32_t seconds) {
    if (!IsGroupSession()) {
        handler.RxQueryError(address_, KynetQueryStatus{0});
        return rc::Success;
    }
    {
        std::lock_guard<std::mutex> guard(queryMutex_);
        // Set before the request goes out, so that the first answer already finds the handler.
        queryHandler_ = &handler;
    }
    RequestScope scope(*this);
    const uint32_t sent = SendBasicRequest(kCoreClass, kCoreRequestService, 0, nullptr);
    // Sleeps for the full time however many answers come in, because OnReply delivers them to the
    // handler and none ends the query. A refused send skips the wait.
    if (!SendRefused(sent)) std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // From here on no receive thread reaches the handler.
    std::lock_guard<std::mutex> guard(queryMutex_);
    queryHandler_ = nullptr;
    return SendRefused(sent) ? sent : rc::Success;
}

uint32_t KynetSession::TxCoreRequest1(uint16_t& value, uint8_t sixBytes[6]) {
    KY_NODE_ONLY();
    KY_SEND(1, nullptr, 0);
    return WaitReply(0, 2, [&](const MessageRecord& answer) -> uint32_t {
        // Two bytes for the value and six that follow; a shorter answer changes neither output.
        if (answer.dataLength < 8) return rc::UnexpectedValue;
        value = bytes::Get16(answer.data);
        if (sixBytes != nullptr) std::memcpy(sixBytes, answer.data + 2, 6);
        return rc::Success;
    });
}

uint32_t KynetSession::TxCoreRequest2(uint16_t value, const uint8_t sixBytes[6]) {
    KY_NODE_ONLY();
    uint8_t body[8] = {};
    bytes::Put16(body, value);
    // With a null pointer the six bytes go out as zeros.
    if (sixBytes != nullptr) std::memcpy(body + 2, sixBytes, 6);
    KY_SEND(2, body, sizeof body);
    return SendAndWaitAck();
}

uint32_t KynetSession::TxCoreRequest3() {
    KY_NODE_ONLY();
    KY_SEND(3, nullptr, 0);
    return SendAndWaitAck();
}

uint32_t KynetSession::TxPingRequest() {
    KY_NODE_ONLY();
    KY_SEND(4, nullptr, 0);
    return SendAndWaitAck();
}

uint32_t KynetSession::TxCoreRequest6(uint32_t value, uint8_t byte) {
    KY_NODE_ONLY();
    // The single byte leads and the value follows at offset 1: byte 9 with value 0x01020304 is
    // sent as 09 01 02 03 04.
    uint8_t body[5] = {byte};
    bytes::Put32(body + 1, value);
    KY_SEND(6, body, sizeof body);
    return SendAndWaitAck();
}

uint32_t KynetSession::TxCoreRequest7(uint8_t& count, uint8_t* pairs, uint32_t pairCapacity) {
    KY_NODE_ONLY();
    // Cleared ahead of the send, so a failed request reports no pairs.
    count = 0;
    KY_SEND(7, nullptr, 0);
    return WaitReply(0, 5, [&](const MessageRecord& answer) -> uint32_t {
        if (answer.dataLength < 1) return rc::UnexpectedValue;
        uint32_t r = rc::Success;
        uint32_t n = answer.data[0];
        // The announced count is held to the pairs that arrived: 6 data bytes hold (6 - 1) / 2 = 2
        // pairs even if the first byte says 5, and the odd byte is ignored.
        const uint32_t present = (answer.dataLength - 1u) / 2u;
        if (n > present) n = present;
        if (pairs == nullptr) pairCapacity = 0;
        // A small buffer still receives the pairs that fit, together with BufferOverflow. A null
        // buffer counts as room for none.
        if (n > pairCapacity) {
            n = pairCapacity;
            r = rc::BufferOverflow;
        }
        if (n > 0) std::memcpy(pairs, answer.data + 1, 2 * n);
        count = static_cast<uint8_t>(n);
        return r;
    });
}

uint32_t KynetSession::TxRebootRequest() {
    KY_NODE_ONLY();
    KY_SEND(8, nullptr, 0);
    return SendAndWaitAck();
}

uint32_t KynetSession::TxCoreRequest10(uint8_t a, uint8_t b, uint8_t length, const uint8_t* data) {
    KY_NODE_ONLY();
    if (length > 0 && data == nullptr) return rc::BadValue;
    const uint8_t head[3] = {a, b, length};
    PktBuffer tail(data, length);
    // The head is chained in front of the caller's bytes, which KY_SEND cannot do with its single
    // block; the scope and the refusal test are therefore written out. The tail is declared first
    // because the head refers to it. With length 0 the head goes alone.
    PktBuffer first(head, sizeof head, length > 0 ? &tail : nullptr);
    RequestScope scope(*this);
    const uint32_t sent = SendExtendedRequest(kCoreClass, kCoreRequestService, 10, 0, &first);
    if (SendRefused(sent)) return sent;
    return SendAndWaitAck();
}

uint32_t KynetSession::TxCoreRequest14(const char* text) {
    KY_NODE_ONLY();
    if (text == nullptr) return rc::BadValue;
    // The search stops after 24 bytes, so a text without a terminator is not read beyond them. 23
    // characters pass and go out as 24 bytes with their zero.
    const size_t length = strnlen(text, 24);
    if (length >= 24) return rc::BadValue;
    KY_SEND(14, reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length + 1));
    return SendAndWaitAck();
}

uint32_t KynetSession::TxCoreRequest15(uint16_t id) {
    KY_NODE_ONLY();
    uint8_t body[2];
    bytes::Put16(body, id);
    KY_SEND(15, body, sizeof body);
    // Sends the same command as TxPublishInfoRequest but takes no text: it succeeds when
    // information 8 comes first, and an information 7 part comes back as 0x00000007.
    return WaitReply(0, 8);
}

uint32_t KynetSession::TxPublishInfoRequest(uint16_t id, char* buffer, uint32_t& capacity) {
    KY_NODE_ONLY();
    // Null with a capacity of 0 is allowed; a text that has characters then ends in BufferOverflow
    // with nothing copied.
    if (buffer == nullptr && capacity > 0) return rc::BadValue;
    uint8_t body[2];
    bytes::Put16(body, id);
    KY_SEND(15, body, sizeof body);
    return CollectParts(7, false, id, 0, buffer, capacity);
}

uint32_t KynetSession::TxCoreRequest16() {
    KY_NODE_ONLY();
    KY_SEND(16, nullptr, 0);
    return SendAndWaitAck();
}

uint32_t KynetSession::TxGetResourceIDRequest(uint32_t& id, uint16_t& lease, uint8_t byte) {
    KY_NODE_ONLY();
    uint8_t body[3];
    // lease works both ways: its incoming value is sent, and the answer's value replaces it.
    bytes::Put16(body, lease);
    body[2] = byte;
    KY_SEND(18, body, sizeof body);
    const uint32_t r = WaitReply(0, 9, [&](const MessageRecord& answer) -> uint32_t {
        if (answer.dataLength < 6) return rc::UnexpectedValue;
        id = bytes::Get32(answer.data);
        lease = bytes::Get16(answer.data + 4);
        return rc::Success;
    });
    // Error 11 can bring a 16-bit lease of its own. It is handed to the caller while the result
    // stays 0x0002000B, so lease may change although the request failed.
    if (r == MakeResultCode(0, 2, 11) && record_.dataLength >= 2) {
        lease = bytes::Get16(record_.data);
    }
    return r;
}

uint32_t KynetSession::TxRefreshResourceIDRequest(uint32_t id, uint16_t& lease) {
    KY_NODE_ONLY();
    uint8_t body[6];
    bytes::Put32(body, id);
    bytes::Put16(body + 4, lease);
    KY_SEND(19, body, sizeof body);
    const uint32_t r = WaitReply(0, 9, [&](const MessageRecord& answer) -> uint32_t {
        // The answer must repeat the id that was sent. The length is tested first, so the id is
        // read only when its bytes are there.
        if (answer.dataLength < 6 || bytes::Get32(answer.data) != id) return rc::UnexpectedValue;
        lease = bytes::Get16(answer.data + 4);
        return rc::Success;
    });
    // Error 11 updates lease here in the same way as in TxGetResourceIDRequest.
    if (r == MakeResultCode(0, 2, 11) && record_.dataLength >= 2) {
        lease = bytes::Get16(record_.data);
    }
    return r;
}

uint32_t KynetSession::TxReleaseResourceIDRequest(uint32_t id) {
    KY_NODE_ONLY();
    uint8_t body[4];
    bytes::Put32(body, id);
    KY_SEND(20, body, sizeof body);
    return SendAndWaitAck();
}

uint32_t KynetSession::TxRegisterPublishIDRequest(uint32_t id, uint16_t value, uint8_t& verbosity,
                                                  uint32_t& interval) {
    KY_NODE_ONLY();
    // Four bytes of id, two of value, one of verbosity and four of interval make 11; the answer is
    // read with the same layout.
    uint8_t body[11];
    bytes::Put32(body, id);
    bytes::Put16(body + 4, value);
    body[6] = verbosity;
    bytes::Put32(body + 7, interval);
    KY_SEND(21, body, sizeof body);
    const uint32_t r = WaitReply(0, 10, [&](const MessageRecord& answer) -> uint32_t {
        const uint8_t* d = answer.data;
        // An answer for another id or value is not this request's, so verbosity and interval stay
        // unchanged.
        if (answer.dataLength < 11 || bytes::Get32(d) != id || bytes::Get16(d + 4) != value)
            return rc::UnexpectedValue;
        verbosity = d[6];
        interval = bytes::Get32(d + 7);
        return rc::Success;
    });
    const uint8_t* d = record_.data;
    // Two errors each bring one of the in-out values: 0x0002000F a four-byte interval, 0x0002000E
    // a verbosity byte. The error is still returned, so the caller must look at the code to know
    // which value was replaced.
    if (r == MakeResultCode(0, 2, 15) && record_.dataLength >= 4) {
        interval = bytes::Get32(d);
    } else if (r == MakeResultCode(0, 2, 14) && record_.dataLength >= 1) {
        verbosity = d[0];
    }
    return r;
}

uint32_t KynetSession::TxUnRegisterPublishIDRequest(uint32_t id, uint16_t value) {
    KY_NODE_ONLY();
    uint8_t body[6];
    bytes::Put32(body, id);
    bytes::Put16(body + 4, value);
    KY_SEND(22, body, sizeof body);
    return SendAndWaitAck();
}

uint32_t KynetSession::TxPublishDiagnosticRequest(uint16_t id, uint8_t verbosity, char* buffer, uint32_t& capacity) {
    KY_NODE_ONLY();
    if (buffer == nullptr && capacity > 0) return rc::BadValue;
    // Has the shape of a diagnostic part's header, with index and count left at zero.
    uint8_t body[5] = {0, 0, verbosity, 0, 0};
    bytes::Put16(body, id);
    KY_SEND(23, body, sizeof body);
    return CollectParts(11, true, id, verbosity, buffer, capacity);
}

// Gathers parts until the text ends, which the two forms show differently. A publish text ends
// with information 8, which WaitReply returns as a code other than Success; a diagnostic text ends
// with the part whose index reaches the count. The buffer and capacity are written only after
// that, so a time-out midway leaves both untouched.
uint32_t KynetSession::CollectParts(uint16_t code, bool diagnostic, uint16_t id, uint8_t verbosity, char* buffer,
                                    uint32_t& capacity) {
    const uint32_t room = buffer != nullptr ? capacity : 0;
    std::string text;  // at most `room` bytes are kept
    // Counts the characters that no longer fit as well, so that the end of the function can tell a
    // cut text from one that filled the buffer.
    uint64_t total = 0;
    uint32_t r = rc::Success;
    bool tooMany = false;
    for (uint32_t parts = 0;; ++parts) {
        // Tested before the wait, so no 256th answer is awaited. A publish text must therefore
        // bring its information 8 within the first 255 answers.
        if (parts == kMaxParts) {
            tooMany = true;
            break;
        }
        uint8_t index = 0, count = 0;
        r = WaitReply(0, code, [&](const MessageRecord& part) -> uint32_t {
            const uint8_t* chars = part.data;
            uint32_t length = part.dataLength;
            if (diagnostic) {
                if (length < CoreReplyCoder::kDiagnosticHeader) return rc::UnexpectedValue;
                // An id of 0 in the request accepts parts with whatever id they carry; the
                // verbosity must match in either case.
                if ((id != 0 && bytes::Get16(chars) != id) || chars[2] != verbosity) return rc::UnexpectedValue;
                index = chars[3];
                count = chars[4];
                chars += CoreReplyCoder::kDiagnosticHeader;
                length -= CoreReplyCoder::kDiagnosticHeader;
            }
            // Only the zero added to each part is dropped. PublishInfoParts turns "abc" into five
            // bytes, of which four are kept, the last being the text's own zero.
            if (length > 0) --length;  // the part's terminating zero
            total += length;
            if (text.size() < room)
                text.append(reinterpret_cast<const char*>(chars), std::min<size_t>(length, room - text.size()));
            return rc::Success;
        });
        if (r != rc::Success) break;
        // Less-or-equal, so a count of 0 ends the text instead of starting another wait.
        if (diagnostic && count <= index) break;
    }
    // After too many parts r is still Success, and the publish test below would return it before
    // the buffer had been filled.
    if (!tooMany) {
        if (!diagnostic && r != MakeResultCode(0, 0, 8)) return r;  // the text must end with information 8
        if (diagnostic && r != rc::Success) return r;
    }
    const uint32_t copied = static_cast<uint32_t>(text.size());
    if (copied > 0) std::memcpy(buffer, text.data(), copied);
    // A diagnostic text has no zero of its own, so one is placed behind it if there is room; if it
    // fills the buffer, its last character gives way. A complete publish text already ends in
    // zero, so the overwrite below alters it only when it was cut.
    if (diagnostic && copied < room)
        buffer[copied] = 0;
    else if (copied > 0)
        buffer[copied - 1] = 0;
    else if (room > 0)
        buffer[0] = 0;  // an empty text still leaves a terminated buffer
    // Counts the bytes copied, without a zero placed behind a diagnostic text.
    capacity = copied;
    if (tooMany || total > room) return rc::BufferOverflow;
    // With room for 10, a total of 10 gives Success, 7 gives BufferUnderflow with the whole text
    // in the buffer, and 12 gives BufferOverflow with ten bytes copied.
    return total < room ? rc::BufferUnderflow : rc::Success;
}

#undef KY_SEND
#undef KY_NODE_ONLY

// ---- core replies and events ------------------------------------------------------

uint32_t KynetSession::SendCoreReplyPacket(uint32_t destination, uint32_t target, uint8_t severity, uint16_t code,
                                           const uint8_t* data, uint32_t length) {
    // Uses neither record_ nor the mailbox nor the debts, so the receive thread can answer a peer
    // while a caller waits for its own request.
    IKynetTxProtocol* tx = tx_;
    if (tx == nullptr) return rc::CommunicationFailure;
    PktBuffer segment(data, length);
    return tx->SendReply(destination, kCoreClass, kCoreReplyService, severity, code, target,
                         length > 0 ? &segment : nullptr);
}

uint32_t KynetSession::SendCoreAck(uint32_t destination, uint32_t target, PktBuffer* data) {
    IKynetTxProtocol* tx = tx_;
    if (tx == nullptr) return rc::CommunicationFailure;
    return tx->SendShortMessage(destination, kCoreClass, kCoreRequestService, target, data);
}

uint32_t KynetSession::SendDeviceInfoReply(uint32_t destination, uint32_t target, const uint8_t first[3],
                                           uint32_t address, const uint8_t second[3], const char* name) {
    // DeviceInfo copies three bytes from both pointers without a test, so a null is replaced by
    // zeros here; it handles a null name itself.
    static const uint8_t kZero[3] = {};
    const auto body = CoreReplyCoder::DeviceInfo(first != nullptr ? first : kZero, address,
                                                 second != nullptr ? second : kZero, name);
    return SendCoreReplyPacket(destination, target, 0, 1, body.data(), static_cast<uint32_t>(body.size()));
}

uint32_t KynetSession::SendCoreReply2(uint32_t destination, uint32_t target, uint16_t value, const uint8_t sixBytes[6]) {
    uint8_t body[8] = {};
    bytes::Put16(body, value);
    if (sixBytes != nullptr) std::memcpy(body + 2, sixBytes, 6);
    return SendCoreReplyPacket(destination, target, 0, 2, body, sizeof body);
}

uint32_t KynetSession::SendCoreReply3(uint32_t destination, uint32_t target) {
    return SendCoreReplyPacket(destination, target, 0, 3, nullptr, 0);
}

uint32_t KynetSession::SendCoreReply4(uint32_t destination, uint32_t target, uint32_t) {
    return SendCoreReplyPacket(destination, target, 0, 4, nullptr, 0);
}

uint32_t KynetSession::SendProtocolsReply(uint32_t destination, uint32_t target) {
    return SendCoreReplyPacket(destination, target, 0, 5, CoreReplyCoder::kProtocols,
                               sizeof CoreReplyCoder::kProtocols);
}

uint32_t KynetSession::SendCoreReply6(uint32_t destination, uint32_t target, uint16_t value) {
    uint8_t body[2];
    bytes::Put16(body, value);
    return SendCoreReplyPacket(destination, target, 0, 6, body, sizeof body);
}

uint32_t KynetSession::SendPublishInfo(uint32_t destination, uint32_t target, const char* text) {
    for (const auto& part : CoreReplyCoder::PublishInfoParts(text)) {
        const uint32_t r =
            SendCoreReplyPacket(destination, target, 0, 7, part.data(), static_cast<uint32_t>(part.size()));
        // If a part fails, the closing information 8 is not sent, so the receiver cannot take the
        // shortened text for a complete one.
        if (r != kPassedOn) return r;
    }
    return SendCoreReplyPacket(destination, target, 0, 8, nullptr, 0);
}

uint32_t KynetSession::SendResourceIDReply(uint32_t destination, uint32_t target, uint32_t id, uint16_t lease) {
    // The six bytes match what the two resource requests demand of an answer, so this layout and
    // their readers must change together.
    uint8_t body[6];
    bytes::Put32(body, id);
    bytes::Put16(body + 4, lease);
    return SendCoreReplyPacket(destination, target, 0, 9, body, sizeof body);
}

uint32_t KynetSession::SendRegisterPublishIDReply(uint32_t destination, uint32_t target, uint32_t id, uint16_t value,
                                                  uint8_t verbosity, uint32_t interval) {
    // Repeats the request's layout, because TxRegisterPublishIDRequest compares the id and value
    // at these offsets.
    uint8_t body[11];
    bytes::Put32(body, id);
    bytes::Put16(body + 4, value);
    body[6] = verbosity;
    bytes::Put32(body + 7, interval);
    return SendCoreReplyPacket(destination, target, 0, 10, body, sizeof body);
}

uint32_t KynetSession::TxPublishDiagnosticEvent(uint32_t destination, uint32_t target, uint16_t id, uint8_t verbosity,
                                                const char* text, uint32_t textLength) {
    const auto parts = CoreReplyCoder::DiagnosticParts(id, verbosity, text, textLength);
    // No parts means that the text needs more than 255 of them; nothing has been sent at this
    // point.
    if (parts.empty()) return rc::BadValue;
    uint32_t r = kPassedOn;
    for (const auto& part : parts) {
        r = SendCoreReplyPacket(destination, target, 0, 11, part.data(), static_cast<uint32_t>(part.size()));
        // Stops at the first failure and returns its result. The receiver then lacks the part
        // whose index equals the count and does not see the text as finished.
        if (r != kPassedOn) break;
    }
    return r;
}

// Defines one method per use, for replies that consist of severity and code alone.
#define KY_EMPTY_REPLY(name, severity, code)                           \
    uint32_t KynetSession::name(uint32_t destination, uint32_t target) { \
        return SendCoreReplyPacket(destination, target, severity, code, nullptr, 0); \
    }

// SendCoreWarning below has the same severity and code, so both send an identical packet. Errors
// 11, 14 and 15 go out without data here, and a requester that receives them keeps its own lease,
// verbosity or interval.
KY_EMPTY_REPLY(SendCoreWarning1, 1, 1)
KY_EMPTY_REPLY(SendCoreWarning2, 1, 2)
KY_EMPTY_REPLY(SendCoreWarning4, 1, 4)
KY_EMPTY_REPLY(SendCoreWarning, 1, 1)
KY_EMPTY_REPLY(SendCoreError1, 2, 1)
KY_EMPTY_REPLY(SendCoreError2, 2, 2)
KY_EMPTY_REPLY(SendCoreError3, 2, 3)
KY_EMPTY_REPLY(SendCoreError4, 2, 4)
KY_EMPTY_REPLY(SendCoreError5, 2, 5)
KY_EMPTY_REPLY(SendCoreError6, 2, 6)
KY_EMPTY_REPLY(SendCoreError7, 2, 7)
KY_EMPTY_REPLY(SendCoreError11, 2, 11)
KY_EMPTY_REPLY(SendCoreError12, 2, 12)
KY_EMPTY_REPLY(SendCoreError13, 2, 13)
KY_EMPTY_REPLY(SendCoreError14, 2, 14)
KY_EMPTY_REPLY(SendCoreError15, 2, 15)
KY_EMPTY_REPLY(SendCoreError16, 2, 16)
KY_EMPTY_REPLY(SendCoreError17, 2, 17)
KY_EMPTY_REPLY(SendCoreError18, 2, 18)
KY_EMPTY_REPLY(SendCoreError19, 2, 19)

#undef KY_EMPTY_REPLY

uint32_t KynetSession::SendCoreNothing(uint32_t, uint32_t) { return kPassedOn; }

}  // namespace ky
