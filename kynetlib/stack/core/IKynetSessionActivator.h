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
    // Gives an active session another local address from the pool (the old
    // one goes back to the end of it); false, nothing changed, when the
    // session is not active or no other address is free. Sessions call it
    // after a time-out so that a late answer names an address they left.
    virtual bool RenewLocalAddress(IKynetSessionEndpoint* session)
    {
        (void)session;
        return false;
    }
};

} // namespace ky
