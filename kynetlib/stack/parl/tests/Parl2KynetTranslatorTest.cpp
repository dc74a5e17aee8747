// Command-language answers in, Kynet events out; and the device side that
// executes command text as requests and answers in the command language.
#include "Parl2KynetTranslator.h"
#include "RecordingParl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace ky {
namespace {

using Texts = std::vector<std::string>;

struct AnswerCase {
    const char* text;
    Texts events;
};

class P2K : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(P2K, RaisesEvents)
{
    test::RecordingEvents events;
    Parl2KynetTranslator translator;
    translator.SetEventTarget(&events);
    const std::string text = GetParam().text;
    EXPECT_TRUE(translator.ReceiveData(reinterpret_cast<const uint8_t*>(text.data()),
                                       static_cast<int32_t>(text.size())));
    EXPECT_EQ(events.events, GetParam().events) << text;
    EXPECT_FALSE(events.nonZeroAddress);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, P2K,
    ::testing::Values(
        AnswerCase {"CL1I1O2,3T", {"4 switch 0 -> 1,2"}},
        AnswerCase {"cl1i1o2,3t", {"4 switch 0 -> 1,2"}},
        AnswerCase {"DL1I1,4T", {"5 inputs free 0,3"}},
        AnswerCase {"DL1O2T", {"6 outputs free 1"}},
        AnswerCase {"DL1I1O1T", {"6 outputs free 0"}},
        AnswerCase {"R7T", {"3 ack"}},
        AnswerCase {"RL1P2T", {"3 ack"}},
        AnswerCase {"DL1*T", {"7 all free"}},
        AnswerCase {"CL1I4VA-6T", {"9 gain 0 3 0"}},
        AnswerCase {"CL1O2VMT", {"9 gain 1 1 4"}},
        // Gain steps echoed as the library writes them.
        AnswerCase {"CL1I1V+T", {"9 gain 0 0 2"}},
        AnswerCase {"CL1O2V-T", {"9 gain 1 1 3"}},
        AnswerCase {"CL1I1VS+T", {"9 gain 0 0 2"}},
        AnswerCase {"CL1I3*T", {"8 to all 2"}},
        AnswerCase {"SL1O3T( 5 )", {"12 status 4 -> 2"}},
        AnswerCase {"SL1O1T( )", {"12 status 65535 -> 0"}},
        AnswerCase {"SL1I2T( 1 4 )", {"16 input status 1 -> 0,3"}},
        AnswerCase {"SL1O1,2T( 3 4 )", {"12 status 2,3 -> 0,1"}},
        AnswerCase {"SL1O1,2T( 3 )", {"1 error 2/4"}},
        AnswerCase {"SL1I2VT( 12 )", {"26 gain status 0 1 12"}},
        AnswerCase {"SL1O1VT( 3 )", {"26 gain status 1 0 3"}},
        AnswerCase {")", {"1 error 2/4"}},
        AnswerCase {"( 5 )", {"1 error 2/4", "1 error 2/4"}},
        AnswerCase {"X", {"1 error 2/2"}},
        AnswerCase {"CL1I1O2T\r", {"4 switch 0 -> 1", "1 error 2/2"}},
        // A blank or "," after a complete echo does not repeat its event.
        AnswerCase {"CL1I1O2T ,", {"4 switch 0 -> 1"}},
        AnswerCase {"?", {"1 error 2/4"}},
        AnswerCase {"CL1I2T", {"1 error 2/4"}},
        // Number 0 has no 0-based form: refused, never wrapped to 65535.
        AnswerCase {"CL1I0O1T", {"1 error 2/4"}},
        AnswerCase {"SL1O1T( 0 )", {"1 error 2/4"}},
        // An echo that raises its event between a status echo and its list
        // ends the wait for that list.
        AnswerCase {"SL1O3TDL1O4T( 5 )", {"6 outputs free 3", "1 error 2/4", "1 error 2/4"}}));

std::string NumberList(int first, int last)
{
    std::string text;
    for (int n = first; n <= last; ++n)
        text += (n == first ? "" : ",") + std::to_string(n);
    return text;
}

// An echo whose list holds more numbers than the record's room, or more
// than an event's 8-bit count, is refused (the error event), never raised
// with a cut or wrapped list.
TEST(Parl2KynetTranslator, ListsTooLongForTheirFieldsAreRefused)
{
    const std::string texts[] = {
        "CL1I1O" + NumberList(1, 3000) + "T",
        "CL1I1O1:3000T",
        "CL1I1O" + NumberList(1, 300) + "T",
        "DL1O1:300T",
        "SL1I1T( " + NumberList(1, 300) + " )",
        "SL1I1T( 1:600 )",
    };
    for (const std::string& text : texts) {
        test::RecordingEvents events;
        Parl2KynetTranslator translator;
        translator.SetEventTarget(&events);
        translator.ReceiveData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
        EXPECT_EQ(events.events, (Texts {"1 error 2/4"})) << text.substr(0, 20);
    }
}

// A disconnect names inputs or outputs, never both: the list written later
// wins, so "DL1I1O1T" frees output 0 and raises no error.
TEST(Parl2KynetTranslator, InADisconnectTheLaterListWins)
{
    const AnswerCase cases[] = {
        {"DL1I1O1T", {"6 outputs free 0"}},
        {"DL1O1I1T", {"5 inputs free 0"}},
        {"DL1I2,3O4I5T", {"5 inputs free 4"}},
    };
    for (const AnswerCase& c : cases) {
        test::RecordingEvents events;
        Parl2KynetTranslator translator;
        translator.SetEventTarget(&events);
        const std::string text = c.text;
        translator.ReceiveData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
        EXPECT_EQ(events.events, c.events) << text;
    }
}

// Commands that wait for their answers, as a session keeps them; every one
// still waits, and none was written after anything the line brought.
class Awaited : public IParlAwaited {
public:
    explicit Awaited(Texts texts) : texts_(std::move(texts)) {}
    uint64_t FindAwaited(const Score& score, std::string& text) override
    {
        uint64_t best = 0;
        size_t bestScore = 0;
        for (size_t i = 0; i < texts_.size(); ++i)
            if (const size_t rated = score(i + 1, texts_[i], 0); rated > bestScore) {
                best = i + 1;
                bestScore = rated;
                text = texts_[i];
            }
        return best;
    }

private:
    Texts texts_;
};

// Which awaited command each answer is read as (its id, 1 for the first
// command): the echo, the status answer (echo and list) or the refusal at
// the end of the line's text, whatever stands before it. Text before an
// answer, and text that answers no awaited command, is read as no answer
// (what the running parser makes of it goes to no command, id 0, not
// listed).
TEST(Parl2KynetTranslator, EachAnswerIsReadFromTheEndOfTheLinesText)
{
    const Texts waiting = {"cl1i1o3t", "sl1o3t", "dl1o3t", "cl1i4va-6t", "dl1i2t", "sl1i1vt"};
    const struct {
        std::string line;
        Texts answered;
    } rows[] = {
        {"CL1I1O3T", {"#1 4 switch 0 -> 2"}},
        {"cl1i1o3t", {"#1 4 switch 0 -> 2"}},
        {"$CL1I1O3T", {"#1 4 switch 0 -> 2"}},
        {"~DL1O3T", {"#3 6 outputs free 2"}},
        {"@DL1O3T", {"#3 6 outputs free 2"}},
        {"12345DL1O3T", {"#3 6 outputs free 2"}},
        {"~\r\nDL1I2T", {"#5 5 inputs free 1"}},
        {"~XDL1I2T", {"#5 5 inputs free 1"}},
        {"CL1I1VSL1O3T( 2 )", {"#2 12 status 1 -> 2"}},
        {"~SSL1O3T( 2 )", {"#2 12 status 1 -> 2"}},
        {"SL1I1VSL1I1VT( 6 )", {"#6 26 gain status 0 0 6"}},
        {"SL1O3T\r\n( 2 )", {"#2 12 status 1 -> 2"}},  // the list is the end of the text too
        {"SL1O3T))( 2 )", {"#2 12 status 1 -> 2"}},
        {"SL1O3T", {}},  // its list is still to come
        {"CL1I4VA-6T", {"#4 9 gain 0 3 0"}},
        {"CL1I1O3X", {"#1 1 error 2/2"}},
        {"CL1I1?", {"#1 1 error 2/4"}},
        {"C?", {"#1 1 error 2/4"}},
        {"READY\r\nC?", {"#1 1 error 2/4"}},
        {"CL1I?", {"#1 1 error 2/4"}},  // the oldest of the commands it begins
        {"DL1?", {"#3 1 error 2/4"}},
        {"SL1O3X", {"#2 1 error 2/2"}},
        // One letter of echo after other text is told from noise only by
        // what stands before it: nothing is refused.
        {"READYC?", {}},
        {"> C?", {}},
        {"ERROR C?", {}},
        {"CL1IC?", {}},
        {"?", {}},
        {"X", {}},
        {"((", {}},
        {"CL1I2O3T", {}},  // an echo of a change made elsewhere
        {"CL1I1O3T CL1I1O3X", {"#1 4 switch 0 -> 2", "#1 1 error 2/2"}},
        // Of a run longer than any command only the end is kept: an answer
        // after a megabyte with no line end is still read.
        {"C" + std::string(Parl2KynetTranslator::kMaxEcho, '1') + "?", {}},
        {std::string(3 * Parl2KynetTranslator::kMaxEcho, 'A') + "CL1I1O3X", {"#1 1 error 2/2"}},
        {std::string(3 * Parl2KynetTranslator::kMaxEcho, '$') + "CL1I1O3T", {"#1 4 switch 0 -> 2"}},
    };
    for (const auto& row : rows) {
        test::RecordingEvents events;
        Parl2KynetTranslator translator;
        Awaited awaited(waiting);
        events.tag = [&] { return "#" + std::to_string(translator.AnsweringId()); };
        translator.SetEventTarget(&events);
        translator.SetAwaited(&awaited);
        const std::string& line = row.line;
        translator.ReceiveData(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int32_t>(line.size()));
        Texts answered;
        for (const std::string& event : events.events)
            if (event.rfind("#0 ", 0) != 0)
                answered.push_back(event);
        EXPECT_EQ(answered, row.answered) << line.substr(0, 24);
        EXPECT_EQ(translator.Received(), line.size());
    }
}

// A status list that comes after its request has ended (its time-out ran
// out after the echo) answers nothing: it is no answer to that request, nor
// to any other. The same read asked again still gets its own list.
TEST(Parl2KynetTranslator, AStatusListAfterItsRequestEndedAnswersNothing)
{
    // Request 1 waits until it ends; request 2, the same read, is written
    // once the line has brought `secondAt` characters.
    class Ending : public IParlAwaited {
    public:
        bool firstEnded = false;
        uint64_t secondAt = 0;  // 0: not written
        uint64_t FindAwaited(const Score& score, std::string& text) override
        {
            uint64_t best = 0;
            size_t bestScore = 0;
            const auto rate = [&](uint64_t id, uint64_t writtenAt) {
                if (const size_t rated = score(id, "sl1o3t", writtenAt); rated > bestScore) {
                    best = id;
                    bestScore = rated;
                    text = "sl1o3t";
                }
            };
            if (!firstEnded) rate(1, 0);
            if (secondAt != 0) rate(2, secondAt);
            return best;
        }
    };
    const struct {
        const char* what;
        bool askAgain;
        Texts answered;
    } rows[] = {
        {"the late list alone", false, {}},
        {"the late list, then the same read's echo and list", true, {"#2 12 status 1 -> 2"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::RecordingEvents events;
        Parl2KynetTranslator translator;
        Ending awaited;
        events.tag = [&] { return "#" + std::to_string(translator.AnsweringId()); };
        translator.SetEventTarget(&events);
        translator.SetAwaited(&awaited);
        const auto receive = [&](const std::string& line) {
            translator.ReceiveData(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int32_t>(line.size()));
        };
        receive("SL1O3T");
        awaited.firstEnded = true;
        receive("( 2 )");
        if (row.askAgain) {
            awaited.secondAt = translator.Received();
            receive("SL1O3T( 2 )");
        }
        Texts answered;
        for (const std::string& event : events.events)
            if (event.rfind("#0 ", 0) != 0) answered.push_back(event);
        EXPECT_EQ(answered, row.answered);
    }
}

// A refusal with no echo before it stands where its mark stands: a "?" read
// right after an answer refuses a command written after that answer whose
// first character begins no command, as it would with no answer before it.
TEST(Parl2KynetTranslator, ARefusalWithNoEchoStandsWhereItsMarkStands)
{
    // Commands and where the line stood when each was written.
    class Written : public IParlAwaited {
    public:
        uint64_t FindAwaited(const Score& score, std::string& text) override
        {
            const struct {
                const char* text;
                uint64_t writtenAt;
            } commands[] = {{"cl1i1o3t", 0}, {"?l1i2o3t", 8}};
            uint64_t best = 0;
            size_t bestScore = 0;
            for (size_t i = 0; i < std::size(commands); ++i)
                if (const size_t rated = score(i + 1, commands[i].text, commands[i].writtenAt); rated > bestScore) {
                    best = i + 1;
                    bestScore = rated;
                    text = commands[i].text;
                }
            return best;
        }
    };
    test::RecordingEvents events;
    Parl2KynetTranslator translator;
    Written written;
    events.tag = [&] { return "#" + std::to_string(translator.AnsweringId()); };
    translator.SetEventTarget(&events);
    translator.SetAwaited(&written);
    const std::string line = "CL1I1O3T?";
    translator.ReceiveData(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int32_t>(line.size()));
    EXPECT_EQ(events.events, (Texts {"#1 4 switch 0 -> 2", "#2 1 error 2/4"}));
}

TEST(Parl2KynetTranslator, NoEventTargetReturnsFalse)
{
    Parl2KynetTranslator translator;
    EXPECT_FALSE(translator.ReceiveChar('T'));
    test::RecordingEvents events;
    EXPECT_FALSE(translator.SetEventTarget(&events));
    EXPECT_TRUE(translator.SetEventTarget(&events));
}

struct DeviceCase {
    const char* command;
    std::string reply;
    Texts requests;
    bool result = true;
};

class DeviceSide : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceSide, ExecutesAndAnswers)
{
    test::RecordingRequests requests;
    requests.source = 6;
    requests.switchList = {2, 4};
    requests.gain = -3;
    Parl2KynetTranslator translator;
    translator.SetRequestTarget(&requests);
    const DeviceCase& c = GetParam();
    char reply[256];
    uint32_t capacity = sizeof reply;
    EXPECT_EQ(translator.SendCommand(c.command, static_cast<int32_t>(std::strlen(c.command)), reply, &capacity),
              c.result)
        << c.command;
    EXPECT_EQ(std::string(reply, capacity), c.reply) << c.command;
    EXPECT_EQ(requests.requests, c.requests) << c.command;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DeviceSide,
    ::testing::Values(
        DeviceCase {"cl1i1o3,6t", "cl1i1o3,6T", {"switch 0 -> 2,5"}},
        DeviceCase {"cl1i1,2o3,6t", "cl1i1,2o3,6T", {"switch 0,1 -> 2,5"}},
        DeviceCase {"sl1i2t", "sl1i2T( 3 5 )", {"switch list 1"}},
        DeviceCase {"sl1o1t", "sl1o1T( 7 )", {"status 0"}},
        DeviceCase {"dl1i1t", "dl1i1T", {"free inputs 0"}},
        DeviceCase {"dl1o2,3t", "dl1o2,3T", {"free outputs 1,2"}},
        DeviceCase {"r0t", "r0T", {"global preset 0"}},
        DeviceCase {"r7t", "r7T", {"global preset 7"}},
        DeviceCase {"rl1p1,2t", "rl1p1,2T", {"local presets 0,1"}},
        DeviceCase {"dl1*t", "dl1*T", {"free all"}},
        DeviceCase {"cl1i4va-6t", "cl1i4va-6T", {"gain 0 3 mode 0 -6"}},
        DeviceCase {"cl1o1vmt", "cl1o1vmT", {"gain 1 0 mode 4 0"}},
        DeviceCase {"sl1i2vt", "sl1i2vT( -3 )", {"get gain 0 1"}},
        DeviceCase {"cl1i3*t", "cl1i3*T", {"to all 2"}},
        DeviceCase {"cl1i2t", "cl1i2?", {}},
        DeviceCase {"cl1i2x", "cl1i2X", {}},
        DeviceCase {"cl1i0o1t", "cl1i0o1X", {}}));

// A command whose list holds more numbers than its room is refused whole
// with "X": no request is made, not even one for the numbers that fit.
TEST(Parl2KynetTranslator, DeviceSideRefusesListsLongerThanTheirRoom)
{
    const struct {
        std::string command;
        char answer;
        size_t requests;
    } cases[] = {
        {"cl1i1o" + NumberList(1, 3000) + "t", 'X', 0},
        {"cl1i1o1:3000t", 'X', 0},
        {"cl1i1o1:513t", 'X', 0},
        {"dl1o" + NumberList(1, 600) + "t", 'X', 0},
        {"cl1i1:300va5t", 'X', 0},
        {"cl1i1o1:512t", 'T', 1},
    };
    for (const auto& c : cases) {
        test::RecordingRequests requests;
        Parl2KynetTranslator translator;
        translator.SetRequestTarget(&requests);
        std::vector<char> reply(c.command.size() + 64);
        uint32_t capacity = static_cast<uint32_t>(reply.size());
        EXPECT_TRUE(translator.SendCommand(c.command.data(), static_cast<int32_t>(c.command.size()), reply.data(),
                                           &capacity))
            << c.command.substr(0, 20);
        ASSERT_GT(capacity, 0u);
        EXPECT_EQ(reply[capacity - 1], c.answer) << c.command.substr(0, 20);
        EXPECT_EQ(requests.requests.size(), c.requests) << c.command.substr(0, 20);
    }
}

TEST(Parl2KynetTranslator, DeviceSideFailuresAndBounds)
{
    test::RecordingRequests requests;
    requests.code = 0xFF028002;
    Parl2KynetTranslator translator;
    char reply[8];
    uint32_t capacity = sizeof reply;
    // No request target: "X".
    EXPECT_FALSE(translator.SendChar('c', reply, &capacity));
    EXPECT_EQ(std::string(reply, capacity), "X");
    translator.SetRequestTarget(&requests);

    capacity = 0;
    EXPECT_FALSE(translator.SendCommand("dl1*t", 5, reply, &capacity));
    capacity = sizeof reply;
    EXPECT_FALSE(translator.SendCommand("dl1*t", 0, reply, &capacity));

    capacity = sizeof reply;
    EXPECT_TRUE(translator.SendCommand("dl1*t", 5, reply, &capacity));
    EXPECT_STREQ(reply, "dl1*X"); // the request failed

    // The reply never runs past the caller's capacity, its NUL included.
    capacity = 4;
    EXPECT_FALSE(translator.SendCommand("dl1*t", 5, reply, &capacity));
    EXPECT_LT(capacity, 4u);
    EXPECT_EQ(reply[capacity], '\0');
}

} // namespace
} // namespace ky
