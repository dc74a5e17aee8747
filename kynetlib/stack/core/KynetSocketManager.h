#pragma once
// Process-wide owner of the upper half of the transport: the router, one
// socket per peer address ever used, and the pool of 256 local session
// addresses ((library address << 8) | 0..255, handed out first in, first out).
//
// Late answers: packets carry no request number, only the local address of
// the session that asked. An address whose request timed out therefore stays
// quiet (is handed to no session) until the reply time-out of that request
// has passed once more, and beyond that until the late answer has come
// (the router tells of every answer, OnAnswerFor), at most kOwedTimeouts
// reply time-outs after the time-out: an answer that comes late reaches
// nobody who waits. Quiet addresses keep their place in the pool; the first
// address that is free and not quiet goes out. When only quiet addresses are
// free, an activation waits for the first of them (bounded by the longest
// reply time-out in use); the wait releases the manager's lock.
// Sessions are attached through IKynetSessionActivator; capture logs and
// monitors register interceptors on all traffic (router) or on one address.
//
// Threads: activation, re-addressing, deactivation and interceptor changes
// run on the callers' threads (never on a receive thread); OnAnswerFor on
// the link's receive thread touches only atomics. Lock: managerLock_
// (rank 1, CriticalSection.h) guards the socket table, the pool and the set of
// active sessions, and is held across the router registration (rank 2) and
// the socket's AddSession/RemoveSession (which wait for a dispatch in progress,
// a bounded wait).
#include "stack/core/CriticalSection.h"
#include "stack/core/IKynetAnswerObserver.h"
#include "stack/core/IKynetSessionActivator.h"
#include "stack/core/KyPktRouter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace ky {

class KynetSocket;
struct PktInterceptor;

class KynetSocketManager : public IKynetSessionActivator, private IKynetAnswerObserver {
public:
    static constexpr uint32_t kDefaultLibraryAddress = 0x00FFDFFA;
    static constexpr size_t kPoolSize = 256;
    // An address whose late answer has not come stays quiet for at most this
    // many reply time-outs after its time-out (at least one).
    static constexpr uint32_t kOwedTimeouts = 3;

    // The process's manager, created by the first call with the given
    // library address (later arguments are ignored); lives until exit.
    static KynetSocketManager& Instance(uint32_t libraryAddress = kDefaultLibraryAddress);

    // A separate manager (tests, tools): its own router, over the given
    // mediator (null: the platform mediator).
    explicit KynetSocketManager(uint32_t libraryAddress, ICommMediator* mediator = nullptr);
    ~KynetSocketManager() override;
    KynetSocketManager(const KynetSocketManager&) = delete;
    KynetSocketManager& operator=(const KynetSocketManager&) = delete;

    uint32_t GetLibraryAddress() const { return libraryAddress_; }

    bool ActivateSession(IKynetSessionEndpoint* session) override;
    bool ReaddressSession(IKynetSessionEndpoint* session, uint32_t oldAddress) override;
    bool DeactivateSession(IKynetSessionEndpoint* session) override;
    bool RenewLocalAddress(IKynetSessionEndpoint* session, uint32_t quietMs) override;

    // Interceptors on every packet of the link (the router).
    void AddInterceptor(PktInterceptor* interceptor);
    void RemoveInterceptor(PktInterceptor* interceptor);
    // Interceptors on the traffic of one address (its socket, created and
    // registered as for a session).
    void AddSocketInterceptor(PktInterceptor* interceptor, uint32_t address);
    void RemoveSocketInterceptor(PktInterceptor* interceptor, uint32_t address);

    KyPktRouter& GetRouter() { return router_; }
    // The socket of an address, or null (the manager keeps ownership).
    KynetSocket* FindSocket(uint32_t address);
    size_t ActiveSessionCount();
    // Free addresses, quiet ones included.
    size_t FreeAddressCount();
    // Free addresses that are still quiet after a time-out.
    size_t QuietAddressCount();

private:
    using Clock = std::chrono::steady_clock;
    struct FreeAddress {
        uint32_t address;
        Clock::time_point quietUntil;  // not handed out before
        Clock::time_point owedUntil;   // nor, while its late answer is owed, before
    };

    // Receive thread: an answer names `target`; a late one owed is paid.
    void OnAnswerFor(uint32_t target) override;
    // The owed flag of a pool address (null for an address of no pool).
    std::atomic<bool>* Owed(uint32_t address);
    bool Usable(const FreeAddress& free, Clock::time_point now);
    // When Usable may change for it (polls an owed answer every few ms).
    Clock::time_point NextChange(const FreeAddress& free, Clock::time_point now);

    KynetSocket* FindOrCreateSocket(uint32_t address);  // managerLock_ held
    void ReleaseIfUnused(KynetSocket* socket);          // managerLock_ held
    // managerLock_ held: takes the first free address that is usable at
    // `now`; false when there is none.
    bool TakeReady(Clock::time_point now, uint32_t& address);
    // managerLock_ held (once): waits, releasing the lock, until a free
    // address is not quiet any more or `deadline`; false when none came.
    bool TakeWaiting(Clock::time_point deadline, uint32_t& address);

    const uint32_t libraryAddress_;
    CriticalSection managerLock_;
    std::condition_variable_any addressFreed_;
    std::map<uint32_t, std::unique_ptr<KynetSocket>> sockets_;
    std::deque<FreeAddress> pool_;
    std::array<std::atomic<bool>, kPoolSize> owed_{};  // by the address's low byte
    struct ActiveSession {
        uint32_t localAddress;
        KynetSocket* socket;
    };
    std::map<IKynetSessionEndpoint*, ActiveSession> active_;
    KyPktRouter router_;  // declared last: destroyed first, before the sockets
};

} // namespace ky
