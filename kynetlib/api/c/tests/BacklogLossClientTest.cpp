// A burst from the simulated node (a process of its own, on a
// pseudo-terminal) to a C client that loads the tests' copy of the library
// with dlopen, while memory for the monitor's backlog runs out: with
// KYNETLIB_TEST_BACKLOG_LIMIT, set for this program by its test, that copy
// lets each of its backlog queues hold at most that many items and treats
// one more as memory that ran out. The data callback holds its first update
// while the node sends 6,000 more, so most of them cannot be queued; then a
// second burst follows. The data callback must receive every update that was
// queued, in order, and in the place of each gap one warning record with the
// number lost; the two numbers together must account for every update sent.
// A status callback on the same monitor sees the same updates and no record
// of the gap.
#include "ClientTestSupport.h"
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using client::Lib;
using ky::simnode::SimNodeProcess;

static_assert(offsetof(CVAsyncError, errMsg) == 16 && offsetof(CVAsyncError, pduLength) == 144);

namespace {

constexpr uint32_t kSuccess = 0xFF000000;
constexpr uint8_t kComPort = 49;
constexpr uint16_t kMatrix = 1;
constexpr uint32_t kNode = 0x123456;
constexpr size_t kHeldBurst = 6000;  // sent while the callback holds its first update
constexpr size_t kLaterBurst = 500;  // sent once the first burst is accounted for

// An update (the first input: the node numbers its events from 0 there) or
// a warning (the number of updates it says were lost).
struct Item {
    bool warning = false;
    uint64_t value = 0;
};

struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Item> data;          // the data callback's records
    std::vector<uint16_t> statuses;  // the status callback's updates
    std::vector<std::string> faults;  // warnings that do not read as the header says
    bool holding = true;              // the data callback holds its first update
    bool first = true;

    // Updates received plus updates told lost, by the data callback.
    uint64_t Accounted()
    {
        uint64_t n = 0;
        for (const Item& i : data) n += i.warning ? i.value : 1;
        return n;
    }

    // True once `n` are accounted for; false when nothing new came for
    // `quiet` before that.
    bool WaitAccounted(uint64_t n, std::chrono::seconds quiet)
    {
        std::unique_lock<std::mutex> hold(mutex);
        for (;;) {
            const uint64_t seen = Accounted();
            if (changed.wait_for(hold, quiet, [&] { return Accounted() >= n; })) return true;
            if (Accounted() == seen) return false;
        }
    }
};

Received gReceived;

// The count of a lost-updates warning, or a fault when the record does not
// read as the public header describes it.
uint64_t WarningCount(const CVAsyncData* d)
{
    const auto* e = static_cast<const CVAsyncError*>(d->data);
    char text[sizeof e->errMsg + 1] = {};
    std::memcpy(text, e->errMsg, sizeof e->errMsg);
    char* end = nullptr;
    const uint64_t count = std::strtoull(text, &end, 10);
    const bool ok = e->errorType == 1 && e->errRefinement == 0 && e->errClass == 1 && e->errCode == 1 &&
                    d->header->to == 0 && d->header->from == 0 &&
                    std::string(end) == " updates lost: no memory to queue them" &&
                    e->pduLength == std::strlen(text) + 1;
    if (!ok) gReceived.faults.push_back(text);
    return count;
}

bool OnData(const CVAsyncData* d)
{
    std::unique_lock<std::mutex> hold(gReceived.mutex);
    if (d->dataType == 1) {
        gReceived.data.push_back({true, WarningCount(d)});
    } else {
        const auto* u = static_cast<const CVAsyncUpdate*>(d->data);
        gReceived.data.push_back({false, u->inputCount > 0 ? u->inputs[0] : 0xFFFFu});
    }
    gReceived.changed.notify_all();
    if (gReceived.first) {
        gReceived.first = false;
        gReceived.changed.wait_for(hold, std::chrono::seconds(120), [] { return !gReceived.holding; });
    }
    return true;
}

bool OnStatus(const CVAsyncUpdate* u)
{
    std::lock_guard<std::mutex> hold(gReceived.mutex);
    gReceived.statuses.push_back(u->inputCount > 0 ? u->inputs[0] : 0xFFFF);
    return true;
}

TEST(BacklogLoss, EveryUpdateBeforeAndAfterAGapArrivesAndTheGapIsTold)
{
    const char* limit = std::getenv("KYNETLIB_TEST_BACKLOG_LIMIT");
    ASSERT_NE(limit, nullptr) << "the test sets the library's backlog limit";
    ASSERT_LT(2 * std::strtoull(limit, nullptr, 10) + 1, kHeldBurst) << "the held burst must overflow the backlog";

    const auto folder = client::FreshScratchDir("kynet_backlog_loss");
    SimNodeProcess node(KYNET_SIMNODE_PROGRAM,
                        {"--serial", "--address", "123456", "--log", (folder / "node.jsonl").string()});
    ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node.Where().c_str(), 1);
    CVCommMethod method = client::SerialMethod(kComPort);
    uint32_t zone = 0;
    ASSERT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &zone), kSuccess);
    // The data callback first: while it holds an update, the monitor's
    // delivery thread waits and the backlog grows.
    ASSERT_EQ(Lib().VBIRegisterAsyncCallback(&zone, kMatrix, OnData), kSuccess);
    ASSERT_EQ(Lib().VBIRegisterAsyncStatusCallback(&zone, kMatrix, OnStatus), kSuccess);

    // The node answers once it has sent the burst; the ping's answer comes
    // after the burst on the line, so the library has taken all of it in
    // when the callback lets go. Its backlog holds at most two queues' worth
    // by then: the rest was lost.
    ASSERT_TRUE(node.Command("emit " + std::to_string(kMatrix) + " " + std::to_string(kHeldBurst), 300000));
    EXPECT_EQ(Lib().CVPingNode(&zone, kNode), kSuccess);
    {
        std::lock_guard<std::mutex> hold(gReceived.mutex);
        gReceived.holding = false;
    }
    gReceived.changed.notify_all();
    // The waits only tell an arrival from a loss: 30 s without a record
    // means the rest is gone, under any build.
    EXPECT_TRUE(gReceived.WaitAccounted(kHeldBurst, std::chrono::seconds(30)));
    ASSERT_TRUE(node.Command("emit " + std::to_string(kMatrix) + " " + std::to_string(kLaterBurst), 300000));
    EXPECT_TRUE(gReceived.WaitAccounted(kHeldBurst + kLaterBurst, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time for a record too many

    EXPECT_EQ(Lib().CVRemoveAsyncCallback(&zone, 0x80000000u | kMatrix, OnData), kSuccess);
    EXPECT_EQ(Lib().CVRemoveAsyncStatusCallback(&zone, 0x80000000u | kMatrix, OnStatus), kSuccess);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
    EXPECT_EQ(node.Stop(), 0) << "how the simulated node ended";

    std::lock_guard<std::mutex> hold(gReceived.mutex);
    EXPECT_TRUE(gReceived.faults.empty()) << "a warning reads otherwise: " << gReceived.faults.front();
    // Walk both bursts: each update is the one expected next, a warning
    // moves the expectation on by its count.
    uint64_t expected = 0, lost = 0, warnings = 0, warningsLater = 0;
    size_t burst = kHeldBurst;
    std::vector<uint16_t> updates;
    for (size_t i = 0; i < gReceived.data.size(); ++i) {
        const Item& item = gReceived.data[i];
        if (item.warning) {
            ++(burst == kHeldBurst ? warnings : warningsLater);
            lost += item.value;
            expected += item.value;
        } else {
            ASSERT_EQ(item.value, expected) << "record " << i << ": update out of order or not told lost";
            updates.push_back(static_cast<uint16_t>(item.value));
            ++expected;
        }
        if (expected == burst && burst == kHeldBurst) {
            expected = 0;
            burst = kLaterBurst;
        }
    }
    EXPECT_EQ(burst, kLaterBurst) << "the first burst is accounted for";
    EXPECT_EQ(expected, kLaterBurst) << "the second burst is accounted for";
    EXPECT_GE(warnings, 1u) << "the first burst overflowed the backlog and the loss is told";
    EXPECT_EQ(warningsLater, 0u) << "nothing of the second burst is lost";
    EXPECT_EQ(updates.size() + lost, kHeldBurst + kLaterBurst);
    EXPECT_EQ(gReceived.statuses, updates) << "the status callback sees the same updates, and no record of the gap";
    // The counts are in the debug trace too, one line a gap, though no trace
    // level was asked for.
    ASSERT_EQ(std::getenv("KYNET_DEBUG_LEVEL"), nullptr);
    const char* drive = std::getenv("CORVANE_DRIVE_C");
    ASSERT_NE(drive, nullptr);
    std::ifstream trace(std::string(drive) + "/kyDebug.txt");
    const std::string ending = " updates lost (no memory to queue them)";
    uint64_t traced = 0;
    for (std::string line; std::getline(trace, line);) {
        const size_t end = line.find(ending), start = line.rfind(": ", end);
        if (end != std::string::npos && start != std::string::npos)
            traced += std::stoull(line.substr(start + 2, end - start - 2));
    }
    EXPECT_EQ(traced, lost) << "the losses the debug trace counts";
    std::printf("%zu updates sent: %zu received, %llu told lost in %llu warnings\n", kHeldBurst + kLaterBurst,
                updates.size(), static_cast<unsigned long long>(lost), static_cast<unsigned long long>(warnings));
}

} // namespace
