#pragma once
// Byte driver of a serial port (driver types 1 and 3) or of a dialled modem
// line (types 4 and 5, through IModemDialer). Opens "COM<commId>" (see
// plat::ComPortName), sets the line up from the settings and runs the two
// threads of CommDriver: the receive thread hands every received byte to the
// client at once, one byte per OnDriverData call, and keeps the line's
// quiet clock (QuietLineClock) that the client times gaps with; each send is written with
// its time-out on the sender's thread, or on the transmit thread when sends
// queue up (CommDriver), one at a time.
//
// Threads: the receive loop and a write wait in poll() beside a wake
// descriptor, so StopThreads ends them at once. A wake with nothing to read is no failure.
// A failed read is reported to the client as kind 4 and the loop reads on. A
// hang-up is reported as kind 4 once and ends the receive loop; IsLinkDown()
// then stays true, so that the owner replaces the link.
// Errors: the constructor throws KySystemError ("Port:%d, Baud:%d",
// "Unable to complete dialing process.", "Non-Serial Driver Specified.",
// each followed by the system's error text); nothing is thrown afterwards.
#include "serial/SerialPort.h"
#include "serial/WakeEvent.h"
#include "stack/link/CommDriver.h"
#include "stack/link/ModemDialer.h"
#include "stack/link/QuietLineClock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace ky {

template <class Driver>
class CommDriverClient;

class SerialDriver : public CommDriver {
public:
    static constexpr uint32_t kStopTimeoutMs = 2000;

    SerialDriver(const DriverSettings& settings, CommDriverClient<SerialDriver>* client);
    // Puts the port's earlier settings back and closes it.
    ~SerialDriver() override;

    // The port's set-up text, as built from the settings.
    const std::string& SetUpText() const { return setUpText_; }
    // True once the line hung up (any thread).
    bool IsLinkDown() const { return linkDown_.load(); }
    // The line's quiet clock: receive thread only (inside OnDriverData).
    QuietLineClock::Clock::time_point LineTime() const { return lineClock_.Now(); }
    // The bytes read from the line so far. The bytes of one read count from
    // before the first of them is handed to the client, so that what a
    // client writes meanwhile comes after all of them (any thread).
    uint64_t BytesRead() const { return bytesRead_.load(std::memory_order_acquire); }

protected:
    uint32_t RxLoop() override;
    void Write(TxRequest& request) override;
    void WakeRx() override;
    void WakeTx() override;

private:
    [[noreturn]] void ThrowPortError(int errorNumber) const;

    plat::SerialPort port_;
    std::unique_ptr<IModemDialer> dialer_; // the modem kinds only
    plat::SerialPort* line_ = &port_;       // port_, or the dialler's line
    std::unique_ptr<plat::WakeEvent> rxWake_;
    std::unique_ptr<plat::WakeEvent> txWake_;
    std::string setUpText_;
    CommDriverClient<SerialDriver>* client_;
    std::atomic<bool> linkDown_ {false};
    std::atomic<uint64_t> bytesRead_ {0};
    QuietLineClock lineClock_; // receive thread only
};

} // namespace ky
