#pragma once
// A simulated node's TCP server on 127.0.0.1 (Port()). It accepts one
// connection at a time; on each it first plays the server's side of the
// authentication exchange (as set by SetAuthentication), then hands every
// chunk it reads to the node as one packet and sends the node's packets as
// they are. It can hang up on the library and can stay silent.
#include "ISimNodeTransport.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace ky::test {

class TcpNodeTransport : public simnode::ISimNodeTransport {
public:
    enum class Auth {
        PlainText,   // offers plain text, checks user name and password
        NotNeeded,   // answers the negotiation with "no authentication needed"
        Silent,      // answers nothing at all
    };

    TcpNodeTransport();  // throws std::runtime_error when it cannot listen
    ~TcpNodeTransport() override;

    uint16_t Port() const { return port_; }
    void SetAuthentication(Auth mode, std::string user = {}, std::string password = {});
    // Closes the current connection (the library sees the stream end).
    void HangUp();
    // Connections accepted so far.
    int Connections() const { return connections_.load(); }

    bool Start(PacketSink sink) override;
    void Stop() override;
    bool SendPacket(const simnode::Bytes& packet) override;
    bool SendRaw(const simnode::Bytes& bytes) override;
    simnode::Bytes RawReceived() const override;
    void ClearRawReceived() override;

private:
    void Run();
    // The server's answer to one authentication message; empty: no answer.
    simnode::Bytes AnswerAuth(const simnode::Bytes& message, bool& done);

    int listen_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    PacketSink sink_;
    std::thread thread_;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;  // guards everything below
    int conn_ = -1;
    Auth mode_ = Auth::NotNeeded;
    std::string user_, password_;
    simnode::Bytes raw_;
};

}  // namespace ky::test
