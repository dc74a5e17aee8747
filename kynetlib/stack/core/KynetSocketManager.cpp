/*
 * Attaches each session to the socket of its node and lends it a local address from one shared
 * pool. Activation takes an address, joins the socket and records both in active_; deactivation
 * undoes this and puts the address at the back of the pool. Debts stay with the socket, not with
 * the pool, so one address can be barred for one node and free for another. The session calls do
 * all their work in a single hold of managerLock_, so the pool, active_ and the socket table
 * change together.
 */
#include "stack/core/KynetSocketManager.h"

#include "stack/core/IKynetSessionEndpoint.h"
#include "stack/core/KynetSocket.h"

#include <mutex>

namespace ky {

// The language runs the initialization of a function-local static once, even when several threads
// make the first call together.
KynetSocketManager& KynetSocketManager::Instance(uint32_t libraryAddress)
{
    // Never destroyed: sessions and worker threads may outlive static
    // destruction at exit.
    static KynetSocketManager* instance = new KynetSocketManager(libraryAddress);
    return *instance;
}

KynetSocketManager::KynetSocketManager(uint32_t libraryAddress, ICommMediator* mediator,
                                       KynetAnswerDebts::Clock::duration debtBound)
    : libraryAddress_(libraryAddress), debtBound_(debtBound), router_(mediator)
{
    // For the default library address 0x00FFDFFA this gives 0xFFDFFA00 to 0xFFDFFAFF, in rising
    // order. The shift drops the top byte of the library address.
    for (uint32_t n = 0; n < kPoolSize; ++n)
        pool_.push_back((libraryAddress << 8) | n);
}

KynetSocketManager::~KynetSocketManager()
{
    // The router is destroyed before the sockets, so their links to it are cut first. ClearLower
    // also waits for a send that is on its way through the link.
    std::lock_guard<CriticalSection> guard(managerLock_);
    for (auto& [address, socket] : sockets_)
        socket->ClearLower();
}

KynetSocket* KynetSocketManager::FindOrCreateSocket(uint32_t address)
{
    auto entry = sockets_.find(address);
    if (entry != sockets_.end()) {
        // A known socket may have been unregistered when it fell out of use, so each lookup
        // registers it again.
        router_.RegisterSocket(entry->second.get());
        return entry->second.get();
    }
    auto socket = std::make_unique<KynetSocket>(address, libraryAddress_, debtBound_);
    KynetSocket* raw = socket.get();
    sockets_.emplace(address, std::move(socket));
    router_.RegisterSocket(raw);
    // Set once, at creation: ReleaseIfUnused ends only the registration and leaves this link in
    // place.
    raw->SetLower(&router_);
    return raw;
}

void KynetSocketManager::ReleaseIfUnused(KynetSocket* socket)
{
    // Taken out first, so that a socket in use again does not stay in the set; it goes back in
    // below if debts are all that is left.
    keptForDebts_.erase(socket);
    if (socket->SessionCount() != 0 || socket->InterceptorCount() != 0)
        return;
    // A socket whose peer still owes answers stays registered, so that they
    // reach it and end its debts.
    if (socket->OwedAnswerCount() != 0)
        keptForDebts_.insert(socket);
    else
        router_.UnregisterSocket(socket);
}

void KynetSocketManager::ReleaseIdleSockets()
{
    // ReleaseIfUnused erases from and inserts into keptForDebts_, which would upset a walk over
    // the set itself, so the walk uses a copy.
    const std::set<KynetSocket*> kept = keptForDebts_;
    for (KynetSocket* socket : kept)
        ReleaseIfUnused(socket);
}

KynetSocket* KynetSocketManager::FindSocketLocked(uint32_t address)
{
    auto entry = sockets_.find(address);
    return entry == sockets_.end() ? nullptr : entry->second.get();
}

// Skipped addresses keep their place. If 0xFFDFFA00 owes an answer and 0xFFDFFA01 does not, the
// second is taken and the first stays in front, ready for a session of another node.
bool KynetSocketManager::TakeUsable(KynetSocket* socket, uint32_t& taken)
{
    for (auto it = pool_.begin(); it != pool_.end(); ++it) {
        if (socket == nullptr || !socket->OwesAnswer(*it)) {
            taken = *it;
            pool_.erase(it);
            return true;
        }
    }
    return false;
}

bool KynetSocketManager::ActivateSession(IKynetSessionEndpoint* session)
{
    if (session == nullptr)
        return false;
    std::lock_guard<CriticalSection> guard(managerLock_);
    if (active_.count(session) != 0)
        return true;  // already attached
    // The address comes first because this is the step that can fail: at this point no socket has
    // been made or registered, so there is nothing to undo.
    uint32_t local = 0;
    if (!TakeUsable(FindSocketLocked(session->GetAddress()), local))
        return false;  // every local address is in use or owes this address an answer
    KynetSocket* socket = FindOrCreateSocket(session->GetAddress());
    // The session gets its way to send before AddSession, because from then on the receive thread
    // can call it.
    session->SetTxProtocol(socket);
    socket->AddSession(session);
    session->SetLocalAddress(local);
    active_.emplace(session, ActiveSession{local, socket});
    return true;
}

// Expects the session to report its new address already, with `oldAddress` naming the one it is
// still attached under. If that does not match the recorded socket, nothing changes.
bool KynetSocketManager::ReaddressSession(IKynetSessionEndpoint* session, uint32_t oldAddress)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    auto entry = active_.find(session);
    if (entry == active_.end() || entry->second.socket->GetPeerAddress() != oldAddress)
        return false;
    // Its local address must not owe the new address an answer.
    if (KynetSocket* known = FindSocketLocked(session->GetAddress());
        known != nullptr && known->OwesAnswer(entry->second.localAddress)) {
        // The replacement is taken before the old address goes back, so on failure the session
        // keeps its address and its old socket.
        uint32_t local = 0;
        if (!TakeUsable(known, local))
            return false;
        pool_.push_back(entry->second.localAddress);
        entry->second.localAddress = local;
        session->SetLocalAddress(local);
    }
    KynetSocket* old = entry->second.socket;
    old->RemoveSession(session);
    ReleaseIfUnused(old);
    KynetSocket* socket = FindOrCreateSocket(session->GetAddress());
    session->SetTxProtocol(socket);
    socket->AddSession(session);
    entry->second.socket = socket;
    return true;
}

bool KynetSocketManager::DeactivateSession(IKynetSessionEndpoint* session)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    auto entry = active_.find(session);
    if (entry == active_.end())
        return false;
    // Leaving the socket comes first, so that no dispatch is calling the session while its send
    // path is taken away. The address returns to the pool even if an answer is still owed; the
    // socket remembers that and TakeUsable skips it for this node.
    entry->second.socket->RemoveSession(session);
    ReleaseIfUnused(entry->second.socket);
    // Sockets kept only for debts that have ended or lapsed since go too.
    ReleaseIdleSockets();
    session->SetTxProtocol(nullptr);
    pool_.push_back(entry->second.localAddress);
    active_.erase(entry);
    return true;
}

bool KynetSocketManager::RenewLocalAddress(IKynetSessionEndpoint* session)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    auto entry = active_.find(session);
    if (entry == active_.end())
        return false;
    // First in, first out: the address left goes to the back, so it comes
    // again only when no other free one is usable.
    pool_.push_back(entry->second.localAddress);
    // The session's own address is in the pool during the search, so if it owes nothing and no
    // other is usable, it is handed out again and the renewal succeeds.
    uint32_t fresh = 0;
    if (!TakeUsable(entry->second.socket, fresh)) {
        // A failed search removes nothing, so the last entry is still the one pushed above.
        pool_.pop_back();  // the session keeps its own, which owes an answer
        return false;
    }
    entry->second.localAddress = fresh;
    session->SetLocalAddress(fresh);
    return true;
}

void KynetSocketManager::AddInterceptor(PktInterceptor* interceptor)
{
    router_.AddInterceptor(interceptor);
}

void KynetSocketManager::RemoveInterceptor(PktInterceptor* interceptor)
{
    router_.RemoveInterceptor(interceptor);
}

void KynetSocketManager::AddSocketInterceptor(PktInterceptor* interceptor, uint32_t address)
{
    if (interceptor == nullptr)
        return;
    std::lock_guard<CriticalSection> guard(managerLock_);
    // Creates and registers the socket if needed, so traffic of an address can be watched before
    // any session uses it.
    FindOrCreateSocket(address)->AddInterceptor(interceptor);
}

void KynetSocketManager::RemoveSocketInterceptor(PktInterceptor* interceptor, uint32_t address)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    auto entry = sockets_.find(address);
    if (entry == sockets_.end())
        return;
    // This interceptor may have been all that kept the socket registered, hence the release check.
    entry->second->RemoveInterceptor(interceptor);
    ReleaseIfUnused(entry->second.get());
}

// The pointer stays valid after the lock is released, because sockets are not erased from the
// table while the manager lives.
KynetSocket* KynetSocketManager::FindSocket(uint32_t address)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    return FindSocketLocked(address);
}

size_t KynetSocketManager::ActiveSessionCount()
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    return active_.size();
}

size_t KynetSocketManager::FreeAddressCount()
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    return pool_.size();
}

size_t KynetSocketManager::OwedAddressCount(uint32_t address)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    KynetSocket* socket = FindSocketLocked(address);
    return socket == nullptr ? 0 : socket->OwedAnswerCount();
}

} // namespace ky
