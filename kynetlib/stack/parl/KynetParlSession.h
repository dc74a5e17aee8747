#pragma once
// The private session of a command-language link. It receives, as if from a
// remote caller, every request the library sends down such a link; its
// request handler (Kynet2ParlTranslator) writes the matching command text to
// the link side. Text coming back goes to Parl2KynetTranslator, which raises
// the matching product events; the session sends them with the destination
// and target of the request they answer (0 and 0 when they answer none), so
// that they reach the session that asked.
//
// A pair of destination and target is queued, with the command it stands
// for, for each command text the request translator actually puts on the
// line while it handles a request (a request that makes no text, or whose
// write fails, queues nothing). The line carries no request numbers: the
// reply translator reads the end of the line's text against the queued
// commands (IParlAwaited): an answer (the command's echo, a status echo and
// its list, or a refusal: the echo up to where the system stopped, then "X"
// or "?", ParlRefusal) goes to the oldest pair whose request still waits
// (IsAwaited, asked of the link above) and whose command it answers; pairs
// whose wait has ended leave the queue as they are met. Whatever stands
// before the echo (noise, a prompt, a partial echo, ended by a line end or
// not) answers nothing, is traced (level 4) and dropped, and costs no
// request. An echo that matches no waiting pair (a change made elsewhere, a
// late echo) goes out with destination and target 0 and ends no one's
// wait; an error that answers no waiting pair is traced (level 4) and
// dropped.
//
// Each pair also keeps where the line stood when its command was written:
// the characters read from it so far (SetReadCount: the link's count, which
// counts each read whole before its first character is delivered; else the
// reply translator's). An echo or refusal whose first character was read
// before that is no answer to it. What the line cannot tell apart: an
// answer to an identical command written earlier that comes after this one
// was written (a late echo or refusal of a command whose request timed
// out), taken by the oldest waiting pair of that command; a late "?"
// refusal, taken by the oldest waiting command that begins with what it
// echoes; and a "?" after one letter that follows other text (noise ending
// in that letter), which refuses nothing.
//
// A request that puts no text on the line and is not answered at once, or
// only refused by the session itself (available presets, device queries,
// node requests: the command language has no such command), is reported to
// its sender as unsupported while it is sent (TransmitWatch, KyParlFrame):
// its wait would only run out. An answer the session gives itself while it
// handles a request goes to that request.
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
// kMaxQueued pairs: pairs leave when an answer comes, so only a line that
// stays silent for that many commands fills it. A pair whose request still
// waits is never dropped for room: a request's commands make room of pairs
// whose requests' waits have ended (each pair knows when its request's wait
// ends, SendDeadline; a further answer of the same request extends it). A
// request's commands are written once it is translated, all of them or none:
// where too few places are left for all, none is written and the request is
// refused at once (TransmitWatch::Refused, KyParlFrame: AnswersOwed); both
// traced (level 2).
// The await query runs on the receive thread only (it takes the router's
// routing lock, as a received packet does).
// Group requests with command byte 21 (dump status) are dropped whole.
// Device-side requests run on the caller of SendCommand, never on a
// receive thread (they wait for their replies).
#include "IParl.h"
#include "IParlAwaited.h"
#include "Kynet2ParlTranslator.h"
#include "Parl2KynetTranslator.h"
#include "KynetCorvaneSession.h"

#include "stack/core/IKynetTxProtocol.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ky {

class KynetParlSession : public KynetCorvaneSession, public IParl, private IParlAwaited {
public:
    static constexpr size_t kMaxQueued = 64;
    static constexpr uint8_t kDumpStatusCommand = 21;
    static constexpr uint8_t kErrorSeverity = 2;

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

    // Counts the characters read from the line so far, where the link reads
    // them in larger pieces than it delivers them (a read's characters count
    // from before the first is delivered). Without one, the reply
    // translator's count of the characters delivered to it (Received).
    using ReadCount = std::function<uint64_t()>;
    void SetReadCount(ReadCount count);

    // Asks whether a session behind (destination) still waits for an answer
    // naming (target). Without one every queued request counts as waiting.
    using AwaitQuery = std::function<bool(uint32_t destination, uint32_t target)>;
    void SetAwaitQuery(AwaitQuery query);

    // Watches, on the sending thread, the requests handed to the session
    // while it exists: whether one of them put no text on the line and drew
    // no answer at once.
    class TransmitWatch {
    public:
        TransmitWatch();
        ~TransmitWatch();
        TransmitWatch(const TransmitWatch&) = delete;
        TransmitWatch& operator=(const TransmitWatch&) = delete;
        bool UnansweredWithoutText() const { return request_ && !text_ && !answered_; }
        // A request found no room in the queue for all of its commands
        // among pairs that still wait: none of them was written.
        bool Refused() const { return refused_; }

    private:
        friend class KynetParlSession;
        TransmitWatch* outer_;
        bool request_ = false;
        bool text_ = false;
        bool answered_ = false;
        bool refused_ = false;
    };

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
        std::vector<std::string>* texts;  // the commands it makes, written once it is translated
    };
    class HandlingScope;

    static constexpr uint64_t kNotWritten = std::numeric_limits<uint64_t>::max();
    struct Queued {
        uint64_t id = 0;
        uint32_t destination = 0;
        uint32_t target = 0;
        std::string text;        // as written, which its echo and refusal repeat
        // The characters read from the line before it was written
        // (kNotWritten until then).
        uint64_t writtenAt = 0;
        // When its request's wait for it ends (max: not known), and how long
        // the request waits for each answer.
        std::chrono::steady_clock::time_point due;
        std::chrono::milliseconds wait {0};
    };

    // Writes the commands a request made, when the queue has room for the
    // pairs of all of them, each marked written right before its write;
    // else none (the request is refused: TransmitWatch::Refused).
    void WriteCommands(const Handling& handling);
    // Queues a pair for each text, not yet written (kNotWritten: nothing on
    // the line answers it), making room of pairs whose requests wait no
    // more; returns the first pair's id (the others follow it). 0, nothing
    // queued (traced), when kMaxQueued pairs whose requests still wait leave
    // too few places; an allocation that fails queues nothing and throws.
    uint64_t Queue(uint32_t destination, uint32_t target, const std::vector<std::string>& texts);
    // The pair's command is written now: the line's text read from here on
    // may answer it.
    void MarkWritten(uint64_t id);
    // IParlAwaited (receive thread): pairs found no longer awaited go.
    uint64_t FindAwaited(const Score& score, std::string& text) override;
    // The pair of the awaited command the answer being raised answers
    // (Parl2KynetTranslator::AnsweringId), taken off the queue. False, 0 and
    // 0, when it answers none.
    bool Pop(uint32_t& destination, uint32_t& target);
    void Unpush(uint64_t id);
    // The destination and target of an answer being sent; false when it
    // answers no request (0 and 0).
    bool AddressOfAnswer(uint32_t& destination, uint32_t& target);
    bool IsAwaited(uint32_t destination, uint32_t target);

    IParl* linkSide_;
    std::unique_ptr<Kynet2ParlTranslator> requestTranslator_;
    std::unique_ptr<Parl2KynetTranslator> replyTranslator_;
    IKynetTxProtocol* forward_;
    QueueTx queueTx_ {*this};
    std::mutex queueLock_;
    std::deque<Queued> queue_;
    uint64_t nextId_ = 0;
    Queued answered_;  // the pair the last answer went to
    AwaitQuery awaitQuery_;
    ReadCount readCount_;
};

} // namespace ky
