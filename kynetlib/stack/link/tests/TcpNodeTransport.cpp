/*
 * Runs a TCP server on one thread, which polls a wake pipe together with either the listening
 * socket or the current connection, so further clients wait until that connection ends. Reads go
 * to AnswerAuth until it reports the exchange done; later reads are recorded and passed to the
 * sink. Other threads send, hang up and set credentials under mutex_, which also guards the shared
 * descriptor. Stop wakes the thread through the pipe and joins it.
 */
#include "TcpNodeTransport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace ky::test {

namespace {
// The length field counts only what follows the six-byte head: the 4-byte code and the text.
// "Unknown user" has 12 characters, so the field is 16 and the message 22 bytes.
simnode::Bytes Refusal(uint8_t protocol, uint32_t code, const std::string& text) {
    const size_t length = 4 + text.size();
    simnode::Bytes m = {protocol, 1, 0, 0, uint8_t(length >> 8), uint8_t(length),
                        uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    for (char c : text) m.push_back(static_cast<uint8_t>(c));
    return m;
}
}  // namespace

TcpNodeTransport::TcpNodeTransport() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof local;
    // The port was left 0, so the system picks one at bind and getsockname must come after it to
    // learn which.
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listen_, 4) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("tcp node: ") + std::strerror(errno));
    port_ = ntohs(local.sin_port);
}

TcpNodeTransport::~TcpNodeTransport() {
    // The thread must be gone before its descriptors are closed. Run returns without closing a
    // live connection, so conn_ is closed here too.
    Stop();
    for (int fd : {listen_, wake_[0], wake_[1], conn_})
        if (fd >= 0) ::close(fd);
}

void TcpNodeTransport::SetAuthentication(Auth mode, std::string user, std::string password) {
    std::lock_guard<std::mutex> guard(mutex_);
    mode_ = mode;
    user_ = std::move(user);
    password_ = std::move(password);
}

void TcpNodeTransport::HangUp() {
    std::lock_guard<std::mutex> guard(mutex_);
    // Shutdown keeps the descriptor valid for Run, whose recv then returns 0; Run alone closes it
    // and resets conn_.
    if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
}

bool TcpNodeTransport::Start(PacketSink sink) {
    if (thread_.joinable()) return false;
    // Set before the thread exists, because Run reads it without the lock.
    sink_ = std::move(sink);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void TcpNodeTransport::Stop() {
    // A repeated call does nothing, so the destructor can follow an explicit Stop. The sink must
    // not call this: the thread would join itself.
    if (!thread_.joinable()) return;
    const uint8_t b = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);
    thread_.join();
}

// Called with mutex_ held. Bytes 2 and 3 are the message code and the text starts at byte 6. A
// refusal leaves done false, so the client can try again on the same connection.
simnode::Bytes TcpNodeTransport::AnswerAuth(const simnode::Bytes& m, bool& done) {
    done = false;
    if (mode_ == Auth::Silent || m.size() < 6) return {};
    const uint16_t code = uint16_t(m[2] << 8 | m[3]);
    const std::string text(m.begin() + 6, m.end());
    if (m[0] == 0 && code == 3) {
        if (mode_ == Auth::NotNeeded) {
            done = true;
            return {0, 1, 0, 2, 0, 0};
        }
        // Bytes 4 and 5 count the entries here, 2, not the 8 bytes that follow.
        return {0, 1, 0, 6, 0, 2, 2, 1, 0, 0, 1, 1, 0, 0};  // two entries: another protocol, plain text 1
    }
    if (m[0] == 1 && code == 4)
        return text == user_ ? simnode::Bytes{1, 1, 0, 1, 0, 0} : Refusal(1, 0xFD0F0000, "Unknown user");
    if (m[0] == 1 && code == 5) {
        if (text != password_) return Refusal(1, 0xFD0F0001, "Wrong");
        done = true;
        return {1, 1, 0, 2, 0, 0};
    }
    return {};
}

void TcpNodeTransport::Run() {
    uint8_t buffer[4096];
    int conn = -1;
    bool authenticated = false;
    for (;;) {
        pollfd fds[2] = {{conn >= 0 ? conn : listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (conn < 0) {
            conn = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) continue;
            const int one = 1;
            ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Counted before conn_ is set, so a caller that sees the new count may still get false
            // from SendRaw for a moment.
            ++connections_;
            authenticated = false;
            std::lock_guard<std::mutex> guard(mutex_);
            conn_ = conn;
            continue;
        }
        const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // Closing and resetting under one lock keeps SendRaw and HangUp from using a closed
            // descriptor.
            std::lock_guard<std::mutex> guard(mutex_);
            ::close(conn);
            conn_ = conn = -1;
            continue;
        }
        simnode::Bytes chunk(buffer, buffer + n);
        if (!authenticated) {
            // Each read is judged as one whole message. Exchange bytes reach neither raw_ nor the
            // sink.
            std::lock_guard<std::mutex> guard(mutex_);
            bool done = false;
            const simnode::Bytes answer = AnswerAuth(chunk, done);
            if (!answer.empty()) ::send(conn, answer.data(), answer.size(), MSG_NOSIGNAL);
            authenticated = done;
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            raw_.insert(raw_.end(), chunk.begin(), chunk.end());
        }
        // Called after the lock is released, since a sink that answers through SendPacket takes
        // the same non-recursive mutex.
        if (sink_) sink_(chunk);
    }
}

bool TcpNodeTransport::SendPacket(const simnode::Bytes& packet) { return SendRaw(packet); }

// False without a connection or when not all bytes were taken. MSG_NOSIGNAL turns a write to a
// closed peer into an error instead of SIGPIPE.
bool TcpNodeTransport::SendRaw(const simnode::Bytes& bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    return conn_ >= 0 &&
           ::send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

simnode::Bytes TcpNodeTransport::RawReceived() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return raw_;
}

void TcpNodeTransport::ClearRawReceived() {
    std::lock_guard<std::mutex> guard(mutex_);
    raw_.clear();
}

}  // namespace ky::test
