#include "KynetParlSession.h"

namespace ky {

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
    coder_.SetTx(&queueTx_);
    requestTranslator_->SetOutput(this);
    replyTranslator_->SetEventTarget(&coder_);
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
    return linkSide_ != nullptr && linkSide_->SendCommand(text, length, reply, capacity);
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
    Push(destination, target);
    KynetCorvaneSession::OnRequest(source, destination, protocolClass, service, target, command, commandSet,
                                   dataLength, data);
}

void KynetParlSession::OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                      uint8_t service, uint32_t target, uint8_t command, uint8_t dataLength,
                                      const uint8_t* data)
{
    if (command == kDumpStatusCommand)
        return;
    Push(destination, target);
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

uint32_t KynetParlSession::QueueTx::GetPeerAddress() const
{
    return session_.forward_ ? session_.forward_->GetPeerAddress() : 0;
}

uint32_t KynetParlSession::QueueTx::GetLibraryAddress() const
{
    return session_.forward_ ? session_.forward_->GetLibraryAddress() : 0;
}

} // namespace ky
