#pragma once
// Top link of the transport chain: below it the link's frame (wired by the
// comm mediator), above it a table of sockets, one per peer address, instead
// of one upper neighbour. Transmits pass through unchanged (inherited).
//
// Routing (receive thread, routing lock held while sockets run): packets
// shorter than a header or whose type byte is not Kynet are refused (0);
// otherwise the packet goes to the socket of its destination, and to the
// socket of its source when that socket's library address equals the
// destination (a node's reply to us); the result is 4 either way. So an
// answer reaches sessions only through the socket of the address it answers
// for: a node's replies by their source, a group's (and those the
// command-language link makes in a node's name) by their destination. An
// answer from another node, or one naming our address from elsewhere,
// never reaches that socket, and never ends the answer debts it keeps
// (KynetSocket).
//
// Locks: registrationLock_ (rank 2, CriticalSection.h) serialises socket
// registration, interceptor changes and the calls that open or release the
// link (the mediator's lock is taken under it). routingLock_ (chain-link rank)
// guards the socket table and is held while a packet is routed, so
// registration waits for the packet in progress; it is never held while the
// mediator is called, so a receive thread never waits for a link build.
#include "stack/core/PktHandlerChain.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace ky {

class ICommMediator;
class KynetSocket;

class KyPktRouter : public PktHandlerChain {
public:
    // mediator null: ICommMediator::Platform() at each use.
    explicit KyPktRouter(ICommMediator* mediator = nullptr);
    // Asks the mediator to close the stack.
    ~KyPktRouter() override;

    // Opens the stack (mediator Open(this, true)) when the mediator is not
    // open, then enters the socket under its peer address unless that address
    // already has an entry (the first entry stays).
    void RegisterSocket(KynetSocket* socket);
    // Removes the entry of the socket's peer address (only when it is this
    // socket). When no socket and no router interceptor remain, tells the
    // mediator (Open(this, false)) that it may release the stack.
    void UnregisterSocket(KynetSocket* socket);

    // Under the registration lock, then as PktHandlerChain. Router
    // interceptors see every packet of the link in both directions.
    void AddInterceptor(PktInterceptor* interceptor) override;
    void RemoveInterceptor(PktInterceptor* interceptor) override;

    bool IsRegistered(const KynetSocket* socket);
    size_t SocketCount();
    // Whether a session of the socket of `destination` waits for an answer
    // naming `target` (a packet routed to `destination` would reach it).
    // Takes the routing lock, as a received packet does.
    bool IsAwaited(uint32_t destination, uint32_t target);

protected:
    uint32_t OnReceive(PktBuffer** packet) override;

private:
    ICommMediator* Mediator() const;

    ICommMediator* mediator_;
    CriticalSection registrationLock_;
    CriticalSection routingLock_;
    std::map<uint32_t, KynetSocket*> sockets_;  // not owned (the socket manager owns them)
};

} // namespace ky
