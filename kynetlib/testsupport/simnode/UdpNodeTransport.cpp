/*
 * Exchanges datagrams over one loopback socket, with a thread of its own for receiving. Run waits
 * on the socket and on a wake pipe, appends each datagram to raw_ and hands it to the sink; Stop
 * writes to the pipe and joins. Sending uses the same socket directly from the calling thread. The
 * mutex guards raw_ alone.
 */
#include "UdpNodeTransport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace ky::simnode {

UdpNodeTransport::UdpNodeTransport(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(port);
    socklen_t size = sizeof local;
    // The calls run in order and the first failure leaves its errno for the message. getsockname
    // overwrites local with the bound address, which is how a request for port 0 learns its real
    // port.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("udp node: ") + std::strerror(errno));
    port_ = ntohs(local.sin_port);
}

UdpNodeTransport::~UdpNodeTransport() {
    // The thread must be gone before the descriptors it polls are closed.
    Stop();
    for (int fd : {fd_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

bool UdpNodeTransport::Start(PacketSink sink) {
    if (thread_.joinable()) return false;
    // Stored before the thread starts, so Run can read it without the lock.
    sink_ = std::move(sink);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void UdpNodeTransport::Stop() {
    if (!thread_.joinable()) return;
    const uint8_t b = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
    thread_.join();
}

void UdpNodeTransport::Run() {
    uint8_t buffer[2048];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake pipe is checked first, so a steady stream of datagrams cannot delay Stop.
        if (fds[1].revents != 0) return;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // Skips empty datagrams as well as failed receives.
        if (n <= 0) continue;
        Bytes packet(buffer, buffer + n);
        {
            // Released before the sink is called, so the sink may call RawReceived itself without
            // a deadlock.
            std::lock_guard<std::mutex> guard(mutex_);
            raw_.insert(raw_.end(), packet.begin(), packet.end());
        }
        if (sink_) sink_(packet);
    }
}

bool UdpNodeTransport::SendPacket(const Bytes& packet) { return SendRaw(packet); }

bool UdpNodeTransport::SendRaw(const Bytes& bytes) {
    sockaddr_in library{};
    library.sin_family = AF_INET;
    library.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    library.sin_port = htons(5000);
    return ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&library),
                    sizeof library) == static_cast<ssize_t>(bytes.size());
}

Bytes UdpNodeTransport::RawReceived() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return raw_;
}

void UdpNodeTransport::ClearRawReceived() {
    std::lock_guard<std::mutex> guard(mutex_);
    raw_.clear();
}

}  // namespace ky::simnode
