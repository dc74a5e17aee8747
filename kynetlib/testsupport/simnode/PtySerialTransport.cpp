#include "PtySerialTransport.h"

#include "stack/link/QuietLineClock.h"
#include "stack/link/SerialFrameFormat.h"
#include "stack/link/SerialFrameReceiver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace ky::simnode {

namespace {

// Sleeps most of the way and spins the rest: a plain sleep wakes up to tens
// of microseconds late, which is a sizeable part of a byte at 115200 baud.
void WaitUntil(std::chrono::steady_clock::time_point due) {
    constexpr auto kSpin = std::chrono::microseconds(300);
    if (due - std::chrono::steady_clock::now() > kSpin) std::this_thread::sleep_until(due - kSpin);
    while (std::chrono::steady_clock::now() < due) {
    }
}

}  // namespace

PtySerialTransport::PtySerialTransport() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    const char* name = ::ptsname(master_);
    if (name == nullptr) throw std::runtime_error("pseudo-terminal: no slave name");
    slavePath_ = name;
    // Raw mode on the slave, held open so that the line stays up between the
    // library's opens and closes.
    slaveKeeper_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    if (slaveKeeper_ >= 0) {
        termios t{};
        if (::tcgetattr(slaveKeeper_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slaveKeeper_, TCSANOW, &t);
        }
    }
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

PtySerialTransport::~PtySerialTransport() {
    Stop();
    for (int fd : {master_, slaveKeeper_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

bool PtySerialTransport::Start(PacketSink sink) {
    if (thread_.joinable()) return false;
    sink_ = std::move(sink);
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtySerialTransport::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    const uint8_t b = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
    thread_.join();
}

void PtySerialTransport::Run() {
    SerialFrameReceiver receiver(0);
    // Unpaced, gaps are timed as the library's driver times them: a node
    // thread that runs late never takes bytes that waited for it for a pause.
    QuietLineClock lineClock;
    uint8_t buffer[256];
    while (!stop_) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A paced line looks all the time, as a UART does: the node's own
        // wake-up delay is no part of the wire.
        const bool pacedWait = paceBaud_.load() != 0;
        const int ready = ::poll(fds, 2, pacedWait ? 0 : lineClock.NextWaitMs());
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (ready == 0) {
            if (!pacedWait) lineClock.WaitTimedOut();
            continue;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) {
            // The slave side is closed for a moment (the library reopens it).
            if (fds[0].revents & (POLLHUP | POLLERR)) ::usleep(2000);
            continue;
        }
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return;
            ::usleep(1000);
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(rawMutex_);
            raw_.insert(raw_.end(), buffer, buffer + n);
        }
        bytesReceived_ += static_cast<uint64_t>(n);
        lineClock.BytesRead();
        const auto readAt = Clock::now();
        const bool paced = paceBaud_.load() != 0;
        for (ssize_t i = 0; i < n; ++i) {
            if (paced) {
                // The byte's last bit arrives one byte time after the line is free.
                rxWireFree_ = std::max(readAt, rxWireFree_) + ByteTime();
                WaitUntil(rxWireFree_);
            }
            switch (receiver.Feed(buffer[i], paced ? Clock::now() : lineClock.Now())) {
            case SerialFrameReceiver::Result::kPacket:
                if (sink_) sink_(Bytes(receiver.Payload(), receiver.Payload() + receiver.PayloadLength()));
                break;
            case SerialFrameReceiver::Result::kBadSum: {
                ++badFrames_;
                const uint8_t refusal = SerialFrameFormat::kRefusal;
                std::lock_guard<std::mutex> guard(writeMutex_);
                WriteAll(&refusal, 1);
                break;
            }
            default:
                break;
            }
        }
    }
}

Bytes PtySerialTransport::Frame(const Bytes& packet) {
    uint8_t frame[SerialFrameFormat::kMaxFrame];
    const size_t n = packet.size() < SerialFrameFormat::kMaxPayload ? packet.size() : SerialFrameFormat::kMaxPayload;
    const size_t h = SerialFrameFormat::HeaderLength(0);
    std::memcpy(frame + h, packet.data(), n);
    const size_t length = SerialFrameFormat::WriteHeader(0, frame, n);
    return Bytes(frame, frame + length);
}

bool PtySerialTransport::SendPacket(const Bytes& packet) {
    const Bytes frame = Frame(packet);
    std::lock_guard<std::mutex> guard(writeMutex_);
    return WriteAll(frame.data(), frame.size());
}

bool PtySerialTransport::SendRaw(const Bytes& bytes) {
    std::lock_guard<std::mutex> guard(writeMutex_);
    return WriteAll(bytes.data(), bytes.size());
}

PtySerialTransport::Clock::duration PtySerialTransport::ByteTime() const {
    const uint32_t baud = paceBaud_.load();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / baud));
}

bool PtySerialTransport::WriteOne(uint8_t byte) {
    for (;;) {
        const ssize_t n = ::write(master_, &byte, 1);
        if (n == 1) {
            ++bytesSent_;
            return true;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (n < 0 && errno == EAGAIN) ::usleep(100);
    }
}

bool PtySerialTransport::WriteAll(const uint8_t* bytes, size_t length) {
    if (paceBaud_.load() != 0) {
        // The bytes of one write leave back to back, as a UART sends them: a
        // byte written late does not delay the ones after it.
        txWireFree_ = std::max(Clock::now(), txWireFree_);
        for (size_t i = 0; i < length; ++i) {
            txWireFree_ += ByteTime();
            WaitUntil(txWireFree_);
            if (!WriteOne(bytes[i])) return false;
        }
        return true;
    }
    // A write the terminal has no room for is taken in part, and the rest
    // follows only when this process runs again: on a loaded machine that
    // can be more than the link's 100 ms gap inside a frame, and the frame
    // is dropped for a stall of the test's own. So each write waits until
    // the terminal reports room, which takes a frame (or a refusal) whole.
    while (length > 0) {
        pollfd room = {master_, POLLOUT, 0};
        const int ready = ::poll(&room, 1, 100);
        if (ready < 0 && errno != EINTR) return false;
        // A closed line (POLLHUP) is written to as before: the write says so.
        if (ready <= 0 || room.revents == 0) continue;
        const ssize_t n = ::write(master_, bytes, length);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
        bytesSent_ += static_cast<uint64_t>(n);
    }
    return true;
}

Bytes PtySerialTransport::RawReceived() const {
    std::lock_guard<std::mutex> guard(rawMutex_);
    return raw_;
}

void PtySerialTransport::ClearRawReceived() {
    std::lock_guard<std::mutex> guard(rawMutex_);
    raw_.clear();
}

}  // namespace ky::simnode
