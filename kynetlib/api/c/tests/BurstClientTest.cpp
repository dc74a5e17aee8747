// A burst of status events from the simulated node (a process of its own, on
// a pseudo-terminal) to one C status callback of a client that loads the
// built library with dlopen: 50,000 events to a callback that takes 0 ms and
// one that takes 1 ms per event. Every event reaches the callback, in the
// order the node sent it, however far the callback lags behind: the
// library's queues hold what it has not taken yet. The process's peak
// memory (VmHWM) after each row is printed for the record; it decides
// nothing.
#include "ClientTestSupport.h"
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using client::Lib;
using ky::simnode::SimNodeProcess;

namespace {

constexpr uint32_t kSuccess = 0xFF000000;
constexpr uint8_t kComPort = 48;
constexpr uint16_t kMatrix = 1;
constexpr size_t kBurst = 50000;

// What the callback received: the first input of every status event (the
// node numbers its events from 0 there).
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint16_t> sources;
    std::chrono::milliseconds delay{0};

    // True once n arrived; false when none arrived for `quiet` before that.
    bool WaitFor(size_t n, std::chrono::seconds quiet)
    {
        std::unique_lock<std::mutex> hold(mutex);
        for (;;) {
            const size_t seen = sources.size();
            if (changed.wait_for(hold, quiet, [&] { return sources.size() >= n; })) return true;
            if (sources.size() == seen) return false;
        }
    }
};

Received gReceived;

bool OnStatus(const CVAsyncUpdate* update)
{
    if (gReceived.delay.count() > 0) std::this_thread::sleep_for(gReceived.delay);
    {
        std::lock_guard<std::mutex> hold(gReceived.mutex);
        gReceived.sources.push_back(update->inputCount > 0 ? update->inputs[0] : 0xFFFF);
    }
    gReceived.changed.notify_all();
    return true;
}

class Burst : public ::testing::TestWithParam<int> {};

TEST_P(Burst, EveryEventArrivesInOrder)
{
    const auto folder = client::FreshScratchDir("kynet_burst");
    SimNodeProcess node(KYNET_SIMNODE_PROGRAM,
                        {"--serial", "--address", "123456", "--log", (folder / "node.jsonl").string()});
    ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node.Where().c_str(), 1);
    {
        std::lock_guard<std::mutex> hold(gReceived.mutex);
        gReceived.sources.clear();
        gReceived.delay = std::chrono::milliseconds(GetParam());
    }
    CVCommMethod method = client::SerialMethod(kComPort);
    uint32_t zone = 0;
    ASSERT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &zone), kSuccess);
    ASSERT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, kMatrix, OnStatus), kSuccess);

    // The node answers once it has sent the whole burst; the callback may
    // still be far behind. The waits only tell an arrival from a loss: the
    // node sends the burst within seconds, and a callback that goes on
    // receiving is waited for as long as it does; 30 s without an event
    // means the rest is lost, under any build.
    ASSERT_TRUE(node.Command("emit " + std::to_string(kMatrix) + " " + std::to_string(kBurst), 300000));
    EXPECT_TRUE(gReceived.WaitFor(kBurst, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time for an event too many
    {
        std::lock_guard<std::mutex> hold(gReceived.mutex);
        EXPECT_EQ(gReceived.sources.size(), kBurst);
        long firstOut = -1;
        for (size_t i = 0; i < gReceived.sources.size() && firstOut < 0; ++i)
            if (gReceived.sources[i] != static_cast<uint16_t>(i)) firstOut = static_cast<long>(i);
        EXPECT_EQ(firstOut, -1) << "first event out of order";
    }
    const long peak = client::StatusKilobytes("VmHWM");
    RecordProperty("peak_kilobytes", std::to_string(peak));
    std::printf("%zu events to a %d ms callback: peak memory (VmHWM) %ld kB\n", kBurst, GetParam(), peak);

    EXPECT_EQ(Lib().CVRemoveAsyncStatusCallback(&zone, 0x80000000u | kMatrix, OnStatus), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
    EXPECT_EQ(node.Stop(), 0) << "how the simulated node ended";
}

INSTANTIATE_TEST_SUITE_P(Callback, Burst, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

} // namespace
