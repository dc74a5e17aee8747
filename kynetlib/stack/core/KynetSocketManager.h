#pragma once
// Process-wide owner of the upper half of the transport: the router, one
// socket per peer address ever used, and the pool of 256 local session
// addresses ((library address << 8) | 0..255, handed out first in, first out).
//
// Late answers: packets carry no request number, only the local address of
// the session that asked. A session therefore takes a fresh address for each
// request (RenewLocalAddress), and a request that waits for an answer leaves
// a debt on (its node, its address) in the node's socket until an answer
// naming that address comes from that node, or until the debt lapses
// (KynetAnswerDebts, KynetSocket). An address is handed out for a node only
// when it owes that node nothing; the first such address of the pool goes
// out, so an address comes back only after every other free one. When none
// is left for a node, activation and renewal for it fail at once, and the
// session reports 0xFD0D0012 (AnswersOwed); other nodes are served as before.
// Sessions are attached through IKynetSessionActivator; capture logs and
// monitors register interceptors on all traffic (router) or on one address.
//
// Threads: activation, re-addressing, deactivation and interceptor changes
// run on the callers' threads (never on a receive thread) and never wait for
// an address.
// Lock: managerLock_ (rank 1, CriticalSection.h) guards the socket table, the
// pool and the set of active sessions, and is held across the router
// registration (rank 2) and the socket's AddSession/RemoveSession and
// OwesAnswer (which wait for a dispatch in progress, a bounded wait).
#include "stack/core/CriticalSection.h"
#include "stack/core/IKynetSessionActivator.h"
#include "stack/core/KyPktRouter.h"
#include "stack/core/KynetAnswerDebts.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>

namespace ky {

class KynetSocket;
struct PktInterceptor;

class KynetSocketManager : public IKynetSessionActivator {
public:
    static constexpr uint32_t kDefaultLibraryAddress = 0x00FFDFFA;
    static constexpr size_t kPoolSize = 256;

    // The process's manager, created by the first call with the given
    // library address (later arguments are ignored); lives until exit.
    static KynetSocketManager& Instance(uint32_t libraryAddress = kDefaultLibraryAddress);

    // A separate manager (tests, tools): its own router, over the given
    // mediator (null: the platform mediator); its sockets' debts lapse after
    // `debtBound`.
    explicit KynetSocketManager(uint32_t libraryAddress, ICommMediator* mediator = nullptr,
                                KynetAnswerDebts::Clock::duration debtBound = KynetAnswerDebts::kBound);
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
    // Addresses that still owe `address` an answer.
    size_t OwedAddressCount(uint32_t address);

private:
    struct ActiveSession {
        uint32_t localAddress;
        KynetSocket* socket;
    };

    KynetSocket* FindSocketLocked(uint32_t address);    // managerLock_ held
    KynetSocket* FindOrCreateSocket(uint32_t address);  // managerLock_ held
    // managerLock_ held: unregisters a socket with no sessions, interceptors
    // or debts (one with debts only is kept for them); ReleaseIdleSockets
    // tries again with each socket kept for its debts.
    void ReleaseIfUnused(KynetSocket* socket);
    void ReleaseIdleSockets();
    // managerLock_ held: takes the first free address that owes the
    // socket's peer nothing (a socket not yet made is owed nothing); false
    // when there is none.
    bool TakeUsable(KynetSocket* socket, uint32_t& taken);

    const uint32_t libraryAddress_;
    CriticalSection managerLock_;
    std::map<uint32_t, std::unique_ptr<KynetSocket>> sockets_;
    const KynetAnswerDebts::Clock::duration debtBound_;
    std::deque<uint32_t> pool_;
    std::map<IKynetSessionEndpoint*, ActiveSession> active_;
    std::set<KynetSocket*> keptForDebts_;
    KyPktRouter router_;  // declared last: destroyed first, before the sockets
};

} // namespace ky
