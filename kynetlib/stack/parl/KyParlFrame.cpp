#include "KyParlFrame.h"

#include "stack/core/KyPktRouter.h"
#include "stack/core/SendDeadline.h"
#include "stack/link/ParlFrameFactory.h"

#include <cstring>

namespace ky {

PktHandlerChain* CreateParlFrame(const DriverSettings& settings)
{
    return new KyParlFrame(settings);
}

KyParlFrame::KyParlFrame(const DriverSettings& settings) : CommDriverClient<SerialDriver>(settings)
{
    socket_ = std::make_unique<KynetSocket>(0, 0);
    session_ = std::make_unique<KynetParlSession>(0, this, 0, this, socket_.get());
    inverter_ = std::make_unique<PktHandlerTxInverter>();
    inverter_->SetLower(this);
    inverter_->SetUpper(socket_.get());
    socket_->SetLower(inverter_.get());
    // Answers go only to requests whose senders still wait: the router above
    // knows them (asked on the receive thread, as a packet would be routed).
    session_->SetAwaitQuery([this](uint32_t destination, uint32_t target) {
        auto* router = dynamic_cast<KyPktRouter*>(GetUpper());
        return router == nullptr || router->IsAwaited(destination, target);
    });
    // The driver hands over one byte at a time what it read at once: a
    // command written meanwhile comes after all of that read.
    session_->SetReadCount([this] { return GetDriver()->BytesRead(); });
    // Only now may bytes from the line arrive.
    StartDriver();
}

KyParlFrame::~KyParlFrame()
{
    StopDriver();
    session_.reset();
    socket_->ClearLower();
    inverter_->ClearUpper();
    inverter_->ClearLower();
    inverter_.reset();
    socket_.reset();
}

bool KyParlFrame::SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity)
{
    if (reply == nullptr || capacity == nullptr || *capacity < 1 || text == nullptr || length < 0)
        return false;
    SerialDriver* driver = GetDriver();
    const uint32_t status = driver ? driver->Send(reinterpret_cast<const uint8_t*>(text),
                                                  static_cast<uint32_t>(length), SendDeadline::Cap(kSendTimeout))
                                   : TxRequest::kFailed;
    if (status == TxRequest::kFailed || status == TxRequest::kPartial) {
        reply[0] = 'X';
        *capacity = 1;
        return true;
    }
    if (static_cast<uint32_t>(length) + 1 > *capacity)
        return false;
    std::memcpy(reply, text, static_cast<size_t>(length));
    reply[length] = '\0';
    *capacity = static_cast<uint32_t>(length);
    return true;
}

bool KyParlFrame::SendChar(uint8_t character, char* reply, uint32_t* capacity)
{
    if (reply == nullptr || capacity == nullptr || *capacity < 1)
        return false;
    SerialDriver* driver = GetDriver();
    const bool sent = driver && driver->Send(&character, 1, SendDeadline::Cap(kSendTimeout)) == TxRequest::kSent;
    reply[0] = sent ? static_cast<char>(character) : 'X';
    *capacity = 1;
    return true;
}

bool KyParlFrame::ReceiveData(const uint8_t*, int32_t)
{
    return false;
}

bool KyParlFrame::ReceiveChar(uint8_t)
{
    return false;
}

bool KyParlFrame::ActivateSession(IKynetSessionEndpoint* session)
{
    session->SetTxProtocol(socket_.get());
    socket_->AddSession(session);
    return true;
}

bool KyParlFrame::ReaddressSession(IKynetSessionEndpoint*, uint32_t)
{
    return true;
}

bool KyParlFrame::DeactivateSession(IKynetSessionEndpoint* session)
{
    socket_->RemoveSession(session);
    return true;
}

uint32_t KyParlFrame::SetLower(IPktHandler*)
{
    return pkt::RxTaken;
}

uint32_t KyParlFrame::OnTransmit(PktBuffer** packet)
{
    // Up the private stack to the private session, as a received request.
    KynetParlSession::TransmitWatch watch;
    const uint32_t result = inverter_->Receive(packet);
    // Every command on the line still waits for its answer: the request is
    // not written, and its sender learns it now.
    if (watch.Refused())
        return kAnswersAwaited;
    // A request the command language cannot carry: its sender learns it now
    // instead of after its whole reply time-out.
    if (watch.UnansweredWithoutText())
        return kUnsupportedOnLink;
    return result == pkt::RxPass || result == pkt::RxTaken ? pkt::TxTaken : 5;
}

void KyParlFrame::OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind)
{
    if (kind == CommDriver::kReceiveError)
        return; // a failed read: the driver reads on (IsLinkDown tells a hang-up)
    if (bytes != nullptr && length != 0)
        session_->ReceiveData(bytes, static_cast<int32_t>(length));
}

} // namespace ky
