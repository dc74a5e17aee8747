/*
 * Carries out the product requests of a session and takes in the product messages that arrive for
 * it. A request checks its arguments, opens a RequestEnd guard, sends, and then waits for an
 * acknowledgement or for a reply that a small reader function parses. The answers come in through
 * OnShortMessage and OnReply, which show them to the event handler first and then offer them to
 * the waiting request. Requests from the other side go to a decoder chosen by command set, or, for
 * group requests, through DecodeGroupRequest to the request handler. The session lock guards the
 * handlers, the decoder table and the two list buffers.
 */
#include "KynetCorvaneSession.h"

#include "CorvaneEventDecoder.h"
#include "KynetBytes.h"
#include "NodeRequestCoder.h"
#include "direct/DeviceClassAnyRequestDecoder.h"
#include "direct/IKynetCVDirectRequestDecoder.h"
#include "direct/IKynetCVRequestHandler.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/ResultCode.h"

#include <mutex>
#include <new>

namespace ky {
namespace {

using C = NodeRequestCoder;

// Index of a product decoder: set 0 -> 0, sets 64 to 78 -> 79 - set; else -1.
int DecoderIndex(uint32_t commandSet) {
    if (commandSet == 0) return 0;
    // The order is reversed: set 64 gives 15, set 72 gives 7 and set 78 gives 1, so index 0 stays
    // free for set 0 and the table needs 16 slots. Sets 1 to 63 have no slot.
    if (commandSet >= 64 && commandSet <= 78) return static_cast<int>(79 - commandSet);
    return -1;
}

// Ends the request in progress however the operation returns, so that an
// answer arriving between two requests is dropped (one arriving during the
// next request is kept out by that request's fresh local address).
class RequestEnd {
public:
    // Must be a named local, since a temporary would end the request at once. The operations
    // create it after their argument checks, so a call that is turned down early does not end a
    // request it never began.
    explicit RequestEnd(KynetSession& session) : session_(session) {}
    ~RequestEnd() { session_.EndRequest(); }

private:
    KynetSession& session_;
};

// Returns from the function that uses it, so it fits only members that return a result code. The
// do/while makes it one statement that takes a semicolon.
#define KY_NODE_ONLY()                                  \
    do {                                                \
        if (IsGroupSession()) return rc::SocketMismatch; \
    } while (0)

}  // namespace

// The base is told not to attach itself, because a packet arriving while the base is being built
// would find neither the overrides nor the members of this class.
KynetCorvaneSession::KynetCorvaneSession(uint32_t address, uint8_t option, IKynetSessionActivator* activator)
    : KynetSession(address, option, activator, DeferActivation{}) {
    // Attached only now that the whole session exists.
    Activate();
}

// Leaves the session unattached, for a class built on top of this one: Activate has to be called
// once that class's own members exist too.
KynetCorvaneSession::KynetCorvaneSession(uint32_t address, uint8_t option, IKynetSessionActivator* activator,
                                         DeferActivation)
    : KynetSession(address, option, activator, DeferActivation{}) {}

KynetCorvaneSession::~KynetCorvaneSession() {
    // Off the receive path first: no packet may reach the parts destroyed below.
    Deactivate();
    // Only decoders made by SetDirectRequestHandler are marked as owned. Those passed to
    // SetDirectRequestDecoder, and both handlers, still belong to the caller.
    for (uint32_t i = 0; i < kProductDecoderSlots; ++i)
        if (productDecoderOwned_[i]) delete productDecoders_[i];
}

// Returns whether a handler was set before. Events are decoded under the same lock, so once this
// returns no other thread is still inside the old handler, and its owner may then destroy it.
bool KynetCorvaneSession::SetEventHandler(IKynetCVEventHandler* handler) {
    std::lock_guard<CriticalSection> guard(SessionLock());
    const bool had = eventHandler_ != nullptr;
    eventHandler_ = handler;
    return had;
}

// This handler serves group requests only; requests to a node go to the decoder table. While it is
// null, OnGroupRequest drops what arrives.
bool KynetCorvaneSession::SetRequestHandler(IKynetCVRequestHandler* handler) {
    std::lock_guard<CriticalSection> guard(SessionLock());
    const bool had = requestHandler_ != nullptr;
    requestHandler_ = handler;
    return had;
}

// The caller keeps ownership, so the decoder has to live until it is replaced or the session is
// gone. Null empties the slot, after which OnRequest answers that command set with an error. A set
// without a slot returns false and changes nothing.
bool KynetCorvaneSession::SetDirectRequestDecoder(IKynetCVDirectRequestDecoder* decoder, uint32_t commandSet) {
    const int index = DecoderIndex(commandSet);
    if (index < 0) return false;
    std::lock_guard<CriticalSection> guard(SessionLock());
    // OnRequest runs a decoder under this lock, so the old one cannot be in use on another thread
    // while it is deleted.
    if (productDecoderOwned_[index]) delete productDecoders_[index];
    productDecoders_[index] = decoder;
    productDecoderOwned_[index] = false;
    return true;
}

// Wraps the handler in a decoder that the session owns and deletes; the handler itself stays the
// caller's. The decoder is created before the lock is taken, which keeps the allocation out of the
// locked part.
bool KynetCorvaneSession::SetDirectRequestHandler(IKynetCVRequestHandler* handler, uint32_t commandSet) {
    const int index = DecoderIndex(commandSet);
    if (index < 0) return false;
    auto* decoder = new (std::nothrow) DeviceClassAnyRequestDecoder(this, nullptr, this, handler);
    std::lock_guard<CriticalSection> guard(SessionLock());
    if (productDecoderOwned_[index]) delete productDecoders_[index];
    productDecoders_[index] = decoder;
    // If the allocation failed, the slot is empty and unowned, and OnRequest treats the command
    // set as one without a decoder.
    productDecoderOwned_[index] = decoder != nullptr;
    return true;
}

// ---- receiving ---------------------------------------------------------------

void KynetCorvaneSession::OnShortMessage(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                         uint8_t service, uint32_t target, uint8_t severity, uint16_t code,
                                         uint8_t dataLength, const uint8_t* data) {
    if (protocolClass != kProductClass) {
        KynetSession::OnShortMessage(source, destination, protocolClass, service, target, severity, code,
                                     dataLength, data);
        return;
    }
    // Read once, so that the address check and the offer below act on the same answer even if the
    // mode changes in between.
    const bool listening = IsListening();
    // A listening session takes messages for any target; otherwise only those for the current
    // local address pass, which keeps out late answers to an earlier request.
    if (target != GetLocalAddress() && !listening) return;
    {
        // The inner block releases the lock before OfferReply is called. The event handler has
        // therefore seen the message before the waiting request gets it.
        std::lock_guard<CriticalSection> guard(SessionLock());
        CorvaneEventDecoder::DecodeShortMessage(eventHandler_, source, destination, protocolClass, service, severity,
                                                code, data != nullptr ? dataLength : 0, data);
    }
    // A listening session sees other targets' traffic, so nothing it hears is offered as an
    // answer. The 1 marks a short message, where OnReply passes 2.
    if (!listening)
        OfferReply(source, destination, protocolClass, service, target, 1, severity, code, dataLength, data);
}

// Takes the same path as OnShortMessage, with the same address check and lock, but decodes the
// message as a status and offers it as kind 2.
void KynetCorvaneSession::OnReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                  uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength,
                                  const uint8_t* data) {
    if (protocolClass != kProductClass) {
        KynetSession::OnReply(source, destination, protocolClass, service, target, severity, code, dataLength, data);
        return;
    }
    const bool listening = IsListening();
    if (target != GetLocalAddress() && !listening) return;
    {
        std::lock_guard<CriticalSection> guard(SessionLock());
        CorvaneEventDecoder::DecodeStatus(eventHandler_, source, destination, protocolClass, service, severity, code,
                                          data != nullptr ? dataLength : 0, data);
    }
    if (!listening)
        OfferReply(source, destination, protocolClass, service, target, 2, severity, code, dataLength, data);
}

// Class 0 belongs to the base session and other foreign classes are dropped without an answer.
// Unlike the two functions above, this one does not compare the target with the local address.
void KynetCorvaneSession::OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                    uint32_t target, uint8_t command, uint8_t commandSet, uint8_t dataLength,
                                    const uint8_t* data) {
    if (protocolClass == 0) {
        KynetSession::OnRequest(source, destination, protocolClass, service, target, command, commandSet, dataLength,
                                data);
        return;
    }
    if (protocolClass != kProductClass) return;
    const int index = DecoderIndex(commandSet);
    // Held for the whole decoder call, so that the setters cannot replace or delete the decoder
    // while it runs.
    std::lock_guard<CriticalSection> guard(SessionLock());
    if (index >= 0 && productDecoders_[index] != nullptr) {
        productDecoders_[index]->OnRequest(source, destination, protocolClass, service, target, command, commandSet,
                                           data != nullptr ? dataLength : 0, data);
        return;
    }
    // Reached for a command set without a slot, such as 5, and for an empty slot: the sender gets
    // an error instead of silence.
    SendCoreError1(source, target);
}

void KynetCorvaneSession::OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                         uint8_t service, uint32_t target, uint8_t command, uint8_t dataLength,
                                         const uint8_t* data) {
    if (protocolClass == 0) {
        KynetSession::OnGroupRequest(source, destination, protocolClass, service, target, command, dataLength, data);
        return;
    }
    if (protocolClass != kProductClass) return;
    // DecodeGroupRequest relies on this lock and on the null check after it: it uses the handler
    // unchecked and fills the shared list buffers. Without a handler no error goes back, unlike in
    // OnRequest.
    std::lock_guard<CriticalSection> guard(SessionLock());
    if (requestHandler_ == nullptr) return;
    DecodeGroupRequest(destination, target, command, data != nullptr ? dataLength : 0, data);
}

void KynetCorvaneSession::DecodeGroupRequest(uint32_t destination, uint32_t target, uint8_t command, uint32_t length,
                                             const uint8_t* d) {
    using bytes::Get16;
    // The caller has made sure the handler is set. It has also turned null data into length 0, so
    // each case must test the length before it reads a byte. The lists handed out are the
    // session's own buffers, which the next request overwrites, so a handler must copy what it
    // wants to keep.
    IKynetCVRequestHandler& h = *requestHandler_;
    // The matrix number is the low 16 bits of the destination: 0x80000005 gives 5.
    const uint16_t vm = static_cast<uint16_t>(destination);
    // Two counted lists behind two BE16 counts (commands 0, 1, 9): usable
    // only when both lists are wholly present.
    auto twoLists = [&](uint16_t& first, uint16_t& second) {
        if (length < 4) return false;
        first = Get16(d);
        second = Get16(d + 2);
        // Each count is limited on its own first, which keeps the entries within the buffers.
        // Counts of 2 and 3 then need 4 + 2 x 5 = 14 bytes; with 13 the request is dropped before
        // anything is stored.
        if (first > 32 || second > 32 || 4u + 2u * (first + second) > length) return false;
        for (uint16_t i = 0; i < first; ++i) listA_[i] = Get16(d + 4 + 2 * i);
        for (uint16_t i = 0; i < second; ++i) listB_[i] = Get16(d + 4 + 2 * (first + i));
        return true;
    };
    // One list of such a pair on its own (commands 2 and 11, whose halves
    // are separate requests): its count 1 to 32 and its entries present. The
    // second list starts behind the first's announced entries.
    auto oneList = [&](bool second, uint16_t* list) -> uint16_t {
        if (length < 4) return 0;
        const uint32_t n = Get16(d + (second ? 2 : 0));
        // With counts 2 and 3 the second list starts at 4 + 2 x 2 = 8 and ends at 14. The first
        // count is not limited here, but even 65535 only moves the start to 131074, which fits 32
        // bits and fails the length test below.
        const uint32_t from = 4u + (second ? 2u * Get16(d) : 0u);
        if (n < 1 || n > 32 || from + 2u * n > length) return 0;
        for (uint32_t i = 0; i < n; ++i) list[i] = Get16(d + from + 2 * i);
        return static_cast<uint16_t>(n);
    };
    uint16_t a = 0, b = 0;
    switch (command) {
    case 0:
        // twoLists allows 32 entries in each list, while a switch allows 32 together: 20 inputs
        // and 20 outputs are read but not passed on.
        if (twoLists(a, b) && a + b <= 32) h.RxSwitchRequest(vm, target, a, listA_, b, listB_);
        return;
    case 1:
        // A status request uses the two-list layout with an empty first list; the outputs asked
        // about are in the second.
        if (twoLists(a, b) && b != 0 && a == 0) h.RxMultiStatusRequest(vm, target, listB_, b);
        return;
    case 2:
        // At most one of the two calls is made: the destination half is looked at only when the
        // source half yields no entries. Command 11 below differs in that both halves may be
        // passed on from one packet.
        if ((a = oneList(false, listA_)) != 0)
            h.RxSourceDisconnectRequest(vm, target, a, listA_);
        else if ((b = oneList(true, listB_)) != 0)
            h.RxDestinationDisconnectRequest(vm, target, b, listB_);
        return;
    case 3:
        if (length >= 2) h.RxExecuteGlobalPresetRequest(destination, target, Get16(d));
        // Unlike the other cases, this one passes on the whole destination instead of its low 16
        // bits.
        return;
    case 4: {
        if (length < 4 || d[0] != 0 || d[1] != 0) return;
        const uint16_t n = Get16(d + 2);
        // Three presets need 4 + 2 x 3 = 10 bytes. A count of 0 is accepted and reaches the
        // handler as an empty list.
        if (n > 32 || 4u + 2u * n > length) return;
        for (uint16_t i = 0; i < n; ++i) listA_[i] = Get16(d + 4 + 2 * i);
        h.RxExecuteLocalPresetsRequest(vm, target, n, listA_);
        return;
    }
    case 6:
        h.RxGetMatrixInfoRequest(vm, target);
        return;
    case 8:
        h.RxDisconnectAllRequest(vm, target);
        return;
    case 9:
        if (twoLists(a, b) && a + b <= 32) h.RxCommand9Request(vm, target, a, listA_, b, listB_);
        return;
    case 10:
        if (length >= 4) h.RxGetSwitchListRequest(vm, target, Get16(d), Get16(d + 2));
        return;
    case 11:
        if ((a = oneList(false, listA_)) != 0) h.RxCommand11ARequest(vm, target, a, listA_);
        if ((b = oneList(true, listB_)) != 0) h.RxCommand11BRequest(vm, target, b, listB_);
        return;
    case 12: {
        // Byte 0 is the mode, byte 1 the channel type, bytes 2 and 3 the value, byte 4 the count,
        // and the channels follow from 5. Four channels thus need 5 + 2 x 4 = 13 bytes.
        if (length < 5) return;
        const uint8_t n = d[4];
        if (n > 32 || 5u + 2u * n > length || d[1] > 1) return;
        for (uint8_t i = 0; i < n; ++i) listA_[i] = Get16(d + 5 + 2 * i);
        if (d[1] == 0)
            h.RxInputGainRequest(vm, target, d[0], Get16(d + 2), n, listA_);
        else
            h.RxOutputGainRequest(vm, target, d[0], Get16(d + 2), n, listA_);
        return;
    }
    case 13:
        if (length < 3) return;
        if (d[0] == 0)
            h.RxGetInputGainRequest(vm, target, Get16(d + 1));
        else if (d[0] == 1)
            h.RxGetOutputGainRequest(vm, target, Get16(d + 1));
        return;
    case 14:
        // Same layout as command 0 with one input and no outputs, so the input number stands at
        // offset 4. Other counts are ignored.
        if (length >= 6 && Get16(d) == 1 && Get16(d + 2) == 0) h.RxOneToAllRequest(vm, target, Get16(d + 4));
        return;
    case 15:
        if (length >= 5) h.RxGetNamespaceElementRequest(vm, target, d[0], Get16(d + 1), Get16(d + 3));
        return;
    case 16:
        if (length >= 3 && d[0] == 0) h.RxGetAvailablePresetsRequest(vm, target, Get16(d + 1));
        return;
    case 18:
        if (length >= 2) h.RxDefineGlobalPresetRequest(vm, target, Get16(d));
        return;
    case 28:
        if (length >= 8) h.RxGetVMValueRequest(vm, target, Get16(d), Get16(d + 2), Get16(d + 4), Get16(d + 6));
        return;
    // A command without a case is dropped with no answer to the sender.
    default:
        return;
    }
}

// ---- node requests -------------------------------------------------------------

uint32_t KynetCorvaneSession::SendNodeRequest(uint8_t command, const uint8_t* header, uint32_t headerLength,
                                              const uint8_t* extra, uint32_t extraLength) {
    // The segments are linked from back to front, so the tail has to exist before the head that
    // points to it. Both live on this stack frame and end with the call.
    PktBuffer tail(extra, extraLength);
    PktBuffer head(header, headerLength, extraLength > 0 ? &tail : nullptr);
    // With no header the extra bytes go out alone, and with neither there is no payload at all.
    PktBuffer* chain = headerLength > 0 ? &head : (extraLength > 0 ? &tail : nullptr);
    const uint32_t r =
        SendExtendedRequest(kProductClass, kProductService, command, C::kCommandSet, chain);
    // Folds every result that is not a refusal into Success, so callers need to compare with just
    // that one value.
    return SendRefused(r) ? r : rc::Success;
}

// The common path of a request: check the address kind and the size, send, then wait as `wait`
// says. A negative command set selects a basic request, otherwise an extended one is sent. `wait`
// is kAck, kNoWait or the code of the expected reply, and `read` is used only in the last case.
uint32_t KynetCorvaneSession::Exchange(Addressed addressed, int commandSet, uint8_t command, const uint8_t* payload,
                                       uint32_t length, int wait, const AnswerReader& read) {
    const uint32_t address = GetAddress();
    const bool group = IsGroupSession();
    switch (addressed) {
    case Addressed::Vm:
        if (!group) return rc::SocketMismatch;
        break;
    case Addressed::Node:
        if (group) return rc::SocketMismatch;
        break;
    case Addressed::VmOrAll:
        // 0x00FFFFFF has its top bit clear, so it does not count as a group address and has to be
        // let through by name.
        if (!group && address != 0x00FFFFFFu) return rc::SocketMismatch;
        break;
    case Addressed::Any:
        break;
    }
    // 89 bytes at most: the 16-byte header, the command byte (and the command set).
    const uint32_t room = commandSet < 0 ? 89 - 17 : 89 - 18;
    // The room is 72 bytes for a basic request and 71 for an extended one. A null payload is fine
    // as long as the length is 0.
    if (length > room || (length > 0 && payload == nullptr)) return rc::BadValue;
    RequestEnd end(*this);
    PktBuffer segment(payload, length);
    PktBuffer* chain = length > 0 ? &segment : nullptr;
    // Has to come before the send: the acknowledgement may arrive on another thread before this
    // one starts to wait.
    if (wait == kAck) ExpectAcknowledgement();
    const uint32_t sent =
        commandSet < 0
            ? SendBasicRequest(kProductClass, kProductService, command, chain)
            : SendExtendedRequest(kProductClass, kProductService, command, static_cast<uint8_t>(commandSet), chain);
    if (SendRefused(sent)) return sent;
    // Success here means only that the request went out, not that the other side carried it out.
    if (wait == kNoWait) {
        AwaitNoAnswer();
        return rc::Success;
    }
    if (wait == kAck) return SendAndWaitAck();
    return WaitReply(0, static_cast<uint16_t>(wait), read);
}

// Used by the node requests whose only answer is an acknowledgement. It checks the address kind
// itself, so callers without arguments of their own to check need no test.
uint32_t KynetCorvaneSession::SendNodeRequestAndAck(uint8_t command, const uint8_t* header, uint32_t headerLength,
                                                    const uint8_t* extra, uint32_t extraLength) {
    KY_NODE_ONLY();
    RequestEnd end(*this);
    ExpectAcknowledgement();
    const uint32_t sent = SendNodeRequest(command, header, headerLength, extra, extraLength);
    if (sent != rc::Success) return sent;
    return SendAndWaitAck();
}

uint32_t KynetCorvaneSession::TxSetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi,
                                                                    uint16_t sigProcID, uint16_t paramID,
                                                                    uint8_t width, uint8_t count,
                                                                    const uint8_t* value) {
    KY_NODE_ONLY();
    if (const uint32_t ok = C::CheckSigProc(width, count, false); ok != rc::Success) return ok;
    // Width 2 and count 5 make 10 bytes. These follow the header as a second segment, and a null
    // value is accepted only when the product is 0.
    const uint32_t valueBytes = static_cast<uint32_t>(width) * count;
    if (valueBytes > 0 && value == nullptr) return rc::BadValue;
    uint8_t header[C::kSigProcHeaderSize];
    C::SigProcHeader(header, direction, aspi, sigProcID, paramID, width, count);
    return SendNodeRequestAndAck(C::kSetSigProc, header, sizeof header, value, valueBytes);
}

uint32_t KynetCorvaneSession::TxGetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi,
                                                                    uint16_t sigProcID, uint16_t paramID,
                                                                    uint8_t width, uint8_t count, uint8_t* value) {
    KY_NODE_ONLY();
    if (const uint32_t ok = C::CheckSigProc(width, count, true); ok != rc::Success) return ok;
    if (static_cast<uint32_t>(width) * count > 0 && value == nullptr) return rc::BadValue;
    uint8_t header[C::kSigProcHeaderSize];
    C::SigProcHeader(header, direction, aspi, sigProcID, paramID, width, count);
    RequestEnd end(*this);
    if (const uint32_t sent = SendNodeRequest(C::kGetSigProc, header, sizeof header); sent != rc::Success) return sent;
    // The header just sent goes to the parser as well, to be matched against the echo in the
    // reply. The reader refers to locals of this function, so it may run only while the wait
    // lasts.
    return WaitReply(0, C::kSigProcReplyCode, [&](const MessageRecord& reply) {
        return C::ParseSigProcReply(header, width, count, reply.data, reply.dataLength, value);
    });
}

uint32_t KynetCorvaneSession::TxGetSlotIDsRequest(uint8_t kind, uint8_t b, uint16_t* ids, uint8_t& count) {
    KY_NODE_ONLY();
    const uint16_t code = C::SlotIDsReplyCode(kind);
    if (code == 0) return rc::BadValue;  // checked before anything goes out
    const uint8_t payload[2] = {kind, b};
    RequestEnd end(*this);
    if (const uint32_t sent = SendNodeRequest(C::kSlotIDs, payload, sizeof payload); sent != rc::Success) return sent;
    return WaitReply(0, code, [&](const MessageRecord& reply) {
        uint32_t n = 0;
        const uint32_t parsed = C::ParseSlotIDsReply(reply.data, reply.dataLength, ids, count, n);
        // On overflow the entries that fit are in the array, so the count is stored then too.
        // After any other failure the caller's count stays as it was.
        if (parsed == rc::Success || parsed == rc::PacketOverflow) count = static_cast<uint8_t>(n);
        return parsed;
    });
}

uint32_t KynetCorvaneSession::TxRouteIdentityRequest() { return SendNodeRequestAndAck(C::kRouteIdentity); }
uint32_t KynetCorvaneSession::TxClearRoutesRequest() { return SendNodeRequestAndAck(C::kClearRoutes); }

namespace {
// Lays the three values out high byte first: a = 258 becomes the bytes 1 and 2 at the start of the
// buffer.
void ThreeValues(uint8_t out[6], uint16_t a, uint16_t b, uint16_t c) {
    bytes::Put16(out, a);
    bytes::Put16(out + 2, b);
    bytes::Put16(out + 4, c);
}
}  // namespace

uint32_t KynetCorvaneSession::TxRouteStageRequest(uint8_t stage, uint16_t a, uint16_t b, uint16_t c) {
    // SendNodeRequestAndAck tests this again, but testing here first makes a wrong address kind
    // take precedence over a bad stage.
    KY_NODE_ONLY();
    if (stage > 2) return rc::BadValue;
    uint8_t payload[6];
    ThreeValues(payload, a, b, c);
    // The three stage commands are consecutive, so stage 1 gives command 12 + 1 = 13. The range
    // check above keeps the sum from reaching the commands behind them.
    return SendNodeRequestAndAck(static_cast<uint8_t>(C::kRouteInputStage + stage), payload, sizeof payload);
}

uint32_t KynetCorvaneSession::TxRouteInputStageRequest(uint16_t a, uint16_t b, uint16_t c) {
    return TxRouteStageRequest(0, a, b, c);
}
uint32_t KynetCorvaneSession::TxRouteCenterStageRequest(uint16_t a, uint16_t b, uint16_t c) {
    return TxRouteStageRequest(1, a, b, c);
}
uint32_t KynetCorvaneSession::TxRouteOutputStageRequest(uint16_t a, uint16_t b, uint16_t c) {
    return TxRouteStageRequest(2, a, b, c);
}

uint32_t KynetCorvaneSession::TxGetNodeListRequest(uint8_t kind, uint16_t start, uint16_t* list, uint16_t& count) {
    KY_NODE_ONLY();
    uint8_t payload[3] = {kind};
    bytes::Put16(payload + 1, start);
    RequestEnd end(*this);
    if (const uint32_t sent = SendNodeRequest(C::kNodeList, payload, sizeof payload); sent != rc::Success) return sent;
    return WaitReply(0, 14, [&](const MessageRecord& reply) {
        uint32_t n = 0;
        // Kind and start are passed in so that a reply to a different question can be told apart;
        // `count` is still the caller's room at this point.
        const uint32_t parsed = C::ParseNodeListReply(kind, start, reply.data, reply.dataLength, list, count, n);
        if (parsed == rc::Success || parsed == rc::PacketOverflow) count = static_cast<uint16_t>(n);
        return parsed;
    });
}

uint32_t KynetCorvaneSession::TxTrivantNodeStateRequest(uint8_t a, uint8_t stage, uint16_t node, uint16_t d,
                                                        uint16_t* list, uint16_t& count) {
    KY_NODE_ONLY();
    uint8_t payload[6];
    C::NodeStatePayload(payload, a, stage, node, d);
    RequestEnd end(*this);
    if (const uint32_t sent = SendNodeRequest(C::kTrivantNodeState, payload, sizeof payload); sent != rc::Success)
        return sent;
    return WaitReply(0, 15, [&](const MessageRecord& reply) {
        uint32_t n = 0;
        // The payload is built once and used twice, for sending and for checking the echoed bytes
        // in the reply.
        const uint32_t parsed = C::ParseNodeStateReply(payload, reply.data, reply.dataLength, list, count, n);
        if (parsed == rc::Success || parsed == rc::PacketOverflow) count = static_cast<uint16_t>(n);
        return parsed;
    });
}

uint32_t KynetCorvaneSession::TxTrivantMetricsRequest(uint8_t a, uint16_t& si, uint16_t& so, uint16_t& k,
                                                      uint16_t& ni, uint16_t& no) {
    KY_NODE_ONLY();
    const uint8_t payload[1] = {a};
    RequestEnd end(*this);
    if (const uint32_t sent = SendNodeRequest(C::kTrivantMetrics, payload, sizeof payload); sent != rc::Success)
        return sent;
    // Filled by the reader and read only after a successful parse. The caller's five variables
    // therefore change all together or not at all.
    uint16_t values[5];
    const uint32_t parsed = WaitReply(0, 16, [&](const MessageRecord& reply) {
        return C::ParseMetricsReply(a, reply.data, reply.dataLength, values);
    });
    if (parsed != rc::Success) return parsed;
    si = values[0];
    so = values[1];
    k = values[2];
    ni = values[3];
    no = values[4];
    return rc::Success;
}

uint32_t KynetCorvaneSession::TxHeartbeatRequest(uint8_t& count, uint16_t* ids, uint8_t* states) {
    KY_NODE_ONLY();
    RequestEnd end(*this);
    if (const uint32_t sent = SendNodeRequest(C::kHeartbeat, nullptr, 0); sent != rc::Success) return sent;
    return WaitReply(0, 2, [&](const MessageRecord& reply) {
        uint32_t n = 0;
        const uint32_t parsed = C::ParseHeartbeatReply(reply.data, reply.dataLength, ids, states, count, n);
        // Stored whatever the parser returns, unlike in the slot and node lists. If the send fails
        // or no reply is read, the count still holds the caller's room, so the result code has to
        // be checked first.
        count = static_cast<uint8_t>(n);
        return parsed;
    });
}

uint32_t KynetCorvaneSession::TxEnableFragmentationRequest(uint8_t enable) {
    // Any value other than 0 is sent as 1.
    const uint8_t payload[1] = {static_cast<uint8_t>(enable != 0 ? 1 : 0)};
    return SendNodeRequestAndAck(C::kEnableFragmentation, payload, sizeof payload);
}

uint32_t KynetCorvaneSession::TxTrivantFabricStateRequest(TrivantFabric& fabric) {
    // Collected in a local and moved out at the end, so a failure at any step leaves the caller's
    // fabric untouched.
    TrivantFabric result;
    uint32_t r = TxTrivantMetricsRequest(0, result.si, result.so, result.k, result.ni, result.no);
    // One node's list: its entry count must be `expected`.
    auto readStage = [&](uint8_t stage, uint16_t nodes, uint16_t expected,
                         std::vector<std::vector<uint16_t>>& out) {
        uint16_t buffer[MessageRecord::kMaxReplyData / 2];
        for (uint16_t i = 0; i < nodes && r == rc::Success; ++i) {
            // Set anew for each node, because the request replaces the room with the number of
            // entries it read.
            uint16_t n = static_cast<uint16_t>(sizeof buffer / sizeof buffer[0]);
            r = TxTrivantNodeStateRequest(0, stage, i, 0, buffer, n);
            if (r == rc::Success && n != expected) r = rc::UnexpectedValue;
            if (r == rc::Success) out.emplace_back(buffer, buffer + n);
        }
    };
    // With si = 4, k = 3, so = 5 and no = 8 this reads 4 lists of 3, then 3 lists of 5, then 5
    // lists of 8. Together with the metrics that is 13 separate requests, so the result is not a
    // snapshot of a single moment.
    if (r == rc::Success) readStage(0, result.si, result.k, result.inputNodes);
    if (r == rc::Success) readStage(1, result.k, result.so, result.centerNodes);
    if (r == rc::Success) readStage(2, result.so, result.no, result.outputNodes);
    if (r == rc::Success) fabric = std::move(result);
    return r;
}

uint32_t KynetCorvaneSession::ReadNodeList(uint8_t kind, std::vector<uint16_t>& out) {
    out.clear();
    // Wider than the 16 bits sent, so that running past 65535 shows up instead of wrapping to 0.
    // For 70 entries the starts are 0, 32 and 64, with parts of 32, 32 and 6; for exactly 64 an
    // empty third part ends the loop. If a later part fails, the entries read so far stay in
    // `out`.
    uint32_t start = 0;
    for (;;) {
        uint16_t part[MessageRecord::kMaxReplyData / 2];
        uint16_t n = static_cast<uint16_t>(sizeof part / sizeof part[0]);
        const uint32_t r = TxGetNodeListRequest(kind, static_cast<uint16_t>(start), part, n);
        if (r != rc::Success) return r;
        out.insert(out.end(), part, part + n);
        start += n;
        // A full part asks for the next; the start cannot pass 16 bits.
        if (n < 32 || start > 0xFFFF) return rc::Success;
    }
}

uint32_t KynetCorvaneSession::TxTrivantNodeListRequest(uint16_t metrics[5], std::vector<uint16_t>& first,
                                                       std::vector<uint16_t>& second) {
    uint16_t values[5] = {};
    uint32_t r = TxTrivantMetricsRequest(0, values[0], values[1], values[2], values[3], values[4]);
    if (r != rc::Success) return r;
    // Null means the caller does not want the metrics. They are written before the lists are read,
    // so they stay set even when a list fails, and `second` is not touched if reading `first`
    // fails.
    if (metrics != nullptr)
        for (int i = 0; i < 5; ++i) metrics[i] = values[i];
    r = ReadNodeList(0, first);
    if (r != rc::Success) return r;
    return ReadNodeList(1, second);
}

}  // namespace ky
