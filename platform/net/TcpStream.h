#pragma once
// A connected IPv4 stream socket, closed with the object. Every wait can be
// woken through a wake descriptor and has a time-out, so neither a silent
// nor a vanished peer holds a thread.
//
// Threads: one thread receives while another sends; Close only after both
// have stopped using the socket.
#include "net/Ipv4Address.h"
#include "net/SocketWait.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace plat {

class TcpStream {
public:
    TcpStream() = default;
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Returns 0 or an errno: the socket cannot be made, the peer refuses
    // (ECONNREFUSED), or no answer within timeoutMs (ETIMEDOUT).
    int Connect(const Ipv4Address& server, int timeoutMs);
    // Takes over an already connected descriptor (a test's accepted peer).
    void Adopt(int fd);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Writes all bytes unless the peer has gone, the wake fires or timeoutMs
    // passes while the peer takes nothing. Returns the bytes written; errno
    // tells why when fewer.
    size_t Send(const uint8_t* bytes, size_t length, int wakeFd, int timeoutMs);
    // Waits for bytes (or the wake) and reads what has arrived. On Readable,
    // `length` is the count read: 0 when the peer has closed the stream,
    // -1 when the read failed.
    SocketWait Receive(uint8_t* buffer, size_t capacity, int wakeFd, int timeoutMs, ssize_t& length);

private:
    int fd_ = -1;
};

} // namespace plat
