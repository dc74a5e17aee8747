// Late answers over hundreds of time-outs, from a node in its own process
// (kynet_simnode) on a pseudo-terminal. Each call runs on a short-lived
// product session with a 100 ms reply time-out, as the library's interface
// functions do, and asks for another signal-processing parameter, so that an
// answer taken by the wrong call shows as an echo of another parameter.
//
// The other 254 local addresses are held by sessions that wait for nothing:
// the two addresses left are handed out again and again, so the address a
// call timed out on comes round within a call or two, while its late answer
// is still on its way (without the quiet time after a time-out, every other
// call takes its predecessor's answer). The node answers either 130 ms after each request
// (30 ms after the call gave up) or only right after the next request has
// arrived; both put the answers on the line while the following call waits.
//
// One test forces, without load, what a very slow machine does: a late
// answer that comes only after its address was handed out again, so that
// the next call on that address takes it and finds it does not echo its
// request. That call's own answer is then still owed, and no later call may
// take it.
#include "KynetCorvaneSession.h"
#include "SerialTestRig.h"
#include "SimNodeProcess.h"
#include "stack/core/IPktInterceptorHandler.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/PktInterceptor.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/DriverSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ky::test {
namespace {

using simnode::SimNodeProcess;

constexpr uint32_t kNode = 0x00000107;
constexpr uint32_t kLibrary = 0x00FFDFFA;
constexpr uint32_t kComPort = 52;
constexpr uint32_t kTimeoutMs = 100;
constexpr int kTimeoutsWanted = 300;

// Counts the answers the node sends, and those that arrive while a later
// call than their own waits.
class AnswerWatch : public IPktInterceptorHandler {
public:
    std::atomic<uint32_t> callTarget{0};  // local address of the call in progress (0: none)
    std::atomic<int> answers{0};
    std::atomic<int> duringALaterCall{0};

    uint32_t Intercept(uint32_t point, PktBuffer* packet) override {
        uint8_t header[16];
        if (point == PktInterceptor::RxBefore && packet != nullptr && packet->CopyOut(header, sizeof header) == 16 &&
            header[11] != 0) {
            ++answers;
            const uint32_t target = uint32_t(header[12]) << 24 | uint32_t(header[13]) << 16 |
                                    uint32_t(header[14]) << 8 | header[15];
            const uint32_t waiting = callTarget.load();
            if (waiting != 0 && waiting != target) ++duringALaterCall;
        }
        return point == PktInterceptor::RxBefore || point == PktInterceptor::RxAfter ? 3 : 8;
    }
};

struct Outcome {
    int calls = 0;
    int timeouts = 0;
    int ownAnswers = 0;
    std::map<uint32_t, int> otherResults;  // result code -> calls: another call's answer taken
};

class LateAnswerPool : public ::testing::Test {
protected:
    SimNodeProcess node{KYNET_SIMNODE_PROGRAM, {"--serial", "--address", "107"}};
    simnode::TestCommMediator mediator;
    KynetSocketManager manager{kLibrary, &mediator};
    AnswerWatch watch;
    PktInterceptor interceptor{&watch, PktInterceptor::RxBefore};
    std::vector<std::unique_ptr<KynetCorvaneSession>> holders;

    void SetUp() override {
        ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node.Where().c_str(), 1);
        DriverSettings settings(1, kComPort);
        settings.SetBaud(115200);
        mediator.SetSettings(settings);
        {
            // The link works, with a prompt node.
            KynetCorvaneSession probe(kNode, 0, &manager);
            probe.SetReplyTimeout(10000);
            ASSERT_EQ(probe.TxPingRequest(), rc::Success);
        }
        manager.AddInterceptor(&interceptor);
        while (manager.FreeAddressCount() > 2) {
            holders.push_back(std::make_unique<KynetCorvaneSession>(kNode, 0, &manager));
            ASSERT_TRUE(holders.back()->IsActive());
        }
    }
    void TearDown() override {
        holders.clear();
        manager.RemoveInterceptor(&interceptor);
    }

    // Calls until kTimeoutsWanted calls have timed out.
    Outcome Run() {
        Outcome o;
        for (uint16_t param = 1; o.timeouts < kTimeoutsWanted && o.calls < 2 * kTimeoutsWanted; ++param) {
            KynetCorvaneSession session(kNode, 0, &manager);
            session.SetReplyTimeout(kTimeoutMs);
            uint8_t value[1] = {0xEE};
            watch.callTarget = session.GetLocalAddress();
            const uint32_t r = session.TxGetSignalProcessingParameterRequest(0, 0, 1, param, 1, 1, value);
            watch.callTarget = 0;
            ++o.calls;
            if (r == rc::Timeout)
                ++o.timeouts;
            else if (r == rc::Success && value[0] == 0)
                ++o.ownAnswers;  // its own answer, in time after all on a slow machine
            else
                ++o.otherResults[r];
        }
        return o;
    }
};

TEST_F(LateAnswerPool, AnswersAfterTheTimeOutReachNoLaterCall) {
    ASSERT_TRUE(node.Command("mode late 130"));
    const Outcome o = Run();
    EXPECT_GE(o.timeouts, kTimeoutsWanted);
    EXPECT_TRUE(o.otherResults.empty()) << o.otherResults.size() << " kinds of foreign answers, first "
                                        << std::hex << o.otherResults.begin()->first << " in "
                                        << std::dec << o.otherResults.begin()->second << " calls";
    // The late answers really came while later calls waited.
    EXPECT_GE(watch.duringALaterCall.load(), kTimeoutsWanted / 2);
}

TEST_F(LateAnswerPool, AnswersSentRightAfterTheNextRequestReachNoLaterCall) {
    ASSERT_TRUE(node.Command("mode afternext"));
    const Outcome o = Run();
    EXPECT_GE(o.timeouts, kTimeoutsWanted);
    EXPECT_EQ(o.ownAnswers, 0);
    EXPECT_TRUE(o.otherResults.empty()) << o.otherResults.size() << " kinds of foreign answers, first "
                                        << std::hex << o.otherResults.begin()->first << " in "
                                        << std::dec << o.otherResults.begin()->second << " calls";
    EXPECT_GE(watch.duringALaterCall.load(), kTimeoutsWanted / 2);
}

TEST_F(LateAnswerPool, AnAnswerThatDoesNotFitItsCallShiftsNoLaterCall) {
    ASSERT_TRUE(node.Command("mode afternext"));
    // One call on its own session; its local address at the start.
    auto call = [&](uint32_t to, uint32_t timeoutMs, uint16_t param, uint32_t* local = nullptr) {
        KynetCorvaneSession session(to, 0, &manager);
        session.SetReplyTimeout(timeoutMs);
        if (local != nullptr) *local = session.GetLocalAddress();
        uint8_t value[1] = {0xEE};
        return session.TxGetSignalProcessingParameterRequest(0, 0, 1, param, 1, 1, value);
    };
    // The node holds the answer to the first call until its next request.
    uint32_t first = 0;
    ASSERT_EQ(call(kNode, 500, 1, &first), rc::Timeout);
    // Meanwhile the other free address goes quiet on a call that no node
    // answers (nothing reaches this node), and the first one's quiet time
    // runs out without its answer.
    ASSERT_EQ(call(kNode + 1, 1000, 2), rc::Timeout);
    ASSERT_EQ(watch.answers.load(), 0);
    // So the next call gets the first call's address and takes its answer.
    uint32_t reused = 0;
    ASSERT_EQ(call(kNode, 1500, 3, &reused), rc::UnexpectedValue);
    ASSERT_EQ(reused, first);
    ASSERT_EQ(watch.answers.load(), 1);
    // From here on each answer comes while the following call waits: every
    // call times out, none takes the answer of the call before it.
    for (uint16_t param = 4; param <= 6; ++param) EXPECT_EQ(call(kNode, 1000, param), rc::Timeout) << param;
    EXPECT_GE(watch.answers.load(), 3);
}

}  // namespace
}  // namespace ky::test
