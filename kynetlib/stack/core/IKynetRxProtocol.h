#pragma once
// Receive interface of a session. The socket calls every session of its set
// for every packet it gets (sessions filter by target themselves), on the
// driver's receive thread with the router's routing lock and the socket's
// session lock held: a callback must not block (beyond a short bounded wait),
// must not create or destroy sessions, and may transmit.
// `data` points into the socket's copy of the packet and is valid only during
// the call; `dataLength` is the number of bytes valid there (for replies the
// packet's length byte, already checked against what arrived; for requests
// the bytes that arrived after the fixed part). `data` is null when
// dataLength is 0.
#include <cstdint>

namespace ky {

class IKynetRxProtocol {
public:
    virtual ~IKynetRxProtocol() = default;

    // kind 1; severity, code and length only for class 1 with service >= 0x21,
    // else all 0.
    virtual void OnShortMessage(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength,
                                const uint8_t* data) = 0;
    // kind 2.
    virtual void OnReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                         uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength,
                         const uint8_t* data) = 0;
    // kind 0 to a single address.
    virtual void OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                           uint32_t target, uint8_t command, uint8_t commandSet, uint8_t dataLength,
                           const uint8_t* data) = 0;
    // kind 0 to a group address.
    virtual void OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                uint32_t target, uint8_t command, uint8_t dataLength, const uint8_t* data) = 0;

    // Whether a request of this session now waits for an answer that names
    // `target`. Links whose answers carry no request number of their own
    // (the command language) ask before they address an answer. Same
    // threads and locks as the receive operations; never blocks.
    virtual bool IsAwaiting(uint32_t target)
    {
        (void)target;
        return false;
    }
};

} // namespace ky
