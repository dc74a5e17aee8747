// Packets per second through the null frame and the UDP and TCP drivers on
// 127.0.0.1: transmit only (packets out, counted by the peer), frame echo
// (each packet echoed by the peer and passed up the chain before the next
// goes out) and receive (the peer sends bursts of replies: over TCP each
// burst in one write, so the frame cuts the stream into packets; over UDP
// one datagram each); and a ping request through the whole stack (session,
// socket manager, router, null frame, UDP driver) answered by a node on the
// loop-back, beside a plain UDP echo of the same bytes through the same peer
// thread, timed alternately in one run (counters: p50_us and p99_us of ours,
// the same of the echo, ratio and ratio_p99 = ours / the echo). Runs in a
// network namespace of its own where possible, since UDP needs the fixed
// local port 5000.
#include "BenchRun.h"
#include "KynetSession.h"
#include "PrivateNetwork.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/PlatformCommMediator.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/tests/CountingLink.h"
#include "stack/link/KyNullFrame.h"
#include "stack/link/TCPDriver.h"
#include "stack/link/UDPDriver.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <string>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using ky::test::CountingLink;

// A ping request as a session sends it (command and command set): a TCP
// link cuts a request from the stream only once both are there.
const Bytes kPacket = {0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x00, 0x01, 0x05,
                       0x00, 0x20, 0x00, 0x00, 0xFF, 0xDF, 0x00, 0x04, 0x00};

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

    // Sends `count` copies of `packet` to the library: over TCP in one write
    // (once the library has connected), over UDP one datagram each.
    bool Burst(const std::vector<uint8_t>& packet, size_t count)
    {
        if (tcp_) {
            for (int i = 0; i < 500 && conn_.load() < 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const int fd = conn_.load();
            if (fd < 0)
                return false;
            std::vector<uint8_t> all;
            all.reserve(packet.size() * count);
            for (size_t i = 0; i < count; ++i)
                all.insert(all.end(), packet.begin(), packet.end());
            size_t sent = 0;
            while (sent < all.size()) {
                const ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                sent += static_cast<size_t>(n);
            }
            return true;
        }
        const sockaddr_in library = Loopback(5000);
        for (size_t i = 0; i < count; ++i)
            if (::sendto(listen_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&library),
                         sizeof library) != static_cast<ssize_t>(packet.size()))
                return false;
        return true;
    }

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
                fd = ::accept(listen_, nullptr, nullptr);
                conn_ = fd;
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
    std::atomic<int> conn_ {-1};
    uint16_t port_ = 0;
    std::atomic<bool> stop_ {false};
    std::atomic<uint64_t> bytes_ {0};
    std::thread thread_;
};

// The UDP benchmarks need the fixed port 5000 in a namespace of their own;
// where the machine gives none they cannot run here.
bool NoPrivateNetwork(benchmark::State& state)
{
    static const std::string why = "not here: " + plat::testing::PrivateNetwork::Get().reason;
    if (plat::testing::PrivateNetwork::Get().entered)
        return false;
    state.SkipWithError(why.c_str());
    return true;
}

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

// A reply with ten data bytes: 30 bytes, cut by its status length byte.
const Bytes kReply = {0x40, 0x00, 0x00, 0x01, 0x05, 0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x41, 0x02, 0x00, 0xFF, 0xDF,
                      0x00, 0x00, 0x00, 0x02, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr size_t kBurst = 64;

template <class Driver>
void Receive(benchmark::State& state, uint32_t type)
{
    Peer peer(type == ky::kDriverTcp, false);
    CountingLink upper;
    ky::KyNullFrame<Driver> frame(Settings(type, peer.Port()));
    frame.SetUpper(&upper);
    uint64_t received = 0;
    for (auto _ : state) {
        if (!peer.Burst(kReply, kBurst)) {
            state.SkipWithError("the peer could not send");
            break;
        }
        received += kBurst;
        if (!upper.WaitFor(received, std::chrono::milliseconds(5000))) {
            state.SkipWithError("packets were lost");
            break;
        }
    }
    frame.ClearUpper();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBurst));
}

void BM_UdpTransmit(benchmark::State& state)
{
    if (NoPrivateNetwork(state))
        return;
    Transmit<ky::UDPDriver>(state, ky::kDriverUdp);
}

void BM_UdpFrameEcho(benchmark::State& state)
{
    if (NoPrivateNetwork(state))
        return;
    RoundTrip<ky::UDPDriver>(state, ky::kDriverUdp);
}

// A node on 127.0.0.1: a request from the library is acknowledged as a node
// does (the core acknowledgement to the request's target, sent to the
// library's port 5000); a datagram from the plain client is echoed to it. The same thread and socket serve both, so
// the two round trips differ only in what lies on the client's side.
class NodeOrEcho {
public:
    static constexpr uint32_t kNode = 0x00000105;

    NodeOrEcho()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Loopback(0);
        socklen_t size = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~NodeOrEcho()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    uint16_t Port() const { return port_; }
    void EchoTo(uint16_t clientPort) { echoPort_ = clientPort; }
    Bytes LastRequest()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return request_;
    }

private:
    void Run()
    {
        uint8_t buffer[2048];
        while (!stop_.load()) {
            pollfd p {fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            sockaddr_in from {};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0)
                continue;
            if (ntohs(from.sin_port) == echoPort_.load()) {
                ::sendto(fd_, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), size);
                continue;
            }
            if (n < 16)
                continue;
            // Source: the node; destination: the request's source; core class,
            // service 0x40, kind 1 (acknowledgement); the request's target.
            uint8_t ack[16] = {0x40, 0, 0, 0, 0, buffer[1], buffer[2], buffer[3], buffer[4], 0x00, 0x40, 0x01,
                               buffer[12], buffer[13], buffer[14], buffer[15]};
            ack[1] = static_cast<uint8_t>(kNode >> 24);
            ack[2] = static_cast<uint8_t>(kNode >> 16);
            ack[3] = static_cast<uint8_t>(kNode >> 8);
            ack[4] = static_cast<uint8_t>(kNode);
            {
                // Kept before the answer goes: the library may ask for it as
                // soon as its request is answered.
                std::lock_guard<std::mutex> guard(mutex_);
                request_.assign(buffer, buffer + n);
            }
            ::sendto(fd_, ack, sizeof ack, 0, reinterpret_cast<const sockaddr*>(&library_), sizeof library_);
        }
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    const sockaddr_in library_ = Loopback(5000);
    std::atomic<uint16_t> echoPort_ {0};
    std::atomic<bool> stop_ {false};
    std::mutex mutex_;
    Bytes request_;
    std::thread thread_;
};

void BM_UdpRoundTrip(benchmark::State& state)
{
    if (NoPrivateNetwork(state))
        return;
    using Clock = std::chrono::steady_clock;
    NodeOrEcho node;
    ky::PlatformCommMediator mediator;
    mediator.SetSettings(Settings(ky::kDriverUdp, node.Port()));
    ky::KynetSocketManager manager(0x00FFDFFA, &mediator);
    ky::KynetSession session(NodeOrEcho::kNode, 0, &manager);
    session.SetReplyTimeout(1000);
    if (session.TxPingRequest() != ky::rc::Success) {
        state.SkipWithError("the node did not answer");
        return;
    }
    // The baseline client: a plain socket sending the same bytes.
    const Bytes request = node.LastRequest();
    if (request.empty()) {
        state.SkipWithError("the node kept no request");
        return;
    }
    const int plain = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in own = Loopback(0);
    socklen_t ownSize = sizeof own;
    ::bind(plain, reinterpret_cast<sockaddr*>(&own), sizeof own);
    ::getsockname(plain, reinterpret_cast<sockaddr*>(&own), &ownSize);
    node.EchoTo(ntohs(own.sin_port));
    const sockaddr_in to = Loopback(node.Port());
    ::connect(plain, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const timeval patience {1, 0};  // a lost datagram counts as a failure, not a hang
    ::setsockopt(plain, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    uint8_t echo[2048];
    std::vector<double> ours;
    std::vector<double> baseline;
    uint64_t failures = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (session.TxPingRequest() != ky::rc::Success)
            ++failures;
        const auto middle = Clock::now();
        if (::send(plain, request.data(), request.size(), 0) < 0 || ::recv(plain, echo, sizeof echo, 0) <= 0)
            ++failures;
        const auto end = Clock::now();
        ours.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        baseline.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    ::close(plain);
    const double p50 = benchrun::Median(ours);
    const double baseP50 = benchrun::Median(baseline);
    const double p99 = benchrun::Percentile(ours, 0.99);
    const double baseP99 = benchrun::Percentile(baseline, 0.99);
    state.counters["p50_us"] = p50;
    state.counters["baseline_p50_us"] = baseP50;
    state.counters["ratio"] = baseP50 > 0 ? p50 / baseP50 : 0.0;
    state.counters["p99_us"] = p99;
    state.counters["baseline_p99_us"] = baseP99;
    state.counters["ratio_p99"] = baseP99 > 0 ? p99 / baseP99 : 0.0;
    state.counters["bytes"] = static_cast<double>(request.size());
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_TcpTransmit(benchmark::State& state)
{
    Transmit<ky::TCPDriver>(state, ky::kDriverTcp);
}

void BM_TcpFrameEcho(benchmark::State& state)
{
    RoundTrip<ky::TCPDriver>(state, ky::kDriverTcp);
}

void BM_TcpReceive(benchmark::State& state)
{
    Receive<ky::TCPDriver>(state, ky::kDriverTcp);
}

void BM_UdpReceive(benchmark::State& state)
{
    if (NoPrivateNetwork(state))
        return;
    Receive<ky::UDPDriver>(state, ky::kDriverUdp);
}

BENCHMARK(BM_UdpTransmit)->UseRealTime();
BENCHMARK(BM_TcpReceive)->UseRealTime();
BENCHMARK(BM_UdpReceive)->UseRealTime();
BENCHMARK(BM_UdpFrameEcho)->UseRealTime();
BENCHMARK(BM_UdpRoundTrip)->UseManualTime()->MinTime(benchrun::MinTime(2.0));
BENCHMARK(BM_TcpTransmit)->UseRealTime();
BENCHMARK(BM_TcpFrameEcho)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    plat::testing::PrivateNetwork::Get(); // before any thread
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
