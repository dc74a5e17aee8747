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
    // address is usable: all are in use or owe the session's address an
    // answer (nothing changed; the caller reports 0xFD0D0012).
    virtual bool ActivateSession(IKynetSessionEndpoint* session) = 0;
    // Moves an active session from the socket of oldAddress to the socket of
    // its current address (with another local address when its own owes the
    // new address an answer); false when it was not active there, or when
    // no local address is usable for the new address.
    virtual bool ReaddressSession(IKynetSessionEndpoint* session, uint32_t oldAddress) = 0;
    // Detaches the session and frees its local address; false when it was
    // not active.
    virtual bool DeactivateSession(IKynetSessionEndpoint* session) = 0;
    // Called before each request after the session's first: the session
    // leaves its local address and gets the first one of the pool that owes
    // its address no answer. False, the session keeping its own, when none
    // is usable or the session is not active. An activator that keeps no
    // pool leaves the session its address.
    virtual bool RenewLocalAddress(IKynetSessionEndpoint* session)
    {
        (void)session;
        return true;
    }
};

} // namespace ky
