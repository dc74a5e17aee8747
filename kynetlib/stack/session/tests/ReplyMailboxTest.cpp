// The hand-over of a reply from a receive thread to the waiting requester:
// before and during its wait, and what a wait with no reply costs the
// requester in processor time.
#include "KynetSession.h"
#include "PeerPackets.h"
#include "ReplyMailbox.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ky::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kTarget = 0xFFDFFA07;
constexpr uint8_t kCoreClass = 0, kPing = 0x40, kCoreReply = 0x41;

// A core request (a ping's service) that takes an answer of any kind.
void OpenPing(ReplyMailbox& mailbox) { mailbox.Open(kTarget, ReplyMailbox::kTakeEveryKind, kCoreClass, kPing); }

MessageRecord ReplyFor(uint32_t target, uint8_t code) {
    MessageRecord r;
    r.protocolClass = kCoreClass;
    r.service = kCoreReply;
    r.target = target;
    r.kind = 2;
    r.severity = 0;
    r.code = code;
    return r;
}

// Processor time the calling thread has used so far.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

TEST(ReplyMailboxTest, AReplyIsTakenOnceWhenItComesBeforeOrDuringTheWait) {
    struct Case {
        const char* when;
        std::chrono::microseconds delay;  // after the request opened; negative: offered before Take
    } cases[] = {
        {"before the wait", std::chrono::microseconds(-1)},
        {"as the requester starts to wait", std::chrono::microseconds(0)},
        {"once the requester blocked", std::chrono::microseconds(20ms)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ReplyMailbox mailbox;
        OpenPing(mailbox);
        std::thread receiver;
        if (c.delay.count() < 0) {
            ASSERT_TRUE(mailbox.Offer(ReplyFor(kTarget, 7)));
        } else {
            receiver = std::thread([&] {
                std::this_thread::sleep_for(c.delay);
                EXPECT_TRUE(mailbox.Offer(ReplyFor(kTarget, 7)));
            });
        }
        MessageRecord reply;
        // Generous: only a lost hand-over runs into it.
        EXPECT_TRUE(mailbox.Take(10000, reply));
        EXPECT_EQ(reply.code, 7);
        EXPECT_EQ(reply.target, kTarget);
        if (receiver.joinable()) receiver.join();
        // Nothing is taken twice: the next wait runs out, and closes the request.
        EXPECT_FALSE(mailbox.Take(30, reply));
        EXPECT_FALSE(mailbox.IsOpen());
        EXPECT_FALSE(mailbox.Offer(ReplyFor(kTarget, 8))) << "closed after the time-out";
    }
}

TEST(ReplyMailboxTest, AReplyLeftFromAnEarlierRequestIsNotTaken) {
    ReplyMailbox mailbox;
    OpenPing(mailbox);
    ASSERT_TRUE(mailbox.Offer(ReplyFor(kTarget, 1)));
    OpenPing(mailbox);  // the next request drops what the first left
    std::thread receiver([&] {
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(mailbox.Offer(ReplyFor(kTarget, 2)));
    });
    MessageRecord reply;
    EXPECT_TRUE(mailbox.Take(10000, reply));
    EXPECT_EQ(reply.code, 2);
    receiver.join();
}

// A node that sends more answers to one request than the mailbox holds:
// the request still takes the first kMaxQueued in order (more than any
// request takes), and each one past them is dropped and traced, in a program
// that links the layers as they are (no load hook of the shared library).
TEST(ReplyMailboxTest, AnAnswerPastTheBoundIsDroppedAndTraced) {
    const std::filesystem::path drive =
        std::filesystem::temp_directory_path() / ("mailbox_trace_" + std::to_string(::getpid()));
    std::filesystem::create_directories(drive);
    ::setenv("CORVANE_DRIVE_C", drive.c_str(), 1);
    ::setenv(DiagnosticLogs::kDebugLevelVariable, "2", 1);
    DiagnosticLogs::OpenAtLoad();
    ReplyMailbox mailbox;
    OpenPing(mailbox);
    for (size_t i = 0; i < ReplyMailbox::kMaxQueued; ++i)
        ASSERT_TRUE(mailbox.Offer(ReplyFor(kTarget, static_cast<uint8_t>(i)))) << i;
    EXPECT_FALSE(mailbox.Offer(ReplyFor(kTarget, 1)));
    EXPECT_FALSE(mailbox.Offer(ReplyFor(kTarget, 2)));
    DiagnosticLogs::Close();
    ::unsetenv(DiagnosticLogs::kDebugLevelVariable);
    ::unsetenv("CORVANE_DRIVE_C");
    std::ifstream trace(drive / "kyDebug.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) lines.push_back(line);
    std::filesystem::remove_all(drive);
    const std::string drop = "Kynet: more than 256 answers to the request on local address 0xFFDFFA07: answer dropped";
    EXPECT_EQ(lines, (std::vector<std::string>{drop, drop}));
    MessageRecord reply;
    for (size_t i = 0; i < ReplyMailbox::kMaxQueued; ++i) {
        ASSERT_TRUE(mailbox.Take(0, reply)) << i;
        EXPECT_EQ(reply.code, static_cast<uint8_t>(i));
    }
    EXPECT_FALSE(mailbox.HasQueued());
}

// A requester whose node stays silent waits the whole reply time-out
// blocked, so the wait costs next to no processor time.
struct ReplyMailboxSessionTest : SessionFixture {};

TEST_F(ReplyMailboxSessionTest, AWaitForASilentNodeCostsTheRequesterNoProcessorTime) {
    KynetSession session(kNode, 0, &manager);
    ASSERT_TRUE(session.IsActive());
    constexpr uint32_t kWaitMs = 800;
    session.SetReplyTimeout(kWaitMs);
    const auto cpuBefore = ThreadCpuTime();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.TxPingRequest(), rc::Timeout);
    const auto waited = std::chrono::steady_clock::now() - start;
    const auto used = ThreadCpuTime() - cpuBefore;
    EXPECT_GE(waited, std::chrono::milliseconds(kWaitMs - 50));
    // A requester that spun through the wait would use most of it even on a
    // loaded machine.
    EXPECT_LT(used, std::chrono::milliseconds(kWaitMs / 10))
        << std::chrono::duration_cast<std::chrono::microseconds>(used).count() << " us of processor time";
}

}  // namespace
}  // namespace ky::test
