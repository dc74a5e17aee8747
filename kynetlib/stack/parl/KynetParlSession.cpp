#include "KynetParlSession.h"

#include "stack/core/IPktHandler.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ky {

namespace {
thread_local const void* handlingNow = nullptr;
thread_local KynetParlSession::TransmitWatch* watchNow = nullptr;

// The command a text stands for, as the line's echo of it will read.
bool KeyOf(const char* text, int32_t length, ParlAnswerKey& key)
{
    ParlCommand command(Parl2KynetTranslator::kLevelCapacity, Parl2KynetTranslator::kListCapacity,
                        Parl2KynetTranslator::kListCapacity, Parl2KynetTranslator::kListCapacity);
    ParlParse parser;
    parser.SetRecord(&command);
    parser.Reset();
    int32_t result = ParlParse::kInProgress;
    for (int32_t i = 0; i < length; ++i)
        result = parser.Parse(static_cast<uint8_t>(text[i]));
    if (result != ParlParse::kComplete)
        return false;
    key = ParlAnswerKey(command);
    return true;
}
} // namespace

KynetParlSession::TransmitWatch::TransmitWatch() : outer_(watchNow)
{
    watchNow = this;
}

KynetParlSession::TransmitWatch::~TransmitWatch()
{
    watchNow = outer_;
}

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
    if (forward_ == nullptr)
        forward_ = Tx();
    SetRequestHandler(requestTranslator_.get());
    if (activator != nullptr)
        SetTxProtocol(&queueTx_);
    requestTranslator_->SetOutput(this);
    replyTranslator_->SetEventTarget(static_cast<IKynetCVEventRefinement*>(this));
    replyTranslator_->SetRequestTarget(static_cast<IKynetCVRequestRefinement*>(this));
    if (linkSide_ == nullptr)
        linkSide_ = replyTranslator_.get();
}

KynetParlSession::~KynetParlSession()
{
    // Off the receive path before the translators go.
    Deactivate();
    SetRequestHandler(nullptr);
    requestTranslator_.reset();
    replyTranslator_.reset();
}

bool KynetParlSession::SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity)
{
    if (linkSide_ == nullptr)
        return false;
    const Handling* handling = HandlingScope::Current();
    if (handling == nullptr || handling->session != this || length <= 0)
        return linkSide_->SendCommand(text, length, reply, capacity);
    // Queued before the write: the answer may come before the write returns.
    const uint64_t id = Push(handling->destination, handling->target, text, length);
    if (watchNow != nullptr)
        watchNow->text_ = true;  // a failed write ends in the requester's time-out, as on any line
    const bool ok = linkSide_->SendCommand(text, length, reply, capacity);
    const bool failed = !ok || (reply != nullptr && capacity != nullptr && *capacity == 1 && reply[0] == 'X');
    if (failed)
        Unpush(id);  // nothing on the line, no answer will come
    return ok;
}

bool KynetParlSession::SendChar(uint8_t character, char* reply, uint32_t* capacity)
{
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
    if (watchNow != nullptr)
        watchNow->request_ = true;
    const Handling handling {this, destination, target};
    HandlingScope scope(handling);
    KynetCorvaneSession::OnRequest(source, destination, protocolClass, service, target, command, commandSet,
                                   dataLength, data);
}

void KynetParlSession::OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                      uint8_t service, uint32_t target, uint8_t command, uint8_t dataLength,
                                      const uint8_t* data)
{
    if (watchNow != nullptr)
        watchNow->request_ = true;
    if (command == kDumpStatusCommand)
        return;
    const Handling handling {this, destination, target};
    HandlingScope scope(handling);
    KynetCorvaneSession::OnGroupRequest(source, destination, protocolClass, service, target, command, dataLength,
                                        data);
}

uint64_t KynetParlSession::Push(uint32_t destination, uint32_t target, const char* text, int32_t length)
{
    Queued entry {0, destination, target, false, {}, std::string(text, static_cast<size_t>(length)),
                  replyTranslator_->Received()};
    entry.keyed = KeyOf(text, length, entry.key);
    std::lock_guard<std::mutex> guard(queueLock_);
    if (queue_.size() >= kMaxQueued) {
        const Queued& oldest = queue_.front();
        Ky_Debug(2, "Parl: %u commands on the line unanswered, the oldest (%s for 0x%08X target %u) dropped\n",
                 static_cast<unsigned>(queue_.size()), oldest.text.substr(0, 32).c_str(), oldest.destination,
                 oldest.target);
        queue_.pop_front();
    }
    entry.id = ++nextId_;
    queue_.push_back(std::move(entry));
    return nextId_;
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
        query = awaitQuery_;
    }
    return !query || query(destination, target);
}

bool KynetParlSession::Pop(uint32_t& destination, uint32_t& target)
{
    destination = 0;
    target = 0;
    const ParlAnswerKey* answer = replyTranslator_ ? replyTranslator_->Answering() : nullptr;
    const ParlRefusal* refusal = replyTranslator_ ? replyTranslator_->Refused() : nullptr;
    const uint64_t answerBegan = replyTranslator_ ? replyTranslator_->AnswerBegan() : 0;
    // Text that names no command (noise) answers no request.
    if (answer == nullptr && refusal == nullptr)
        return false;
    // The queue is looked at in a copy: the await query takes other locks.
    std::deque<Queued> snapshot;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        snapshot = queue_;
    }
    std::vector<uint64_t> ended;
    uint64_t chosen = 0;
    for (const Queued& q : snapshot) {
        if (!IsAwaited(q.destination, q.target)) {
            ended.push_back(q.id);
            continue;
        }
        // An echo that began before the command was written answers it not.
        if (refusal != nullptr ? refusal->Refuses(q.text, q.writtenAt)
                               : q.keyed && q.key == *answer && answerBegan >= q.writtenAt) {
            chosen = q.id;
            destination = q.destination;
            target = q.target;
            break;
        }
    }
    std::lock_guard<std::mutex> guard(queueLock_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->id == chosen || std::find(ended.begin(), ended.end(), it->id) != ended.end())
            it = queue_.erase(it);
        else
            ++it;
    }
    return chosen != 0;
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
    return session_.forward_ ? session_.forward_->GetPeerAddress() : 0;
}

uint32_t KynetParlSession::QueueTx::GetLibraryAddress() const
{
    return session_.forward_ ? session_.forward_->GetLibraryAddress() : 0;
}

} // namespace ky
