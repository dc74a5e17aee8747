#pragma once
// A simulated node's UDP line on 127.0.0.1: receives on a port of its own
// (Port(); the given one, or any free one for 0) and sends each packet as one
// datagram to the library's port 5000.
#include "ISimNodeTransport.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace ky::simnode {

class UdpNodeTransport : public ISimNodeTransport {
public:
    // Throws std::runtime_error when no socket can be bound.
    explicit UdpNodeTransport(uint16_t port = 0);
    ~UdpNodeTransport() override;

    uint16_t Port() const { return port_; }

    bool Start(PacketSink sink) override;
    void Stop() override;
    bool SendPacket(const Bytes& packet) override;
    bool SendRaw(const Bytes& bytes) override;
    Bytes RawReceived() const override;
    void ClearRawReceived() override;

private:
    void Run();

    int fd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    PacketSink sink_;
    std::thread thread_;
    mutable std::mutex mutex_;
    Bytes raw_;
};

}  // namespace ky::simnode
