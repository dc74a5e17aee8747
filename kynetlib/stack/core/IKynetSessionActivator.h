#pragma once
// Attaches sessions to the socket of their address. Called on the threads
// that create, re-address and destroy sessions (never on a receive thread).
#include <cstdint>

namespace ky {

class IKynetSessionEndpoint;

class IKynetSessionActivator {
public:
    virtual ~IKynetSessionActivator() = default;
    // Attaches the session and gives it a local address. False when no local
    // address is free (nothing changed; the caller reports 0xFD0D0001).
    virtual bool ActivateSession(IKynetSessionEndpoint* session) = 0;
    // Moves an active session from the socket of oldAddress to the socket of
    // its current address; false when it was not active there.
    virtual bool ReaddressSession(IKynetSessionEndpoint* session, uint32_t oldAddress) = 0;
    // Detaches the session and frees its local address; false when it was
    // not active.
    virtual bool DeactivateSession(IKynetSessionEndpoint* session) = 0;
    // Called after a request of the session timed out: its local address
    // must not wait for another answer until `quietMs` have passed, nor
    // while the late answer is still owed (at most a few times `quietMs`).
    // The session gets another local address from the pool when one is
    // usable (the old one goes back to the end of it, quiet meanwhile);
    // otherwise it keeps its own once that is usable (the call waits). False, nothing changed, when the
    // session is not active or the activator keeps no pool.
    virtual bool RenewLocalAddress(IKynetSessionEndpoint* session, uint32_t quietMs)
    {
        (void)session;
        (void)quietMs;
        return false;
    }
};

} // namespace ky
