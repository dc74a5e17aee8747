// The simulated node's serial line, read from outside as the library reads
// it. The burst tests of the interfaces must test the library, not the
// scheduler: a node process that stands still (a loaded machine) may delay
// its frames, but must never leave a cut one on the line, which the link's
// 100 ms gap inside a frame rightly drops.
#include "SimNodeProcess.h"

#include "stack/link/SerialFrameReceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using ky::simnode::SimNodeProcess;

namespace {

// Everything the line holds now: read until it stays quiet for `quietMs`.
std::vector<uint8_t> ReadWhatWaits(int fd, int quietMs)
{
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (;;) {
        pollfd in = {fd, POLLIN, 0};
        if (::poll(&in, 1, quietMs) <= 0)
            return bytes;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return bytes;  // the node has closed the line
    }
}

// A burst to a reader that does not read fills the terminal and holds the
// node in its write; the node is then stopped. What the line holds must end
// with a whole frame.
TEST(SimNodeLine, ANodeThatStandsStillInABurstLeavesOnlyWholeFramesOnTheLine)
{
    SimNodeProcess node(KYNET_SIMNODE_PROGRAM, {"--serial", "--address", "123456"});
    const int line = ::open(node.Where().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(line, 0);
    // Far more than the terminal holds: the node cannot send it all, and its
    // answer does not come while nobody reads.
    EXPECT_FALSE(node.Command("emit 1 20000", 1000));
    int waiting = 0;
    for (int tries = 0; tries < 1000 && waiting < 4000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::ioctl(line, FIONREAD, &waiting);
    }
    ASSERT_GE(waiting, 4000) << "the node never filled the line";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the node now waits for room
    ASSERT_EQ(::kill(node.Pid(), SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(node.Pid(), &status, WUNTRACED), node.Pid());
    ASSERT_TRUE(WIFSTOPPED(status));

    const std::vector<uint8_t> held = ReadWhatWaits(line, 300);
    ky::SerialFrameReceiver receiver(0);
    const auto when = ky::SerialFrameReceiver::Clock::now();
    size_t frames = 0;
    for (uint8_t b : held)
        frames += receiver.Feed(b, when) == ky::SerialFrameReceiver::Result::kPacket;
    EXPECT_GT(frames, 100u);
    EXPECT_EQ(receiver.GetState(), ky::SerialFrameReceiver::kHunting)
        << held.size() << " bytes on the line end inside a frame, after " << frames << " whole ones";

    // The node goes on and ends cleanly once the line is read again.
    ::kill(node.Pid(), SIGCONT);
    std::atomic<bool> reading {true};
    std::thread reader([&] {
        while (reading)
            ReadWhatWaits(line, 50);
    });
    EXPECT_EQ(node.Stop(), 0) << "how the simulated node ended";
    reading = false;
    reader.join();
    ::close(line);
}

} // namespace
