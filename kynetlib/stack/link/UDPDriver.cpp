#include "stack/link/UDPDriver.h"

#include "stack/core/KySystemError.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/link/CommDriverClient.h"

#include <cerrno>

namespace ky {

UDPDriver::UDPDriver(const DriverSettings& settings, CommDriverClient<UDPDriver>* client)
    : CommDriver(settings), client_(client)
{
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
    // A line of the debug trace, never of the host's standard output.
    Ky_Debug(4, "UDPDriver: Rx thread started...\n");
    uint8_t buffer[kReceiveBufferSize];
    while (!stop_.load()) {
        const ssize_t n = rxSocket_.ReceiveNext(buffer, sizeof buffer);
        if (stop_.load())
            break;
        // A socket that can no longer be read ends the loop rather than spin.
        if (n < 0 && (errno == EBADF || errno == ENOTSOCK || errno == EINVAL || errno == EFAULT))
            break;
        // A failed read or an empty datagram delivers nothing; a datagram
        // longer than the buffer was cut by the system and is dropped.
        if (n <= 0 || static_cast<size_t>(n) > sizeof buffer)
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
    // Only StopThreads wakes the receive loop: the socket is done receiving.
    rxSocket_.StopReceiving();
}

} // namespace ky
