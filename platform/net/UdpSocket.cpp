#include "net/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

namespace {
sockaddr_in ToSockaddr(const Ipv4Address& address)
{
    sockaddr_in out {};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(address.address);
    out.sin_port = htons(address.port);
    return out;
}
} // namespace

UdpSocket::~UdpSocket()
{
    Close();
}

int UdpSocket::Open()
{
    Close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd_ < 0 ? errno : 0;
}

int UdpSocket::Bind(uint16_t port)
{
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 ? 0 : errno;
}

void UdpSocket::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

uint16_t UdpSocket::LocalPort() const
{
    sockaddr_in local {};
    socklen_t size = sizeof local;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

ssize_t UdpSocket::SendTo(const Ipv4Address& to, const uint8_t* bytes, size_t length)
{
    const sockaddr_in peer = ToSockaddr(to);
    return ::sendto(fd_, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

SocketWait UdpSocket::Receive(uint8_t* buffer, size_t capacity, int wakeFd, int timeoutMs, ssize_t& length,
                              Ipv4Address* from)
{
    length = -1;
    const SocketWait wait = WaitReadable(fd_, wakeFd, timeoutMs);
    if (wait != SocketWait::Readable)
        return wait;
    sockaddr_in sender {};
    socklen_t size = sizeof sender;
    // MSG_TRUNC: the real length of a datagram too long for the buffer.
    length = ::recvfrom(fd_, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender),
                        &size);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        length = 0; // gone again before the read: nothing to deliver
    if (from != nullptr && length >= 0) {
        from->address = ntohl(sender.sin_addr.s_addr);
        from->port = ntohs(sender.sin_port);
    }
    return wait;
}

ssize_t UdpSocket::ReceiveNext(uint8_t* buffer, size_t capacity)
{
    for (;;) {
        // MSG_TRUNC: the real length of a datagram too long for the buffer.
        const ssize_t n = ::recv(fd_, buffer, capacity, MSG_TRUNC);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

void UdpSocket::StopReceiving()
{
    // Shutting the receive side wakes a reader blocked on the socket, also
    // on a socket that is bound but not connected (which reports ENOTCONN
    // all the same).
    ::shutdown(fd_, SHUT_RD);
}

} // namespace plat
