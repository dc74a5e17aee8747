/*
 * Builds the development requests as big-endian payloads on the stack and sends them in one of two
 * ways. Command 17 goes straight to the transmit protocol and returns once it is accepted. The
 * list requests and the core request use the session's own send calls, then wait for the
 * acknowledgement, with a RequestEnd object closing the request on every way out. Each request
 * checks the address kind and the sizes before it sends.
 */
#include "KynetDevelopmentSession.h"

#include "KynetBytes.h"
#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/ResultCode.h"


namespace ky {
namespace {

constexpr uint8_t kProductClass = 1;
constexpr uint8_t kProductService = 0x20;
constexpr uint8_t kCoreClass = 0;
constexpr uint8_t kCoreService = 0x40;
// What one request can carry behind its 17-byte head (basic request).
constexpr uint32_t kMaxBasicData = 89 - 17;

// Calls EndRequest when the scope is left, so that a refused send and a finished wait both close
// the request. It has to be created before the send.
class RequestEnd {
public:
    explicit RequestEnd(KynetSession& session) : session_(session) {}
    ~RequestEnd() { session_.EndRequest(); }

private:
    KynetSession& session_;
};

}  // namespace

// The base is told to defer activation, and Activate runs here instead. During the base
// constructor virtual calls would still stop at the base class; in this body the object is already
// a KynetDevelopmentSession.
KynetDevelopmentSession::KynetDevelopmentSession(uint32_t address, uint8_t option, IKynetSessionActivator* activator)
    : KynetCorvaneSession(address, option, activator, DeferActivation{}) {
    Activate();
}

// Deactivates while the object is still whole, before the base destructor runs.
KynetDevelopmentSession::~KynetDevelopmentSession() { Deactivate(); }

uint32_t KynetDevelopmentSession::TxDevCommand17Request(uint16_t selector, uint16_t value, PktBuffer* data) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    if (data != nullptr && data->TotalLength() > kMaxBasicData - 4) return rc::BadValue;
    uint8_t head[4];
    bytes::Put16(head, selector);
    bytes::Put16(head + 2, value);
    // Puts the four head bytes in front of the caller's data without copying it into one buffer;
    // data may be null.
    PktBuffer chain(head, sizeof head, data);
    IKynetTxProtocol* tx = Tx();
    if (tx == nullptr) return rc::CommunicationFailure;
    const uint32_t r = tx->SendBasicRequest(kProductClass, kProductService, 17, 0, &chain);
    // Only a refused send is reported as a failure; any other result becomes Success.
    return SendRefused(r) ? r : rc::Success;
}

uint32_t KynetDevelopmentSession::TxDevValueListRequest(uint16_t value, uint8_t count, const uint32_t* values) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    // The count byte and the values must fit in 68 bytes: 16 values take 65 and pass, 17 take 69
    // and are refused.
    if ((count > 0 && values == nullptr) || 1u + 4u * count > kMaxBasicData - 4) return rc::BadValue;
    uint8_t body[kMaxBasicData];
    body[0] = count;
    for (uint32_t i = 0; i < count; ++i) bytes::Put32(body + 1 + 4 * i, values[i]);
    PktBuffer chain(body, 1u + 4u * count);
    return TxDevCommand17Request(1, value, &chain);
}

uint32_t KynetDevelopmentSession::SendListRequest(uint8_t command, uint8_t subCommand, uint8_t count,
                                                  const uint16_t* list) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    // Up to 35 entries fit, since 2 + 2 * 35 = 72; this also keeps the loop inside body.
    if ((count > 0 && list == nullptr) || 2u + 2u * count > kMaxBasicData) return rc::BadValue;
    uint8_t body[kMaxBasicData];
    body[0] = subCommand;
    body[1] = count;
    for (uint32_t i = 0; i < count; ++i) bytes::Put16(body + 2 + 2 * i, list[i]);
    PktBuffer chain(body, 2u + 2u * count);
    RequestEnd end(*this);
    const uint32_t sent = SendBasicRequest(kProductClass, kProductService, command, &chain);
    if (SendRefused(sent)) return sent;
    return SendAndWaitAck();
}

uint32_t KynetDevelopmentSession::TxDevCommand19Request0(uint8_t count, const uint16_t* list) {
    return SendListRequest(19, 0, count, list);
}
uint32_t KynetDevelopmentSession::TxDevCommand19Request1(uint8_t count, const uint16_t* list) {
    return SendListRequest(19, 1, count, list);
}
uint32_t KynetDevelopmentSession::TxDevCommand19Request2(uint8_t count, const uint16_t* list) {
    return SendListRequest(19, 2, count, list);
}
uint32_t KynetDevelopmentSession::TxDevCommand20Request0(uint8_t count, const uint16_t* list) {
    return SendListRequest(20, 0, count, list);
}
uint32_t KynetDevelopmentSession::TxDevCommand20Request1(uint8_t count, const uint16_t* list) {
    return SendListRequest(20, 1, count, list);
}
uint32_t KynetDevelopmentSession::TxDevCommand20Request2(uint8_t count, const uint16_t* list) {
    return SendListRequest(20, 2, count, list);
}

uint32_t KynetDevelopmentSession::TxDevCoreCommand17Request(uint16_t value) {
    // The test is the reverse of the one in the other requests: a group address is refused here.
    if (IsGroupSession()) return rc::SocketMismatch;
    uint8_t body[2];
    bytes::Put16(body, value);
    PktBuffer chain(body, sizeof body);
    RequestEnd end(*this);
    const uint32_t sent = SendExtendedRequest(kCoreClass, kCoreService, 17, 0, &chain);
    if (SendRefused(sent)) return sent;
    return SendAndWaitAck();
}

}  // namespace ky
