#pragma once
// Transmit interface of a socket, used by its sessions on the sender's thread.
// Each send writes the 16-byte header (source = the library address;
// destination = the given one when not 0, else the peer address; requests
// always go to the peer address), builds the fixed body on the caller's stack
// in front of the caller's data chain and passes the packet down the chain.
// Returns the socket's Transmit result (8 passed on, 6 no link below, or what
// an interceptor or link returned); 0xFF020002 when the packet would exceed
// 89 bytes (nothing is sent). Takes no socket lock, only the chain's
// interceptor and lower locks, so it may be called inside a receive callback.
#include <chrono>
#include <cstdint>
#include <functional>

namespace ky {

class PktBuffer;

class IKynetTxProtocol {
public:
    virtual ~IKynetTxProtocol() = default;

    // kind 0: command, command set, data.
    virtual uint32_t SendExtendedRequest(uint8_t protocolClass, uint8_t service, uint8_t command,
                                         uint8_t commandSet, uint32_t target, PktBuffer* data) = 0;
    // kind 0: command, data.
    virtual uint32_t SendBasicRequest(uint8_t protocolClass, uint8_t service, uint8_t command,
                                      uint32_t target, PktBuffer* data) = 0;
    // kind 1: data directly behind the header.
    virtual uint32_t SendShortMessage(uint32_t destination, uint8_t protocolClass, uint8_t service,
                                      uint32_t target, PktBuffer* data) = 0;
    // kind 2: severity, code (big-endian), data length (total of the chain), data.
    virtual uint32_t SendReply(uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t severity,
                               uint16_t code, uint32_t target, PktBuffer* data) = 0;

    // The request about to go out on local address `target` owes its answer
    // until one naming `target` comes back through this end point; or, after
    // all, awaits none. An end point that keeps no debts ignores these two
    // and the two below.
    virtual void OweAnswer(uint32_t target) { (void)target; }
    virtual void ForgoAnswer(uint32_t target) { (void)target; }
    // The request on `target` owes an answer again, unless `answered()` says
    // one for it was delivered meanwhile. The check and the opening are one
    // step with respect to deliveries, so a debt is never opened after the
    // answer that should end it came.
    // - OweAnswerAgainForBound: a further part of its answer, owed as its
    //   first answer was (OweAnswer): until it comes or the bound passes.
    // - OweAnswerAgainUntilNextAnswer: the answer right behind one of the
    //   wrong kind, owed only until the node's next answer on any address or
    //   for `atMost` (the request's reply time-out).
    virtual void OweAnswerAgainForBound(uint32_t target, const std::function<bool()>& answered)
    {
        (void)target;
        (void)answered;
    }
    virtual void OweAnswerAgainUntilNextAnswer(uint32_t target, std::chrono::milliseconds atMost,
                                               const std::function<bool()>& answered)
    {
        (void)target;
        (void)atMost;
        (void)answered;
    }

    virtual uint32_t GetPeerAddress() const = 0;
    virtual uint32_t GetLibraryAddress() const = 0;
};

} // namespace ky
