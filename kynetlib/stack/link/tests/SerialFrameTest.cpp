// The serial frame over its serial driver, against a peer on the master side
// of a pseudo-terminal mapped as a COM port.
#include "LinkTestSupport.h"
#include "PtyPair.h"
#include "stack/core/KySystemError.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/KySerialFrame.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using ky::DriverSettings;
using ky::KySerialFrame;
using ky::PktBuffer;
using ky::test::Bytes;
using ky::test::RecordingLink;
using plat::testing::PtyPair;

namespace {

constexpr unsigned kPort = 7;

class SerialFrameTest : public ::testing::Test {
protected:
    void SetUp() override { pty_.MapAs(kPort); }
    void TearDown() override { ::unsetenv("CORVANE_COM7"); }

    // Opens the frame with a recording link above it and reads the opening
    // empty frame.
    std::unique_ptr<KySerialFrame> Open(uint8_t frameMode = 0)
    {
        DriverSettings settings(ky::kDriverSerial, kPort);
        settings.SetFrameMode(frameMode);
        auto frame = std::make_unique<KySerialFrame>(settings);
        frame->SetUpper(&upper_);
        const Bytes opening = pty_.Read(frameMode == 1 ? 3 : 4, 2000);
        EXPECT_EQ(opening, frameMode == 1 ? (Bytes {0xFF, 0x00, 0x00}) : (Bytes {0xAA, 0x55, 0x00, 0x00}));
        return frame;
    }

    uint32_t Transmit(KySerialFrame& frame, const Bytes& packet)
    {
        PktBuffer segment(packet.data(), static_cast<uint32_t>(packet.size()));
        PktBuffer* p = &segment;
        return frame.Transmit(&p);
    }

    PtyPair pty_;
    RecordingLink upper_;
};

Bytes Packet16()
{
    return {0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x80, 0x00, 0x00, 0x01, 0x01, 0x20, 0x01, 0xFF, 0xDF, 0xFA, 0x00};
}

} // namespace

TEST_F(SerialFrameTest, OpensWithTheEmptyFrameAndClosesWithTheRefusalByte)
{
    termios before = pty_.SlaveSettings();
    cfsetospeed(&before, B2400);
    cfsetispeed(&before, B2400);
    before.c_lflag |= ICANON | ECHO;
    before.c_iflag |= IXON;
    pty_.SetSlaveSettings(before);

    auto frame = Open();
    const termios during = pty_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B9600));
    EXPECT_FALSE(during.c_cflag & (CSTOPB | CRTSCTS)) << "one stop bit, no hardware flow";
    EXPECT_FALSE(during.c_iflag & (IXON | IXOFF)) << "no XON/XOFF";
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO)) << "raw binary line";
    EXPECT_EQ(during.c_cc[VSTART], 0x11);
    EXPECT_EQ(during.c_cc[VSTOP], 0x13);
    EXPECT_EQ(frame->GetDriver()->SetUpText(), "baud=9600 parity=N data=8 stop=1");

    frame.reset();
    EXPECT_EQ(pty_.Drain(100), (Bytes {0x78}));
    const termios after = pty_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B2400));
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_iflag & IXON);
}

TEST_F(SerialFrameTest, TransmitsFramesExactly)
{
    auto frame = Open();

    const Bytes p16 = Packet16();
    EXPECT_EQ(Transmit(*frame, p16), ky::pkt::TxPass);
    Bytes expected = {0xAA, 0x55, 0x10, 0x93};
    expected.insert(expected.end(), p16.begin(), p16.end());
    EXPECT_EQ(pty_.Read(20, 2000), expected);

    // A switch request (input 5 to outputs 3 and 4 of VM 1) from the first
    // session of the library, byte for byte.
    const Bytes sw = {0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x80, 0x00, 0x00, 0x01, 0x01, 0x20, 0x00, 0xFF, 0xDF,
                      0xFA, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x05, 0x00, 0x03, 0x00, 0x04};
    EXPECT_EQ(Transmit(*frame, sw), ky::pkt::TxPass);
    Bytes swFrame = {0xAA, 0x55, 0x1B, 0xA1};
    swFrame.insert(swFrame.end(), sw.begin(), sw.end());
    EXPECT_EQ(pty_.Read(swFrame.size(), 2000), swFrame);

    // The longest packet, in a split chain.
    Bytes longest(89);
    for (size_t i = 0; i < longest.size(); ++i)
        longest[i] = static_cast<uint8_t>(i * 7);
    PktBuffer tail(longest.data() + 40, 49);
    PktBuffer head(longest.data(), 40, &tail);
    PktBuffer* p = &head;
    EXPECT_EQ(frame->Transmit(&p), ky::pkt::TxPass);
    const Bytes got = pty_.Read(93, 2000);
    ASSERT_EQ(got.size(), 93u);
    EXPECT_EQ(got[2], 0x59);
    uint8_t sum = 0;
    for (uint8_t b : longest)
        sum = static_cast<uint8_t>(sum + b);
    EXPECT_EQ(got[3], sum);
    EXPECT_EQ(Bytes(got.begin() + 4, got.end()), longest);

    // Too long for one frame: refused, nothing written.
    EXPECT_EQ(Transmit(*frame, Bytes(90, 0x41)), ky::rc::BadValue);
    EXPECT_TRUE(pty_.Drain(50).empty());
}

TEST_F(SerialFrameTest, TransmitsTheShortForm)
{
    auto frame = Open(1);
    const Bytes p16 = Packet16();
    Transmit(*frame, p16);
    const Bytes got = pty_.Read(19, 2000);
    ASSERT_EQ(got.size(), 19u);
    EXPECT_EQ(got[0], 0xFF);
    EXPECT_EQ(got[1], 0x10);
    EXPECT_EQ(got[2], 0x93);
}

TEST_F(SerialFrameTest, ReceivesInAnySplit)
{
    // A stream of good frames, bad sums, noise, stray refusals and oversize
    // lengths, and what must come of it.
    const Bytes good1 = {0x40, 0x01, 0x02};
    const Bytes good2(89, 0x5A);
    const Bytes good3 = {0xAA, 0x55, 0x00};  // sync bytes inside a payload are data
    Bytes stream = {0x00, 0x13, 0x78, 0xAA, 0x56, 0x55};           // noise, a refusal, a failed start
    auto add = [&](const Bytes& payload, int sumDelta) {
        uint8_t sum = 0;
        for (uint8_t b : payload)
            sum = static_cast<uint8_t>(sum + b);
        stream.insert(stream.end(), {0xAA, 0x55, static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(sum + sumDelta)});
        stream.insert(stream.end(), payload.begin(), payload.end());
    };
    add(good1, 0);
    add({0x01, 0x02}, 1);                                         // bad sum: answered with 'x'
    stream.insert(stream.end(), {0xAA, 0x55, 0x00, 0x00});        // empty frame
    stream.insert(stream.end(), {0xAA, 0x55, 0xC8});              // length 200: dropped
    add(good2, 0);
    stream.insert(stream.end(), {0xAA, 0xAA, 0x55, 0x01, 0x07, 0x07}); // repeated AA
    add(good3, 0);
    add({0x10}, 0x80);                                            // bad sum
    const std::vector<Bytes> expected = {good1, good2, {0x07}, good3};

    std::mt19937 random(12345);
    enum Split { kEachByte, kWhole, kRandom };
    for (Split split : {kEachByte, kWhole, kRandom, kRandom}) {
        RecordingLink upper;
        DriverSettings settings(ky::kDriverSerial, kPort);
        auto frame = std::make_unique<KySerialFrame>(settings);
        frame->SetUpper(&upper);
        ASSERT_EQ(pty_.Read(4, 2000).size(), 4u);

        size_t at = 0;
        while (at < stream.size()) {
            size_t n = split == kEachByte ? 1 : split == kWhole ? stream.size() : 1 + random() % 17;
            n = std::min(n, stream.size() - at);
            // No pauses between the writes: a pause of 100 ms inside a
            // frame would rightly drop it, and a loaded machine may stretch
            // any sleep that far.
            pty_.Write(Bytes(stream.begin() + at, stream.begin() + at + n));
            at += n;
        }
        ASSERT_TRUE(upper.WaitPackets(expected.size(), 2000))
            << "split " << split << ": " << upper.Packets().size() << " packets";
        EXPECT_EQ(pty_.Read(2, 2000), (Bytes {0x78, 0x78})) << "one refusal per bad sum, split " << split;
        EXPECT_EQ(upper.Packets(), expected) << split;
        frame.reset();
        EXPECT_EQ(pty_.Drain(50), (Bytes {0x78})) << "nothing else was written";
        EXPECT_EQ(upper.Packets().size(), expected.size()) << "delivered once";
    }
}

// A whole frame (07) and the start of the next one (length 3, sum 06, first
// byte 01), written at once: once 07 has been passed up and nothing waits
// in the line, the receiver has taken the start too, however late its
// thread runs.
const Bytes kFrameAndAStart = {0xAA, 0x55, 0x01, 0x07, 0x07, 0xAA, 0x55, 0x03, 0x06, 0x01};

TEST_F(SerialFrameTest, APauseInsideAFrameDropsIt)
{
    auto frame = Open();
    pty_.Write(kFrameAndAStart);
    ASSERT_TRUE(upper_.WaitPackets(1, 10000));
    ASSERT_TRUE(pty_.WaitSlaveTaken(10000));
    // Far beyond the 100 ms gap, so that the pause is seen even by a receive
    // thread that a loaded machine wakes late.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    pty_.Write({0x02, 0x03, 0xAA, 0x55, 0x01, 0x09, 0x09});
    ASSERT_TRUE(upper_.WaitPackets(2, 10000));
    EXPECT_EQ(upper_.Packets(), (std::vector<Bytes> {{0x07}, {0x09}}));
    EXPECT_TRUE(pty_.Drain(50).empty()) << "a dropped frame is not refused";
}

namespace {

// Another process stops this one, and once every thread here stands still
// it puts `rest` on the line and lets this process go on `stillMs` later:
// the line runs on without a pause while the frame's receive thread is
// late. Returns the milliseconds from `since` until every thread stood
// still, or -1 when that could not be arranged.
long StopWhileWriting(int master, const Bytes& rest, int stillMs, std::chrono::steady_clock::time_point since)
{
    // Everything the other process needs is made here: after fork() it only
    // makes system calls.
    std::vector<std::string> stats;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                stats.push_back("/proc/" + std::to_string(::getpid()) + "/task/" + entry->d_name + "/stat");
        ::closedir(dir);
    }
    int report[2];
    if (stats.empty() || ::pipe(report) != 0)
        return -1;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::kill(parent, SIGSTOP);
        for (const std::string& path : stats) {
            for (int tries = 0;; ++tries) {
                char text[512];
                const int fd = ::open(path.c_str(), O_RDONLY);
                const ssize_t n = fd >= 0 ? ::read(fd, text, sizeof text - 1) : -1;
                if (fd >= 0)
                    ::close(fd);
                if (n <= 0)
                    break; // the thread has ended
                ssize_t close = n - 1;
                while (close > 0 && text[close] != ')')
                    --close;
                if (close + 2 < n && (text[close + 2] == 'T' || text[close + 2] == 't'))
                    break;
                if (tries == 5000) {
                    ::kill(parent, SIGCONT);
                    ::_exit(1);
                }
                ::usleep(1000);
            }
        }
        const auto stoppedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        (void)!::write(master, rest.data(), rest.size());
        (void)!::write(report[1], &stoppedAt, sizeof stoppedAt);
        ::usleep(static_cast<useconds_t>(stillMs) * 1000);
        ::kill(parent, SIGCONT);
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    std::chrono::steady_clock::rep stoppedAt = 0;
    const bool reported = ::read(report[0], &stoppedAt, sizeof stoppedAt) == sizeof stoppedAt;
    ::close(report[0]);
    if (child <= 0 || !reported || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto stopped = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(stoppedAt));
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(stopped - since).count());
}

} // namespace

// Bytes that waited in the line while the receive thread ran late came
// without a pause between them: the frame they end is kept.
TEST_F(SerialFrameTest, AReceiveThreadThatRunsLateDropsNoFrame)
{
    // The scene holds only when this process stood still before the line
    // had been quiet for the 100 ms gap; a machine too loaded for that gets
    // another try with a fresh frame.
    for (int attempt = 0; attempt < 20; ++attempt) {
        RecordingLink upper;
        DriverSettings settings(ky::kDriverSerial, kPort);
        auto frame = std::make_unique<KySerialFrame>(settings);
        frame->SetUpper(&upper);
        ASSERT_EQ(pty_.Read(4, 10000).size(), 4u);
        const auto start = std::chrono::steady_clock::now();
        pty_.Write(kFrameAndAStart);
        ASSERT_TRUE(upper.WaitPackets(1, 10000));
        ASSERT_TRUE(pty_.WaitSlaveTaken(10000));
        const long stoppedAfter = StopWhileWriting(pty_.Master(), {0x02, 0x03}, 300, start);
        ASSERT_GE(stoppedAfter, 0);
        if (stoppedAfter < 80) {
            ASSERT_TRUE(upper.WaitPackets(2, 10000)) << "the frame that ended while this process stood still was dropped";
            EXPECT_EQ(upper.Packets(), (std::vector<Bytes> {{0x07}, {0x01, 0x02, 0x03}}));
            return;
        }
        frame.reset();
        pty_.Drain(50);
    }
    GTEST_SKIP() << "this machine never let the test stop itself within 80 ms";
}

TEST_F(SerialFrameTest, OpenErrorsCarryTheirTexts)
{
    auto messageOf = [](const DriverSettings& settings) -> std::string {
        try {
            KySerialFrame frame(settings);
        } catch (const ky::KySystemError& e) {
            return e.what();
        }
        return "(opened)";
    };

    ::setenv("CORVANE_COM9", "/nonexistent/serial-port", 1);
    EXPECT_EQ(messageOf(DriverSettings(ky::kDriverSerial, 9)), "Port:9, Baud:9600No such file or directory");
    ::unsetenv("CORVANE_COM9");

    DriverSettings fast(ky::kDriverSerial, 9);
    fast.SetBaud(12345);
    pty_.MapAs(9);
    EXPECT_EQ(messageOf(fast), "Port:9, Baud:12345Invalid argument") << "a baud rate the line cannot run";
    ::unsetenv("CORVANE_COM9");

    EXPECT_EQ(messageOf(DriverSettings(ky::kDriverLoopBack, kPort)).rfind("Non-Serial Driver Specified.", 0), 0u);
    EXPECT_EQ(messageOf(DriverSettings(ky::kDriverEthernet, kPort)).rfind("Non-Serial Driver Specified.", 0), 0u);
    EXPECT_EQ(messageOf(DriverSettings(ky::kDriverModem, kPort)).rfind("Unable to complete dialing process.", 0), 0u);

    // Held by another process.
    {
        plat::testing::ForeignLockHolder holder(pty_.SlavePath());
        EXPECT_EQ(messageOf(DriverSettings(ky::kDriverSerial, kPort)), "Port:7, Baud:9600Device or resource busy");
    }
    EXPECT_TRUE(pty_.Drain(50).empty()) << "a frame that failed to open wrote nothing";

    // In use by this process.
    auto first = Open();
    EXPECT_EQ(messageOf(DriverSettings(ky::kDriverSerial, kPort)), "Port:7, Baud:9600Device or resource busy");
}

TEST_F(SerialFrameTest, ClosesPromptlyWithASilentPeerOrAfterAHangUp)
{
    const int threadsBefore = ky::test::ThreadCount();

    // Silent peer: nobody reads the refusal byte, nobody writes.
    {
        auto frame = Open();
        const auto start = std::chrono::steady_clock::now();
        frame.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 1000));
        EXPECT_EQ(pty_.Drain(50), (Bytes {0x78})) << "the refusal byte waited in the line";
    }

    // The peer hangs up: the receive loop reports the link down and ends
    // without spinning; closing still works.
    {
        auto frame = Open();
        pty_.CloseMaster();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!frame->IsLinkDown() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(frame->IsLinkDown());
        const double cpu0 = ky::test::CpuMilliseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LT(ky::test::CpuMilliseconds() - cpu0, 60.0) << "no spinning on a dead line";
        const auto start = std::chrono::steady_clock::now();
        frame.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 1000));
    }
}
