#include "stack/link/UDPDriver.h"

#include "stack/core/KySystemError.h"
#include "stack/link/CommDriverClient.h"

#include <cstdio>
#include <system_error>

namespace ky {

UDPDriver::UDPDriver(const DriverSettings& settings, CommDriverClient<UDPDriver>* client)
    : CommDriver(settings), client_(client)
{
    try {
        rxWake_ = std::make_unique<plat::WakeEvent>();
    } catch (const std::system_error& e) {
        throw KySystemError("winsock load failed", e.code().value());
    }
    if (const int err = rxSocket_.Open())
        throw KySystemError("socket(): failure creating rx socket", err);
    if (const int err = rxSocket_.Bind(kLocalPort))
        throw KySystemError("bind()", err);
    if (const int err = txSocket_.Open())
        throw KySystemError("socket(): failure creating tx socket", err);
    peer_.address = plat::Ipv4Address::Parse(settings_.GetHostName());
    peer_.port = static_cast<uint16_t>(settings_.GetCommID());
}

UDPDriver::~UDPDriver() = default;

uint32_t UDPDriver::RxLoop()
{
    std::puts("UDPDriver: Rx thread started...");
    std::fflush(stdout);
    uint8_t buffer[kReceiveBufferSize];
    while (!stop_.load()) {
        ssize_t n = -1;
        const plat::SocketWait wait = rxSocket_.Receive(buffer, sizeof buffer, rxWake_->Fd(), -1, n);
        if (stop_.load())
            break;
        if (wait == plat::SocketWait::Woken) {
            rxWake_->Clear();
            continue;
        }
        if (wait == plat::SocketWait::Failed)
            break;
        // A failed read or an empty datagram delivers nothing; a datagram
        // longer than the buffer was cut by the system and is dropped.
        if (wait != plat::SocketWait::Readable || n <= 0 || static_cast<size_t>(n) > sizeof buffer)
            continue;
        client_->OnDriverData(buffer, static_cast<uint32_t>(n), kBytesReceived);
    }
    return 0;
}

void UDPDriver::Write(TxRequest& request)
{
    const ssize_t n = txSocket_.SendTo(peer_, request.buffer, request.length);
    request.status = n < 0 ? TxRequest::kFailed : TxRequest::kSent;
}

void UDPDriver::WakeRx()
{
    rxWake_->Signal();
}

} // namespace ky
