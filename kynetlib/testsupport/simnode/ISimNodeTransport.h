#pragma once
// The line a simulated node speaks on. A transport delivers every whole
// packet it receives to the node and sends the node's packets, each in the
// link's own framing (serial frame on a pseudo-terminal; UDP and TCP can be
// added the same way).
//
// Threads: the sink runs on the transport's receive thread; the send
// operations may be called from any thread (they are serialised).
#include <cstdint>
#include <functional>
#include <vector>

namespace ky::simnode {

using Bytes = std::vector<uint8_t>;

class ISimNodeTransport {
public:
    using PacketSink = std::function<void(const Bytes& packet)>;

    virtual ~ISimNodeTransport() = default;

    // Starts receiving; every whole packet goes to `sink`.
    virtual bool Start(PacketSink sink) = 0;
    // Stops the receive thread (idempotent).
    virtual void Stop() = 0;
    // Frames and sends one packet.
    virtual bool SendPacket(const Bytes& packet) = 0;
    // Sends bytes as they are (broken frames, noise).
    virtual bool SendRaw(const Bytes& bytes) = 0;
    // Every byte received so far, framing included.
    virtual Bytes RawReceived() const = 0;
    virtual void ClearRawReceived() = 0;
};

}  // namespace ky::simnode
