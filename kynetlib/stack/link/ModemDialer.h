#pragma once
// The dialler that connects a modem line for the serial driver's modem kinds
// (driver types 4 and 5). The command-language layer provides it; where that
// layer is not linked in, CreateModemDialer is null and the modem kinds are
// refused as undiallable.
//
// Thread: all calls on the thread that opens or closes the driver.
#include "serial/SerialLineSettings.h"
#include "serial/SerialPort.h"

#include <cerrno>
#include <cstdint>

namespace ky {

class IModemDialer {
public:
    virtual ~IModemDialer() = default;
    // Opens port "COM<port>" with the line settings, dials the number and
    // waits for the connection; true when connected.
    virtual bool DialCall(const char* number, uint32_t port, const plat::SerialLineSettings& line) = 0;
    // The connected line (null before a connection); owned by the dialler.
    virtual plat::SerialPort* CommHandle() = 0;
    // Hangs up and closes the line.
    virtual void StopCall() = 0;
    // Why the last DialCall failed, as a system error number naming the
    // modem's reason (EBUSY for a busy line, ...); EIO when none is known.
    virtual int FailureReason() const { return EIO; }
};

// Weak: defined by the command-language layer.
__attribute__((weak)) IModemDialer* CreateModemDialer();

} // namespace ky
