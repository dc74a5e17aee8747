/*
 * Connects, sends and receives on one descriptor, fd_, which the object owns and which is -1 while
 * closed. Connect or Adopt must supply it before Send or Receive is called. Connect, Send and
 * Receive wait in poll under a time limit, and the transfers use MSG_DONTWAIT so that the waiting
 * happens there and not inside send or recv.
 */
#include "net/TcpStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

TcpStream::~TcpStream()
{
    Close();
}

int TcpStream::Connect(const Ipv4Address& server, int timeoutMs)
{
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(server.address);
    peer.sin_port = htons(server.port);
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        error = errno;
        // On a non-blocking socket EINPROGRESS means the handshake is still running; POLLOUT then
        // marks its end, whether it succeeded or not.
        if (error == EINPROGRESS) {
            pollfd p {fd, POLLOUT, 0};
            int n;
            do
                n = ::poll(&p, 1, timeoutMs);
            while (n < 0 && errno == EINTR);
            if (n == 0) {
                error = ETIMEDOUT;
            } else if (n < 0) {
                error = errno;
            } else {
                // SO_ERROR holds the result of the finished attempt: 0 leaves error at 0, while a
                // refusal puts ECONNREFUSED there.
                socklen_t size = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        return error;
    }
    // Blocking from here on; small packets go out at once.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = fd;
    return 0;
}

void TcpStream::Adopt(int fd)
{
    Close();
    fd_ = fd;
}

void TcpStream::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

size_t TcpStream::Send(const uint8_t* bytes, size_t length, int wakeFd, int timeoutMs)
{
    size_t written = 0;
    while (written < length) {
        const ssize_t n = ::send(fd_, bytes + written, length - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // A partial send moves the start on: when 4 of 10 bytes are taken, the next call
            // offers the 6 from bytes + 4.
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return written;
        // The peer takes nothing for now: wait for room, the wake or the time.
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        // The limit covers each wait, so progress in between starts it afresh.
        const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
        if (ready == 0) {
            errno = ETIMEDOUT;
            return written;
        }
        if (ready < 0 && errno != EINTR)
            return written;
        if (wakeFd >= 0 && fds[1].revents != 0) {
            errno = ECANCELED;
            return written;
        }
    }
    return written;
}

SocketWait TcpStream::Receive(uint8_t* buffer, size_t capacity, int wakeFd, int timeoutMs, ssize_t& length)
{
    // Set first so that a return without a read leaves -1 and not a stale count.
    length = -1;
    const SocketWait wait = WaitReadable(fd_, wakeFd, timeoutMs);
    if (wait != SocketWait::Readable)
        return wait;
    do
        length = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
    while (length < 0 && errno == EINTR);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return SocketWait::TimedOut; // nothing after all: wait again
    return wait;
}

} // namespace plat
