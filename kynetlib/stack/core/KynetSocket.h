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
// Answer debts: the socket keeps the answers its peer still owes, by local
// address (KynetAnswerDebts), because the answers of its peer are delivered
// through it and through no other socket (KyPktRouter). A received reply or
// short message ends the debt of the address it names (and those that
// waited only for the node's next answer, KynetAnswerDebts) under the
// session lock, and the sessions see it under the same hold: the socket manager
// asks OwesAnswer under that lock too, so an address is never handed out
// between the end of its debt and the delivery of the answer that ended it.
//
// Created and owned by the socket manager, never deleted while it exists;
// registered with the router while it has sessions, interceptors or debts.
#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/KynetAnswerDebts.h"
#include "stack/core/PktHandlerChain.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ky {

class IKynetRxProtocol;

class KynetSocket : public PktHandlerChain, public IKynetTxProtocol {
public:
    KynetSocket(uint32_t peerAddress, uint32_t libraryAddress,
                KynetAnswerDebts::Clock::duration debtBound = KynetAnswerDebts::kBound);
    ~KynetSocket() override;

    uint32_t SendExtendedRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint8_t commandSet,
                                 uint32_t target, PktBuffer* data) override;
    uint32_t SendBasicRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint32_t target,
                              PktBuffer* data) override;
    uint32_t SendShortMessage(uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                              PktBuffer* data) override;
    uint32_t SendReply(uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t severity,
                       uint16_t code, uint32_t target, PktBuffer* data) override;

    // Under the session lock (sender's thread).
    void OweAnswer(uint32_t target) override;
    void ForgoAnswer(uint32_t target) override;
    // `answered` runs under the session lock, as a delivery does.
    void OweAnswerAgainForBound(uint32_t target, const std::function<bool()>& answered) override;
    void OweAnswerAgainUntilNextAnswer(uint32_t target, std::chrono::milliseconds atMost,
                                       const std::function<bool()>& answered) override;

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
    // Whether a request to the peer on `localAddress` still owes its answer
    // (a debt past its bound lapses here); takes the session lock.
    bool OwesAnswer(uint32_t localAddress);
    size_t OwedAnswerCount();
    // Tests only: called on the receive thread, session lock held, after an
    // answer ended the debt it names and before the sessions see it.
    void SetAnswerHook(std::function<void(uint32_t target)> hook);

    // Result for a send refused before anything was sent (BadValue).
    static constexpr uint32_t kBadValue = 0xFF020002;

protected:
    uint32_t OnReceive(PktBuffer** packet) override;

private:
    uint32_t SendWithHeader(uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t kind,
                            uint32_t target, const uint8_t* body, uint32_t bodyLength, PktBuffer* data);

    const uint32_t peerAddress_;
    const uint32_t libraryAddress_;
    CriticalSection sessionLock_;            // guards the three below, held during dispatch
    std::vector<IKynetRxProtocol*> sessions_;  // not owned, in order of addition
    KynetAnswerDebts debts_;
    std::function<void(uint32_t)> answerHook_;
};

} // namespace ky
