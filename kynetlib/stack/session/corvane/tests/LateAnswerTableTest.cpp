// Answers that are not the call's own, over hundreds of calls, from a node in
// its own process (kynet_simnode) on a pseudo-terminal, with a 100 ms reply
// time-out. Each row runs once with a session made for each call (as the
// library's interface functions do) and once with one session kept for all
// calls.
//
// The node numbers the requests it takes and ends every signal-processing
// value it answers with the number of the request answered; the calls are
// made one after the other, so each call knows its own number and an answer
// of another call shows without a timing guess. Every call asks for the same
// parameter, so that another call's answer echoes the request as well as the
// call's own would.
//
// Columns: calls that took another call's answer (a value tagged with
// another number, an acknowledgement or refusal that cannot be the call's
// own, or an answer that does not fit), and wrong values reported as success
// (such a value or acknowledgement returned as success). Both must be 0.
#include "KynetCorvaneSession.h"
#include "SerialTestRig.h"
#include "SimNodeProcess.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/DriverSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace ky::test {
namespace {

using simnode::SimNodeProcess;

constexpr uint32_t kNode = 0x00000107;
constexpr uint32_t kLibrary = 0x00FFDFFA;
constexpr uint32_t kComPort = 52;
constexpr uint32_t kTimeoutMs = 100;
constexpr int kTimeoutsWanted = 300;
constexpr int kMaxCalls = 320;
constexpr uint16_t kParam = 7;
constexpr uint32_t kRefused = 0x01020004;  // the node's refusal of an odd set

enum class Calls { Gets, SetGetPairs, Sets };

struct Row {
    const char* name;
    const char* mode;
    Calls calls;
    bool ownAnswerInTime;  // the node answers at once (else only after the call gave up)
    bool holdsUntilSameAddress;
};

const Row kRows[] = {
    {"Late130", "mode late 130", Calls::Gets, false, false},
    {"AfterNextAny", "mode afternext", Calls::Gets, false, false},
    {"AfterNextSame", "mode afternextsame", Calls::SetGetPairs, false, true},
    {"Duplicate", "mode duplicate", Calls::Gets, true, false},
    {"DuplicateAck", "mode duplicate", Calls::Sets, true, false},
    {"OtherCodeFirst", "mode othercodefirst", Calls::Gets, true, false},
};

struct Outcome {
    int calls = 0;
    int timeouts = 0;
    int owed = 0;  // refused at once: every local address owes an answer
    int tookAnother = 0;
    int wrongSuccess = 0;
};

class LateAnswerTable : public ::testing::TestWithParam<std::tuple<Row, bool>> {
protected:
    SimNodeProcess node{KYNET_SIMNODE_PROGRAM, {"--serial", "--address", "107"}};
    simnode::TestCommMediator mediator;
    KynetSocketManager manager{kLibrary, &mediator};
    std::unique_ptr<KynetCorvaneSession> kept;  // the kept session's rows
    uint32_t sent = 0;  // requests put on the line since the node began to number them

    void SetUp() override {
        ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node.Where().c_str(), 1);
        DriverSettings settings(1, kComPort);
        settings.SetBaud(115200);
        mediator.SetSettings(settings);
        KynetCorvaneSession probe(kNode, 0, &manager);
        probe.SetReplyTimeout(10000);
        ASSERT_EQ(probe.TxPingRequest(), rc::Success);
        ASSERT_TRUE(node.Command("tag on"));
    }
    // A crash or a sanitizer's report in the node program fails the row.
    void TearDown() override { EXPECT_EQ(node.Stop(), 0) << "how the simulated node ended"; }

    static std::unique_ptr<KynetCorvaneSession> NewSession(KynetSocketManager& manager) {
        auto session = std::make_unique<KynetCorvaneSession>(kNode, 0, &manager);
        session->SetReplyTimeout(kTimeoutMs);
        return session;
    }

    // One call, on the kept session or on one of its own; counts what it put
    // on the line.
    template <typename Call>
    uint32_t Run(bool keep, Call call) {
        std::unique_ptr<KynetCorvaneSession> perCall;
        if (!keep) perCall = NewSession(manager);
        const uint32_t r = call(keep ? *kept : *perCall);
        if (r != rc::AnswersOwed) ++sent;
        return r;
    }

    uint32_t Set(bool keep, uint16_t value) {
        // Low byte first: the node refuses odd values when told to.
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), 0, 0};
        return Run(keep, [&](KynetCorvaneSession& s) {
            return s.TxSetSignalProcessingParameterRequest(0, 0, 1, kParam, 1, 4, bytes);
        });
    }
    // The value read (first two bytes) and the number of the request answered.
    uint32_t Get(bool keep, uint16_t& value, uint16_t& answered) {
        uint8_t bytes[4] = {};
        const uint32_t r = Run(keep, [&](KynetCorvaneSession& s) {
            return s.TxGetSignalProcessingParameterRequest(0, 0, 1, kParam, 1, 4, bytes);
        });
        value = uint16_t(bytes[1] << 8 | bytes[0]);
        answered = uint16_t(bytes[2] << 8 | bytes[3]);
        return r;
    }
};

TEST_P(LateAnswerTable, NoCallTakesAnotherCallsAnswer) {
    const auto& [row, keep] = GetParam();
    if (keep) kept = NewSession(manager);
    ASSERT_TRUE(node.Command(row.mode));
    if (row.calls == Calls::Sets) {
        ASSERT_TRUE(node.Command("refuseoddsets on"));
    }

    Outcome o;
    uint16_t lastSet = 0;
    for (uint16_t i = 1; o.timeouts < kTimeoutsWanted && o.calls < kMaxCalls; ++i) {
        const bool isSet = row.calls == Calls::Sets || (row.calls == Calls::SetGetPairs && i % 2 == 1);
        uint32_t r = 0;
        bool own = true;      // the result can be the call's own answer
        bool rightValue = true;
        if (isSet) {
            r = Set(keep, i);
            lastSet = i;
            const uint32_t expected = row.calls == Calls::Sets && i % 2 == 1 ? kRefused : rc::Success;
            if (r == rc::Success || r == kRefused) {
                own = row.ownAnswerInTime && r == expected;
                rightValue = own;
            }
        } else {
            uint16_t value = 0, answered = 0;
            r = Get(keep, value, answered);
            if (r == rc::Success) {
                own = answered == uint16_t(sent);
                rightValue = own && (row.calls != Calls::SetGetPairs || value == lastSet);
            }
        }
        ++o.calls;
        if (r == rc::Timeout) ++o.timeouts;
        if (r == rc::AnswersOwed) ++o.owed;
        if (r == rc::UnexpectedValue) own = false;
        if (!own) ++o.tookAnother;
        if (r == rc::Success && !rightValue) ++o.wrongSuccess;
    }
    EXPECT_EQ(o.tookAnother, 0) << o.calls << " calls, " << o.timeouts << " time-outs";
    EXPECT_EQ(o.wrongSuccess, 0) << o.calls << " calls, " << o.timeouts << " time-outs";
    if (!row.ownAnswerInTime && !row.holdsUntilSameAddress) {
        EXPECT_GE(o.timeouts, kTimeoutsWanted);
    }
    if (row.holdsUntilSameAddress) {
        // Each address owes an answer the node gives only on that address
        // again: once all owe one, calls fail at once, nothing sent.
        EXPECT_EQ(o.timeouts, int(KynetSocketManager::kPoolSize));
        EXPECT_EQ(o.owed, o.calls - o.timeouts);
        // The answers come: the zone answers again.
        ASSERT_TRUE(node.Command("release"));
        ASSERT_TRUE(node.Command("mode answer"));
        uint32_t r = rc::AnswersOwed;
        for (int wait = 0; wait < 100 && r == rc::AnswersOwed; ++wait) {
            r = Set(keep, 2);
            if (r == rc::AnswersOwed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(r, rc::Success);
        uint16_t value = 0, answered = 0;
        EXPECT_EQ(Get(keep, value, answered), rc::Success);
        EXPECT_EQ(value, 2);
        EXPECT_EQ(answered, uint16_t(sent));
    }
    if (row.ownAnswerInTime) {
        EXPECT_EQ(o.timeouts, 0);
        EXPECT_EQ(o.calls, kMaxCalls);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LateAnswerTable, ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<LateAnswerTable::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Kept" : "_PerCall");
                         });

}  // namespace
}  // namespace ky::test
