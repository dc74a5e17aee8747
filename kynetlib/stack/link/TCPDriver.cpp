/*
 * Carries bytes between one TCP connection and its client. The constructor creates the wake events
 * and then connects, throwing if either step fails. RxLoop passes each read up unsplit until it is
 * stopped or the stream ends, while Write turns the count of bytes sent into a status. WakeRx and
 * WakeTx interrupt those two waits.
 */
#include "stack/link/TCPDriver.h"

#include "stack/core/KySystemError.h"
#include "stack/link/CommDriverClient.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ky {

TCPDriver::TCPDriver(const DriverSettings& settings, CommDriverClient<TCPDriver>* client)
    : CommDriver(settings), client_(client)
{
    try {
        rxWake_ = std::make_unique<plat::WakeEvent>();
        txWake_ = std::make_unique<plat::WakeEvent>();
    } catch (const std::system_error& e) {
        throw KySystemError("winsock load failed", e.code().value());
    }
    server_.address = plat::Ipv4Address::Parse(settings_.GetHostName());
    server_.port = static_cast<uint16_t>(settings_.GetCommID());
    const int err = stream_.Connect(server_, kConnectTimeoutMs);
    if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM || err == EAFNOSUPPORT)
        throw KySystemError("socket(): failure creating tx socket", err);
    if (err != 0)
        throw KySystemError("connect(): failure connecting to server!", err);
}

TCPDriver::~TCPDriver() = default;

uint32_t TCPDriver::RxLoop()
{
    uint8_t buffer[kReceiveBufferSize];
    while (!stop_.load()) {
        ssize_t n = -1;
        const plat::SocketWait wait = stream_.Receive(buffer, sizeof buffer, rxWake_->Fd(), -1, n);
        // Checked before the result is used, so bytes that arrive during a stop are not handed up.
        if (stop_.load())
            break;
        if (wait == plat::SocketWait::Woken) {
            // Left set, the wake would end the next wait at once.
            rxWake_->Clear();
            continue;
        }
        if (wait == plat::SocketWait::TimedOut)
            continue;
        if (wait == plat::SocketWait::Failed || n <= 0) {
            // The server closed the stream or it broke: retrying would spin.
            linkDown_.store(true);
            // The flag is already set here, so a client that asks IsLinkDown() inside this call
            // gets true.
            client_->OnDriverData(buffer, 0, kReceiveError);
            break;
        }
        client_->OnDriverData(buffer, static_cast<uint32_t>(n), kBytesReceived);
    }
    return 0;
}

void TCPDriver::Write(TxRequest& request)
{
    // A request of 8000 ms is cut to 5000; one of 200 ms stays 200.
    const int timeout = static_cast<int>(std::min(request.timeout, kWriteTimeoutMs));
    const size_t written = stream_.Send(request.buffer, request.length, txWake_->Fd(), timeout);
    // With 89 bytes to send, 40 written gives kPartial, as does none written on ETIMEDOUT; none
    // with another errno gives kFailed.
    if (written == request.length)
        request.status = TxRequest::kSent;
    else if (written == 0 && errno != ETIMEDOUT)
        request.status = TxRequest::kFailed;
    else
        request.status = TxRequest::kPartial;
}

void TCPDriver::WakeRx()
{
    rxWake_->Signal();
}

void TCPDriver::WakeTx()
{
    txWake_->Signal();
    CommDriver::WakeTx();
}

} // namespace ky
