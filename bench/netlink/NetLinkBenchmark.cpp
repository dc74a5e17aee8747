// Packets per second through the null frame and the UDP and TCP drivers on
// 127.0.0.1: transmit only (packets out, counted by the peer) and round trip
// (each packet echoed by the peer and passed up the chain before the next
// goes out). Runs in a network namespace of its own where possible, since
// UDP needs the fixed local port 5000.
#include "PrivateNetwork.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/tests/CountingLink.h"
#include "stack/link/KyNullFrame.h"
#include "stack/link/TCPDriver.h"
#include "stack/link/UDPDriver.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using ky::test::CountingLink;

const Bytes kPacket = {0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x00, 0x01, 0x05,
                       0x00, 0x20, 0x00, 0x00, 0xFF, 0xDF, 0x00, 0x04};

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// The far end: a UDP or TCP peer on 127.0.0.1 that counts what arrives and
// may echo it back.
class Peer {
public:
    Peer(bool tcp, bool echo) : tcp_(tcp), echo_(echo)
    {
        listen_ = ::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
        sockaddr_in a = Loopback(0);
        socklen_t size = sizeof a;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        if (tcp)
            ::listen(listen_, 1);
        thread_ = std::thread([this] { Run(); });
    }
    ~Peer()
    {
        stop_ = true;
        thread_.join();
        if (conn_ >= 0)
            ::close(conn_);
        ::close(listen_);
    }
    uint16_t Port() const { return port_; }
    uint64_t Bytes() const { return bytes_.load(); }

private:
    void Run()
    {
        uint8_t buffer[4096];
        const sockaddr_in library = Loopback(5000);
        int fd = tcp_ ? -1 : listen_;
        while (!stop_.load()) {
            pollfd p {fd >= 0 ? fd : listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (fd < 0) {
                fd = conn_ = ::accept(listen_, nullptr, nullptr);
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                continue;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                continue;
            bytes_ += static_cast<uint64_t>(n);
            if (!echo_)
                continue;
            if (tcp_)
                ::send(fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
            else
                ::sendto(fd, buffer, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&library),
                         sizeof library);
        }
    }

    bool tcp_;
    bool echo_;
    int listen_ = -1;
    int conn_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_ {false};
    std::atomic<uint64_t> bytes_ {0};
    std::thread thread_;
};

ky::DriverSettings Settings(uint32_t type, uint16_t port)
{
    ky::DriverSettings s(type, port);
    s.SetHostName("127.0.0.1", 9);
    return s;
}

template <class Driver>
void Transmit(benchmark::State& state, uint32_t type)
{
    Peer peer(type == ky::kDriverTcp, false);
    ky::KyNullFrame<Driver> frame(Settings(type, peer.Port()));
    ky::PktBuffer segment(kPacket.data(), static_cast<uint32_t>(kPacket.size()));
    for (auto _ : state) {
        ky::PktBuffer* chain = &segment;
        benchmark::DoNotOptimize(frame.Transmit(&chain));
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Driver>
void RoundTrip(benchmark::State& state, uint32_t type)
{
    Peer peer(type == ky::kDriverTcp, true);
    CountingLink upper;
    ky::KyNullFrame<Driver> frame(Settings(type, peer.Port()));
    frame.SetUpper(&upper);
    ky::PktBuffer segment(kPacket.data(), static_cast<uint32_t>(kPacket.size()));
    uint64_t sent = 0;
    for (auto _ : state) {
        ky::PktBuffer* chain = &segment;
        frame.Transmit(&chain);
        upper.WaitFor(++sent);
    }
    frame.ClearUpper();
    state.SetItemsProcessed(state.iterations());
}

void BM_UdpTransmit(benchmark::State& state)
{
    if (!plat::testing::PrivateNetwork::Get().entered) {
        state.SkipWithError(plat::testing::PrivateNetwork::Get().reason.c_str());
        return;
    }
    Transmit<ky::UDPDriver>(state, ky::kDriverUdp);
}

void BM_UdpRoundTrip(benchmark::State& state)
{
    if (!plat::testing::PrivateNetwork::Get().entered) {
        state.SkipWithError(plat::testing::PrivateNetwork::Get().reason.c_str());
        return;
    }
    RoundTrip<ky::UDPDriver>(state, ky::kDriverUdp);
}

void BM_TcpTransmit(benchmark::State& state)
{
    Transmit<ky::TCPDriver>(state, ky::kDriverTcp);
}

void BM_TcpRoundTrip(benchmark::State& state)
{
    RoundTrip<ky::TCPDriver>(state, ky::kDriverTcp);
}

BENCHMARK(BM_UdpTransmit)->UseRealTime();
BENCHMARK(BM_UdpRoundTrip)->UseRealTime();
BENCHMARK(BM_TcpTransmit)->UseRealTime();
BENCHMARK(BM_TcpRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    plat::testing::PrivateNetwork::Get(); // before any thread
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
