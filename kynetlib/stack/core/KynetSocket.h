#pragma once
// End point of the library for one peer address (a node's KynetID or a group
// address), shared by every session that talks to that address. Its lower
// neighbour is the router. Writes the header of every packet its sessions
// send (IKynetTxProtocol, sender's thread, no socket lock) and offers every
// packet the router delivers to each of its sessions (OnReceive, receive
// thread, router routing lock and the session lock held).
//
// A received packet is copied (at most 89 bytes) and checked before any
// session sees it: one shorter than its kind's fixed part reaches no session;
// a length byte that claims more data than arrived is cut to what arrived.
// Either way the result is 4 (a socket has no upper neighbour).
//
// Created and owned by the socket manager, never deleted while it exists.
#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/PktHandlerChain.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ky {

class IKynetRxProtocol;

class KynetSocket : public PktHandlerChain, public IKynetTxProtocol {
public:
    KynetSocket(uint32_t peerAddress, uint32_t libraryAddress);
    ~KynetSocket() override;

    uint32_t SendExtendedRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint8_t commandSet,
                                 uint32_t target, PktBuffer* data) override;
    uint32_t SendBasicRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint32_t target,
                              PktBuffer* data) override;
    uint32_t SendShortMessage(uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                              PktBuffer* data) override;
    uint32_t SendReply(uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t severity,
                       uint16_t code, uint32_t target, PktBuffer* data) override;

    uint32_t GetPeerAddress() const override { return peerAddress_; }
    uint32_t GetLibraryAddress() const override { return libraryAddress_; }

    // Under the session lock, so both wait for a dispatch in progress.
    // A session is in the set at most once.
    virtual void AddSession(IKynetRxProtocol* session);
    virtual void RemoveSession(IKynetRxProtocol* session);
    size_t SessionCount();
    // Whether one of its sessions waits for an answer naming `target`
    // (IKynetRxProtocol::IsAwaiting); takes the session lock.
    bool IsAwaited(uint32_t target);

    // Result for a send refused before anything was sent (BadValue).
    static constexpr uint32_t kBadValue = 0xFF020002;

protected:
    uint32_t OnReceive(PktBuffer** packet) override;

private:
    uint32_t SendWithHeader(uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t kind,
                            uint32_t target, const uint8_t* body, uint32_t bodyLength, PktBuffer* data);

    const uint32_t peerAddress_;
    const uint32_t libraryAddress_;
    CriticalSection sessionLock_;            // guards sessions_, held during dispatch
    std::vector<IKynetRxProtocol*> sessions_;  // not owned, in order of addition
};

} // namespace ky
