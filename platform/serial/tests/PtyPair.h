#pragma once
// Test helper: a pseudo-terminal pair. The code under test opens the slave
// side as its serial port (mapped as COMn through CORVANE_COM<n>); the test
// plays the far end on the master side.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plat::testing {

class PtyPair {
public:
    PtyPair()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        char name[128] = {};
        if (::ptsname_r(master_, name, sizeof name) != 0)
            throw std::runtime_error("no pseudo-terminal name");
        slave_ = name;
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slave_; }
    int Master() const { return master_; }

    // Maps COMn onto the slave side for this process.
    void MapAs(unsigned n) const { ::setenv(("CORVANE_COM" + std::to_string(n)).c_str(), slave_.c_str(), 1); }

    // The slave's line settings, as the master side sees them.
    termios SlaveSettings() const
    {
        termios t {};
        ::tcgetattr(master_, &t);
        return t;
    }
    void SetSlaveSettings(const termios& t) const { ::tcsetattr(master_, TCSANOW, &t); }

    void Write(const std::vector<uint8_t>& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Reads until `count` bytes have come or `timeoutMs` has passed.
    std::vector<uint8_t> Read(size_t count, int timeoutMs) const
    {
        std::vector<uint8_t> out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p {master_, POLLIN, 0};
            ::poll(&p, 1, 5);
            uint8_t buf[512];
            const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
            if (n > 0)
                out.insert(out.end(), buf, buf + n);
            else if (!(p.revents & POLLIN))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return out;
    }

    // Everything that arrives within `quietMs` of silence.
    std::vector<uint8_t> Drain(int quietMs) const
    {
        std::vector<uint8_t> out;
        for (;;) {
            std::vector<uint8_t> more = Read(4096, quietMs);
            if (more.empty())
                return out;
            out.insert(out.end(), more.begin(), more.end());
        }
    }

    // Bytes written on the master side that the slave side's reader has
    // not taken yet (-1 when the slave cannot be looked at). Bytes just
    // written may take a moment to reach that queue.
    int SlaveQueued() const
    {
        const int fd = ::open(slave_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        int n = -1;
        if (::ioctl(fd, FIONREAD, &n) != 0)
            n = -1;
        ::close(fd);
        return n;
    }

    // Waits until the slave side's reader has taken every byte that reached
    // its queue.
    bool WaitSlaveTaken(int timeoutMs) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (SlaveQueued() != 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void CloseMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string slave_;
};

// Test helper: another process that opens a path and holds its exclusive
// lock until this object goes, so "held by another process" is real.
class ForeignLockHolder {
public:
    explicit ForeignLockHolder(const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(done_) != 0)
            throw std::runtime_error("no pipe");
        child_ = ::fork();
        if (child_ == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
            ::flock(fd, LOCK_EX);
            char c = 1;
            (void)!::write(ready[1], &c, 1);
            (void)!::read(done_[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        const bool held = child_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        ::close(ready[1]);
        if (!held)
            throw std::runtime_error("no lock holder");
    }
    ~ForeignLockHolder() { Release(); }
    ForeignLockHolder(const ForeignLockHolder&) = delete;
    ForeignLockHolder& operator=(const ForeignLockHolder&) = delete;

    // Lets the other process go and waits until it has ended.
    void Release()
    {
        if (child_ <= 0)
            return;
        char c = 0;
        (void)!::write(done_[1], &c, 1);
        ::waitpid(child_, nullptr, 0);
        ::close(done_[0]);
        ::close(done_[1]);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int done_[2] = {-1, -1};
};

} // namespace plat::testing
