#pragma once
// The private session of a command-language link. It receives, as if from a
// remote caller, every request the library sends down such a link; its
// request handler (Kynet2ParlTranslator) writes the matching command text to
// the link side. Text coming back goes to Parl2KynetTranslator, which raises
// the matching product events; the session sends them with the destination
// and target of the oldest request it accepted (0 and 0 when none is
// queued), so that they reach the sessions that asked.
//
// A pair is queued for each command text the request translator actually
// puts on the line while it handles a request (a request that makes no text,
// or whose write fails, queues nothing), so that every answer of the line
// belongs to a text that was sent.
//
// Device side (no link side): command text given to SendCommand is executed
// by the reply translator through this session's own product request
// interface (IKynetCVRequestRefinement). Those requests leave through the
// forward transmit protocol unchanged (the socket of the session's address
// when it was activated by the socket manager): only the answers the session
// sends (kind 1 and kind 2) take the queued destination and target. Their
// replies come back to the session like those of any product session.
//
// Threads: requests arrive on the sending thread (through the frame), text
// on the serial driver's receive thread. The destination/target queue has a
// lock of its own (never held while calling out) and keeps at most
// kMaxQueued pairs: requests that draw no answer cannot grow it for ever.
// Group requests with command byte 21 (dump status) are dropped whole.
// Device-side requests run on the caller of SendCommand, never on a
// receive thread (they wait for their replies).
#include "IParl.h"
#include "Kynet2ParlTranslator.h"
#include "Parl2KynetTranslator.h"
#include "KynetCorvaneSession.h"

#include "stack/core/IKynetTxProtocol.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace ky {

class KynetParlSession : public KynetCorvaneSession, public IParl {
public:
    static constexpr size_t kMaxQueued = 64;
    static constexpr uint8_t kDumpStatusCommand = 21;

    // linkSide null: the session's own Parl2KynetTranslator is the device
    // side. forward null: the transmit protocol the activation gave it.
    KynetParlSession(uint32_t address, IParl* linkSide, uint8_t option, IKynetSessionActivator* activator,
                     IKynetTxProtocol* forward);
    ~KynetParlSession() override;

    bool SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity) override;
    bool SendChar(uint8_t character, char* reply, uint32_t* capacity) override;
    bool ReceiveData(const uint8_t* bytes, int32_t count) override;
    bool ReceiveChar(uint8_t character) override;

    void OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                   uint8_t command, uint8_t commandSet, uint8_t dataLength, const uint8_t* data) override;
    void OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                        uint32_t target, uint8_t command, uint8_t dataLength, const uint8_t* data) override;

    Kynet2ParlTranslator& RequestTranslator() { return *requestTranslator_; }
    Parl2KynetTranslator& ReplyTranslator() { return *replyTranslator_; }
    size_t QueuedCount();

private:
    // The session's own transmit protocol: every packet it sends takes the
    // oldest queued destination and target, then goes to the forward one.
    class QueueTx : public IKynetTxProtocol {
    public:
        explicit QueueTx(KynetParlSession& session) : session_(session) {}
        uint32_t SendExtendedRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint8_t commandSet,
                                     uint32_t target, PktBuffer* data) override;
        uint32_t SendBasicRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint32_t target,
                                  PktBuffer* data) override;
        uint32_t SendShortMessage(uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                                  PktBuffer* data) override;
        uint32_t SendReply(uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t severity,
                           uint16_t code, uint32_t target, PktBuffer* data) override;
        uint32_t GetPeerAddress() const override;
        uint32_t GetLibraryAddress() const override;

    private:
        KynetParlSession& session_;
    };

    // The request being handled on this thread, whose pair each command
    // text it makes is queued with.
    struct Handling {
        KynetParlSession* session;
        uint32_t destination;
        uint32_t target;
    };
    class HandlingScope;

    void Push(uint32_t destination, uint32_t target);
    void Pop(uint32_t& destination, uint32_t& target);
    // Takes back the newest pair equal to (destination, target).
    void Unpush(uint32_t destination, uint32_t target);

    IParl* linkSide_;
    std::unique_ptr<Kynet2ParlTranslator> requestTranslator_;
    std::unique_ptr<Parl2KynetTranslator> replyTranslator_;
    IKynetTxProtocol* forward_;
    QueueTx queueTx_ {*this};
    std::mutex queueLock_;
    std::deque<uint32_t> destinations_;
    std::deque<uint32_t> targets_;
};

} // namespace ky
