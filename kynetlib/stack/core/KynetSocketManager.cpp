#include "stack/core/KynetSocketManager.h"

#include "stack/core/IKynetSessionEndpoint.h"
#include "stack/core/KynetSocket.h"

#include <mutex>

namespace ky {

KynetSocketManager& KynetSocketManager::Instance(uint32_t libraryAddress)
{
    // Never destroyed: sessions and worker threads may outlive static
    // destruction at exit.
    static KynetSocketManager* instance = new KynetSocketManager(libraryAddress);
    return *instance;
}

KynetSocketManager::KynetSocketManager(uint32_t libraryAddress, ICommMediator* mediator)
    : libraryAddress_(libraryAddress), router_(mediator)
{
    for (uint32_t n = 0; n < kPoolSize; ++n)
        pool_.push_back(FreeAddress{HeldAddress{(libraryAddress << 8) | n, 0}, false, 0});
    router_.SetAnswerObserver(this);
}

KynetSocketManager::~KynetSocketManager()
{
    router_.SetAnswerObserver(nullptr);
    std::lock_guard<CriticalSection> guard(managerLock_);
    for (auto& [address, socket] : sockets_)
        socket->ClearLower();
}

KynetSocket* KynetSocketManager::FindOrCreateSocket(uint32_t address)
{
    auto entry = sockets_.find(address);
    if (entry != sockets_.end()) {
        router_.RegisterSocket(entry->second.get());
        return entry->second.get();
    }
    auto socket = std::make_unique<KynetSocket>(address, libraryAddress_);
    KynetSocket* raw = socket.get();
    sockets_.emplace(address, std::move(socket));
    router_.RegisterSocket(raw);
    raw->SetLower(&router_);
    return raw;
}

void KynetSocketManager::ReleaseIfUnused(KynetSocket* socket)
{
    if (socket->SessionCount() == 0 && socket->InterceptorCount() == 0)
        router_.UnregisterSocket(socket);
}

uint32_t KynetSocketManager::AnswersFor(uint32_t address) const
{
    if ((address >> 8) != (libraryAddress_ & 0x00FFFFFFu))
        return 0;
    return answers_[address & 0xFFu].load(std::memory_order_acquire);
}

void KynetSocketManager::OnAnswerFor(uint32_t target)
{
    if ((target >> 8) == (libraryAddress_ & 0x00FFFFFFu))
        answers_[target & 0xFFu].fetch_add(1, std::memory_order_acq_rel);
}

bool KynetSocketManager::Usable(const FreeAddress& free) const
{
    return !free.owed || AnswersFor(free.held.address) - free.held.answersAtHandOut > free.taken;
}

bool KynetSocketManager::TakeUsable(HeldAddress& taken)
{
    for (auto it = pool_.begin(); it != pool_.end(); ++it) {
        if (Usable(*it)) {
            taken = HeldAddress{it->held.address, AnswersFor(it->held.address)};
            pool_.erase(it);
            return true;
        }
    }
    return false;
}

void KynetSocketManager::Leave(IKynetSessionEndpoint* session, const HeldAddress& held)
{
    pool_.push_back(FreeAddress{held, session->OwesAnswer(), session->AnswersTaken()});
}

bool KynetSocketManager::ActivateSession(IKynetSessionEndpoint* session)
{
    if (session == nullptr)
        return false;
    std::lock_guard<CriticalSection> guard(managerLock_);
    if (active_.count(session) != 0)
        return true;  // already attached
    HeldAddress held{};
    if (!TakeUsable(held))
        return false;  // every local address is in use or owes an answer
    KynetSocket* socket = FindOrCreateSocket(session->GetAddress());
    session->SetTxProtocol(socket);
    socket->AddSession(session);
    session->SetLocalAddress(held.address);
    active_.emplace(session, ActiveSession{held, socket});
    return true;
}

bool KynetSocketManager::ReaddressSession(IKynetSessionEndpoint* session, uint32_t oldAddress)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    auto entry = active_.find(session);
    if (entry == active_.end() || entry->second.socket->GetPeerAddress() != oldAddress)
        return false;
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
    KynetSocket* socket = entry->second.socket;
    socket->RemoveSession(session);
    ReleaseIfUnused(socket);
    session->SetTxProtocol(nullptr);
    Leave(session, entry->second.held);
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
    Leave(session, entry->second.held);
    HeldAddress fresh{};
    if (!TakeUsable(fresh)) {
        pool_.pop_back();  // the session keeps the one it owes an answer on
        return false;
    }
    entry->second.held = fresh;
    session->SetLocalAddress(fresh.address);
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
    FindOrCreateSocket(address)->AddInterceptor(interceptor);
}

void KynetSocketManager::RemoveSocketInterceptor(PktInterceptor* interceptor, uint32_t address)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    auto entry = sockets_.find(address);
    if (entry == sockets_.end())
        return;
    entry->second->RemoveInterceptor(interceptor);
    ReleaseIfUnused(entry->second.get());
}

KynetSocket* KynetSocketManager::FindSocket(uint32_t address)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    auto entry = sockets_.find(address);
    return entry == sockets_.end() ? nullptr : entry->second.get();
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

size_t KynetSocketManager::OwedAddressCount()
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    size_t owed = 0;
    for (const FreeAddress& free : pool_)
        owed += !Usable(free);
    return owed;
}

} // namespace ky
