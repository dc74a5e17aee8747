#pragma once
// Process-wide owner of the upper half of the transport: the router, one
// socket per peer address ever used, and the pool of 256 local session
// addresses ((library address << 8) | 0..255, handed out first in, first out).
//
// Late answers: packets carry no request number, only the local address of
// the session that asked. A session therefore takes a fresh address for each
// request (RenewLocalAddress), and an address whose request got no answer
// (the session says so when it leaves it, OwesAnswer) is handed to no one
// until an answer naming it has come, however late (the router tells of
// every answer, OnAnswerFor): an answer that comes late reaches nobody who
// waits. Owed addresses keep their place in the pool; the first address
// that is free and owes nothing goes out. When none is left, activation
// and renewal fail at once; the session reports 0xFD0D0012 (AnswersOwed).
// Sessions are attached through IKynetSessionActivator; capture logs and
// monitors register interceptors on all traffic (router) or on one address.
//
// Threads: activation, re-addressing, deactivation and interceptor changes
// run on the callers' threads (never on a receive thread) and never wait for
// an address; OnAnswerFor on the link's receive thread touches only atomics.
// Lock: managerLock_ (rank 1, CriticalSection.h) guards the socket table, the
// pool and the set of active sessions, and is held across the router
// registration (rank 2) and the socket's AddSession/RemoveSession (which wait
// for a dispatch in progress, a bounded wait).
#include "stack/core/CriticalSection.h"
#include "stack/core/IKynetAnswerObserver.h"
#include "stack/core/IKynetSessionActivator.h"
#include "stack/core/KyPktRouter.h"

#include <array>
#include <atomic>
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
    bool RenewLocalAddress(IKynetSessionEndpoint* session) override;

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
    // Free addresses, owed ones included.
    size_t FreeAddressCount();
    // Free addresses that still owe an answer.
    size_t OwedAddressCount();

private:
    // An address and the number of answers that had named it when it was
    // handed out: one left owing an answer is usable again once more answers
    // have named it than its session took.
    struct HeldAddress {
        uint32_t address;
        uint32_t answersAtHandOut;
    };
    struct FreeAddress {
        HeldAddress held;
        bool owed;
        uint32_t taken;
    };
    struct ActiveSession {
        HeldAddress held;
        KynetSocket* socket;
    };

    // Receive thread: an answer names `target`.
    void OnAnswerFor(uint32_t target) override;
    uint32_t AnswersFor(uint32_t address) const;
    bool Usable(const FreeAddress& free) const;

    KynetSocket* FindOrCreateSocket(uint32_t address);  // managerLock_ held
    void ReleaseIfUnused(KynetSocket* socket);          // managerLock_ held
    // managerLock_ held: takes the first free address that owes nothing;
    // false when there is none.
    bool TakeUsable(HeldAddress& taken);
    // managerLock_ held: puts a session's address at the back of the pool,
    // owed when the session says its last request got no answer.
    void Leave(IKynetSessionEndpoint* session, const HeldAddress& held);

    const uint32_t libraryAddress_;
    CriticalSection managerLock_;
    std::map<uint32_t, std::unique_ptr<KynetSocket>> sockets_;
    std::deque<FreeAddress> pool_;
    // Answers seen per pool address (by its low byte), counted on the
    // receive thread.
    std::array<std::atomic<uint32_t>, kPoolSize> answers_{};
    std::map<IKynetSessionEndpoint*, ActiveSession> active_;
    KyPktRouter router_;  // declared last: destroyed first, before the sockets
};

} // namespace ky
