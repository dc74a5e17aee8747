// One product session kept for many requests against a node that answers
// each request two seconds late, over a real serial line (a pseudo-terminal):
// the late answer of a request that timed out really arrives while the next
// request waits, and must never end that request. And a line that takes no
// more bytes ends a request within its time-out.
#include "KynetCorvaneSession.h"
#include "SerialTestRig.h"
#include "stack/core/tests/AnswerTimeout.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace ky::test {
namespace {

using simnode::SimNode;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kNode = 0x00000107;

using Request = std::function<uint32_t(KynetCorvaneSession&)>;

Request Ping() {
    return [](KynetCorvaneSession& s) { return s.TxPingRequest(); };
}
Request Set(uint16_t param, uint8_t value) {
    return [=](KynetCorvaneSession& s) {
        const uint8_t bytes[1] = {value};
        return s.TxSetSignalProcessingParameterRequest(0, 0, 1, param, 1, 1, bytes);
    };
}
Request Get(uint16_t param) {
    return [=](KynetCorvaneSession& s) {
        uint8_t read[1] = {0xEE};
        const uint32_t r = s.TxGetSignalProcessingParameterRequest(0, 0, 1, param, 1, 1, read);
        if (r != rc::Success) {
            EXPECT_EQ(read[0], 0xEE) << "a failed get leaves the caller's bytes";
        }
        return r;
    };
}

struct Pair {
    const char* name;
    Request first;
    Request second;
};

TEST(CorvaneLateReplyTest, LateAnswerOfATimedOutRequestNeverEndsTheNextOne) {
    simnode::SerialTestRig rig{kNode};
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    ASSERT_EQ(Set(1, 0x0A)(session), rc::Success);
    ASSERT_EQ(Set(2, 0x0B)(session), rc::Success);

    const std::vector<Pair> pairs = {
        {"ping then set", Ping(), Set(1, 0x0A)},
        {"set then get", Set(1, 0x0A), Get(1)},
        {"get then get, other identifiers", Get(1), Get(2)},
        {"get then get, same identifiers", Get(2), Get(2)},
    };
    // Windows of several hundred milliseconds either side, so that a loaded
    // machine's scheduling cannot move an answer into the wrong one.
    rig.node.SetDelay(2000ms);
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        rig.node.SetMode(SimNode::Mode::Late);
        const uint32_t sentBefore = rig.node.LateAnswersSent();
        const auto start = Clock::now();
        session.SetReplyTimeout(600);
        EXPECT_EQ(pair.first(session), rc::Timeout);
        // The second request waits from 1400 ms to 2600 ms after the first was
        // sent; the first one's answer comes at about 2000 ms, its own at
        // about 3400 ms.
        std::this_thread::sleep_until(start + 1400ms);
        ASSERT_EQ(rig.node.LateAnswersSent(), sentBefore) << "the late answer came before the second request";
        session.SetReplyTimeout(1200);
        EXPECT_EQ(pair.second(session), rc::Timeout);
        ASSERT_EQ(rig.node.LateAnswersSent(), sentBefore + 1)
            << "the late answer did not arrive while the second request waited";
        // Let the second request's own late answer go by, then the session
        // still serves a prompt node.
        for (int i = 0; i < 500 && rig.node.LateAnswersSent() < sentBefore + 2; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(rig.node.LateAnswersSent(), sentBefore + 2);
        rig.node.SetMode(SimNode::Mode::Answer);
        session.SetReplyTimeout(kAnswerTimeoutMs);
        EXPECT_EQ(session.TxPingRequest(), rc::Success);
    }
    // The values the late sets carried were kept by the node all along.
    uint8_t read[1] = {0};
    EXPECT_EQ(session.TxGetSignalProcessingParameterRequest(0, 0, 1, 2, 1, 1, read), rc::Success);
    EXPECT_EQ(read[0], 0x0B);
}

TEST(CorvaneLateReplyTest, AWriteTheLineDoesNotTakeEndsWithinTheRequestTimeOut) {
    simnode::SerialTestRig rig{kNode};
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    ASSERT_EQ(session.TxPingRequest(), rc::Success);  // the line works
    // The node stops reading, and the line's buffer is filled up to the brim.
    rig.line.Stop();
    const int filler = ::open(rig.line.SlavePath().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    ASSERT_GE(filler, 0);
    const std::vector<uint8_t> block(4096, 0x55);
    size_t written = 0;
    for (size_t size : {size_t{4096}, size_t{1}}) {
        for (;;) {
            const ssize_t n = ::write(filler, block.data(), size);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
    }
    ::close(filler);
    ASSERT_GT(written, 0u);

    session.SetReplyTimeout(300);
    const auto start = Clock::now();
    EXPECT_EQ(session.TxPingRequest(), rc::Timeout);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 290ms);
    EXPECT_LT(took, 800ms) << "the write waited longer than the request allows";
}

}  // namespace
}  // namespace ky::test
