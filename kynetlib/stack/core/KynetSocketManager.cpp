#include "stack/core/KynetSocketManager.h"

#include "stack/core/IKynetSessionEndpoint.h"
#include "stack/core/KynetSocket.h"

#include <algorithm>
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
        pool_.push_back(FreeAddress{(libraryAddress << 8) | n, Clock::time_point{}, Clock::time_point{}});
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

std::atomic<bool>* KynetSocketManager::Owed(uint32_t address)
{
    if ((address >> 8) != (libraryAddress_ & 0x00FFFFFFu))
        return nullptr;
    return &owed_[address & 0xFFu];
}

void KynetSocketManager::OnAnswerFor(uint32_t target)
{
    if (std::atomic<bool>* owed = Owed(target))
        owed->store(false, std::memory_order_relaxed);
}

bool KynetSocketManager::Usable(const FreeAddress& free, Clock::time_point now)
{
    if (now < free.quietUntil)
        return false;
    std::atomic<bool>* owed = Owed(free.address);
    return owed == nullptr || now >= free.owedUntil || !owed->load(std::memory_order_relaxed);
}

KynetSocketManager::Clock::time_point KynetSocketManager::NextChange(const FreeAddress& free, Clock::time_point now)
{
    if (now < free.quietUntil)
        return free.quietUntil;
    // An owed answer is noticed on the receive thread, which takes no lock
    // to tell: looked at again shortly.
    return std::min(free.owedUntil, now + std::chrono::milliseconds(5));
}

bool KynetSocketManager::TakeReady(Clock::time_point now, uint32_t& address)
{
    for (auto it = pool_.begin(); it != pool_.end(); ++it) {
        if (Usable(*it, now)) {
            address = it->address;
            if (std::atomic<bool>* owed = Owed(address))
                owed->store(false);  // given up on, or paid
            pool_.erase(it);
            return true;
        }
    }
    return false;
}

bool KynetSocketManager::TakeWaiting(Clock::time_point deadline, uint32_t& address)
{
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (TakeReady(now, address))
            return true;
        if (now >= deadline)
            return false;
        Clock::time_point wake = deadline;
        for (const FreeAddress& free : pool_)
            wake = std::min(wake, NextChange(free, now));
        std::unique_lock<CriticalSection> lock(managerLock_, std::adopt_lock);
        addressFreed_.wait_until(lock, wake);
        lock.release();  // still held: the caller's guard leaves it
    }
}

bool KynetSocketManager::ActivateSession(IKynetSessionEndpoint* session)
{
    if (session == nullptr)
        return false;
    std::lock_guard<CriticalSection> guard(managerLock_);
    if (active_.count(session) != 0)
        return true;  // already attached
    // Only quiet addresses free: the first of them comes free within the
    // time-outs that made it quiet.
    Clock::time_point last{};
    for (const FreeAddress& free : pool_)
        last = std::max(last, std::max(free.quietUntil, free.owedUntil));
    uint32_t local = 0;
    if (!TakeWaiting(last, local))
        return false;  // every local address is in use
    if (active_.count(session) != 0) {
        // Attached by another thread while this one waited.
        pool_.push_front(FreeAddress{local, Clock::time_point{}, Clock::time_point{}});
        return true;
    }
    KynetSocket* socket = FindOrCreateSocket(session->GetAddress());
    session->SetTxProtocol(socket);
    socket->AddSession(session);
    session->SetLocalAddress(local);
    active_.emplace(session, ActiveSession{local, socket});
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
    pool_.push_back(FreeAddress{entry->second.localAddress, Clock::time_point{}, Clock::time_point{}});
    active_.erase(entry);
    addressFreed_.notify_all();
    return true;
}

bool KynetSocketManager::RenewLocalAddress(IKynetSessionEndpoint* session, uint32_t quietMs)
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    auto entry = active_.find(session);
    if (entry == active_.end())
        return false;
    const Clock::time_point now = Clock::now();
    const auto timeout = std::chrono::milliseconds(quietMs);
    const FreeAddress left{entry->second.localAddress, now + timeout, now + timeout * kOwedTimeouts};
    if (std::atomic<bool>* owed = Owed(left.address))
        owed->store(true);  // its answer may still come
    // First in, first out: the address left goes to the end, so it is handed
    // out again only after every other free one, and not while it is quiet.
    // With no other address usable the session keeps its own, once that is
    // usable again (a free one may come sooner). The session stays in the
    // table meanwhile, so its entry stays valid.
    uint32_t fresh = 0;
    for (;;) {
        const Clock::time_point at = Clock::now();
        if (TakeReady(at, fresh))
            break;
        if (Usable(left, at)) {
            if (std::atomic<bool>* owed = Owed(left.address))
                owed->store(false);  // paid, or given up on
            return true;
        }
        Clock::time_point wake = NextChange(left, at);
        for (const FreeAddress& free : pool_)
            wake = std::min(wake, NextChange(free, at));
        std::unique_lock<CriticalSection> lock(managerLock_, std::adopt_lock);
        addressFreed_.wait_until(lock, wake);
        lock.release();  // still held: the guard leaves it
    }
    auto again = active_.find(session);
    if (again == active_.end()) {
        pool_.push_front(FreeAddress{fresh, Clock::time_point{}, Clock::time_point{}});
        return false;
    }
    pool_.push_back(left);
    again->second.localAddress = fresh;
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

size_t KynetSocketManager::QuietAddressCount()
{
    std::lock_guard<CriticalSection> guard(managerLock_);
    const Clock::time_point now = Clock::now();
    size_t quiet = 0;
    for (const FreeAddress& free : pool_)
        quiet += !Usable(free, now);
    return quiet;
}

} // namespace ky
