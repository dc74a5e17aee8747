/*
 * Owns one open serial device from Open to Close. Open takes an advisory lock and saves the line
 * settings; Apply builds on that saved record, and Close puts it back before giving up the lock.
 * The descriptor is non-blocking, so waiting is done in poll, where a second descriptor can wake
 * the caller early. Open and Apply return 0 or an errno value.
 */
#include "serial/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as wait without end.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void SetModemLine(int fd, int bit, SerialLineSettings::LineControl control)
{
    // Handshake lines are driven by the kernel (CRTSCTS); a pseudo-terminal
    // has no modem lines at all and refuses these calls, which is harmless.
    if (control == SerialLineSettings::LineControl::On)
        ::ioctl(fd, TIOCMBIS, &bit);
    else if (control == SerialLineSettings::LineControl::Off)
        ::ioctl(fd, TIOCMBIC, &bit);
}

} // namespace

SerialPort::~SerialPort()
{
    Close();
}

int SerialPort::Open(const std::string& path)
{
    if (fd_ >= 0)
        return EBUSY;
    if (path.empty())
        return ENOENT;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The lock is advisory: it keeps out only programs that also use flock. It is taken before the
    // settings are read, so saved_ does not pick up those of another lock holder still at work.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is copied before close, which may overwrite it.
        const int err = (errno == EWOULDBLOCK) ? EBUSY : errno;
        ::close(fd);
        return err;
    }
    if (::tcgetattr(fd, &saved_) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    // Set only after every step has succeeded, so a failed Open leaves the object closed and ready
    // for another try.
    fd_ = fd;
    return 0;
}

int SerialPort::Apply(const SerialLineSettings& settings)
{
    if (fd_ < 0)
        return EBADF;
    // Starts from the saved record, not the current one, so repeated calls do not build on each
    // other.
    termios t = saved_;
    if (!settings.ToTermios(t))
        return EINVAL;
    if (::tcsetattr(fd_, TCSANOW, &t) != 0)
        return errno;
    SetModemLine(fd_, TIOCM_DTR, settings.dtr);
    SetModemLine(fd_, TIOCM_RTS, settings.rts);
    return 0;
}

SerialPort::Wait SerialPort::WaitReadable(int wakeFd, int timeoutMs)
{
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t n = wakeFd >= 0 ? 2 : 1;
    for (;;) {
        const int r = ::poll(fds, n, timeoutMs);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if (r == 0)
            return Wait::TimedOut;
        // The wake descriptor is looked at first, so a wake-up wins over input that arrived at the
        // same time.
        if (n == 2 && (fds[1].revents & POLLIN))
            return Wait::Woken;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return Wait::HungUp;
        return Wait::Readable;
    }
}

// A result of 0 means nothing to read now, not an error; -1 means a real failure, with errno set.
ptrdiff_t SerialPort::Read(uint8_t* buffer, size_t capacity)
{
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, capacity);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

SerialPort::WriteResult SerialPort::Write(const uint8_t* data, size_t length, int timeoutMs, int wakeFd,
                                          size_t& written)
{
    // Kept up to date through every return, so after a timeout, wake-up or failure the caller
    // knows how many bytes the device accepted.
    written = 0;
    // One deadline covers the whole transfer: with 250 ms, a first wait of 100 leaves 150 for the
    // rest. With a timeout of 0 it still writes what fits at once.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (written < length) {
        const ssize_t n = ::write(fd_, data + written, length - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return WriteResult::Failed;
        // Reached only when the device takes no more for now, so a wake-up is noticed only while
        // output is blocked.
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        const int r = ::poll(fds, wakeFd >= 0 ? 2 : 1, RemainingMs(deadline));
        // An interrupted poll falls through to the loop and tries the write again, with the time
        // left computed afresh.
        if (r < 0 && errno != EINTR)
            return WriteResult::Failed;
        if (r == 0)
            return WriteResult::TimedOut;
        if (r > 0 && wakeFd >= 0 && (fds[1].revents & POLLIN))
            return WriteResult::Woken;
        if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
            return WriteResult::Failed;
    }
    return WriteResult::Done;
}

void SerialPort::DiscardOutput()
{
    if (fd_ >= 0)
        ::tcflush(fd_, TCOFLUSH);
}

void SerialPort::Close()
{
    if (fd_ < 0)
        return;
    // A closing terminal may wait up to half a minute for its output to
    // drain; give the last bytes a short while, then drop the rest.
    const auto deadline = Clock::now() + std::chrono::milliseconds(200);
    // Stays 0 if the first queue query fails, so the flush below is then left out.
    int queued = 0;
    while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Flush only what is stuck: on a pseudo-terminal a flush would also drop
    // what the far end has not read yet.
    if (queued > 0)
        ::tcflush(fd_, TCOFLUSH);
    ::tcsetattr(fd_, TCSANOW, &saved_);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    // Makes a second Close do nothing, such as the destructor's after an explicit one, and lets
    // Open be used again.
    fd_ = -1;
}

} // namespace plat
