#include "KynetParlSession.h"

#include <cstddef>

namespace ky {

namespace {
thread_local const void* handlingNow = nullptr;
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
    Push(handling->destination, handling->target);
    const bool ok = linkSide_->SendCommand(text, length, reply, capacity);
    const bool failed = !ok || (reply != nullptr && capacity != nullptr && *capacity == 1 && reply[0] == 'X');
    if (failed)
        Unpush(handling->destination, handling->target);  // nothing on the line, no answer will come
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
    const Handling handling {this, destination, target};
    HandlingScope scope(handling);
    KynetCorvaneSession::OnRequest(source, destination, protocolClass, service, target, command, commandSet,
                                   dataLength, data);
}

void KynetParlSession::OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                      uint8_t service, uint32_t target, uint8_t command, uint8_t dataLength,
                                      const uint8_t* data)
{
    if (command == kDumpStatusCommand)
        return;
    const Handling handling {this, destination, target};
    HandlingScope scope(handling);
    KynetCorvaneSession::OnGroupRequest(source, destination, protocolClass, service, target, command, dataLength,
                                        data);
}

void KynetParlSession::Push(uint32_t destination, uint32_t target)
{
    std::lock_guard<std::mutex> guard(queueLock_);
    if (destinations_.size() >= kMaxQueued) {
        destinations_.pop_front();
        targets_.pop_front();
    }
    destinations_.push_back(destination);
    targets_.push_back(target);
}

void KynetParlSession::Pop(uint32_t& destination, uint32_t& target)
{
    std::lock_guard<std::mutex> guard(queueLock_);
    if (destinations_.empty() || targets_.empty()) {
        destination = 0;
        target = 0;
        return;
    }
    destination = destinations_.front();
    target = targets_.front();
    destinations_.pop_front();
    targets_.pop_front();
}

void KynetParlSession::Unpush(uint32_t destination, uint32_t target)
{
    std::lock_guard<std::mutex> guard(queueLock_);
    for (size_t i = destinations_.size(); i-- > 0;)
        if (destinations_[i] == destination && targets_[i] == target) {
            destinations_.erase(destinations_.begin() + static_cast<std::ptrdiff_t>(i));
            targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

size_t KynetParlSession::QueuedCount()
{
    std::lock_guard<std::mutex> guard(queueLock_);
    return destinations_.size();
}

uint32_t KynetParlSession::QueueTx::SendShortMessage(uint32_t, uint8_t protocolClass, uint8_t service, uint32_t,
                                                     PktBuffer* data)
{
    uint32_t destination = 0, target = 0;
    session_.Pop(destination, target);
    IKynetTxProtocol* forward = session_.forward_;
    return forward ? forward->SendShortMessage(destination, protocolClass, service, target, data) : 0xFD0D0001;
}

uint32_t KynetParlSession::QueueTx::SendReply(uint32_t, uint8_t protocolClass, uint8_t service, uint8_t severity,
                                              uint16_t code, uint32_t, PktBuffer* data)
{
    uint32_t destination = 0, target = 0;
    session_.Pop(destination, target);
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
