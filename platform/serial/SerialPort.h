#pragma once
// One open serial port (a terminal device), the stand-in for a COM port
// handle: opened exclusively, set up from SerialLineSettings, read and written
// without blocking forever, and put back as it was found when closed.
//
// Threads: one thread may wait and read while another writes; Open, Apply
// and Close belong to the owner and must not race with I/O.
#include "serial/SerialLineSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>

namespace plat {

class SerialPort {
public:
    enum class Wait { Readable, Woken, TimedOut, HungUp, Failed };
    enum class WriteResult { Done, TimedOut, Woken, Failed };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing (not as controlling terminal)
    // and takes an exclusive lock on it: a second opener, in this process or
    // another, gets EBUSY. Keeps the line's current settings for Close.
    // Returns 0 or an errno value (ENOENT for a missing device, ENOTTY for a
    // file that is no terminal).
    int Open(const std::string& path);

    // Sets the line up; 0 or an errno value (EINVAL: the baud rate has no
    // termios speed). DTR and RTS are raised or dropped as the settings say
    // where the device has modem lines.
    int Apply(const SerialLineSettings& settings);

    // The settings the line had when it was opened.
    const termios& SavedSettings() const { return saved_; }

    // Waits until bytes can be read, the wake descriptor becomes readable, the
    // line hangs up, or timeoutMs passes (-1: no time limit).
    Wait WaitReadable(int wakeFd, int timeoutMs);

    // Reads what has arrived, without waiting: the count, 0 when nothing was
    // there, -1 on failure (errno set).
    ptrdiff_t Read(uint8_t* buffer, size_t capacity);

    // Writes all bytes, waiting for room up to timeoutMs in all; a readable
    // wakeFd (when not -1) ends the wait early. written gets the count.
    WriteResult Write(const uint8_t* data, size_t length, int timeoutMs, int wakeFd, size_t& written);

    // Drops what is still queued for output.
    void DiscardOutput();

    // Lets queued output go (waiting at most about 200 ms), puts the saved
    // settings back, gives up the lock and closes the port. Safe to call twice.
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    termios saved_ {};
};

} // namespace plat
