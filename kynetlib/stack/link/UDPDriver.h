#pragma once
// Byte driver of the UDP link (driver type 6), under a KyNullFrame: one
// datagram carries one Kynet packet. Datagrams go to the peer (the settings'
// text as dotted-decimal IPv4 address, commId as port) from a port the
// system picks; the library receives on local port 5000 from any sender.
//
// Threads: the receive loop blocks in the socket's read itself, one system
// call per datagram; StopThreads shuts the socket for receiving, which ends
// that read at once. A datagram is sent on the sender's thread, or on the
// transmit thread when sends queue up (CommDriver).
// Received datagrams go to the client one per OnDriverData call (kind 5);
// one longer than the 1024-byte receive buffer is dropped whole.
// Errors: the constructor throws KySystemError ("socket(): failure creating
// rx socket", "bind()", "socket(): failure creating tx socket", each followed
// by the system's error text); afterwards a failed send shows only as
// status 0.
#include "net/UdpSocket.h"
#include "stack/link/CommDriver.h"

#include <cstdint>
#include <memory>

namespace ky {

template <class Driver>
class CommDriverClient;

class UDPDriver : public CommDriver {
public:
    static constexpr uint32_t kStopTimeoutMs = 1000;
    static constexpr uint16_t kLocalPort = 5000;
    static constexpr uint32_t kReceiveBufferSize = 1024;

    UDPDriver(const DriverSettings& settings, CommDriverClient<UDPDriver>* client);
    ~UDPDriver() override;

    const plat::Ipv4Address& Peer() const { return peer_; }

protected:
    uint32_t RxLoop() override;
    void Write(TxRequest& request) override;
    void WakeRx() override;

private:
    plat::UdpSocket rxSocket_;
    plat::UdpSocket txSocket_;
    plat::Ipv4Address peer_;
    CommDriverClient<UDPDriver>* client_;
};

} // namespace ky
