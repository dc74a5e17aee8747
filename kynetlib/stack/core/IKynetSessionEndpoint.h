#pragma once
// What the session activator needs of a session besides its receive side:
// its address and the two values the activator hands it. The session base
// implements it. The setters are called by the activator on the thread that
// creates, re-addresses or destroys the session, with the manager's lock held.
#include "stack/core/IKynetRxProtocol.h"

#include <cstdint>

namespace ky {

class IKynetTxProtocol;

class IKynetSessionEndpoint : public IKynetRxProtocol {
public:
    // Destination of the session (KynetID or group address).
    virtual uint32_t GetAddress() const = 0;
    virtual uint32_t GetLocalAddress() const = 0;
    // The transmit interface of the socket the session is attached to
    // (null after deactivation).
    virtual void SetTxProtocol(IKynetTxProtocol* tx) = 0;
    // The local address from the manager's pool.
    virtual void SetLocalAddress(uint32_t localAddress) = 0;
};

} // namespace ky
