// Answers that are not the call's own, over hundreds of calls, from a node in
// its own process (kynet_simnode) on a pseudo-terminal, with a 100 ms reply
// time-out. Each row runs once with a session made for each call (as the
// library's interface functions do) and once with one session kept per node
// for all calls.
//
// The node numbers the requests it takes and ends every signal-processing
// value it answers with the number of the request answered; the calls are
// made one after the other, so each call knows its own number and an answer
// of another call shows without a timing guess. Every call asks for the same
// parameter, so that another call's answer echoes the request as well as the
// call's own would. A second node in the same process (0x108) answers every
// request at once.
//
// Columns: calls that took another call's answer (a value tagged with
// another number, an acknowledgement or refusal that cannot be the call's
// own, or an answer that does not fit), and wrong values reported as success
// (such a value or acknowledgement returned as success). Both must be 0.
// Time-outs are counted but not bounded where load could change them: a
// loaded machine may time out a call whose answer came in time.
#include "KynetCorvaneSession.h"
#include "SerialTestRig.h"
#include "SimNodeProcess.h"
#include "stack/core/KynetAnswerDebts.h"
#include "stack/core/KynetSocket.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/DriverSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace ky::test {
namespace {

using simnode::SimNodeProcess;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint32_t kNode = 0x00000107;
constexpr uint32_t kOther = 0x00000108;  // the second node: answers every request
constexpr uint32_t kLibrary = 0x00FFDFFA;
constexpr uint32_t kComPort = 52;
constexpr uint32_t kTimeoutMs = 100;
constexpr int kTimeoutsWanted = 300;
constexpr int kMaxCalls = 320;
constexpr int kSilentCalls = 300;
constexpr uint16_t kParam = 7;
constexpr uint32_t kRefused = 0x01020004;  // the node's refusal of an odd set
// The bound a row that waits for debts to lapse gives its manager: longer
// than it takes to leave every address owed.
constexpr auto kShortBound = std::chrono::seconds(30);

enum class Calls { Gets, SetGetPairs, Sets };
enum class Scenario {
    Classic,             // the calls of `calls`, to the node in `mode`
    SilentBesideOther,   // the node silent while the second node is asked too
    SilentAnswersAgain,  // the node silent, then answering: reached within the bound
    HeldAnswer,          // answers held between the end of their debt and delivery
    LinkReopened,        // the silent node's debts over a link closed and opened again
    AnsweredWrongly,     // every read answered with an acknowledgement, then pings
};

struct Row {
    const char* name;
    const char* mode;
    Calls calls;
    bool ownAnswerInTime;  // the node answers at once (else only after the call gave up)
    bool holdsUntilSameAddress;
    Scenario scenario = Scenario::Classic;
    const char* also = nullptr;  // a further control line for the node
};

const Row kRows[] = {
    {"Late130", "mode late 130", Calls::Gets, false, false},
    {"AfterNextAny", "mode afternext", Calls::Gets, false, false},
    {"AfterNextSame", "mode afternextsame", Calls::SetGetPairs, false, true},
    {"Duplicate", "mode duplicate", Calls::Gets, true, false},
    {"DuplicateAck", "mode duplicate", Calls::Sets, true, false},
    {"OtherCodeFirst", "mode othercodefirst", Calls::Gets, true, false},
    // Each answer also comes at once from another address: those copies end
    // no debt, so the held answers still find no request on their address.
    {"CopiesFromSecondAddress", "mode afternextsame", Calls::SetGetPairs, false, true, Scenario::Classic,
     "copyfrom 109"},
    {"SilentBesideOther", "mode silent", Calls::Gets, false, false, Scenario::SilentBesideOther},
    {"SilentAnswersAgain", "mode silent", Calls::Gets, false, false, Scenario::SilentAnswersAgain},
    {"HeldAnswer", "mode silent", Calls::Gets, false, false, Scenario::HeldAnswer},
    {"LinkReopened", "mode afternextsame", Calls::Gets, false, false, Scenario::LinkReopened},
    {"AnsweredWrongly", "mode ack", Calls::Gets, true, false, Scenario::AnsweredWrongly},
};

struct Outcome {
    int calls = 0;
    int successes = 0;
    int timeouts = 0;
    int owed = 0;  // refused at once: every local address owes the node an answer
    int tookAnother = 0;
    int wrongSuccess = 0;
};

std::atomic<int> lapses{0};
void CountLapse(uint32_t, uint32_t, uint32_t) { ++lapses; }

class LateAnswerTable : public ::testing::TestWithParam<std::tuple<Row, bool>> {
protected:
    SimNodeProcess node{KYNET_SIMNODE_PROGRAM, {"--serial", "--address", "107"}};
    simnode::TestCommMediator mediator;
    std::unique_ptr<KynetSocketManager> manager;
    std::map<uint32_t, std::unique_ptr<KynetCorvaneSession>> kept;  // the kept sessions' rows
    uint32_t sent = 0;  // requests put on the line since the node began to number them

    void SetUp() override {
        const Row& row = std::get<0>(GetParam());
        manager = std::make_unique<KynetSocketManager>(
            kLibrary, &mediator,
            row.scenario == Scenario::SilentAnswersAgain ? KynetAnswerDebts::Clock::duration(kShortBound)
                                                         : KynetAnswerDebts::Clock::duration(KynetAnswerDebts::kBound));
        lapses = 0;
        KynetAnswerDebts::SetLapseReport(&CountLapse);
        ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node.Where().c_str(), 1);
        DriverSettings settings(1, kComPort);
        settings.SetBaud(115200);
        mediator.SetSettings(settings);
        KynetCorvaneSession probe(kNode, 0, manager.get());
        probe.SetReplyTimeout(10000);
        ASSERT_EQ(probe.TxPingRequest(), rc::Success);
        ASSERT_TRUE(node.Command("second 108"));
        ASSERT_TRUE(node.Command("tag on"));
    }
    // A crash or a sanitizer's report in the node program fails the row.
    void TearDown() override {
        kept.clear();
        manager.reset();
        KynetAnswerDebts::SetLapseReport(nullptr);
        EXPECT_EQ(node.Stop(), 0) << "how the simulated node ended";
    }

    KynetCorvaneSession& Kept(uint32_t address) {
        auto& session = kept[address];
        if (!session) session = NewSession(address);
        return *session;
    }

    std::unique_ptr<KynetCorvaneSession> NewSession(uint32_t address) {
        auto session = std::make_unique<KynetCorvaneSession>(address, 0, manager.get());
        session->SetReplyTimeout(kTimeoutMs);
        return session;
    }

    // One call, on the kept session or on one of its own; counts what it put
    // on the line.
    template <typename Call>
    uint32_t Run(uint32_t address, bool keep, Call call) {
        std::unique_ptr<KynetCorvaneSession> perCall;
        if (!keep) perCall = NewSession(address);
        const uint32_t r = call(keep ? Kept(address) : *perCall);
        if (r != rc::AnswersOwed) ++sent;
        return r;
    }

    uint32_t Set(bool keep, uint16_t value) {
        // Low byte first: the node refuses odd values when told to.
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), 0, 0};
        return Run(kNode, keep, [&](KynetCorvaneSession& s) {
            return s.TxSetSignalProcessingParameterRequest(0, 0, 1, kParam, 1, 4, bytes);
        });
    }
    // The value read (first two bytes) and the number of the request answered.
    uint32_t Get(uint32_t address, bool keep, uint16_t& value, uint16_t& answered) {
        uint8_t bytes[4] = {};
        const uint32_t r = Run(address, keep, [&](KynetCorvaneSession& s) {
            return s.TxGetSignalProcessingParameterRequest(0, 0, 1, kParam, 1, 4, bytes);
        });
        value = uint16_t(bytes[1] << 8 | bytes[0]);
        answered = uint16_t(bytes[2] << 8 | bytes[3]);
        return r;
    }

    static void Count(Outcome& o, uint32_t r, bool own, bool rightValue) {
        ++o.calls;
        if (r == rc::Success) ++o.successes;
        if (r == rc::Timeout) ++o.timeouts;
        if (r == rc::AnswersOwed) ++o.owed;
        if (r == rc::UnexpectedValue) own = false;
        if (!own) ++o.tookAnother;
        if (r == rc::Success && !rightValue) ++o.wrongSuccess;
    }

    // A get that checks the answer is its own.
    uint32_t CheckedGet(Outcome& o, uint32_t address, bool keep) {
        uint16_t value = 0, answered = 0;
        const uint32_t r = Get(address, keep, value, answered);
        const bool own = r != rc::Success || answered == uint16_t(sent);
        Count(o, r, own, own);
        return r;
    }

    // Repeats `call` while it is refused for want of an address, or `limit` passed.
    template <typename Call>
    static uint32_t UntilAddressed(Call call, Clock::duration limit, milliseconds pause, bool alsoTimeouts) {
        const auto until = Clock::now() + limit;
        for (;;) {
            const uint32_t r = call();
            const bool again = r == rc::AnswersOwed || (alsoTimeouts && r == rc::Timeout);
            if (!again || Clock::now() > until) return r;
            std::this_thread::sleep_for(pause);
        }
    }
    // Gets until one is not refused for want of an address, or `limit` passed.
    uint32_t GetOnceAddressed(Outcome& o, uint32_t address, bool keep, Clock::duration limit, milliseconds pause) {
        return UntilAddressed([&] { return CheckedGet(o, address, keep); }, limit, pause, false);
    }
    // The same, also past time-outs: a node that answers again is reached
    // within `limit`, though a loaded machine (ThreadSanitizer on busy
    // cores) may let the 100 ms reply time-out of one call run out.
    uint32_t GetOnceReached(Outcome& o, uint32_t address, bool keep, Clock::duration limit, milliseconds pause) {
        return UntilAddressed([&] { return CheckedGet(o, address, keep); }, limit, pause, true);
    }

    void Classic(const Row& row, bool keep);
};

void LateAnswerTable::Classic(const Row& row, bool keep) {
    if (row.calls == Calls::Sets) {
        ASSERT_TRUE(node.Command("refuseoddsets on"));
    }
    Outcome o;
    uint16_t lastSet = 0;
    for (uint16_t i = 1; o.timeouts < kTimeoutsWanted && o.calls < kMaxCalls; ++i) {
        const bool isSet = row.calls == Calls::Sets || (row.calls == Calls::SetGetPairs && i % 2 == 1);
        uint32_t r = 0;
        bool own = true;  // the result can be the call's own answer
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
            r = Get(kNode, keep, value, answered);
            if (r == rc::Success) {
                own = answered == uint16_t(sent);
                rightValue = own && (row.calls != Calls::SetGetPairs || value == lastSet);
            }
        }
        Count(o, r, own, rightValue);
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
        // The answers come: the node is reached again (within the bound the
        // set allows, time-outs of a loaded machine included).
        ASSERT_TRUE(node.Command("release"));
        ASSERT_TRUE(node.Command("mode answer"));
        EXPECT_EQ(UntilAddressed([&] { return Set(keep, 2); }, std::chrono::seconds(2), milliseconds(20), true),
                  rc::Success);
        uint16_t value = 0, answered = 0;
        EXPECT_EQ(UntilAddressed([&] { return Get(kNode, keep, value, answered); }, std::chrono::seconds(2),
                                 milliseconds(20), true),
                  rc::Success);
        EXPECT_EQ(value, 2);
        EXPECT_EQ(answered, uint16_t(sent));
    }
    if (row.ownAnswerInTime) {
        EXPECT_EQ(o.calls, kMaxCalls);
    }
}

TEST_P(LateAnswerTable, NoCallTakesAnotherCallsAnswer) {
    const auto& [row, keep] = GetParam();
    ASSERT_TRUE(node.Command(row.mode));
    if (row.also != nullptr) {
        ASSERT_TRUE(node.Command(row.also));
    }
    Outcome silent, other;
    switch (row.scenario) {
    case Scenario::Classic:
        Classic(row, keep);
        return;

    case Scenario::SilentBesideOther:
        // The silent node leaves every address owed to it and is then refused
        // at once; the other node is never refused.
        for (int i = 0; i < kSilentCalls; ++i) {
            CheckedGet(silent, kNode, keep);
            CheckedGet(other, kOther, keep);
        }
        EXPECT_GE(silent.timeouts, int(KynetSocketManager::kPoolSize) - 2);
        EXPECT_EQ(silent.owed, silent.calls - silent.timeouts);
        EXPECT_GT(silent.owed, 0);
        EXPECT_EQ(other.owed, 0);
        EXPECT_EQ(other.successes + other.timeouts, other.calls);
        EXPECT_GT(other.successes, 0);
        break;

    case Scenario::SilentAnswersAgain: {
        for (int i = 0; i < kSilentCalls; ++i) CheckedGet(silent, kNode, keep);
        ASSERT_TRUE(node.Command("mode answer"));
        // Its debts lapse within the bound (traced), and it is reached again.
        const auto answering = Clock::now();
        EXPECT_EQ(GetOnceAddressed(silent, kNode, keep, kShortBound + std::chrono::seconds(10), milliseconds(20)),
                  rc::Success);
        EXPECT_LT(Clock::now() - answering, kShortBound + std::chrono::seconds(10));
        EXPECT_GT(lapses.load(), 0);
        break;
    }

    case Scenario::HeldAnswer: {
        // Every address but one owes the node; then it answers each request
        // 130 ms late, and the receive thread is held 30 ms after each answer
        // ended its debt, before the sessions see it. The next call waits for
        // the one address and must not take the held answer.
        for (size_t i = 0; i + 1 < KynetSocketManager::kPoolSize; ++i) CheckedGet(silent, kNode, keep);
        ASSERT_TRUE(node.Command("mode late 130"));
        KynetSocket* socket = manager->FindSocket(kNode);
        ASSERT_NE(socket, nullptr);
        socket->SetAnswerHook([](uint32_t) { std::this_thread::sleep_for(milliseconds(30)); });
        Outcome held;
        for (int i = 0; i < 20; ++i) GetOnceAddressed(held, kNode, keep, std::chrono::seconds(3), milliseconds(1));
        socket->SetAnswerHook(nullptr);
        EXPECT_EQ(held.tookAnother, 0) << held.calls << " calls, " << held.timeouts << " time-outs";
        EXPECT_EQ(held.wrongSuccess, 0);
        EXPECT_EQ(held.calls - held.owed, 20);
        silent.tookAnother += held.tookAnother;
        silent.wrongSuccess += held.wrongSuccess;
        break;
    }

    case Scenario::LinkReopened: {
        // The node holds each answer until the next request on its address:
        // every address comes to owe it one.
        for (int i = 0; i < kSilentCalls; ++i) {
            CheckedGet(silent, kNode, keep);
            CheckedGet(other, kOther, keep);
        }
        EXPECT_GT(silent.owed, 0);
        // Every session gone and the link closed, as when a zone is closed;
        // new sessions open it again on the same port (another zone on the
        // same link).
        kept.clear();
        mediator.Close();
        EXPECT_FALSE(mediator.IsOpen());
        // The other node is reached at once; the silent node's debts stand,
        // for its answers may still come on this link.
        EXPECT_EQ(GetOnceReached(other, kOther, keep, std::chrono::seconds(2), milliseconds(20)), rc::Success);
        EXPECT_EQ(CheckedGet(silent, kNode, keep), rc::AnswersOwed);
        // They come: the node is reached again.
        ASSERT_TRUE(node.Command("release"));
        ASSERT_TRUE(node.Command("mode answer"));
        EXPECT_EQ(GetOnceReached(silent, kNode, keep, std::chrono::seconds(5), milliseconds(20)), rc::Success);
        EXPECT_EQ(other.owed, 0);
        break;
    }

    case Scenario::AnsweredWrongly: {
        // Each read is answered, wrongly (an acknowledgement): it returns
        // 0xFF028004 and leaves its address owed only until the node answers
        // again. The node is never refused: every read and every ping after
        // them is answered, none refused for want of an address.
        int wrongAnswers = 0, refused = 0;
        for (int i = 0; i < kSilentCalls; ++i) {
            uint16_t value = 0, answered = 0;
            const uint32_t r = Get(kNode, keep, value, answered);
            wrongAnswers += r == rc::UnexpectedValue;
            refused += r == rc::AnswersOwed;
        }
        int pinged = 0;
        for (int i = 0; i < 20; ++i) {
            const uint32_t r = Run(kNode, keep, [](KynetCorvaneSession& s) { return s.TxPingRequest(); });
            pinged += r == rc::Success;
            refused += r == rc::AnswersOwed;
        }
        EXPECT_EQ(refused, 0);
        // Time-outs of a loaded machine aside, every call took its answer.
        EXPECT_GT(wrongAnswers, kSilentCalls / 2);
        EXPECT_GT(pinged, 10);
        break;
    }
    }
    EXPECT_EQ(silent.tookAnother + other.tookAnother, 0)
        << silent.calls << " calls, " << silent.timeouts << " time-outs";
    EXPECT_EQ(silent.wrongSuccess + other.wrongSuccess, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, LateAnswerTable, ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<LateAnswerTable::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Kept" : "_PerCall");
                         });

}  // namespace
}  // namespace ky::test
