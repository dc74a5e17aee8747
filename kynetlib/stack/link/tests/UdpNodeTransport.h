#pragma once
// A simulated node's UDP line on 127.0.0.1: receives on a port of its own
// (Port()) and sends each packet as one datagram to the library's port 5000.
#include "ISimNodeTransport.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace ky::test {

class UdpNodeTransport : public simnode::ISimNodeTransport {
public:
    UdpNodeTransport();  // throws std::runtime_error when no socket can be bound
    ~UdpNodeTransport() override;

    uint16_t Port() const { return port_; }

    bool Start(PacketSink sink) override;
    void Stop() override;
    bool SendPacket(const simnode::Bytes& packet) override;
    bool SendRaw(const simnode::Bytes& bytes) override;
    simnode::Bytes RawReceived() const override;
    void ClearRawReceived() override;

private:
    void Run();

    int fd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    PacketSink sink_;
    std::thread thread_;
    mutable std::mutex mutex_;
    simnode::Bytes raw_;
};

}  // namespace ky::test
