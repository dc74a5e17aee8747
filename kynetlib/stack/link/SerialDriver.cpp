#include "stack/link/SerialDriver.h"

#include "serial/ComPortName.h"
#include "serial/SerialLineSettings.h"
#include "stack/core/KySystemError.h"
#include "stack/link/CommDriverClient.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <system_error>

namespace ky {

namespace {
constexpr size_t kReadChunk = 256;
constexpr int kRetryPauseMs = 20; // after a failed read or wait
} // namespace

SerialDriver::SerialDriver(const DriverSettings& settings, CommDriverClient<SerialDriver>* client)
    : CommDriver(settings), client_(client)
{
    const uint32_t type = settings_.GetType();
    const bool modem = type == kDriverModem || type == kDriverParlModem;

    // The modem kinds keep the number to dial in the text that otherwise
    // holds the parity clause; their line runs without parity.
    char text[51] = {};
    std::snprintf(text, sizeof text, "baud=%u %s data=8 stop=1", settings_.GetBaud(),
                  modem ? "parity=N" : settings_.GetParity());
    setUpText_ = text;
    plat::SerialLineSettings line;
    if (!line.Parse(setUpText_))
        ThrowPortError(EINVAL);
    line.xonChar = 0x11;
    line.xoffChar = 0x13;
    line.SetFlowControl(settings_.GetFlowControl());

    try {
        rxWake_ = std::make_unique<plat::WakeEvent>();
        txWake_ = std::make_unique<plat::WakeEvent>();
    } catch (const std::system_error& e) {
        ThrowPortError(e.code().value());
    }

    if (type == kDriverSerial || type == kDriverParlSerial) {
        if (const int err = port_.Open(plat::ComPortName::Map(settings_.GetCommID())))
            ThrowPortError(err);
    } else if (modem) {
        if (CreateModemDialer != nullptr)
            dialer_.reset(CreateModemDialer());
        if (!dialer_ || !dialer_->DialCall(settings_.GetText(), settings_.GetCommID(), line) ||
            dialer_->CommHandle() == nullptr) {
            // No dialler: no telephony here. Otherwise the modem's reason.
            const int err = dialer_ ? dialer_->FailureReason() : ENOSYS;
            dialer_.reset();
            throw KySystemError("Unable to complete dialing process.", err);
        }
        line_ = dialer_->CommHandle();
    } else {
        throw KySystemError("Non-Serial Driver Specified.", EINVAL);
    }

    if (const int err = line_->Apply(line)) {
        if (dialer_)
            dialer_->StopCall();
        port_.Close();
        ThrowPortError(err);
    }
}

SerialDriver::~SerialDriver()
{
    // The call is dropped before its line is closed.
    if (dialer_)
        dialer_->StopCall();
    port_.Close();
}

void SerialDriver::ThrowPortError(int errorNumber) const
{
    char text[64];
    std::snprintf(text, sizeof text, "Port:%u, Baud:%u", settings_.GetCommID(), settings_.GetBaud());
    throw KySystemError(text, errorNumber);
}

uint32_t SerialDriver::RxLoop()
{
    uint8_t buffer[kReadChunk];
    while (!stop_.load()) {
        const plat::SerialPort::Wait wait = line_->WaitReadable(rxWake_->Fd(), lineClock_.NextWaitMs());
        if (stop_.load())
            break;
        if (wait == plat::SerialPort::Wait::TimedOut) {
            lineClock_.WaitTimedOut();
            continue;
        }
        if (wait == plat::SerialPort::Wait::Woken) {
            rxWake_->Clear();
            continue;
        }
        if (wait == plat::SerialPort::Wait::HungUp) {
            // The line is gone for good: say so once and end, rather than
            // spin on it. The owner builds a new link on its next use.
            linkDown_.store(true);
            client_->OnDriverData(buffer, 0, kReceiveError);
            break;
        }
        const ptrdiff_t n = wait == plat::SerialPort::Wait::Readable ? line_->Read(buffer, sizeof buffer) : -1;
        if (n == 0)
            continue; // woken with nothing to read: not a failure
        if (n < 0) {
            // A failed read is reported and the line read on; the short rest
            // keeps a failure that persists from taking a whole core.
            client_->OnDriverData(buffer, 0, kReceiveError);
            pollfd wake {rxWake_->Fd(), POLLIN, 0};
            ::poll(&wake, 1, kRetryPauseMs);
            continue;
        }
        lineClock_.BytesRead();
        bytesRead_.fetch_add(static_cast<uint64_t>(n), std::memory_order_acq_rel);
        for (ptrdiff_t i = 0; i < n && !stop_.load(); ++i)
            client_->OnDriverData(buffer + i, 1, kBytesReceived);
    }
    return 0;
}

void SerialDriver::Write(TxRequest& request)
{
    size_t written = 0;
    switch (line_->Write(request.buffer, request.length, static_cast<int>(request.timeout), txWake_->Fd(), written)) {
    case plat::SerialPort::WriteResult::Done:
        request.status = written == request.length ? TxRequest::kSent : TxRequest::kFailed;
        break;
    case plat::SerialPort::WriteResult::TimedOut:
        request.status = TxRequest::kPartial;
        line_->DiscardOutput();
        break;
    case plat::SerialPort::WriteResult::Woken:
    case plat::SerialPort::WriteResult::Failed:
        request.status = TxRequest::kFailed;
        break;
    }
}

void SerialDriver::WakeRx()
{
    rxWake_->Signal();
}

void SerialDriver::WakeTx()
{
    txWake_->Signal();
    CommDriver::WakeTx();
}

} // namespace ky
