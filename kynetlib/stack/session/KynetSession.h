#pragma once
// The base of every protocol session: one conversation with one address (a
// node's KynetID or a group address). It is attached to the socket of that
// address while it exists, sends requests and waits for one answer at a time,
// decodes the core replies and events it receives for its core event
// handler, answers the requests nodes send to the library through its
// request decoders, and sends core replies and events.
//
// Threads:
// - Construction, destruction, Readdress and the requests run on the
//   caller's thread (never on a receive thread: activation takes the socket
//   manager's lock). One request at a time per session.
// - The receive operations run on the link's receive thread with the router
//   and socket locks held. They never wait: a reply that answers the pending
//   request is handed over through the ReplyMailbox (mutex, condition
//   variable).
// Late answers: packets carry no request number, so an answer meant for an
// earlier request (late, duplicated, or sent after another answer) would
// match the next request of this session on the same target address. Each
// request therefore goes out on a fresh local address from the activator's
// pool (the first request on the one activation gave), and a request that
// waits for an answer owes it on (its node, its local address) from when it
// goes out until an answer naming that address came from that node, or the
// debt lapsed (the socket keeps the debt: OweAnswer). A wait that runs out
// leaves the debt as it is: ended when the answer already came, standing
// when it did not. A request whose answer was of the wrong kind owes its own
// again until the node answers anything or its reply time-out passed
// (IKynetTxProtocol::OweAnswerAgainUntilNextAnswer), and one that waits for
// a further part of its answer owes that part again for the bound
// (OweAnswerAgainForBound), unless an answer for it was delivered meanwhile.
// Both are decided in Await, the one place every answer is taken and read
// (AnswerReader), so no request can leave the rule out. The
// pool does not give an owed address for this node meanwhile
// (KynetSocketManager). When no address is usable for the node, the request
// fails at once with 0xFD0D0012 (AnswersOwed), nothing sent. An answer
// between two requests is dropped by the mailbox; one of another protocol
// class or service than the request's is never taken (ReplyMailbox).
// - The session lock guards the handler and decoder fields; handlers and
//   decoders are called with it held.
// Time-outs: a request allows the reply time-out (7000 ms unless set) for
// sending and waiting together: the frame's write is capped by it
// (SendDeadline), the first wait gets what the send left, and then it returns
// 0xFF028002. Each further answer of a multi-part reply gets the whole time-out.
//
// A subclass that overrides the receive operations calls Deactivate() first
// in its destructor, so that no packet reaches a half-destroyed session.
#include "IKynetEventRefinement.h"
#include "IKynetRequestRefinement.h"
#include "MessageRecord.h"
#include "ReplyMailbox.h"
#include "stack/core/CriticalSection.h"
#include "stack/core/IKynetSessionEndpoint.h"
#include "stack/core/SendDeadline.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <mutex>

namespace ky {

class IKynetCoreEventHandler;
class IKynetCoreRequestHandler;
class IKynetDirectRequestDecoder;
class IKynetSessionActivator;
class IKynetTxProtocol;
class PktBuffer;

class KynetSession : public IKynetSessionEndpoint, public IKynetRequestRefinement, public IKynetEventRefinement {
public:
    static constexpr uint32_t kDefaultReplyTimeout = 7000;
    static constexpr uint32_t kDecoderSlots = 5;

    // option 1: the session only sends (every wait returns 0xFF000001).
    // activator null: the process's socket manager. When no local address is
    // usable the session stays inactive; each send tries again and returns
    // 0xFD0D0012 while none is.
    KynetSession(uint32_t address, uint8_t option = 0, IKynetSessionActivator* activator = nullptr);
    ~KynetSession() override;
    KynetSession(const KynetSession&) = delete;
    KynetSession& operator=(const KynetSession&) = delete;

    // --- IKynetSessionEndpoint
    uint32_t GetAddress() const override;
    uint32_t GetLocalAddress() const override;
    void SetTxProtocol(IKynetTxProtocol* tx) override;
    void SetLocalAddress(uint32_t localAddress) override;

    bool IsActive() const;
    // Moves the session to another address; the old one is kept when the
    // activator refuses. Returns the activator's answer.
    bool Readdress(uint32_t newAddress);
    // With the flag set, replies no longer answer requests; every core
    // message the socket sees goes to the core event handler.
    void SetListenMode(bool listen);
    void SetReplyTimeout(uint32_t milliseconds);
    uint32_t GetReplyTimeout() const;

    // Return whether one was set before.
    bool SetCoreEventHandler(IKynetCoreEventHandler* handler);
    bool SetGroupRequestHandler(IKynetCoreEventHandler* handler);
    // Stores a decoder (not owned) for command set 0 to 4, deleting a decoder
    // the session owned in that slot; false for other command sets.
    bool SetRequestDecoder(IKynetDirectRequestDecoder* decoder, uint32_t commandSet);
    // Creates an owned DeviceClassAnyRequestDecoder for command set 0 with the
    // given core request handler; false for another set or when slot 0 is taken.
    bool CreateDefaultDecoder(IKynetCoreRequestHandler* handler, uint32_t commandSet);

    // The last request sent and the last reply taken (sender thread only).
    // A request reads its answer through WaitReply's reader, not here, so
    // that an answer of the wrong kind leaves its debt (Await).
    const MessageRecord& GetMessageRecord() const { return record_; }

    // --- IKynetRxProtocol (receive thread)
    void OnShortMessage(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                        uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength,
                        const uint8_t* data) override;
    void OnReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                 uint8_t severity, uint16_t code, uint8_t dataLength, const uint8_t* data) override;
    void OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                   uint8_t command, uint8_t commandSet, uint8_t dataLength, const uint8_t* data) override;
    void OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                        uint32_t target, uint8_t command, uint8_t dataLength, const uint8_t* data) override;
    // A request is open (sent, its wait not over) and `target` is the local address.
    bool IsAwaiting(uint32_t target) override;

    // Command 0 to one node: three bytes (data 0-2), the 32-bit value at data
    // 3, three bytes (data 9-11) and the name (data 12 on) cut to `capacity`
    // (at most 24) and always terminated inside it.
    virtual uint32_t TxDeviceInfoRequest(uint8_t first[3], uint32_t& value, uint8_t second[3], char* name,
                                         uint32_t capacity);

    // --- IKynetRequestRefinement (caller's thread)
    uint32_t TxQueryDeviceRequest(KynetQueryHandler& handler) override;
    uint32_t TxQueryRequest(KynetQueryHandler& handler, uint32_t seconds) override;
    uint32_t TxCoreRequest1(uint16_t& value, uint8_t sixBytes[6]) override;
    uint32_t TxCoreRequest2(uint16_t value, const uint8_t sixBytes[6]) override;
    uint32_t TxCoreRequest3() override;
    uint32_t TxPingRequest() override;
    uint32_t TxCoreRequest6(uint32_t value, uint8_t byte) override;
    uint32_t TxCoreRequest7(uint8_t& count, uint8_t* pairs, uint32_t pairCapacity) override;
    uint32_t TxRebootRequest() override;
    uint32_t TxCoreRequest10(uint8_t a, uint8_t b, uint8_t length, const uint8_t* data) override;
    uint32_t TxCoreRequest14(const char* text) override;
    uint32_t TxCoreRequest15(uint16_t id) override;
    uint32_t TxPublishInfoRequest(uint16_t id, char* buffer, uint32_t& capacity) override;
    uint32_t TxCoreRequest16() override;
    uint32_t TxGetResourceIDRequest(uint32_t& id, uint16_t& lease, uint8_t byte) override;
    uint32_t TxRefreshResourceIDRequest(uint32_t id, uint16_t& lease) override;
    uint32_t TxReleaseResourceIDRequest(uint32_t id) override;
    uint32_t TxRegisterPublishIDRequest(uint32_t id, uint16_t value, uint8_t& verbosity, uint32_t& interval) override;
    uint32_t TxUnRegisterPublishIDRequest(uint32_t id, uint16_t value) override;
    uint32_t TxPublishDiagnosticRequest(uint16_t id, uint8_t verbosity, char* buffer, uint32_t& capacity) override;

    // --- IKynetEventRefinement (any thread)
    uint32_t SendCoreAck(uint32_t destination, uint32_t target, PktBuffer* data = nullptr) override;
    uint32_t SendDeviceInfoReply(uint32_t destination, uint32_t target, const uint8_t first[3], uint32_t address,
                                 const uint8_t second[3], const char* name) override;
    uint32_t SendCoreReply2(uint32_t destination, uint32_t target, uint16_t value, const uint8_t sixBytes[6]) override;
    uint32_t SendCoreReply3(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreReply4(uint32_t destination, uint32_t target, uint32_t value) override;
    uint32_t SendProtocolsReply(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreReply6(uint32_t destination, uint32_t target, uint16_t value) override;
    uint32_t SendPublishInfo(uint32_t destination, uint32_t target, const char* text) override;
    uint32_t SendResourceIDReply(uint32_t destination, uint32_t target, uint32_t id, uint16_t lease) override;
    uint32_t SendRegisterPublishIDReply(uint32_t destination, uint32_t target, uint32_t id, uint16_t value,
                                        uint8_t verbosity, uint32_t interval) override;
    uint32_t TxPublishDiagnosticEvent(uint32_t destination, uint32_t target, uint16_t id, uint8_t verbosity,
                                      const char* text, uint32_t textLength) override;
    uint32_t SendCoreWarning1(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreWarning2(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreWarning4(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreWarning(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError1(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError2(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError3(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError4(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError5(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError6(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError7(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError11(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError12(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError13(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError14(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError15(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError16(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError17(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError18(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError19(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreNothing(uint32_t destination, uint32_t target) override;

    // Sends a request on a fresh local address (its target address) and
    // opens the mailbox for its answer (caller's thread). 0xFD0D0012, nothing
    // sent, when no local address is usable for the session's address.
    uint32_t SendBasicRequest(uint8_t protocolClass, uint8_t service, uint8_t command, PktBuffer* data);
    uint32_t SendExtendedRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint8_t commandSet,
                                 PktBuffer* data);
    // Reads the answer a request took (valid only during the call) and gives
    // the request's result: 0xFF028004 when the answer is of the wrong kind
    // (it does not echo the request, or is too short for it).
    using AnswerReader = std::function<uint32_t(const MessageRecord& answer)>;
    // The waits: the answer's packed code, 0xFF028002 after the time-out,
    // 0xFF000001 on a send-only session. WaitReply hands a reply of the
    // awaited severity and code to `read` (none: success) and returns its
    // result; an acknowledgement is an answer of the wrong kind.
    uint32_t SendAndWaitAck();
    uint32_t WaitReply(uint8_t severity, uint16_t code, const AnswerReader& read = nullptr);
    // The next request sent is answered by an acknowledgement or an error
    // reply (the send form): its wait takes both kinds. Without it a request
    // never takes the kind equal to its command byte, so a command-1 request
    // could never see its acknowledgement.
    void ExpectAcknowledgement() { expectAck_ = true; }
    // Ends the request in progress: answers that come before the next
    // request are dropped.
    void EndRequest();

    // Tests only: runs on the sender's thread when a wait has run out,
    // before the session does anything more (null: none).
    void SetWaitOverHook(std::function<void()> hook) { waitOverHook_ = std::move(hook); }

protected:
    // For subclasses that override the receive operations: constructs the
    // session detached; the most derived constructor calls Activate() last,
    // so that no packet reaches a half-constructed session.
    struct DeferActivation {};
    KynetSession(uint32_t address, uint8_t option, IKynetSessionActivator* activator, DeferActivation);
    // Attaches the session to its socket (idempotent).
    void Activate();
    // Detaches the session from its socket (idempotent); after it returns no
    // receive operation runs or starts.
    void Deactivate();
    // Whether the session's address is a group address.
    bool IsGroupSession() const;
    // Hands a received reply or short message to the mailbox when it
    // answers the pending request (receive thread).
    void OfferReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                    uint8_t kind, uint8_t severity, uint16_t code, uint8_t dataLength, const uint8_t* data);
    bool IsListening() const;
    // The request just sent waits for no answer: its address owes none.
    void AwaitNoAnswer();
    // Whether a send's result means nothing went out (nothing to wait for): a
    // bad value, no link, a request the link cannot carry, or no usable
    // local address.
    static bool SendRefused(uint32_t result);
    CriticalSection& SessionLock() { return sessionLock_; }
    IKynetTxProtocol* Tx() const;

private:
    uint32_t SendCoreRequest(uint8_t command, const uint8_t* data, uint32_t length);
    uint32_t SendCoreReplyPacket(uint32_t destination, uint32_t target, uint8_t severity, uint16_t code,
                                 const uint8_t* data, uint32_t length);
    // Waits for one answer into record_ and returns what `read` makes of
    // it. An answer of the wrong kind (0xFF028004): this request's own may
    // still come right behind it, so its local address owes it again until
    // the node's next answer, for the reply time-out at most.
    uint32_t Await(const AnswerReader& read);
    // The request in progress owes an answer again from now on, unless one
    // for it is already in: a further part for the bound, or the answer
    // behind one of the wrong kind (IKynetTxProtocol).
    void OweFurtherPart();
    void OweAnswerBehindWrongKind();
    // Starts the time-out of a request at its send; returns when it ends.
    SendDeadline::Clock::time_point StartRequestClock();
    // The time the next wait allows: what is left of the time-out for the
    // first answer after a send (sending took part of it), else the whole.
    uint32_t WaitBudget();
    // Gives the request about to be sent its local address: a fresh one when
    // an earlier request used the current one. False when none is usable.
    bool TakeFreshAddress();
    // TakeFreshAddress, then records the request, opens its debt and the
    // mailbox.
    bool BeginRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint8_t commandSet, PktBuffer* data);
    uint32_t RecordCode() const;
    uint32_t CollectParts(uint16_t code, bool diagnostic, uint16_t id, uint8_t verbosity, char* buffer,
                          uint32_t& capacity);
    void ResetRecord();

    IKynetCoreEventHandler* coreEventHandler_ = nullptr;
    IKynetCoreEventHandler* groupRequestHandler_ = nullptr;
    IKynetDirectRequestDecoder* decoders_[kDecoderSlots] = {};
    bool decoderOwned_[kDecoderSlots] = {};
    CriticalSection sessionLock_;

    // Address fields are written on the caller's thread while the session is
    // detached (activation, re-addressing) and read on the receive thread.
    std::atomic<uint32_t> address_;
    std::atomic<uint32_t> localAddress_{0};
    std::atomic<bool> listen_{false};
    const uint8_t option_;
    std::atomic<IKynetTxProtocol*> tx_{nullptr};
    std::atomic<uint32_t> replyTimeout_{kDefaultReplyTimeout};
    IKynetSessionActivator* activator_;
    bool active_ = false;

    MessageRecord record_;
    ReplyMailbox mailbox_;
    // Sender thread only.
    SendDeadline::Clock::time_point firstWaitDue_{};
    bool firstWaitPending_ = false;
    bool expectAck_ = false;
    // Whether a request went out on the current local address.
    bool addressUsed_ = false;
    std::function<void()> waitOverHook_;

    // The handler of a timed device query while it listens.
    std::mutex queryMutex_;
    KynetQueryHandler* queryHandler_ = nullptr;
};

}  // namespace ky
