#include "CoreReplyCoder.h"
#include "IKynetCoreEventHandler.h"
#include "KynetSession.h"
#include "PeerPackets.h"
#include "stack/core/KynetSocket.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/tests/AnswerTimeout.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <cstring>
#include <thread>

namespace ky::test {
namespace {

using Clock = std::chrono::steady_clock;

struct SessionTest : SessionFixture {
    // Answers every request with `answer(request)` (nothing when empty).
    void Answer(std::function<std::vector<Bytes>(const Bytes&)> answer) { link.SetResponder(std::move(answer)); }
};

TEST_F(SessionTest, PingSendsTheCoreRequestAndTakesTheAcknowledgement) {
    KynetSession session(kNode, 0, &manager);
    ASSERT_TRUE(session.IsActive());
    EXPECT_EQ(session.GetLocalAddress(), 0xFFDFFA00u);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    Answer([](const Bytes& request) { return std::vector<Bytes>{CoreAck(Target(request))}; });
    EXPECT_EQ(session.TxPingRequest(), rc::Success);
    const Bytes expected{0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x00, 0x01, 0x05,
                         0x00, 0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x04, 0x00};
    ASSERT_EQ(link.TransmittedCount(), 1u);
    EXPECT_EQ(link.Transmitted()[0], expected);
}

TEST_F(SessionTest, PingResultsByAnswer) {
    KynetSession session(kNode, 0, &manager);
    struct Case {
        const char* what;
        std::function<std::vector<Bytes>(const Bytes&)> answer;
        uint32_t result;
    } cases[] = {
        {"silence", [](const Bytes&) { return std::vector<Bytes>{}; }, rc::Timeout},
        {"error reply", [](const Bytes& r) { return std::vector<Bytes>{CoreReply(Target(r), 2, 4)}; }, 0x00020004u},
        // (The session moves to another local address after each time-out.)
        {"reply for another session", [](const Bytes& r) { return std::vector<Bytes>{CoreAck(Target(r) + 1)}; },
         rc::Timeout},
        {"product-class reply", [](const Bytes& r) {
             Bytes b = CoreAck(Target(r));
             b[9] = 1;
             return std::vector<Bytes>{b};
         }, rc::Timeout},
    };
    for (auto& c : cases) {
        Answer(c.answer);
        session.SetReplyTimeout(c.result == rc::Timeout ? 100 : kAnswerTimeoutMs);
        const auto start = Clock::now();
        EXPECT_EQ(session.TxPingRequest(), c.result) << c.what;
        if (c.result == rc::Timeout) {
            // The time-out set, not the 7000 ms default (the upper bound is generous).
            const auto waited = Clock::now() - start;
            EXPECT_GE(waited, std::chrono::milliseconds(100)) << c.what;
            EXPECT_LT(waited, std::chrono::milliseconds(3000)) << c.what;
        }
        ASSERT_TRUE(link.WaitIdle(kAnswerTimeoutMs)) << c.what;
    }
}

TEST_F(SessionTest, GroupSessionRefusesNodeRequestsAndSendOnlySessionDoesNotWait) {
    KynetSession group(0x80FFFFFF, 0, &manager);
    EXPECT_EQ(group.TxPingRequest(), rc::SocketMismatch);
    uint16_t lease = 5;
    uint32_t id = 0;
    EXPECT_EQ(group.TxGetResourceIDRequest(id, lease, 1), rc::SocketMismatch);
    EXPECT_EQ(link.TransmittedCount(), 0u);

    KynetSession sendOnly(kNode, 1, &manager);
    const auto start = Clock::now();
    EXPECT_EQ(sendOnly.TxPingRequest(), rc::SendOnly);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(link.TransmittedCount(), 1u);
}

// With every local address in use a session stays detached and sends
// nothing: its requests report that no address is usable, its replies a
// communication failure. Once an address is free its next request goes out.
TEST_F(SessionTest, The257thSessionSendsNothingUntilAnAddressIsFree) {
    std::vector<std::unique_ptr<KynetSession>> sessions;
    for (int i = 0; i < 256; ++i) {
        sessions.push_back(std::make_unique<KynetSession>(kNode, 0, &manager));
        ASSERT_TRUE(sessions.back()->IsActive()) << i;
    }
    KynetSession extra(kNode, 0, &manager);
    EXPECT_FALSE(extra.IsActive());
    EXPECT_EQ(extra.TxPingRequest(), rc::AnswersOwed);
    EXPECT_EQ(extra.SendProtocolsReply(kNode, 1), rc::CommunicationFailure);
    EXPECT_EQ(link.TransmittedCount(), 0u);
    sessions.pop_back();
    extra.SetReplyTimeout(50);
    EXPECT_EQ(extra.TxPingRequest(), rc::Timeout);
    EXPECT_TRUE(extra.IsActive());
    EXPECT_EQ(link.TransmittedCount(), 1u);
}

// The orders in which a request's wait running out and the delivery of its
// answer can meet: the answer before the time-out, after it, and between
// the failed take and the session's bookkeeping of the time-out (the seam
// runs the delivery on the link there). Whatever the order, once the
// answer is delivered the address owes the node nothing.
TEST_F(SessionTest, OnceItsAnswerIsDeliveredAnAddressOwesNothing) {
    enum class When { BeforeTimeout, AfterTimeout, AtTheTimeout };
    const struct {
        const char* what;
        When when;
    } rows[] = {
        {"answer before the time-out", When::BeforeTimeout},
        {"answer after the time-out", When::AfterTimeout},
        {"answer between the failed take and the bookkeeping", When::AtTheTimeout},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KynetSession session(kNode, 0, &manager);
        // 100 ms: the rows that answer late must time out first.
        session.SetReplyTimeout(row.when == When::BeforeTimeout ? kAnswerTimeoutMs : 100);
        Answer([&](const Bytes& request) {
            return row.when == When::BeforeTimeout ? std::vector<Bytes>{CoreAck(Target(request))} : std::vector<Bytes>{};
        });
        if (row.when == When::AtTheTimeout)
            session.SetWaitOverHook([&] { link.ReceiveNow(CoreAck(session.GetLocalAddress())); });
        EXPECT_EQ(session.TxPingRequest(), row.when == When::BeforeTimeout ? rc::Success : rc::Timeout);
        const uint32_t target = session.GetLocalAddress();
        if (row.when == When::AfterTimeout) {
            link.Inject(CoreAck(target));
            ASSERT_TRUE(link.WaitIdle(kAnswerTimeoutMs));
        }
        KynetSocket* socket = manager.FindSocket(kNode);
        ASSERT_NE(socket, nullptr);
        EXPECT_FALSE(socket->OwesAnswer(target));
        EXPECT_EQ(socket->OwedAnswerCount(), 0u);
    }
}

// A request of a kind the library does not have, written the plain way: it
// sends, and reads its answer (the echo of its byte) in the wait; it names
// no debt.
class EchoSession : public KynetSession {
public:
    static constexpr uint8_t kEcho = 0x30;
    using KynetSession::KynetSession;
    uint32_t TxEchoRequest(uint8_t byte) {
        PktBuffer data(&byte, 1);
        const uint32_t sent = SendExtendedRequest(0, 0x40, kEcho, 0, &data);
        if (SendRefused(sent)) return sent;
        const uint32_t r = WaitReply(0, kEcho, [&](const MessageRecord& answer) {
            return answer.dataLength == 1 && answer.data[0] == byte ? rc::Success : rc::UnexpectedValue;
        });
        EndRequest();
        return r;
    }
};

// A request answered with the wrong kind (an acknowledgement where a reply
// is due, or the echo of another byte) returns 0xFF028004 and owes its real
// answer only while it may still come right behind: not when it is already
// in, not once the node answered another request, not past the request's
// reply time-out. The rule holds for every request, also one written without
// naming it (the echo rows). Each row delivers its answers on the sender's
// thread while the request goes out, so they are in before the request
// takes the first.
TEST_F(SessionTest, AnAnswerOfTheWrongKindOwesTheRealOneOnlyWhileItMayFollow) {
    enum class Then { RealAnswerIn, NodeAnswersAnother, NothingMore };
    const struct {
        const char* what;
        Then then;
        bool echo;  // the plain request, answered with the echo of another byte
    } rows[] = {
        {"the real answer already in", Then::RealAnswerIn, false},
        {"the node then answers another request", Then::NodeAnswersAnother, false},
        {"nothing more", Then::NothingMore, false},
        {"plain request, the real answer already in", Then::RealAnswerIn, true},
        {"plain request, nothing more", Then::NothingMore, true},
    };
    constexpr uint32_t kTimeoutMs = 300;
    constexpr uint8_t kByte = 7;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EchoSession session(kNode, 0, &manager);
        session.SetReplyTimeout(kTimeoutMs);
        Answer([&](const Bytes& request) {
            const uint32_t target = Target(request);
            link.ReceiveNow(row.echo ? CoreReply(target, 0, EchoSession::kEcho, {kByte + 1}) : CoreAck(target));
            if (row.then == Then::RealAnswerIn)
                link.ReceiveNow(row.echo ? CoreReply(target, 0, EchoSession::kEcho, {kByte})
                                         : CoreReply(target, 0, 1, Bytes(CoreReplyCoder::kDeviceInfoLength, 0)));
            return std::vector<Bytes>{};
        });
        uint8_t first[3] = {}, second[3] = {};
        uint32_t value = 0;
        char name[24] = {};
        const auto start = Clock::now();
        EXPECT_EQ(row.echo ? session.TxEchoRequest(kByte)
                           : session.TxDeviceInfoRequest(first, value, second, name, sizeof name),
                  rc::UnexpectedValue);
        const uint32_t target = session.GetLocalAddress();
        KynetSocket* socket = manager.FindSocket(kNode);
        ASSERT_NE(socket, nullptr);
        switch (row.then) {
        case Then::RealAnswerIn:
            EXPECT_FALSE(socket->OwesAnswer(target));
            break;
        case Then::NodeAnswersAnother: {
            EXPECT_TRUE(socket->OwesAnswer(target));
            KynetSession other(kNode, 0, &manager);
            other.SetReplyTimeout(kAnswerTimeoutMs);
            Answer([](const Bytes& request) { return std::vector<Bytes>{CoreAck(Target(request))}; });
            EXPECT_EQ(other.TxPingRequest(), rc::Success);
            EXPECT_FALSE(socket->OwesAnswer(target));
            break;
        }
        case Then::NothingMore:
            // Owed right after the call (unless a loaded machine took longer
            // than the time-out to get here), and no longer after it.
            if (Clock::now() - start < std::chrono::milliseconds(kTimeoutMs / 2)) {
                EXPECT_TRUE(socket->OwesAnswer(target));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kTimeoutMs + 50));
            EXPECT_FALSE(socket->OwesAnswer(target));
            break;
        }
        EXPECT_EQ(socket->OwedAnswerCount(), 0u);
    }
}

// The node answers only after the caller gave up: that answer must not
// answer the next request.
TEST_F(SessionTest, LateReplyNeverAnswersTheNextRequest) {
    KynetSession session(kNode, 0, &manager);
    session.SetReplyTimeout(100);
    EXPECT_EQ(session.TxPingRequest(), rc::Timeout);
    const uint32_t target = Target(link.Transmitted().at(0));
    std::thread peer([&] { link.Inject(CoreAck(target)); });
    peer.join();
    ASSERT_TRUE(link.WaitIdle(kAnswerTimeoutMs));
    EXPECT_EQ(session.TxPingRequest(), rc::Timeout);

    // A good answer that arrives in time is never lost, even when it comes
    // before the caller starts waiting.
    session.SetReplyTimeout(kAnswerTimeoutMs);
    Answer([](const Bytes& r) { return std::vector<Bytes>{CoreAck(Target(r))}; });
    for (int i = 0; i < 50; ++i) ASSERT_EQ(session.TxPingRequest(), rc::Success) << i;
}

TEST_F(SessionTest, ListeningSessionPassesRepliesOnButTakesNone) {
    struct Counter : IKynetCoreEventHandler {
        std::atomic<int> messages{0};
        void RxCoreMessage() override { ++messages; }
    } counter;
    KynetSession session(kNode, 0, &manager);
    session.SetReplyTimeout(100);
    session.SetCoreEventHandler(&counter);
    session.SetListenMode(true);
    Answer([](const Bytes& r) { return std::vector<Bytes>{CoreAck(Target(r) + 7)}; });
    EXPECT_EQ(session.TxPingRequest(), rc::Timeout);
    // The answer is delivered on the link's thread, which a loaded machine may run late.
    EXPECT_TRUE(link.WaitIdle(kAnswerTimeoutMs));
    EXPECT_EQ(counter.messages, 1);
}

TEST_F(SessionTest, RequestBodiesAndAnswers) {
    KynetSession session(kNode, 0, &manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    Bytes lastBody;
    std::vector<Bytes> answer;
    Answer([&](const Bytes& r) {
        lastBody.assign(r.begin() + 16, r.end());
        std::vector<Bytes> out;
        for (auto a : answer) {
            a[12] = r[12], a[13] = r[13], a[14] = r[14], a[15] = r[15];
            out.push_back(a);
        }
        return out;
    });

    answer = {CoreAck(0)};
    EXPECT_EQ(session.TxCoreRequest6(0x01020304, 9), rc::Success);
    EXPECT_EQ(lastBody, (Bytes{6, 0, 9, 1, 2, 3, 4}));

    EXPECT_EQ(session.TxCoreRequest14("abcdefghijklmnopqrstuvw"), rc::Success);  // 23 characters
    EXPECT_EQ(lastBody.size(), 2u + 24u);
    link.ClearTransmitted();
    EXPECT_EQ(session.TxCoreRequest14("abcdefghijklmnopqrstuvwx"), rc::BadValue);
    EXPECT_EQ(link.TransmittedCount(), 0u);

    answer = {CoreReply(0, 0, 9, {0, 0, 0, 42, 0, 30})};
    uint32_t id = 0;
    uint16_t lease = 60;
    EXPECT_EQ(session.TxGetResourceIDRequest(id, lease, 3), rc::Success);
    EXPECT_EQ(lastBody, (Bytes{18, 0, 0, 60, 3}));
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(lease, 30);

    EXPECT_EQ(session.TxRefreshResourceIDRequest(43, lease), rc::UnexpectedValue);  // answer for id 42
    answer = {CoreReply(0, 2, 11, {0, 10})};
    EXPECT_EQ(session.TxRefreshResourceIDRequest(42, lease), 0x0002000Bu);
    EXPECT_EQ(lease, 10);

    answer = {CoreReply(0, 0, 10, {0, 0, 0, 42, 0, 7, 2, 0, 0, 1, 0})};
    uint8_t verbosity = 1;
    uint32_t interval = 100;
    EXPECT_EQ(session.TxRegisterPublishIDRequest(42, 7, verbosity, interval), rc::Success);
    EXPECT_EQ(verbosity, 2);
    EXPECT_EQ(interval, 256u);
    EXPECT_EQ(session.TxRegisterPublishIDRequest(42, 8, verbosity, interval), rc::UnexpectedValue);

    answer = {CoreReply(0, 0, 5, {5, 1, 2, 3, 4})};  // claims 5 pairs, carries 2
    uint8_t count = 0;
    uint8_t pairs[2];
    EXPECT_EQ(session.TxCoreRequest7(count, pairs, 1), rc::BufferOverflow);
    EXPECT_EQ(count, 1);
    uint8_t room[20];
    EXPECT_EQ(session.TxCoreRequest7(count, room, 10), rc::Success);
    EXPECT_EQ(count, 2);

    answer = {CoreReply(0, 0, 2, {1, 2, 3})};  // too short for its fixed part
    uint16_t value = 0;
    uint8_t six[6];
    EXPECT_EQ(session.TxCoreRequest1(value, six), rc::UnexpectedValue);
}

// The node's text comes in parts; the caller's buffer bounds what is kept.
TEST_F(SessionTest, PublishInformationInParts) {
    KynetSession session(kNode, 0, &manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    std::string text;
    Answer([&](const Bytes& r) {
        std::vector<Bytes> out;
        for (const auto& part : CoreReplyCoder::PublishInfoParts(text.c_str()))
            out.push_back(CoreReply(Target(r), 0, 7, part));
        out.push_back(CoreReply(Target(r), 0, 8));
        return out;
    });
    struct Case {
        size_t length;
        uint32_t capacity, result, copied;
    } cases[] = {
        {5, 6, rc::Success, 6},           {5, 4, rc::BufferOverflow, 4},   {5, 10, rc::BufferUnderflow, 6},
        {150, 151, rc::Success, 151},     {68, 69, rc::Success, 69},       {150, 100, rc::BufferOverflow, 100},
    };
    for (const auto& c : cases) {
        text.assign(c.length, 'a');
        for (size_t i = 0; i < c.length; ++i) text[i] = static_cast<char>('a' + i % 26);
        std::vector<char> buffer(c.capacity + 1, 'x');
        uint32_t capacity = c.capacity;
        EXPECT_EQ(session.TxPublishInfoRequest(3, buffer.data(), capacity), c.result) << c.length << "/" << c.capacity;
        EXPECT_EQ(capacity, c.copied);
        EXPECT_EQ(buffer[c.copied - 1], 0);
        EXPECT_EQ(std::string(buffer.data()), text.substr(0, c.copied - 1));
        EXPECT_EQ(buffer[c.capacity], 'x');  // never past the caller's size
        ASSERT_TRUE(link.WaitIdle(kAnswerTimeoutMs));
    }
}

// A node may send a long answer faster than the caller takes its parts:
// every part up to the bound is kept, and an answer that never ends stops there.
TEST_F(SessionTest, PartsArrivingBeforeTheCallerTakesThemAreKept) {
    KynetSession session(kNode, 0, &manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    struct Case {
        uint32_t parts;
        bool ended;
        uint32_t result, copied;
    } cases[] = {{40, true, rc::Success, 40 * 68}, {300, false, rc::BufferOverflow, 255 * 68}};
    for (const auto& c : cases) {
        Answer([&](const Bytes& r) {
            Bytes part(68, 'p');
            part.push_back(0);
            for (uint32_t i = 0; i < c.parts; ++i) link.ReceiveNow(CoreReply(Target(r), 0, 7, part));
            if (c.ended) link.ReceiveNow(CoreReply(Target(r), 0, 8));
            return std::vector<Bytes>{};
        });
        std::vector<char> buffer(c.copied);
        uint32_t capacity = c.copied;
        EXPECT_EQ(session.TxPublishInfoRequest(3, buffer.data(), capacity), c.result) << c.parts;
        EXPECT_EQ(capacity, c.copied) << c.parts;
    }

    // Only the end mark: an empty text, and still a terminated buffer.
    Answer([](const Bytes& r) { return std::vector<Bytes>{CoreReply(Target(r), 0, 8)}; });
    char small[4] = {'x', 'x', 'x', 'x'};
    uint32_t capacity = sizeof small;
    EXPECT_EQ(session.TxPublishInfoRequest(3, small, capacity), rc::BufferUnderflow);
    EXPECT_EQ(capacity, 0u);
    EXPECT_EQ(small[0], 0);
}

TEST_F(SessionTest, DiagnosticTextInParts) {
    KynetSession session(kNode, 0, &manager);
    session.SetReplyTimeout(kAnswerTimeoutMs);
    std::string text;
    uint16_t answeredId = 9;
    Answer([&](const Bytes& r) {
        std::vector<Bytes> out;
        for (const auto& part : CoreReplyCoder::DiagnosticParts(answeredId, 2, text.data(), uint32_t(text.size())))
            out.push_back(CoreReply(Target(r), 0, 11, part));
        return out;
    });
    text.assign(130, 'd');
    std::vector<char> buffer(200);
    uint32_t capacity = 130;
    EXPECT_EQ(session.TxPublishDiagnosticRequest(9, 2, buffer.data(), capacity), rc::Success);
    EXPECT_EQ(capacity, 130u);
    EXPECT_EQ(std::string(buffer.data()), text.substr(0, 129));
    ASSERT_TRUE(link.WaitIdle(kAnswerTimeoutMs));

    capacity = 150;
    EXPECT_EQ(session.TxPublishDiagnosticRequest(9, 2, buffer.data(), capacity), rc::BufferUnderflow);
    EXPECT_EQ(std::string(buffer.data()), text);
    ASSERT_TRUE(link.WaitIdle(kAnswerTimeoutMs));

    capacity = 150;
    EXPECT_EQ(session.TxPublishDiagnosticRequest(9, 3, buffer.data(), capacity), rc::UnexpectedValue);
    ASSERT_TRUE(link.WaitIdle(kAnswerTimeoutMs));
    answeredId = 8;
    EXPECT_EQ(session.TxPublishDiagnosticRequest(9, 2, buffer.data(), capacity), rc::UnexpectedValue);
}

TEST_F(SessionTest, PublishTextsAreSplitToFitAPacket) {
    KynetSession session(kNode, 0, &manager);
    auto dataLengths = [&] {
        std::vector<size_t> lengths;
        for (const auto& p : link.Transmitted()) {
            EXPECT_LE(p.size(), 89u);
            lengths.push_back(p[19]);
        }
        link.ClearTransmitted();
        return lengths;
    };
    const std::string t150(150, 'x'), t68(68, 'y'), t67(67, 'z');
    EXPECT_EQ(session.SendPublishInfo(kNode, 1, t150.c_str()), 8u);
    EXPECT_EQ(dataLengths(), (std::vector<size_t>{69, 69, 16, 0}));
    session.SendPublishInfo(kNode, 1, t68.c_str());
    EXPECT_EQ(dataLengths(), (std::vector<size_t>{69, 2, 0}));
    session.SendPublishInfo(kNode, 1, t67.c_str());
    EXPECT_EQ(dataLengths(), (std::vector<size_t>{69, 0}));

    const std::string d63(63, 'a'), d64(64, 'b');
    session.TxPublishDiagnosticEvent(kNode, 1, 1, 0, d63.c_str(), 63);
    auto sent = link.Transmitted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][23], 1);
    EXPECT_EQ(sent[0][24], 1);
    dataLengths();
    session.TxPublishDiagnosticEvent(kNode, 1, 1, 0, d64.c_str(), 64);
    EXPECT_EQ(dataLengths(), (std::vector<size_t>{69, 7}));
    const std::string huge(63 * 255 + 1, 'c');
    EXPECT_EQ(session.TxPublishDiagnosticEvent(kNode, 1, 1, 0, huge.c_str(), uint32_t(huge.size())), rc::BadValue);
    EXPECT_EQ(link.TransmittedCount(), 0u);
}

TEST_F(SessionTest, CoreRepliesHaveTheirByteLayouts) {
    KynetSession session(kNode, 0, &manager);
    session.SendProtocolsReply(0, 0x0105AA00);
    const uint8_t first[3] = {1, 1, 0x40}, second[3] = {2, 5, 9};
    session.SendDeviceInfoReply(kNode, 7, first, 0x00ABCDEF, second, "abcdefghijklmnopqrstuvwxyz1234");
    const auto sent = link.Transmitted();
    ASSERT_EQ(sent.size(), 2u);
    const Bytes protocols{0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x00, 0x01, 0x05, 0x00, 0x41, 0x02, 0x01,
                          0x05, 0xAA, 0x00, 0x00, 0x00, 0x05, 0x05, 0x02, 0x00, 0x40, 0x01, 0x20};
    EXPECT_EQ(sent[0], protocols);
    const Bytes& info = sent[1];
    ASSERT_EQ(info.size(), 20u + 36u);
    EXPECT_EQ(Bytes(info.begin() + 20, info.begin() + 32), (Bytes{1, 1, 0x40, 0x00, 0xAB, 0xCD, 0xEF, 0, 0, 2, 5, 9}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data()) + 32, 22), "abcdefghijklmnopqrstuv");
    EXPECT_EQ(info[54], 0);
    EXPECT_EQ(info[55], 0);
}

}  // namespace
}  // namespace ky::test
