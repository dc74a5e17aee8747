// Datagram sockets on 127.0.0.1: the blocking receive keeps every datagram
// whole and tells its real length, and a receive blocked in the socket is
// ended from another thread, as are the ones after it.
#include "net/UdpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/socket.h>
#include <sys/time.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct BoundSocket {
    plat::UdpSocket socket;
    plat::UdpSocket sender;
    plat::Ipv4Address to;

    BoundSocket() {
        EXPECT_EQ(socket.Open(), 0);
        EXPECT_EQ(socket.Bind(0), 0);
        EXPECT_EQ(sender.Open(), 0);
        to.address = 0x7F000001;
        to.port = socket.LocalPort();
        // A receive that nothing ends still returns, so that a failing
        // test does not hang the run.
        const timeval patience{20, 0};
        ::setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    }
    void Send(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(sender.SendTo(to, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

TEST(UdpSocketTest, ReceiveNextGivesEachDatagramWithItsRealLength) {
    BoundSocket s;
    const std::vector<std::vector<uint8_t>> datagrams = {
        {0x40, 1, 2, 3},
        {},                               // empty
        std::vector<uint8_t>(100, 0x5A),  // longer than the buffer
        std::vector<uint8_t>(16, 0x11),   // exactly the buffer
    };
    for (const auto& d : datagrams) s.Send(d);
    for (const auto& d : datagrams) {
        uint8_t buffer[16] = {};
        const ssize_t n = s.socket.ReceiveNext(buffer, sizeof buffer);
        ASSERT_EQ(n, static_cast<ssize_t>(d.size()));
        const size_t kept = std::min(d.size(), sizeof buffer);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + kept), std::vector<uint8_t>(d.begin(), d.begin() + kept));
    }
}

TEST(UdpSocketTest, StopReceivingEndsABlockedReceiveAndEveryLaterOne) {
    BoundSocket s;
    auto blocked = std::async(std::launch::async, [&] {
        uint8_t buffer[64];
        return s.socket.ReceiveNext(buffer, sizeof buffer);
    });
    // Let it block in the socket (it would also end if it came later).
    EXPECT_EQ(blocked.wait_for(100ms), std::future_status::timeout) << "returned with nothing sent";
    const auto start = std::chrono::steady_clock::now();
    s.socket.StopReceiving();
    ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(blocked.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    // A later receive does not block either.
    auto later = std::async(std::launch::async, [&] {
        uint8_t buffer[64];
        return s.socket.ReceiveNext(buffer, sizeof buffer);
    });
    ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(later.get(), 0);
}

}  // namespace
