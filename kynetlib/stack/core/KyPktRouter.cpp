/*
 * Routes received packets to sockets found by peer address, and has the mediator open or release
 * the link as sockets come and go. Registration takes registrationLock_ first and routingLock_
 * inside it; routing a packet needs just routingLock_, which stays held through each socket's
 * Receive. The table holds bare pointers, so a socket must be unregistered before it is destroyed.
 */
#include "stack/core/KyPktRouter.h"

#include "stack/core/ICommMediator.h"
#include "stack/core/KynetPacket.h"
#include "stack/core/KynetSocket.h"
#include "stack/core/PktBuffer.h"

#include <mutex>

namespace ky {

KyPktRouter::KyPktRouter(ICommMediator* mediator) : mediator_(mediator) {}

KyPktRouter::~KyPktRouter()
{
    std::lock_guard<CriticalSection> guard(registrationLock_);
    // The mediator closes before the routing lock is taken, so a packet still being routed can
    // finish while the stack comes down.
    if (ICommMediator* mediator = Mediator())
        mediator->Close();
    std::lock_guard<CriticalSection> routing(routingLock_);
    sockets_.clear();
}

ICommMediator* KyPktRouter::Mediator() const
{
    return mediator_ != nullptr ? mediator_ : ICommMediator::Platform();
}

void KyPktRouter::RegisterSocket(KynetSocket* socket)
{
    if (socket == nullptr)
        return;
    std::lock_guard<CriticalSection> guard(registrationLock_);
    ICommMediator* mediator = Mediator();
    // The result of Open is not checked: the socket is entered even when no stack was built.
    if (mediator != nullptr && !mediator->IsOpen())
        mediator->Open(this, true);
    std::lock_guard<CriticalSection> routing(routingLock_);
    sockets_.emplace(socket->GetPeerAddress(), socket);  // an existing entry stays
}

void KyPktRouter::UnregisterSocket(KynetSocket* socket)
{
    if (socket == nullptr)
        return;
    std::lock_guard<CriticalSection> guard(registrationLock_);
    // Set under the routing lock but acted on after its release, as the mediator must not be
    // called with that lock held. registrationLock_ stays held, so no socket can be registered in
    // between.
    bool unused;
    {
        std::lock_guard<CriticalSection> routing(routingLock_);
        auto entry = sockets_.find(socket->GetPeerAddress());
        // A second socket for the same address was never entered, so its removal must leave the
        // first one's entry alone.
        if (entry != sockets_.end() && entry->second == socket)
            sockets_.erase(entry);
        unused = sockets_.empty();
    }
    if (unused && InterceptorCount() == 0) {
        if (ICommMediator* mediator = Mediator())
            mediator->Open(this, false);
    }
}

void KyPktRouter::AddInterceptor(PktInterceptor* interceptor)
{
    std::lock_guard<CriticalSection> guard(registrationLock_);
    PktHandlerChain::AddInterceptor(interceptor);
}

void KyPktRouter::RemoveInterceptor(PktInterceptor* interceptor)
{
    std::lock_guard<CriticalSection> guard(registrationLock_);
    PktHandlerChain::RemoveInterceptor(interceptor);
}

bool KyPktRouter::IsRegistered(const KynetSocket* socket)
{
    if (socket == nullptr)
        return false;
    std::lock_guard<CriticalSection> routing(routingLock_);
    auto entry = sockets_.find(socket->GetPeerAddress());
    return entry != sockets_.end() && entry->second == socket;
}

size_t KyPktRouter::SocketCount()
{
    std::lock_guard<CriticalSection> routing(routingLock_);
    return sockets_.size();
}

bool KyPktRouter::IsAwaited(uint32_t destination, uint32_t target)
{
    std::lock_guard<CriticalSection> routing(routingLock_);
    auto entry = sockets_.find(destination);
    return entry != sockets_.end() && entry->second->IsAwaited(target);
}

uint32_t KyPktRouter::OnReceive(PktBuffer** packet)
{
    if (packet == nullptr || *packet == nullptr)
        return pkt::RxRefused;
    // The header may be split over segments and the packet may be short:
    // read it from a copy of what is actually there.
    uint8_t header[KynetPacket::kHeaderSize];
    if ((*packet)->CopyOut(header, sizeof header) < sizeof header || !KynetPacket::IsKynetType(header[0]))
        return pkt::RxRefused;
    const uint32_t destination = KynetPacket::ReadU32(header + 5);
    const uint32_t source = KynetPacket::ReadU32(header + 1);

    std::lock_guard<CriticalSection> routing(routingLock_);
    auto byDestination = sockets_.find(destination);
    if (byDestination != sockets_.end())
        byDestination->second->Receive(packet);
    // Both lookups may match: a packet from 0x10 to 0x01 goes to the socket of peer 0x01, if there
    // is one, and also to the socket of peer 0x10 when its library address is 0x01.
    auto bySource = sockets_.find(source);
    if (bySource != sockets_.end() && bySource->second->GetLibraryAddress() == destination)
        bySource->second->Receive(packet);
    // Taken even when no socket matched; the sockets' own results are dropped.
    return pkt::RxTaken;
}

} // namespace ky
