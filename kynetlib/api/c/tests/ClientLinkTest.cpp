// Links that fail or misbehave, seen from outside: this program does not
// link the library. It loads it with dlopen, resolves the exports by name
// and drives them as a client would, against small scripted peers in
// processes of their own (kynet_linepeer): a command-language system and a
// modem on pseudo-terminals mapped as COM ports, and a TCP server that
// accepts and never speaks. The library's debug trace is on (level 2, see
// CMakeLists.txt) and lands in the test's drive root.
#include "ClientTestSupport.h"
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using client::ClientLibrary;
using client::Lib;
using ky::simnode::SimNodeProcess;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kSuccess = 0xFF000000;
constexpr uint32_t kTimeout = 0xFF028002;
constexpr uint32_t kPacketOverflow = 0xFF028003;
constexpr uint32_t kCommFailure = 0xFD0D0001;
constexpr uint32_t kUnsupported = 0xFD0D0005;
constexpr uint32_t kRefusedByX = 0x01020002;
constexpr uint8_t kComPort = 48;

fs::path TempDir()
{
    static const fs::path dir = client::FreshScratchDir("kynet_client_link");
    return dir;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& start)
{
    size_t n = 0;
    for (const std::string& line : lines)
        n += line.rfind(start, 0) == 0;
    return n;
}

size_t CountText(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The library's debug trace ("c:\kyDebug.txt" in the test's drive root).
std::string DebugTrace()
{
    const char* drive = std::getenv("CORVANE_DRIVE_C");
    return drive != nullptr ? ReadFile(fs::path(drive) / "kyDebug.txt") : "";
}

// A scripted peer on a pseudo-terminal (mapped as COM<kComPort>) or on TCP.
struct Peer {
    std::string log = (TempDir() / ("peer_" + std::to_string(++counter) + ".log")).string();
    SimNodeProcess process;
    static inline int counter = 0;

    explicit Peer(std::vector<std::string> arguments) : process(KYNET_LINEPEER_PROGRAM, WithLog(arguments, log))
    {
        if (process.Kind() == "serial")
            ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), process.Where().c_str(), 1);
    }
    std::vector<std::string> Lines() const { return SimNodeProcess::ReadLines(log); }
    // A crash or a sanitizer's report in the peer fails the test.
    ~Peer() { EXPECT_EQ(process.Stop(), 0) << "how the peer of " << log << " ended"; }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

private:
    static std::vector<std::string> WithLog(std::vector<std::string> arguments, const std::string& log)
    {
        arguments.push_back("--log");
        arguments.push_back(log);
        return arguments;
    }
};

// A zone on the peer's COM port: driver type, and the number to dial.
CVCommMethod OnComPort(uint32_t type, const char* number = "")
{
    CVCommMethod method{};
    method.settingType = type;
    method.baud = 9600;
    method.utilityString = number;
    method.keepLinkOpen = 1;
    method.comID = kComPort;
    return method;
}

// The baud rates KynetLib.h names for the serial kinds, read from the header
// a client reads.
std::vector<uint32_t> HeaderBaudRates()
{
    const std::string header = ReadFile(KYNET_C_HEADER);
    const size_t from = header.find("Baud rates (");
    const size_t to = header.find("; any other", from);
    std::vector<uint32_t> rates;
    if (from == std::string::npos || to == std::string::npos) return rates;
    std::string text = header.substr(from, to - from);
    text = text.substr(text.find("):") + 2);
    for (char& c : text)
        if (c < '0' || c > '9') c = ' ';
    std::istringstream in(text);
    for (uint32_t rate; in >> rate;) rates.push_back(rate);
    return rates;
}

// A serial link that cannot be opened returns the code KynetLib.h names for
// its kind: a port that is not there, a baud rate of none of the header's
// values (0 included); every value the header names opens the port.
TEST(ClientSerialZone, ALinkThatCannotBeOpenedReturnsTheCodeTheHeaderNames)
{
    constexpr uint32_t kSerialPortUnavailable = 0xFE010002;
    const std::vector<uint32_t> rates = HeaderBaudRates();
    ASSERT_EQ(rates.size(), 30u) << "the header's list of baud rates";
    Peer system({"--parl"});
    for (uint32_t type : {1u, 3u}) {
        SCOPED_TRACE("kind " + std::to_string(type));
        for (uint32_t rate : rates) {
            CVCommMethod method = OnComPort(type);
            method.baud = rate;
            uint32_t handle = 0;
            ASSERT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &handle), kSuccess) << rate;
            EXPECT_EQ(Lib().CVCommDestroy(&handle), kSuccess) << rate;
        }
        for (uint32_t rate : {0u, 1u, 9601u, 12345u, 14400u, 28800u, 4000001u, 0xFFFFFFFFu}) {
            CVCommMethod method = OnComPort(type);
            method.baud = rate;
            uint32_t handle = 0;
            EXPECT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &handle), kSerialPortUnavailable) << rate;
        }
        CVCommMethod missing = OnComPort(type);
        missing.comID = kComPort + 1;
        ::setenv(("CORVANE_COM" + std::to_string(kComPort + 1)).c_str(), (TempDir() / "no-such-port").c_str(), 1);
        uint32_t handle = 0;
        EXPECT_EQ(Lib().CVInitZone(&missing, nullptr, nullptr, &handle), kSerialPortUnavailable);
        EXPECT_EQ(Lib().CVOpenSerialPortCommunication(nullptr, kComPort + 1, 9600), kSerialPortUnavailable);
        EXPECT_EQ(Lib().CVOpenSerialPortCommunication(nullptr, kComPort, 0), kSerialPortUnavailable);
    }
}

// Each failed dial answer: one dial command, the Part's return code, the
// modem's reason in the trace and as the caller's last system error.
TEST(ClientModemZone, EachFailedCallDialsOnceAndNamesItsReason)
{
    const struct {
        const char* answer;
        int error;
        const char* trace;
    } cases[] = {
        {"busy", EBUSY, "DialCall: call state 0x40, the modem answered BUSY"},
        {"nodialtone", ENETDOWN, "DialCall: call state 0x4000, the modem answered NO DIALTONE"},
        {"nocarrier", ECONNREFUSED, "DialCall: call state 0x4000, the modem answered NO CARRIER"},
        {"noanswer", ETIMEDOUT, "DialCall: call state 0x4000, the modem answered NO ANSWER"},
        {"error", EINVAL, "DialCall: call state 0x80, the modem answered ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Peer modem({"--modem", c.answer});
        CVCommMethod method = OnComPort(4, "5551234");
        uint32_t handle = 0;
        errno = 0;
        EXPECT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &handle), kCommFailure);
        const int error = errno;
        EXPECT_EQ(error, c.error) << std::strerror(error);
        const std::vector<std::string> lines = modem.Lines();
        EXPECT_EQ(CountLines(lines, "at ATD"), 1u);
        EXPECT_EQ(CountLines(lines, "at ATDT5551234"), 1u);
        EXPECT_EQ(CountText(DebugTrace(), c.trace), 1u) << DebugTrace();
    }
}

// A server that accepts the connection and never answers the
// authentication: one connection, one wait for its first answer (30 s), not
// a second connection and wait when the failed link is released.
TEST(ClientTcpZone, ASilentServerCostsOneConnectionWait)
{
    Peer server({"--tcp"});
    ASSERT_EQ(server.process.Kind(), "tcp");
    CVAuthSettings auth{};
    auth.settingType = 0;  // plain text
    std::strncpy(auth.username, "operator", sizeof auth.username);
    std::strncpy(auth.password, "secret", sizeof auth.password);
    CVCommMethod method{};
    method.settingType = 7;
    method.utilityString = "127.0.0.1";
    method.comID = static_cast<uint16_t>(std::stoi(server.process.Where()));
    method.keepLinkOpen = 1;
    method.authentication = &auth;
    uint32_t handle = 0;
    const auto start = Clock::now();
    EXPECT_NE(Lib().CVInitZone(&method, nullptr, nullptr, &handle), kSuccess);
    const auto took = Clock::now() - start;
    EXPECT_EQ(CountLines(server.Lines(), "accept"), 1u);
    EXPECT_LT(took, std::chrono::seconds(55)) << "two connection waits of 30 s";
}

// A command-language system that leaves one command unanswered: the switch
// after it, the status requests and an echo of a change made elsewhere each
// reach the request they belong to.
TEST(ClientCommandLanguageZone, ACommandLeftUnansweredCostsOnlyItsOwnCall)
{
    Peer system({"--parl"});
    CVCommMethod method = OnComPort(3);
    uint32_t zone = 0;
    ASSERT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &zone), kSuccess);

    ASSERT_TRUE(system.process.Command("silent 1"));
    EXPECT_EQ(Lib().CVExecuteSwitch(&zone, 1, 0, 1), kTimeout);
    for (uint16_t output = 2; output < 6; ++output)
        EXPECT_EQ(Lib().CVExecuteSwitch(&zone, 1, output, output), kSuccess) << output;

    ASSERT_TRUE(system.process.Command("answer SL1O4T ( 3 )"));
    uint16_t source = 0xEEEE;
    EXPECT_EQ(Lib().CVRequestStatus(&zone, 1, 3, &source), kSuccess);
    EXPECT_EQ(source, 2);

    // Another switch echoed while the status request waits: not its answer.
    ASSERT_TRUE(system.process.Command("before SL1O6T CL1I5O9T"));
    ASSERT_TRUE(system.process.Command("answer SL1O6T ( 8 )"));
    source = 0xEEEE;
    EXPECT_EQ(Lib().CVRequestStatus(&zone, 1, 5, &source), kSuccess);
    EXPECT_EQ(source, 7);

    // The language has no command for the available presets: refused at once.
    uint16_t presets[8] = {};
    uint16_t count = 8;
    const auto start = Clock::now();
    EXPECT_EQ(Lib().CVRequestAvailableLocalPresets(&zone, 1, presets, &count), kUnsupported);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3500)) << "waited for a reply time-out";

    const std::vector<std::string> lines = system.Lines();
    EXPECT_EQ(lines, (std::vector<std::string>{"command cl1i1o2t", "command cl1i3o3t", "command cl1i4o4t",
                                               "command cl1i5o5t", "command cl1i6o6t", "command sl1o4t",
                                               "command sl1o6t"}));
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// The system writes a switch's echo and a second copy of it in one write,
// then refuses the identical retry (both told to the system before the
// first switch, so that the retry follows its answer at once): the copy was
// on the line before the retry was written, so it answers no one, and each
// of 300 retries is reported refused. A wrong answer fails the row at once
// (the retry comes back done, or the next switch takes the refusal), never
// by a time-out.
TEST(ClientCommandLanguageZone, ADuplicateEchoIsNoAnswerToTheRefusedRetry)
{
    constexpr int kRuns = 300;
    Peer system({"--parl"});
    CVCommMethod method = OnComPort(3);
    uint32_t zone = 0;
    ASSERT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &zone), kSuccess);
    int refused = 0;
    std::vector<std::string> wrong;
    for (int run = 0; run < kRuns && wrong.size() < 3; ++run) {
        ASSERT_TRUE(system.process.Command("duplicate 1"));
        ASSERT_TRUE(system.process.Command("refuse 1 1"));
        if (const uint32_t code = Lib().CVExecuteSwitch(&zone, 1, 0, 2); code != kSuccess)
            wrong.push_back("run " + std::to_string(run) + " switch: " + std::to_string(code));
        const uint32_t code = Lib().CVExecuteSwitch(&zone, 1, 0, 2);
        if (code == kRefusedByX)
            ++refused;
        else
            wrong.push_back("run " + std::to_string(run) + " retry: " + std::to_string(code));
    }
    EXPECT_EQ(refused, kRuns) << ::testing::PrintToString(wrong);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// The command-language link answers an overlong list as the serial link
// does (ClientTest.cpp): disconnect, preset and gain lists of more than 32
// entries are refused whole with 0xFF028003, none reaches the line, whatever
// their size; one-to-many goes out in commands of 31 destinations.
TEST(ClientCommandLanguageZone, ListsAtTheirEdgeSizes)
{
    Peer system({"--parl"});
    CVCommMethod method = OnComPort(3);
    uint32_t zone = 0;
    ASSERT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &zone), kSuccess);
    std::vector<uint16_t> list(80);
    for (uint16_t i = 0; i < 80; ++i) list[i] = i;
    const struct {
        const char* what;
        const char* command;
        std::function<uint32_t(uint16_t)> call;
    } countLists[] = {
        {"destination disconnect", "command dl1o",
         [&](uint16_t n) { return Lib().CVExecuteDestinationDisconnect(&zone, 1, list.data(), n); }},
        {"source disconnect", "command dl1i",
         [&](uint16_t n) { return Lib().CVExecuteSourceDisconnect(&zone, 1, list.data(), n); }},
        {"local presets", "command rl1p",
         [&](uint16_t n) { return Lib().CVExecuteLocalPresets(&zone, 1, list.data(), n); }},
        {"set gain", "command cl1o",
         [&](uint16_t n) { return Lib().CVExecuteSetGain(&zone, 1, list.data(), uint8_t(n), 1, 5); }},
    };
    const struct {
        uint16_t count;
        uint32_t code;
        size_t commands;
    } sizes[] = {{32, kSuccess, 1}, {33, kPacketOverflow, 0}, {34, kPacketOverflow, 0}, {35, kPacketOverflow, 0}};
    for (const auto& request : countLists) {
        for (const auto& c : sizes) {
            SCOPED_TRACE(std::string(request.what) + " of " + std::to_string(c.count));
            const size_t before = CountLines(system.Lines(), request.command);
            EXPECT_EQ(request.call(c.count), c.code);
            EXPECT_EQ(CountLines(system.Lines(), request.command) - before, c.commands);
        }
    }
    EXPECT_EQ(Lib().CVExecuteOneToMany(&zone, 1, 3, list.data(), 63), kSuccess);
    const std::vector<std::string> lines = system.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "command cl1i4o63t");
    EXPECT_EQ(CountLines(lines, "command cl1i4o"), 3u);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// A system that prints a prompt or other stray text after every answer and
// refusal (a shell's "$ ", "> ", "READY", blank lines, a lone CR, prompts
// with no line end, with "T", "X", "?" or a status list in them), in the
// same write as the answer or on its own 2 or 20 ms later, when the next
// command may be on the line already: every call of every command kind the
// language carries gets its own answer or its own refusal at once, never
// another call's answer, never its time-out; a status or gain read gets the
// value set for its own command. Calls are drawn at random (the seed is
// printed; KYNET_PARL_SEED replays it), a third of them refused.
TEST(ClientCommandLanguageZone, APromptAfterEveryAnswerAnswersNoCall)
{
    constexpr int kCallsPerPrompt = 400;
    constexpr int kKinds = 11;
    constexpr int kGlobalPreset = 6;
    constexpr int kStatus = 9;
    constexpr int kGainRead = 10;
    const char* const prompts[] = {"$\\s", "\\r\\n$\\s", ">\\s", "READY\\r\\n", "\\r\\n", "\\r", "\\r\\n\\r\\n",
                                   "$", "\\r\\nREADY\\r\\n>\\s", "\\n", "(venv)\\s$\\s", "TX>\\s",
                                   "EXIT?\\r\\n", "[root@matrix\\s~]#\\s", "( 9 )\\r\\n", "C:\\\\>"};
    const char* seedText = std::getenv("KYNET_PARL_SEED");
    const uint32_t seed = seedText != nullptr ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10))
                                              : static_cast<uint32_t>(Clock::now().time_since_epoch().count());
    std::printf("prompt row: seed %u (KYNET_PARL_SEED=%u replays it)\n", seed, seed);
    std::srand(seed);
    Peer system({"--parl"});
    CVCommMethod method = OnComPort(3);
    uint32_t zone = 0;
    ASSERT_EQ(Lib().CVInitZone(&method, nullptr, nullptr, &zone), kSuccess);
    for (int n = 1; n <= 8; ++n) {
        ASSERT_TRUE(system.process.Command("answer SL1O" + std::to_string(n) + "T ( " + std::to_string(n % 5 + 1) + " )"));
        ASSERT_TRUE(system.process.Command("answer SL1I" + std::to_string(n) + "VT ( " + std::to_string(n + 10) + " )"));
    }
    // One call of a kind on channel (and a second channel for lists); value
    // gets what a read returned.
    const auto call = [&](int kind, uint16_t channel, uint16_t& value) -> uint32_t {
        uint16_t channels[2] = {channel, static_cast<uint16_t>((channel + 3) % 8)};
        switch (kind) {
        case 0: return Lib().CVExecuteSwitch(&zone, 1, channel, channels[1]);
        case 1: return Lib().CVExecuteOneToAll(&zone, 1, channel);
        case 2: return Lib().CVExecuteSourceDisconnect(&zone, 1, channels, 1);
        case 3: return Lib().CVExecuteDestinationDisconnect(&zone, 1, channels, 2);
        case 4: return Lib().CVExecuteDisconnectAll(&zone, 1);
        case 5: return Lib().CVExecuteLocalPresets(&zone, 1, channels, 1);
        case kGlobalPreset: {
            // Sent with no reply awaited: the next call's refusal is told to
            // the system once the preset has reached it.
            const auto logged = [&] { return fs::file_size(system.log); };
            const auto before = logged();
            const uint32_t code = Lib().CVExecuteGlobalPreset(&zone, channel);
            for (int waited = 0; logged() == before && waited < 2000; waited += 1) ::usleep(1000);
            return code;
        }
        case 7: return Lib().CVExecuteSetGain(&zone, 1, channels, 1, 1, 5);
        case 8: return Lib().CVExecuteOneToMany(&zone, 1, channel, channels, 2);
        case kStatus: return Lib().CVRequestStatus(&zone, 1, channel, &value);
        default: return Lib().CVRequestGainSetting(&zone, 1, channel, 0, &value);
        }
    };
    std::vector<std::string> wrong;
    int calls = 0;
    for (const unsigned delayMs : {0u, 2u, 20u}) {
        for (const char* prompt : prompts) {
            ASSERT_TRUE(system.process.Command("promptdelay " + std::to_string(delayMs)));
            ASSERT_TRUE(system.process.Command(std::string("prompt ") + prompt));
            for (int i = 0; i < kCallsPerPrompt && wrong.size() < 5; ++i, ++calls) {
                const int kind = std::rand() % kKinds;
                const uint16_t channel = static_cast<uint16_t>(std::rand() % 8);
                const bool refuse = std::rand() % 3 == 0 && kind != kGlobalPreset;
                if (refuse) {
                    ASSERT_TRUE(system.process.Command("refuse 1"));
                }
                uint16_t value = 0xEEEE;
                const auto start = Clock::now();
                const uint32_t code = call(kind, channel, value);
                const bool waited = Clock::now() - start > std::chrono::milliseconds(1500);
                const uint16_t wanted = kind == kStatus ? (channel + 1) % 5 : channel + 11;
                const bool valueWrong = !refuse && (kind == kStatus || kind == kGainRead) && value != wanted;
                if (code != (refuse ? kRefusedByX : kSuccess) || waited || valueWrong) {
                    std::ostringstream line;
                    line << "prompt \"" << prompt << "\" +" << delayMs << " ms, call " << i << " kind " << kind
                         << " channel " << channel << (refuse ? " refused" : "") << ": " << std::hex << code
                         << (waited ? ", waited" : "") << (valueWrong ? ", value " + std::to_string(value) : "");
                    wrong.push_back(line.str());
                }
            }
        }
    }
    std::printf("%d calls\n", calls);
    EXPECT_TRUE(wrong.empty()) << "seed " << seed << ": " << ::testing::PrintToString(wrong);
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

} // namespace
