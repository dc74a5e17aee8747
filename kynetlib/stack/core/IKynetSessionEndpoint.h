#pragma once
// What the session activator needs of a session besides its receive side:
// its address, the two values the activator hands it, and whether the last
// request on its local address still waits for its answer. The session base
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
    // Whether the last request sent on the local address got no answer (it
    // timed out, or took one that was not its own): that answer may still
    // come and name the address.
    virtual bool OwesAnswer() const { return false; }
    // Answers the session took on its local address since it got it: an
    // address owed is paid by an answer beyond these.
    virtual uint32_t AnswersTaken() const { return 0; }
};

} // namespace ky
