// The command-language link end to end: client sessions of the library send
// Kynet requests through the router into the command-language frame, which
// writes command text on a pseudo-terminal to a simulated system; the
// system's echoes and answers come back as Kynet events.
#include "KyParlFrame.h"
#include "KynetParlSession.h"
#include "ParlRefusal.h"
#include "RecordingEventHandler.h"
#include "SerialTestRig.h"
#include "SimulatedModem.h"
#include "SimulatedParlSystem.h"
#include "TapiDialer.h"

#include "KynetCorvaneSession.h"
#include "stack/core/tests/AnswerTimeout.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktBuffer.h"
#include "stack/link/KyCommMediator.h"
#include "text/TextCase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

namespace ky {
namespace {

using Texts = std::vector<std::string>;
constexpr unsigned kCom = 43;
constexpr uint32_t kLibrary = 0x00FFDFFA;
constexpr uint32_t kVm1 = 0x80000001;
constexpr uint32_t kSuccess = 0xFF000000u;
constexpr uint32_t kTimedOut = 0xFF028002u;
constexpr uint32_t kRefusedByX = 0x01020002u;
constexpr uint32_t kAnswersOwed = 0xFD0D0012u;

// Bytes as a row names them: printable characters as they are, others as \xNN.
std::string Shown(const std::string& text)
{
    std::string shown;
    for (unsigned char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
        shown += hex;
    }
    return shown;
}

std::string Hex(uint32_t code)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", code);
    return hex;
}

class TestCommMediator : public KyCommMediator {
public:
    ~TestCommMediator() override { Close(); }
    bool GetCommIDs(uint32_t, int32_t* ids, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            ids[i] = -1;
        return false;
    }
    bool GetCommNames(uint32_t, Row*, uint32_t) override { return false; }
};

// A client session that sends raw basic requests.
class ClientSession : public KynetCorvaneSession {
public:
    ClientSession(uint32_t address, IKynetSessionActivator* activator) : KynetCorvaneSession(address, 0, activator) {}
    uint32_t Basic(uint8_t command, const std::vector<uint8_t>& data)
    {
        PktBuffer buffer(data.data(), static_cast<uint32_t>(data.size()));
        return SendBasicRequest(1, 0x20, command, data.empty() ? nullptr : &buffer);
    }
};

struct ParlLink : ::testing::Test {
    ParlLink() : manager(kLibrary, &mediator)
    {
        DriverSettings settings(kDriverParlSerial, kCom);
        mediator.SetSettings(settings);
    }
    test::SimulatedParlSystem system {kCom};
    TestCommMediator mediator;
    KynetSocketManager manager;
};

// Two BE16 counts, then the lists (switch, status, disconnect requests).
std::vector<uint8_t> Lists(std::vector<uint16_t> a, std::vector<uint16_t> b)
{
    std::vector<uint8_t> d {static_cast<uint8_t>(a.size() >> 8), static_cast<uint8_t>(a.size()),
                            static_cast<uint8_t>(b.size() >> 8), static_cast<uint8_t>(b.size())};
    for (auto* l : {&a, &b})
        for (uint16_t v : *l) {
            d.push_back(static_cast<uint8_t>(v >> 8));
            d.push_back(static_cast<uint8_t>(v));
        }
    return d;
}

TEST_F(ParlLink, RequestsBecomeCommandsAndAnswersBecomeEvents)
{
    system.SetAnswer("SL1O1T", "( 5 )");
    test::RecordingEventHandler events;
    ClientSession client(kVm1, &manager);
    ASSERT_TRUE(client.IsActive());
    client.SetEventHandler(&events);

    // Switch input 0 to outputs 2 and 5 (a short event: acknowledged, then decoded).
    client.Basic(0, Lists({0}, {2, 5}));
    ASSERT_TRUE(events.WaitFor(2, 2000));
    // Status of output 0: echo, then the list.
    client.Basic(1, Lists({}, {0}));
    ASSERT_TRUE(events.WaitFor(3, 2000));
    // Dump status (command 21) makes no text.
    client.Basic(21, {});
    client.Basic(8, {});
    ASSERT_TRUE(events.WaitFor(5, 2000));

    EXPECT_EQ(system.Commands(), (Texts {"cl1i1o3,6t", "sl1o1t", "dl1*t"}));
    EXPECT_EQ(events.Events(), (Texts {"Acknowledge", "MasterInputStatus 0 2 [2 5]", "MasterStatus 0 4",
                                       "Acknowledge", "DisconnectAll"}));
}

TEST_F(ParlLink, ARequestWithoutTextQueuesNothingAndTheNextAnswerReachesItsOwnClient)
{
    test::RecordingEventHandler first, second;
    ClientSession a(kVm1, &manager);
    ClientSession b(kVm1, &manager);
    a.SetEventHandler(&first);
    b.SetEventHandler(&second);
    // A switch from "no input" makes no command text.
    a.Basic(0, Lists({0xFFFF}, {1}));
    b.Basic(0, Lists({0}, {2}));
    ASSERT_TRUE(second.WaitFor(2, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(system.Commands(), (Texts {"cl1i1o3t"}));
    EXPECT_EQ(second.Events(), (Texts {"Acknowledge", "MasterInputStatus 0 1 [2]"}));
    EXPECT_TRUE(first.Events().empty());
}

TEST_F(ParlLink, UnrequestedAnswerReachesNoClient)
{
    test::RecordingEventHandler events;
    ClientSession client(kVm1, &manager);
    client.SetEventHandler(&events);
    client.SetListenMode(true);
    client.Basic(8, {}); // opens the link; the system echoes DL1*T
    ASSERT_TRUE(events.WaitFor(2, 2000));
    // Nothing is queued now: this echo goes to destination 0, which no
    // client session has, so nobody hears it.
    system.Write("DL1*T");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(events.Events(), (Texts {"Acknowledge", "DisconnectAll"}));
}

// The system does not answer one command: its requester times out, and the
// answer to the next command still reaches the request that waits for it.
TEST_F(ParlLink, ACommandLeftUnansweredDoesNotHandLaterAnswersToItsRequester)
{
    system.SetAnswer("SL1O3T", "( 2 )");
    ClientSession first(kVm1, &manager);
    first.SetReplyTimeout(200);
    system.SetSilent(true);
    first.ExpectAcknowledgement();
    first.Basic(0, Lists({0}, {1}));
    EXPECT_EQ(first.SendAndWaitAck(), 0xFF028002u);
    ASSERT_TRUE(system.WaitCommands(1, 2000));
    system.SetSilent(false);

    ClientSession next(kVm1, &manager);
    next.SetReplyTimeout(test::kAnswerTimeoutMs);
    test::RecordingEventHandler events;
    next.SetEventHandler(&events);
    next.ExpectAcknowledgement();
    next.Basic(0, Lists({3}, {4}));
    EXPECT_EQ(next.SendAndWaitAck(), 0xFF000000u);
    next.Basic(1, Lists({}, {2}));
    EXPECT_EQ(next.WaitReply(0, 4), 0xFF000000u);
    const MessageRecord& status = next.GetMessageRecord();
    ASSERT_GE(status.dataLength, 5u);
    EXPECT_EQ(status.data[2], 1);  // source 2 on the line, 1 counted from 0
    EXPECT_EQ(system.Commands(), (Texts {"cl1i1o2t", "cl1i4o5t", "sl1o3t"}));
}

// A change made elsewhere is echoed while a request waits: the echo is no
// answer to it, and the request still gets its own.
TEST_F(ParlLink, AnUnrequestedEchoDuringAWaitDoesNotTakeItsAnswer)
{
    ClientSession client(kVm1, &manager);
    client.SetReplyTimeout(test::kAnswerTimeoutMs);
    system.SetSilent(true);
    client.Basic(1, Lists({}, {0}));
    ASSERT_TRUE(system.WaitCommands(1, 2000));
    system.Write("CL1I5O9T");
    system.Write("SL1O1T( 6 )");
    EXPECT_EQ(client.WaitReply(0, 4), 0xFF000000u);
    const MessageRecord& status = client.GetMessageRecord();
    ASSERT_GE(status.dataLength, 5u);
    EXPECT_EQ(status.data[2], 5);
}

// Stray text on the line (noise, a burst of "(", a lone "X" or "?", an echo
// of a change made elsewhere), refusals (the echo of a command ended by "X",
// or cut at a character the system does not take and ended by "?"), and
// silence, before, between and after answers. Each call, on a session made
// for it as the interface functions make them, returns the code of its own
// answer: the switch success, a refused switch the refusal (0x01020002 for
// "X", 0x01020004 for "?"), and only a switch the system stayed silent for
// waits out its time-out. A "?" with no echo before it refuses no switch:
// the system takes a switch's first letter.
// Noise answers no command: it costs no call, neither the one it arrived
// during nor a later one, however it ended (a line end or straight before
// the echo: a prompt, "ok", digits, a blank, a partial echo, a byte of no
// character). Refusals come back as refusals however many come in a row. A
// refusal comes back as soon as its answer is in, so the 10 s time-out of
// the other calls tells it from a time-out under any build; the silent call
// has a short one of its own. No answered call takes half its time-out (a
// bound against a hang, not a speed figure).
TEST_F(ParlLink, EveryCallGetsItsOwnAnswerWhateverTextCameAroundIt)
{
    constexpr uint32_t kRefusal = 0x01020002u;
    constexpr uint32_t kRejected = 0x01020004u;
    constexpr uint32_t kSilentTimeoutMs = 300;
    struct Row {
        std::string what;
        std::string before = "";  // written right before the first answer of a run
        int beforeAnswers = 1;    // and before this many answers in all
        int lineGapMs = 0;       // its lines come this far apart
        int refused = 0;         // the run's first switches are refused
        int refusedAt = -1;      // with "?" at this character of theirs (else "X" at the end)
        bool silent = false;     // the system stays silent for the run's first switch
        std::string after = "";   // written a little after the first answer of a run
        int switches = 20;       // switches per run
        bool statusEach = true;  // each switch followed by a status call (else one per run)
        int pauseMs = 0;         // after each switch
        int runs = 1;
    };
    const std::string garbageLines = std::string("?????\r\nZZZZ\r\n") + std::string(3, '\0') + "\xFF\xFF\r\n" +
                                     std::string(2000, '7') + "\r\n";
    const std::string noise = std::string("?\r\n((((\r\n))") + std::string(2, '\0') + "\xFF" + "123\r\n";
    std::vector<Row> rows = {
        {.what = "one (", .before = "("},
        {.what = "600 (", .before = std::string(600, '(')},
        {.what = "5000 (", .before = std::string(5000, '(')},
        {.what = "an X", .before = "X"},
        {.what = "an echo of another output", .before = "CL1I5O9T"},
        {.what = "garbage lines", .before = garbageLines, .lineGapMs = 15},
        {.what = "silence", .silent = true},
        {.what = "refused, refused, accepted", .refused = 2, .switches = 3, .statusEach = false, .runs = 3},
        {.what = "refused x5 in a row, 2 s between", .refused = 5, .switches = 6, .statusEach = false,
         .pauseMs = 2000},
        {.what = "noise, then a refusal", .before = garbageLines, .lineGapMs = 15, .refused = 1, .switches = 2,
         .statusEach = false, .runs = 3},
        {.what = "noise right after an answer, then a switch", .after = noise, .switches = 2, .statusEach = false,
         .runs = 20},
        {.what = "a refusal inside noise", .before = noise, .refused = 1, .after = noise, .switches = 3,
         .statusEach = false, .runs = 3},
        {.what = "refused with ? partway, then accepted", .refused = 1, .refusedAt = 5, .switches = 2,
         .statusEach = false, .runs = 3},
        {.what = "refused with ? after its first letter, twice, then accepted", .refused = 2, .refusedAt = 1,
         .switches = 3, .statusEach = false, .runs = 2},
        {.what = "noise, then a refusal with ? partway", .before = noise, .refused = 1, .refusedAt = 5,
         .switches = 2, .statusEach = false, .runs = 3},
        {.what = "a lone ? while a switch waits", .before = "?"},
        {.what = "a lone ? after an answer, then a switch", .after = "?", .switches = 2, .statusEach = false,
         .runs = 5},
    };
    // Text with no line end straight before an answer.
    const std::pair<const char*, std::string> unended[] = {
        {"a prompt", "> "}, {"ok", "ok"}, {"READY", "READY"}, {"digits", "12345"},
        {"a blank", " "},   {"a partial echo", "CL1I"}, {"a 0xFF byte", "\xFF"},
    };
    for (const auto& [name, text] : unended) {
        const std::string n = name;
        rows.push_back({.what = n + " straight before a refusal by X", .before = text, .refused = 1, .switches = 2,
                        .statusEach = false, .runs = 2});
        rows.push_back({.what = n + " straight before a refusal by ? partway", .before = text, .refused = 1,
                        .refusedAt = 5, .switches = 2, .statusEach = false, .runs = 2});
        rows.push_back({.what = n + " straight before an accepted echo", .before = text, .switches = 2, .runs = 2});
        rows.push_back({.what = n + " between two refusals", .before = text, .beforeAnswers = 2, .refused = 2,
                        .switches = 3, .statusEach = false, .runs = 2});
    }
    system.SetAnswer("SL1O3T", "( 2 )");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> wrong;
        for (int run = 0; run < row.runs; ++run) {
            const auto note = [&](const char* call, int i, uint32_t code) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%08X", code);
                wrong.push_back("run " + std::to_string(run) + " " + call + " " + std::to_string(i) + ": " + hex);
            };
            const auto status = [&](int i) {
                KynetCorvaneSession asker(kVm1, 0, &manager);
                asker.SetReplyTimeout(test::kAnswerTimeoutMs);
                uint16_t input = 0xFFFF;
                const uint32_t asked = asker.TxStatusRequest(2, input);
                if (asked != 0xFF000000u || input != 1)
                    note("status", i, asked);
            };
            system.StrayBeforeNextAnswer(row.before, row.lineGapMs, row.beforeAnswers);
            system.StrayAfterNextAnswer(row.after, 20);
            if (row.refusedAt < 0)
                system.RefuseNext(row.refused);
            else
                system.RefuseNextAt(row.refused, row.refusedAt);
            system.SetSilent(row.silent);
            const size_t before = system.Commands().size();
            for (int i = 0; i < row.switches; ++i) {
                const bool silentOne = row.silent && i == 0;
                KynetCorvaneSession switcher(kVm1, 0, &manager);
                switcher.SetReplyTimeout(silentOne ? kSilentTimeoutMs : test::kAnswerTimeoutMs);
                const uint16_t outputs[1] = {2};
                const auto start = std::chrono::steady_clock::now();
                const uint32_t switched = switcher.TxExecuteSwitchRequest(1, outputs, 1);
                if (!silentOne && std::chrono::steady_clock::now() - start >
                                      std::chrono::milliseconds(test::kAnswerTimeoutMs / 2))
                    note("switch (slow)", i, switched);
                if (silentOne) {
                    ASSERT_TRUE(system.WaitCommands(before + 1, 2000));
                    system.SetSilent(false);
                }
                const uint32_t refusal = row.refusedAt < 0 ? kRefusal : kRejected;
                const uint32_t expected = silentOne ? 0xFF028002u : i < row.refused ? refusal : 0xFF000000u;
                if (switched != expected)
                    note("switch", i, switched);
                if (row.statusEach)
                    status(i);
                std::this_thread::sleep_for(std::chrono::milliseconds(row.pauseMs));
            }
            status(row.switches);
        }
        EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    }
}

// One call of each command kind whose answer is an echo: a switch, a status
// and a gain read (echo, then a list), a destination and a source
// disconnect. Each returns whether the call got its own answer.
struct CallKind {
    const char* name;
    std::function<bool(KynetCorvaneSession&)> call;
};

std::vector<CallKind> EchoedKinds()
{
    return {
        {"switch",
         [](KynetCorvaneSession& s) {
             const uint16_t outputs[1] = {2};
             return s.TxExecuteSwitchRequest(0, outputs, 1) == kSuccess;  // cl1i1o3t
         }},
        {"status",
         [](KynetCorvaneSession& s) {
             uint16_t input = 0xFFFF;
             return s.TxStatusRequest(2, input) == kSuccess && input == 1;  // sl1o3t ( 2 )
         }},
        {"destination disconnect",
         [](KynetCorvaneSession& s) {
             const uint16_t outputs[1] = {2};
             return s.TxDestinationDisconnectRequest(outputs, 1) == kSuccess;  // dl1o3t
         }},
        {"source disconnect",
         [](KynetCorvaneSession& s) {
             const uint16_t inputs[1] = {0};
             return s.TxSourceDisconnectRequest(inputs, 1) == kSuccess;  // dl1i1t
         }},
        {"gain read",
         [](KynetCorvaneSession& s) {
             uint16_t gain = 0;
             return s.TxGetGainRequest(0, 0, gain) == kSuccess && gain == 6;  // sl1i1vt ( 6 )
         }},
    };
}

// Stray text straight before the answer of every kind of call, and after
// the answer before it: every byte value alone, the first characters of the
// language's other commands ("$", "~", "@", "$C", "~S", "~" with a line end
// or an "X"), digits, a prompt, and a partial echo of each kind. It answers
// nothing: every call returns its own answer, each within its short
// time-out (the row stops at the fifth wrong call, so that a fault costs
// seconds). No answered call takes half its time-out (a bound against a
// hang, not a speed figure); the slowest is printed.
TEST_F(ParlLink, StrayTextBeforeEveryKindOfAnswerCostsNoCall)
{
    constexpr uint32_t kTimeoutMs = 2000;
    system.SetAnswer("SL1O3T", "( 2 )");
    system.SetAnswer("SL1I1VT", "( 6 )");
    const std::vector<CallKind> kinds = EchoedKinds();
    std::vector<std::string> strays;
    for (int b = 0; b < 256; ++b)
        strays.emplace_back(1, static_cast<char>(b));
    for (const char* text : {"$", "~", "~\r\n", "~X", "@", "$C", "~S", "1", "12345", "> ok12345 ", "CL1I1V",
                             "SL1I1V", "CL1I", "DL1O", "SL1O", "DL1I"})
        strays.emplace_back(text);
    std::vector<std::string> wrong;
    auto slowest = std::chrono::milliseconds(0);
    const auto call = [&](const CallKind& kind, const std::string& where) {
        KynetCorvaneSession session(kVm1, 0, &manager);
        session.SetReplyTimeout(kTimeoutMs);
        const auto start = std::chrono::steady_clock::now();
        const bool answered = kind.call(session);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        slowest = std::max(slowest, took);
        if (!answered || took > std::chrono::milliseconds(kTimeoutMs / 2))
            wrong.push_back(where + ": " + kind.name + (answered ? " slow" : " not answered"));
    };
    int calls = 0;
    for (const std::string& stray : strays) {
        for (const CallKind& kind : kinds) {
            if (wrong.size() >= 5)
                break;
            system.StrayBeforeNextAnswer(stray);
            call(kind, "\"" + Shown(stray) + "\" straight before the answer");
            system.StrayAfterNextAnswer(stray, 0);
            call(kinds[0], "\"" + Shown(stray) + "\" after this answer");
            call(kind, "\"" + Shown(stray) + "\" after the answer before");
            calls += 3;
        }
    }
    std::printf("%d calls, the slowest %lld ms\n", calls, static_cast<long long>(slowest.count()));
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

// The system writes an answer and a second copy of its echo in one write,
// then refuses the identical retry: the copy was read from the line before
// the retry was written (the whole write counts from when it arrives, not
// as it is parsed), so it answers no one, and every retry is refused.
TEST_F(ParlLink, ADuplicateEchoInTheAnswersWriteIsNoAnswerToTheRetry)
{
    constexpr int kRuns = 300;
    constexpr uint32_t kTimeoutMs = 2000;
    const uint16_t outputs[1] = {2};
    int refused = 0;
    std::vector<std::string> wrong;
    for (int run = 0; run < kRuns && wrong.size() < 3; ++run) {
        system.DuplicateNextEchoes(1);
        {
            KynetCorvaneSession first(kVm1, 0, &manager);
            first.SetReplyTimeout(kTimeoutMs);
            if (const uint32_t code = first.TxExecuteSwitchRequest(0, outputs, 1); code != kSuccess)
                wrong.push_back("run " + std::to_string(run) + " first call: " + Hex(code));
        }
        system.RefuseNext(1);
        KynetCorvaneSession retry(kVm1, 0, &manager);
        retry.SetReplyTimeout(kTimeoutMs);
        const uint32_t code = retry.TxExecuteSwitchRequest(0, outputs, 1);
        if (code == kRefusedByX)
            ++refused;
        else
            wrong.push_back("run " + std::to_string(run) + " retry: " + Hex(code));
    }
    EXPECT_EQ(refused, kRuns) << ::testing::PrintToString(wrong);
}

// A line that answers one long call only, 1.1 s late, while 70 short calls
// of other threads go unanswered: the queue never drops the pair of a
// request that still waits, so the long call gets its answer. A short call
// that finds the queue full of waiting pairs is refused at once
// (AnswersOwed), the others end in their time-outs.
TEST_F(ParlLink, ALongCallKeepsItsAnswerWhileShortCallsFillTheQueue)
{
    constexpr int kShort = 70;
    system.AnswerOnly("CL1I1O1T", 1100);
    std::atomic<uint32_t> longCode {0};
    std::thread longCall([&] {
        KynetCorvaneSession session(kVm1, 0, &manager);
        session.SetReplyTimeout(8000);
        const uint16_t outputs[1] = {0};
        longCode = session.TxExecuteSwitchRequest(0, outputs, 1);
    });
    ASSERT_TRUE(system.WaitCommands(1, 2000));
    std::vector<uint32_t> codes(kShort, 0);
    std::vector<std::thread> shortCalls;
    for (int i = 0; i < kShort; ++i)
        shortCalls.emplace_back([&, i] {
            KynetCorvaneSession session(kVm1, 0, &manager);
            session.SetReplyTimeout(600);
            const uint16_t outputs[1] = {static_cast<uint16_t>(i + 1)};
            codes[i] = session.TxExecuteSwitchRequest(1, outputs, 1);
        });
    for (std::thread& t : shortCalls)
        t.join();
    longCall.join();
    system.AnswerOnly("", 0);
    EXPECT_EQ(longCode.load(), kSuccess) << Hex(longCode.load());
    int owed = 0;
    for (int i = 0; i < kShort; ++i) {
        EXPECT_TRUE(codes[i] == kTimedOut || codes[i] == kAnswersOwed) << i << ": " << Hex(codes[i]);
        owed += codes[i] == kAnswersOwed;
    }
    std::printf("%d short calls refused at once, %d timed out\n", owed, kShort - owed);
}

// Whether a refusal mark in `line` (the text since the last answer, as the
// line may read it all after `command` was written) refuses the command by
// the line's rule, or the line holds its whole echo.
bool AnswersByTheRule(const std::string& line, const std::string& command)
{
    if (plat::Upper(line).find(plat::Upper(command)) != std::string::npos)
        return true;
    for (size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if ((c == 'X' || c == 'x' || c == '?') &&
            ParlRefusal {line.substr(0, at), c == '?' ? '?' : 'X', 0}.Refuses(command))
            return true;
    }
    return false;
}

// Accepted calls of every echoed kind, switches refused (by "X", and by "?"
// at a random character) and noise (the project's list: prompts, digits,
// the first characters of other commands, partial echoes of every kind,
// ended by a line end or not) before an answer, after one, or both, at
// random: every call returns the code of the answer the system meant for
// it, and none that the system answered waits out its time-out. The
// generator knows what the line will read: noise that would refuse or echo
// the coming command by the line's rule, or a "?" after one letter that
// the rule cannot tell from noise, is not made. The seed is printed;
// KYNET_PARL_SEED replays a run, KYNET_PARL_CALLS sets the number of calls.
// The row stops at the third wrong call, so that a fault costs seconds.
TEST_F(ParlLink, RandomRefusalsAnswersAndNoise)
{
    const char* callsText = std::getenv("KYNET_PARL_CALLS");
    const int calls = callsText != nullptr ? std::atoi(callsText) : 20000;
    constexpr uint32_t kTimeoutMs = 2000;
    constexpr uint32_t kRejected = 0x01020004u;
    const char* seedText = std::getenv("KYNET_PARL_SEED");
    const uint32_t seed = seedText != nullptr ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10))
                                              : std::random_device {}();
    std::printf("command-language random row: seed %u (KYNET_PARL_SEED=%u replays it)\n", seed, seed);
    std::fflush(stdout);
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const std::string noises[] = {"> ",   "ok",  "READY", "12345", " ",      "CL1I",   "\xFF",       "?",
                                  "((",   "CL1I15O19T", "$",  "~",     "~X",     "@",      "$C",   "~S",
                                  "1",    "CL1I1V", "SL1I1V", "DL1O", "> ok12345 ", "X",   ")",   "T"};
    const auto noise = [&] {
        std::string text = noises[pick(std::size(noises))];
        return pick(2) == 0 ? text + "\r\n" : text;
    };
    // Gain and status answers the system gives.
    system.SetAnswer("SL1I1VT", "( 6 )");
    for (int output = 1; output <= 12; ++output)
        system.SetAnswer("SL1O" + std::to_string(output) + "T", "( " + std::to_string(output % 5 + 1) + " )");
    std::vector<std::string> wrong;
    int refusals = 0, accepted = 0, remade = 0;
    std::string after;  // written after the last answer
    for (int i = 0; i < calls && wrong.size() < 3; ++i) {
        const int kind = pick(5);  // switch, status, destination disconnect, source disconnect, gain read
        const uint16_t input = static_cast<uint16_t>(pick(12));
        const uint16_t output = static_cast<uint16_t>(pick(12));
        const std::string in = std::to_string(input + 1), out = std::to_string(output + 1);
        const std::string text = kind == 0   ? "cl1i" + in + "o" + out + "t"
                                 : kind == 1 ? "sl1o" + out + "t"
                                 : kind == 2 ? "dl1o" + out + "t"
                                 : kind == 3 ? "dl1i" + in + "t"
                                             : "sl1i1vt";
        // Switches only are refused: accepted, refused by X, by ? at a character after the first.
        const int outcome = kind == 0 ? pick(3) : 0;
        int at = 1 + pick(static_cast<int>(text.size()) - 1);
        std::string before = pick(3) != 0 ? noise() : "";
        const std::string nextAfter = pick(4) == 0 ? noise() : "";
        // Noise the line would read as this command's answer is not made.
        for (int tries = 0; AnswersByTheRule(after + before, text) && tries < 100; ++tries, ++remade)
            before = pick(2) == 0 ? noise() : "";
        if (AnswersByTheRule(after + before, text)) {
            // the text after the last answer alone answers it: no call this time
            after.clear();
            continue;
        }
        // One letter of echo after noise is no refusal by the rule: two are.
        if (outcome == 2 && !ParlRefusal {after + before + plat::Upper(text.substr(0, at)), '?', 0}.Refuses(text))
            at = 2;
        if (outcome == 1)
            system.RefuseNext(1);
        else if (outcome == 2)
            system.RefuseNextAt(1, at);
        system.StrayBeforeNextAnswer(before);
        system.StrayAfterNextAnswer(nextAfter, 0);
        const uint32_t expected = outcome == 0 ? kSuccess : outcome == 1 ? kRefusedByX : kRejected;
        (outcome == 0 ? accepted : refusals) += 1;

        KynetCorvaneSession session(kVm1, 0, &manager);
        session.SetReplyTimeout(kTimeoutMs);
        const auto start = std::chrono::steady_clock::now();
        uint32_t code = 0;
        bool value = true;
        uint16_t answer = 0xFFFF;
        const uint16_t outputs[1] = {output};
        const uint16_t inputs[1] = {input};
        switch (kind) {
        case 0: code = session.TxExecuteSwitchRequest(input, outputs, 1); break;
        case 1:
            code = session.TxStatusRequest(output, answer);
            value = answer == (output + 1) % 5;
            break;
        case 2: code = session.TxDestinationDisconnectRequest(outputs, 1); break;
        case 3: code = session.TxSourceDisconnectRequest(inputs, 1); break;
        default:
            code = session.TxGetGainRequest(0, 0, answer);
            value = answer == 6;
            break;
        }
        const bool slow =
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kTimeoutMs / 2);
        if (code != expected || slow || (code == kSuccess && !value)) {
            wrong.push_back("call " + std::to_string(i) + " " + text + " (" +
                            (outcome == 2 ? "? at " + std::to_string(at) : outcome == 1 ? "X" : "accepted") +
                            ", before \"" + Shown(after + before) + "\"): " + Hex(code) + ", meant " +
                            Hex(expected) + (slow ? ", waited" : "") + (value ? "" : ", wrong value"));
        }
        after = nextAfter;
    }
    std::printf("%d refusals, %d accepted, %d noises made again, %zu wrong\n", refusals, accepted, remade,
                wrong.size());
    EXPECT_TRUE(wrong.empty()) << "seed " << seed << ": " << ::testing::PrintToString(wrong);
    EXPECT_GE(refusals + accepted, calls * 9 / 10);
}

// What the line cannot tell apart, as documented: the refusal of a command
// whose call timed out, coming after the same command was sent again, is
// taken by the retry (the line carries no request numbers). The retry is
// reported refused although the system carried it out; a client reads the
// status after a time-out before it retries.
TEST_F(ParlLink, ALateRefusalOfAnIdenticalCommandIsTakenByItsRetry)
{
    system.SetSilent(true);
    const uint16_t outputs[1] = {2};
    {
        KynetCorvaneSession first(kVm1, 0, &manager);
        first.SetReplyTimeout(300);
        EXPECT_EQ(first.TxExecuteSwitchRequest(0, outputs, 1), 0xFF028002u);
    }
    ASSERT_TRUE(system.WaitCommands(1, 2000));
    // The first attempt's refusal arrives once the retry is on the line,
    // then the retry's own echo.
    std::thread late([this] {
        if (system.WaitCommands(2, 5000))
            system.Write("CL1I1O3XCL1I1O3T");
    });
    KynetCorvaneSession retry(kVm1, 0, &manager);
    retry.SetReplyTimeout(test::kAnswerTimeoutMs);
    EXPECT_EQ(retry.TxExecuteSwitchRequest(0, outputs, 1), 0x01020002u);
    late.join();
    EXPECT_EQ(system.Commands(), (Texts {"cl1i1o3t", "cl1i1o3t"}));
}

// Every gain request is answered by the echo of its command: the steps
// ("v+", "v-") as well as set, adjust, mute and unmute.
TEST_F(ParlLink, EveryGainRequestIsAnsweredByItsEcho)
{
    struct Row {
        uint8_t mode;
        int16_t value;
        const char* command;
    };
    const Row rows[] = {{0, -6, "cl1i1va-6t"}, {1, 3, "cl1i1vr3t"}, {2, 0, "cl1i1v+t"},
                        {3, 0, "cl1i1v-t"},   {4, 0, "cl1i1vmt"},  {5, 0, "cl1i1vut"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        KynetCorvaneSession client(kVm1, 0, &manager);
        client.SetReplyTimeout(test::kAnswerTimeoutMs);
        const uint16_t inputs[1] = {0};
        EXPECT_EQ(client.TxGainRequest(inputs, 1, row.mode, 0, row.value), 0xFF000000u);
        ASSERT_FALSE(system.Commands().empty());
        EXPECT_EQ(system.Commands().back(), row.command);
    }
}

// The command language has no command for some requests (available
// presets, device queries): they are refused while they are sent.
TEST_F(ParlLink, ARequestTheLanguageCannotCarryIsRefusedAtOnce)
{
    ClientSession client(kVm1, &manager);
    EXPECT_EQ(client.Basic(16, {0, 0, 0}), 0xFD0D0005u);  // available presets
    KynetCorvaneSession node(0x105, 0, &manager);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(node.TxPingRequest(), 0xFD0D0005u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));  // not the 7000 ms time-out
    // A request that makes text is sent as before.
    EXPECT_EQ(client.Basic(8, {}), 8u);
    ASSERT_TRUE(system.WaitCommands(1, 2000));
    EXPECT_EQ(system.Commands(), (Texts {"dl1*t"}));
}

TEST_F(ParlLink, SilentSystemNeverHangsTheCaller)
{
    system.SetSilent(true);
    ClientSession client(kVm1, &manager);
    client.SetReplyTimeout(200);
    client.Basic(8, {});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.SendAndWaitAck(), 0xFF028002u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_TRUE(system.WaitCommands(1, 1000));
}

// The device side: command text executed as Kynet requests of the session
// over a serial line to a simulated node (the virtual matrix answers).
TEST(ParlDeviceSide, CommandTextBecomesOneRequestOnTheLineAndIsAnswered)
{
    simnode::SerialTestRig rig {kVm1};
    KynetParlSession session(kVm1, nullptr, 0, &rig.manager, nullptr);
    session.SetReplyTimeout(1000);
    char reply[32] = {};
    uint32_t capacity = sizeof reply;
    ASSERT_TRUE(session.SendCommand("cl1i1o2t", 8, reply, &capacity));
    // Each character echoed, the command answered "T".
    EXPECT_EQ(std::string(reply, capacity), "cl1i1o2T");
    const auto requests = rig.node.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Basic product request to VM 1: command 0, one input, one output,
    // input 0, output 1 (0-based).
    EXPECT_EQ(requests[0][9], 1);  // product class
    EXPECT_EQ(std::vector<uint8_t>(requests[0].begin() + 16, requests[0].end()),
              (std::vector<uint8_t> {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01}));
    // A list longer than its room is refused whole: "X", nothing on the line.
    std::string outputs;
    for (int n = 1; n <= 3000; ++n)
        outputs += (n == 1 ? "" : ",") + std::to_string(n);
    for (const std::string& text : {"cl1i1o" + outputs + "t", std::string("cl1i1o1:3000t")}) {
        std::vector<char> longReply(text.size() + 16);
        uint32_t room = static_cast<uint32_t>(longReply.size());
        EXPECT_TRUE(session.SendCommand(text.data(), static_cast<int32_t>(text.size()), longReply.data(), &room));
        ASSERT_GT(room, 0u);
        EXPECT_EQ(longReply[room - 1], 'X') << text.substr(0, 16);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(rig.node.Requests().size(), 1u);  // the first switch only

    // A node that does not answer: the command is answered "X".
    rig.node.SetMode(simnode::SimNode::Mode::Silent);
    session.SetReplyTimeout(200);
    capacity = sizeof reply;
    session.SendCommand("cl1i1o2t", 8, reply, &capacity);
    EXPECT_EQ(std::string(reply, capacity), "cl1i1o2X");
}

TEST(KyParlFrame, SendCommandCapacityAndEcho)
{
    test::SimulatedParlSystem system(kCom);
    KyParlFrame frame(DriverSettings(kDriverParlSerial, kCom));
    char reply[8];
    uint32_t capacity = 0;
    EXPECT_FALSE(frame.SendCommand("dl1*t", 5, reply, &capacity));
    EXPECT_TRUE(system.Commands().empty());
    capacity = sizeof reply;
    EXPECT_TRUE(frame.SendCommand("dl1*t", 5, reply, &capacity));
    EXPECT_STREQ(reply, "dl1*t");
    EXPECT_EQ(capacity, 5u);
    capacity = 4;
    EXPECT_FALSE(frame.SendCommand("dl1*t", 5, reply, &capacity)); // written, but no room for the copy
    EXPECT_FALSE(frame.ReceiveChar('T'));
    EXPECT_EQ(frame.SetLower(nullptr), 4u);
}

TEST(KyParlFrame, GroupDumpStatusQueuesNothing)
{
    test::SimulatedParlSystem system(kCom);
    KyParlFrame frame(DriverSettings(kDriverParlSerial, kCom));
    KynetParlSession& session = frame.Session();
    session.OnGroupRequest(kLibrary, kVm1, 1, 0x20, 7, 21, 0, nullptr);
    EXPECT_EQ(session.QueuedCount(), 0u);
    // Any other command is queued and sent; the link's thread may take it off
    // the queue at once, so the command is checked where it arrives.
    session.OnGroupRequest(kLibrary, kVm1, 1, 0x20, 7, 8, 0, nullptr);
    ASSERT_TRUE(system.WaitCommands(1, 1000));
    EXPECT_EQ(system.Commands(), (Texts {"dl1*t"}));
}

TEST(ParlOverModem, DialsThenSpeaksTheCommandLanguage)
{
    constexpr unsigned kModemCom = 44;
    ASSERT_TRUE(TapiDialer::IsDialable("5551234"));
    test::SimulatedModem modem(kModemCom);
    // The system behind the modem echoes each command in capitals.
    modem.SetDataHandler([](const std::string& in) { return plat::Upper(in); });
    TestCommMediator mediator;
    KynetSocketManager manager(kLibrary, &mediator);
    DriverSettings settings(kDriverParlModem, kModemCom);
    settings.SetPhoneNumber("5551234", 7);
    mediator.SetSettings(settings);
    {
        test::RecordingEventHandler events;
        ClientSession client(kVm1, &manager);
        client.SetEventHandler(&events);
        client.Basic(8, {});
        ASSERT_TRUE(events.WaitFor(2, 3000));
        EXPECT_EQ(events.Events(), (Texts {"Acknowledge", "DisconnectAll"}));
        EXPECT_EQ(modem.Data(), "dl1*t");
    }
    mediator.Close();
    EXPECT_EQ(modem.Commands(), (Texts {"AT", "ATDT5551234", "ATH"}));
}

} // namespace
} // namespace ky
