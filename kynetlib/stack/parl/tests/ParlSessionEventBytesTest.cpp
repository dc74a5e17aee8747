// The bytes of the events the command-language session sends: its product
// event refinement, with the queued destination and target filled in; and
// which request the line's text answers.
#include "InertActivator.h"
#include "KynetParlSession.h"
#include "RecordingParl.h"
#include "ScarceMemory.h"

#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/SendDeadline.h"
#include "stack/diag/DiagnosticLogs.h"

#include "paths/DrivePath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <thread>
#include <vector>

namespace ky {
namespace {

using Bytes = std::vector<uint8_t>;

struct Sent {
    int kind;
    uint8_t service;
    uint8_t severity;
    uint16_t code;
    uint32_t target;
    Bytes data;
    bool operator==(const Sent&) const = default;
};

class RecordingTx : public IKynetTxProtocol {
public:
    uint32_t SendExtendedRequest(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t, PktBuffer*) override { return 0; }
    uint32_t SendBasicRequest(uint8_t, uint8_t, uint8_t, uint32_t, PktBuffer*) override { return 0; }
    uint32_t SendShortMessage(uint32_t destination, uint8_t, uint8_t service, uint32_t target, PktBuffer* data) override
    {
        destinations.push_back(destination);
        sent.push_back({1, service, 0, 0, target, Copy(data)});
        return 0xFF000000;
    }
    uint32_t SendReply(uint32_t destination, uint8_t, uint8_t service, uint8_t severity, uint16_t code,
                       uint32_t target, PktBuffer* data) override
    {
        destinations.push_back(destination);
        sent.push_back({2, service, severity, code, target, Copy(data)});
        return 0xFF000000;
    }
    uint32_t GetPeerAddress() const override { return 0; }
    uint32_t GetLibraryAddress() const override { return 0; }
    static Bytes Copy(PktBuffer* data)
    {
        Bytes b(data ? data->TotalLength() : 0);
        if (data)
            data->CopyOut(b.data(), b.size());
        return b;
    }
    std::vector<Sent> sent;
    std::vector<uint32_t> destinations;
};

// A command-language session without a line, over the recording transmit
// protocol.
struct SessionUnderTest {
    RecordingTx tx;
    test::InertActivator activator;
    KynetParlSession session {0, nullptr, 0, &activator, &tx};
    IKynetCVEventRefinement& events = session;
};

TEST(ParlSessionEvents, EventBytes)
{
    SessionUnderTest s;
    RecordingTx& tx = s.tx;
    IKynetCVEventRefinement& coder = s.events;
    const uint16_t outputs[] = {2, 5};
    coder.TxGainStatusEvent(0, 0, 0, 3, -6);
    coder.TxInputStatusShortEvent(0, 0, 1, 2, outputs);
    coder.TxOutputsFreeShortEvent(0, 0, 1, outputs);
    coder.TxDisconnectAllShortEvent(0, 0);
    coder.TxAcknowledge(0, 0);
    // An error that no request waits for is dropped, not sent.
    coder.TxEvent(0, 2, 4, 0, nullptr);
    const std::vector<Sent> expected {
        {2, 0x21, 0, 18, 0, {0x00, 0x00, 0x03, 0xFF, 0xFA}},
        {1, 0x21, 0, 0, 0, {0x00, 0x00, 0x08, 0x07, 0x00, 0x01, 0x02, 0x00, 0x02, 0x00, 0x05}},
        {1, 0x21, 0, 0, 0, {0x00, 0x00, 0x08, 0x05, 0xFF, 0xFF, 0x01, 0x00, 0x02}},
        {1, 0x21, 0, 0, 0, {0x00, 0x00, 0x1B, 0x00}},
        {1, 0x20, 0, 0, 0, {}},
    };
    EXPECT_EQ(tx.sent, expected);
}

TEST(ParlSessionEvents, StatusGoesInPartsAndLongListsAreRefused)
{
    SessionUnderTest s;
    RecordingTx& tx = s.tx;
    IKynetCVEventRefinement& coder = s.events;
    uint16_t sources[40];
    for (uint16_t i = 0; i < 40; ++i)
        sources[i] = i;
    coder.TxStatusEvent(0, 0, 40, sources, nullptr);
    ASSERT_EQ(tx.sent.size(), 3u);
    EXPECT_EQ(tx.sent[0].data[0], 17);
    EXPECT_EQ(tx.sent[1].data[0], 17);
    EXPECT_EQ(tx.sent[2].data[0], 6);
    EXPECT_EQ(tx.sent[2].data.size(), 1u + 6 * 4);
    tx.sent.clear();
    coder.TxStatusEvent(0, 5, 40, sources, nullptr); // a target: the first part only
    EXPECT_EQ(tx.sent.size(), 1u);
    tx.sent.clear();
    coder.TxStatusShortEvent(0, 0, 20, sources); // 17 short, the rest as a status event
    ASSERT_EQ(tx.sent.size(), 2u);
    EXPECT_EQ(tx.sent[0].kind, 1);
    EXPECT_EQ(tx.sent[1].kind, 2);
    EXPECT_EQ(tx.sent[1].data[0], 3);
    tx.sent.clear();

    uint16_t many[40] = {};
    EXPECT_EQ(coder.TxInputStatusEvent(0, 0, 1, 40, many), 0xFF020002u);
    EXPECT_TRUE(tx.sent.empty());
}

// A command-language session on a line that records what it writes: the
// text the line brings back goes in by Receive, switches by Switch, as the
// virtual matrix's group requests reach it.
struct LineSession {
    static constexpr uint32_t kVm = 0x80000001u;
    RecordingTx tx;
    test::InertActivator activator;
    test::RecordingParl line;
    KynetParlSession session {0, &line, 0, &activator, &tx};

    void Receive(const std::string& text)
    {
        session.ReceiveData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    }
    // Input 0 to `output` (one count each, then the lists).
    void Switch(uint32_t target, uint8_t output)
    {
        const uint8_t data[] = {0, 1, 0, 1, 0, 0, 0, output};
        session.OnGroupRequest(0x00FFDF01u, kVm, 1, 0x20, target, 0, sizeof data, data);
    }
};

// The session knows where the line stood when it wrote each command: an
// echo or refusal whose first character came before that is no answer to
// it (a stale reply of the same command), and goes to no request; the
// command's own echo or refusal, whatever stood before it, answers it.
TEST(ParlSessionAnswers, AnEchoThatBeganBeforeItsCommandWasWrittenDoesNotAnswerIt)
{
    constexpr uint32_t kVm = LineSession::kVm;
    const struct {
        const char* what;
        std::string before;  // on the line before the command is written
        std::string after;   // after it
        std::vector<uint32_t> destinations;  // of what the session sends once the command is written
    } rows[] = {
        {"an echo begun before, ended after", "CL1I1O3", "T", {0}},
        {"a refusal begun before, ended after", "CL1I1O3", "X", {}},
        {"a refusal by ? begun before", "CL1I1", "?", {}},
        {"a stale echo, then the command's own", "CL1I1O3", "TCL1I1O3T", {0, kVm}},
        {"a stale start, then the command's refusal", "CL1I1O3", "CL1I1O3X", {kVm}},
        {"noise before, the echo after", "> ok12345 CL1I", "CL1I1O3T", {kVm}},
        {"noise before, the refusal by ? after", "READY", "CL1I?", {kVm}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LineSession s;
        s.Receive(row.before);
        s.Switch(7, 2);
        ASSERT_EQ(s.line.commands, (std::vector<std::string> {"cl1i1o3t"}));
        s.tx.destinations.clear();
        s.Receive(row.after);
        EXPECT_EQ(s.tx.destinations, row.destinations);
    }
}

// Commands a line leaves unanswered fill the queue only so far, and no pair
// whose request still waits is ever dropped for room: past kMaxQueued a new
// command is refused (nothing written) while every queued request waits,
// and pairs whose requests' waits have ended make room first. The trace
// says what was refused and what dropped. A run of text longer than any
// echo loses its oldest characters, and the trace says so too.
TEST(ParlSessionAnswers, WhatTheSessionDropsIsTraced)
{
    ::setenv(DiagnosticLogs::kDebugLevelVariable, "4", 1);
    DiagnosticLogs::OpenAtLoad();
    LineSession s;
    // Sent with no time-out known: they wait as long as they may.
    for (uint8_t i = 0; i < KynetParlSession::kMaxQueued; ++i)
        s.Switch(100u + i, i);
    EXPECT_EQ(s.session.QueuedCount(), KynetParlSession::kMaxQueued);
    s.Switch(200, 70);
    EXPECT_EQ(s.session.QueuedCount(), KynetParlSession::kMaxQueued);
    EXPECT_EQ(s.line.commands.size(), KynetParlSession::kMaxQueued);  // the refused command is not written
    s.tx.destinations.clear();
    s.Receive("CL1I1O1TCL1I1O2T");
    EXPECT_EQ(s.tx.destinations, (std::vector<uint32_t> {LineSession::kVm, LineSession::kVm}));
    {
        // Two requests whose waits end in a millisecond.
        SendDeadline deadline(SendDeadline::Clock::now() + std::chrono::milliseconds(1));
        s.Switch(300, 80);
        s.Switch(301, 81);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s.session.QueuedCount(), KynetParlSession::kMaxQueued);
    s.Switch(302, 82);
    EXPECT_EQ(s.session.QueuedCount(), KynetParlSession::kMaxQueued - 1);
    EXPECT_EQ(s.line.commands.back(), "cl1i1o83t");
    s.Receive(std::string(2 * Parl2KynetTranslator::kMaxEcho + 1, 'A') + "\r\n");
    DiagnosticLogs::Close();
    ::unsetenv(DiagnosticLogs::kDebugLevelVariable);
    std::ifstream file(plat::DrivePath::Map(DiagnosticLogs::kDebugPath));
    const std::string trace((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(trace.find("64 commands on the line still wait for their answers, cl1i1o71t for 0x80000001 target "
                         "200 refused"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("the request of cl1i1o81t for 0x80000001 target 300 waits no more, its pair dropped"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("the request of cl1i1o82t for 0x80000001 target 301 waits no more, its pair dropped"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("characters with no answer on the line, the oldest dropped"), std::string::npos) << trace;
}

// A request that writes several commands (a switch of several inputs, a
// status read of several outputs) is written whole or not at all: when the
// queue has no room for every one of its commands while every queued
// request still waits, none of them is written and the request is refused
// (a switch half made would be reported refused); with room for all, all
// are written.
TEST(ParlSessionAnswers, ARequestOfSeveralCommandsIsWrittenWholeOrNotAtAll)
{
    const struct {
        const char* what;
        uint8_t command;
        std::vector<uint8_t> data;
        std::vector<std::string> written;
    } rows[] = {
        {"a switch of two inputs", 0, {0, 2, 0, 2, 0, 0, 0, 1, 0, 4, 0, 5}, {"cl1i1o5t", "cl1i2o6t"}},
        {"a status read of three outputs", 1, {0, 0, 0, 3, 0, 1, 0, 2, 0, 3}, {"sl1o2t", "sl1o3t", "sl1o4t"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t n = row.written.size();
        for (const bool room : {false, true}) {
            SCOPED_TRACE(room ? "room for all" : "room for all but one");
            LineSession s;
            const size_t waiting = KynetParlSession::kMaxQueued - n + (room ? 0 : 1);
            for (size_t i = 0; i < waiting; ++i)
                s.Switch(100u + static_cast<uint32_t>(i), static_cast<uint8_t>(i));
            ASSERT_EQ(s.line.commands.size(), waiting);
            KynetParlSession::TransmitWatch watch;
            s.session.OnGroupRequest(0x00FFDF01u, LineSession::kVm, 1, 0x20, 500, row.command,
                                     static_cast<uint8_t>(row.data.size()), row.data.data());
            EXPECT_EQ(watch.Refused(), !room);
            const std::vector<std::string> written(s.line.commands.begin() + static_cast<ptrdiff_t>(waiting),
                                                   s.line.commands.end());
            EXPECT_EQ(written, room ? row.written : std::vector<std::string> {});
            EXPECT_EQ(s.session.QueuedCount(), room ? KynetParlSession::kMaxQueued : waiting);
        }
    }
}

// Memory that runs out while a request is translated and its commands
// queued, at each allocation in turn and wherever the queue stands: the
// request ends with the exception and nothing of it is on the line (the
// line here needs no memory to take a command); the queue holds a pair for
// every command on the line and for no other, so that afterwards it still
// takes exactly kMaxQueued commands that wait, and refuses the next.
TEST(ParlSessionAnswers, MemoryRunningOutWhileCommandsAreQueuedKeepsNoPlace)
{
    const uint8_t statusOfThree[] = {0, 0, 0, 3, 0, 1, 0, 2, 0, 3};
    int failures = 0;
    for (size_t before = 0; before < 10; ++before) {
        for (long granted = 0; granted < 40; ++granted) {
            SCOPED_TRACE(std::to_string(before) + " waiting, " + std::to_string(granted) + " allocations granted");
            LineSession s;
            for (size_t i = 0; i < before; ++i)
                s.Switch(100u + static_cast<uint32_t>(i), static_cast<uint8_t>(i));
            s.line.commands.reserve(2 * KynetParlSession::kMaxQueued);  // its short texts need no more
            bool threw = false;
            try {
                const test::ScarceMemory scarce(granted);
                s.session.OnGroupRequest(0x00FFDF01u, LineSession::kVm, 1, 0x20, 500, 1, sizeof statusOfThree,
                                         statusOfThree);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failures += threw;
            if (threw) {
                EXPECT_EQ(s.line.commands.size(), before) << "a request that failed wrote part of itself";
            }
            // Every pair left is a command on the line, and every command
            // on the line has its pair.
            const size_t queued = s.session.QueuedCount();
            EXPECT_EQ(queued, s.line.commands.size());
            for (size_t i = queued; i <= KynetParlSession::kMaxQueued; ++i)
                s.Switch(200u + static_cast<uint32_t>(i), static_cast<uint8_t>(i));
            EXPECT_EQ(s.session.QueuedCount(), KynetParlSession::kMaxQueued);
        }
    }
    EXPECT_GT(failures, 0) << "memory ran out somewhere: the row shows nothing otherwise";
}

} // namespace
} // namespace ky
