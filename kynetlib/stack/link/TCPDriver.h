#pragma once
// Byte driver of the TCP link (driver type 7), under a KyNullFrame and, while
// the link is built, the authenticator. Connects to the server (the
// settings' text as dotted-decimal IPv4 address, commId as port); each chunk
// the stream yields is handed up as it came (the stream has no packet
// framing of its own).
//
// Threads: the receive loop waits in poll() beside a wake descriptor; a write
// (on the sender's thread, or on the transmit thread when sends queue up,
// CommDriver) waits for room in the stream beside a second wake, so
// StopThreads ends both at once. When the server closes the stream
// or a read fails, the client hears kind 4 once and the receive loop ends
// (IsLinkDown() then stays true); later sends fail with status 0.
// Time-outs: the connect gives up after kConnectTimeoutMs; a write that the
// server does not take within kWriteTimeoutMs (or the request's time-out,
// when shorter) ends with status 1.
// Errors: the constructor throws KySystemError ("socket(): failure creating
// tx socket", "connect(): failure connecting to server!", each followed by
// the system's error text).
#include "net/TcpStream.h"
#include "serial/WakeEvent.h"
#include "stack/link/CommDriver.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace ky {

template <class Driver>
class CommDriverClient;

class TCPDriver : public CommDriver {
public:
    static constexpr uint32_t kStopTimeoutMs = 1000;
    // A stream: reads do not keep the packets' bounds (the frame cuts them).
    static constexpr bool kByteStream = true;
    static constexpr uint32_t kReceiveBufferSize = 2048;
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr uint32_t kWriteTimeoutMs = 5000;

    TCPDriver(const DriverSettings& settings, CommDriverClient<TCPDriver>* client);
    ~TCPDriver() override;

    bool IsLinkDown() const { return linkDown_.load(); }

protected:
    uint32_t RxLoop() override;
    void Write(TxRequest& request) override;
    void WakeRx() override;
    void WakeTx() override;

private:
    plat::TcpStream stream_;
    plat::Ipv4Address server_;
    std::unique_ptr<plat::WakeEvent> rxWake_;
    std::unique_ptr<plat::WakeEvent> txWake_;
    CommDriverClient<TCPDriver>* client_;
    std::atomic<bool> linkDown_ {false};
};

} // namespace ky
