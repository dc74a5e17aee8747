#pragma once
// An IPv4 datagram socket (blocking), closed with the object.
//
// Threads: one thread receives while another sends; Close only after both
// have stopped using the socket.
#include "net/Ipv4Address.h"
#include "net/SocketWait.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace plat {

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Each returns 0 or the errno of the failure.
    int Open();
    // To `port` on every local address (port 0: one the system picks).
    int Bind(uint16_t port);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // The bound port, 0 when unknown.
    uint16_t LocalPort() const;

    // Bytes sent, or -1 with errno set.
    ssize_t SendTo(const Ipv4Address& to, const uint8_t* bytes, size_t length);
    // Waits for a datagram (or the wake) and reads it into buffer. On
    // Readable, `length` is the datagram's real length, which may exceed
    // capacity (only capacity bytes were kept), or -1 when the read failed;
    // `from` tells the sender.
    SocketWait Receive(uint8_t* buffer, size_t capacity, int wakeFd, int timeoutMs, ssize_t& length,
                       Ipv4Address* from = nullptr);
    // Blocks in the read itself (no wait before it) until a datagram comes:
    // its real length, which may exceed capacity (only capacity bytes were
    // kept); 0 for an empty datagram and once StopReceiving was called; -1
    // with errno set when the read failed.
    ssize_t ReceiveNext(uint8_t* buffer, size_t capacity);
    // From any thread: ends a ReceiveNext in progress; a later one returns
    // 0 at once when no datagram is queued. For a socket that is done.
    void StopReceiving();

private:
    int fd_ = -1;
};

} // namespace plat
