#include "ACPLogger.h"
#include "CaptureFormat.h"

#include "stack/core/KySystemError.h"
#include "stack/core/PktBuffer.h"

#include "CaptureLogRefused.h"
#include "CaptureReading.h"
#include "FailingFileOps.h"
#include "file/FileOps.h"
#include "stack/diag/DiagnosticLogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ky {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

uint32_t LE32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A packet of `length` bytes from 0x01020304 to 0x0A0B0C0D.
Bytes Packet(size_t length) {
    Bytes p(length, 0x55);
    const uint8_t head[] = {0x40, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D};
    for (size_t i = 0; i < sizeof head && i < length; ++i) p[i] = head[i];
    return p;
}

struct CaptureTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("acp_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const char* name) const { return (dir / name).string(); }
};

const Bytes kGlobalHeader{0xD4, 0xC3, 0xB2, 0xA1, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};

TEST_F(CaptureTest, LoggerMadeAndDestroyedAtOnceLeavesTheGlobalHeaderOnly) {
    const std::string path = File("empty.acp");
    { ACPLogger logger(path.c_str()); }
    EXPECT_EQ(ReadAll(path), kGlobalHeader);
}

TEST_F(CaptureTest, RecordCarriesWallClockTimeLengthsAndTheLinkHeader) {
    const std::string path = File("one.acp");
    const CaptureFormat::Time before = CaptureFormat::Now();
    {
        ACPLogger logger(path.c_str());
        Bytes packet = Packet(20);
        PktBuffer buffer(packet.data(), 20);
        EXPECT_EQ(logger.Intercept(1, &buffer), 3u);
        EXPECT_EQ(logger.Intercept(2, &buffer), 3u);
        EXPECT_EQ(logger.Intercept(4, &buffer), 8u);
        EXPECT_EQ(logger.Intercept(8, &buffer), 8u);
    }
    const CaptureFormat::Time after = CaptureFormat::Now();
    const Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 24u + 4 * (16 + 42));
    const size_t r = 24;
    EXPECT_GE(LE32(file, r), before.seconds);
    EXPECT_LE(LE32(file, r), after.seconds);
    EXPECT_LT(LE32(file, r + 4), 1000000u);
    EXPECT_EQ(LE32(file, r + 8), 42u);
    EXPECT_EQ(LE32(file, r + 12), 42u);
    const Bytes link(file.begin() + r + 16, file.begin() + r + 38);
    const Bytes expected{0x00, 0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x00, 0x01, 0x02, 0x03,
                         0x04, 0x00, 0x1C, 0xAA, 0xAA, 0x03, 0x02, 0x7A, 0x3C, 0x00, 0x00};
    EXPECT_EQ(link, expected);
    EXPECT_EQ(Bytes(file.begin() + r + 38, file.begin() + r + 58), Packet(20));
}

TEST_F(CaptureTest, EthernetLinkIsRecordedWithoutSynthesizedHeaderAndLongPacketsAreCut) {
    const std::string path = File("eth.acp");
    {
        ACPLogger logger(path.c_str());
        logger.SetLinkIsEthernet(true);
        Bytes packet = Packet(150);
        PktBuffer tail(packet.data() + 100, 50);
        PktBuffer head(packet.data(), 100, &tail);
        logger.Intercept(4, &head);
    }
    const Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 24u + 16 + ACPLogger::kMaxPacketCopy);
    EXPECT_EQ(LE32(file, 24 + 8), ACPLogger::kMaxPacketCopy);
}

TEST_F(CaptureTest, EveryQueuedPacketIsWrittenBeforeStop) {
    const std::string path = File("many.acp");
    constexpr int kPackets = 10000;
    {
        ACPLogger logger(path.c_str());
        Bytes packet = Packet(30);
        for (int i = 0; i < kPackets; ++i) {
            packet[20] = static_cast<uint8_t>(i);
            PktBuffer buffer(packet.data(), 30);
            logger.Intercept(i % 2 ? 1 : 8, &buffer);
        }
    }
    const Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 24u + kPackets * (16u + 22 + 30));
    for (int i = 0; i < kPackets; ++i) {
        const size_t at = 24 + static_cast<size_t>(i) * 68;
        ASSERT_EQ(LE32(file, at + 8), 52u) << i;
        ASSERT_EQ(file[at + 38 + 20], static_cast<uint8_t>(i)) << "order at " << i;
    }
}

// Waits (generously: the machine may be loaded) until the file at `path`
// holds `size` bytes.
bool GrowsTo(const fs::path& path, uintmax_t size)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::file_size(path, ec) == size && !ec) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int FilesIn(const fs::path& folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST_F(CaptureTest, TheLogIsAtItsPathFromTheStartAndEachRecordReachesItAsWritten)
{
    const fs::path path = dir / "zone.acp";
    {
        std::ofstream previous(path, std::ios::binary);
        previous << "the log of an earlier run, longer than a global header";
    }
    ACPLogger logger(path.string().c_str());
    // Before any packet and while the log runs: the header alone, in place
    // of the earlier log, and nothing beside it.
    EXPECT_EQ(ReadAll(path), kGlobalHeader);
    EXPECT_EQ(FilesIn(dir), 1);
    Bytes packet = Packet(20);
    for (int i = 1; i <= 3; ++i) {
        packet[12] = static_cast<uint8_t>(i);
        PktBuffer buffer(packet.data(), 20);
        logger.Intercept(1, &buffer);
        ASSERT_TRUE(GrowsTo(path, 24u + i * (16 + 42))) << "record " << i << " not in the file while the log runs";
        EXPECT_EQ(ReadAll(path)[24 + (i - 1) * 58 + 16 + 22 + 12], i);
    }
    EXPECT_EQ(logger.RecordsWritten(), 3u);
    EXPECT_TRUE(logger.Close()) << logger.Error();
    EXPECT_EQ(capture_reading::Walk(ReadAll(path)).records, 3u);
}

// A path that exists and is not a regular file is refused before anything
// is opened or written, and stays what it was.
TEST_F(CaptureTest, APathThatIsNoRegularFileIsRefusedAndLeftAsItIs)
{
    struct Case {
        std::string name;
        std::function<std::string(const fs::path& where)> make;  // returns why it was skipped
        std::string kind;
    };
    int pty = -1;
    int reader = -1;
    const std::vector<Case> cases = {
        {"folder",
         [](const fs::path& p) {
             fs::create_directories(p);
             std::ofstream(p / "inside.txt") << "kept";
             return std::string();
         },
         "a folder"},
        {"named pipe with a reader",
         [&](const fs::path& p) {
             if (::mkfifo(p.c_str(), 0600) != 0) return std::string("mkfifo: ") + std::strerror(errno);
             // A reader is waiting, so a logger that opened the pipe would
             // get through and write its header into it.
             reader = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
             return std::string();
         },
         "a named pipe (FIFO)"},
        {"pseudo-terminal of the test's own",
         [&](const fs::path& p) {
             pty = ::posix_openpt(O_RDWR | O_NOCTTY);
             if (pty < 0 || ::grantpt(pty) != 0 || ::unlockpt(pty) != 0) return std::string("no pty");
             fs::create_symlink(::ptsname(pty), p);
             return std::string();
         },
         "a character device"},
        {"device node in the test's folder",
         [](const fs::path& p) {
             // The numbers of the null device: harmless if ever written.
             if (::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                 return std::string("mknod: ") + std::strerror(errno);
             return std::string();
         },
         "a character device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / ("log_" + std::to_string(&c - cases.data()));
        const std::string skipped = c.make(path);
        if (!skipped.empty()) {
            std::cout << "refusal | " << c.name << " | not tried: " << skipped << "\n";
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        try {
            ACPLogger logger(path.string().c_str());
            ADD_FAILURE() << "not refused";
        } catch (const CaptureLogRefused& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Unable to open log file in the specified directory. ", 0), 0u) << text;
            EXPECT_NE(text.find(path.string() + " is " + c.kind + ", not a regular file"), std::string::npos) << text;
            std::cout << "refusal | " << c.name << " | " << text << "\n";
        }
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(ReadAll(dir / "log_0" / "inside.txt"), Bytes({'k', 'e', 'p', 't'}));
    // Nothing reached the pipe's reader or the terminal.
    char byte;
    if (reader >= 0) {
        EXPECT_EQ(::read(reader, &byte, 1), 0) << "the pipe's reader got bytes";
        ::close(reader);
    }
    if (pty >= 0) {
        ::fcntl(pty, F_SETFL, O_NONBLOCK);
        EXPECT_EQ(::read(pty, &byte, 1), -1) << "the terminal got bytes";
        ::close(pty);
    }
}

// A real write failure: the process may not write past a file size limit,
// so the record that crosses it is cut and the write then fails (EFBIG).
TEST_F(CaptureTest, AWriteThatFailsEndsTheLogThereAndCloseReportsIt)
{
    const fs::path path = dir / "limited.acp";
    constexpr rlim_t kLimit = 24 + 3 * 58 + 20;  // three records and part of a fourth
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    bool closed = true;
    std::string error;
    uint64_t written = 0;
    {
        ACPLogger logger(path.string().c_str());
        rlimit limited = saved;
        limited.rlim_cur = kLimit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        Bytes packet = Packet(20);
        for (int i = 0; i < 10; ++i) {
            PktBuffer buffer(packet.data(), 20);
            logger.Intercept(1, &buffer);
        }
        closed = logger.Close();
        error = logger.Error();
        written = logger.RecordsWritten();
        ::setrlimit(RLIMIT_FSIZE, &saved);
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(closed);
    EXPECT_EQ(error, "Unable to write the capture log " + path.string() + ": " + std::strerror(EFBIG));
    EXPECT_EQ(written, 3u);
    const capture_reading::Layout layout = capture_reading::Walk(ReadAll(path));
    EXPECT_TRUE(layout.header);
    EXPECT_EQ(layout.records, 3u);
    EXPECT_EQ(layout.tailBytes, 20u) << "one incomplete last record, nothing behind it";
}

// The flush and the closing fail (made to, through the file calls): the
// records written stay, and Close says what failed.
TEST_F(CaptureTest, AFailedFlushOrCloseIsReportedAndTheRecordsStay)
{
    using Call = plat::FailingFileOps::Call;
    for (const auto& [call, reason] : {std::pair{Call::Fsync, "Unable to flush the capture log"},
                                       std::pair{Call::Close, "Unable to close the capture log"}}) {
        SCOPED_TRACE(reason);
        const fs::path path = dir / "flushed.acp";
        bool closed = true;
        std::string error;
        {
            ACPLogger logger(path.string().c_str());
            Bytes packet = Packet(20);
            for (int i = 0; i < 5; ++i) {
                PktBuffer buffer(packet.data(), 20);
                logger.Intercept(8, &buffer);
            }
            ASSERT_TRUE(GrowsTo(path, 24u + 5 * 58));
            plat::FailingFileOps failing(call);
            closed = logger.Close();
            error = logger.Error();
            EXPECT_EQ(failing.Failures(), 1);
        }
        EXPECT_FALSE(closed);
        EXPECT_EQ(error, std::string(reason) + " " + path.string() + ": " + std::strerror(EIO));
        EXPECT_EQ(capture_reading::Walk(ReadAll(path)).records, 5u);
    }
}

// The header cannot be written (a full disk at start): the start fails with
// the reason and leaves no file of its own behind.
TEST_F(CaptureTest, AHeaderThatCannotBeWrittenFailsTheStartAndLeavesNoFile)
{
    const fs::path path = dir / "full.acp";
    plat::FailingFileOps failing(plat::FailingFileOps::Call::Write);
    try {
        ACPLogger logger(path.string().c_str());
        FAIL() << "started";
    } catch (const KySystemError& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Unable to open log file in the specified directory. ") + std::strerror(ENOSPC));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(CaptureTest, TsharkReadsTheFile) {
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark not installed";
    const std::string path = File("t.acp");
    {
        ACPLogger logger(path.c_str());
        Bytes a = Packet(20), b = Packet(27);
        b[1] = 0x00; b[2] = 0xFF; b[3] = 0xDF; b[4] = 0xFA;
        PktBuffer pa(a.data(), 20), pb(b.data(), 27);
        logger.Intercept(8, &pa);
        logger.Intercept(1, &pb);
    }
    const std::string out = File("t.txt");
    const std::string command = "tshark -r '" + path +
                                "' -T fields -E separator=, -e frame.len -e eth.dst -e eth.src -e eth.len > '" +
                                out + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
              "42,00:00:0a:0b:0c:0d,00:00:01:02:03:04,28\n"
              "49,00:00:0a:0b:0c:0d,00:00:00:ff:df:fa,35\n");
}

TEST_F(CaptureTest, UnopenablePathThrows) {
    const std::string path = File("missing/dir/x.acp");
    try {
        ACPLogger logger(path.c_str());
        FAIL() << "no exception";
    } catch (const KySystemError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to open log file in the specified directory.", 0), 0u);
    }
}

// The writer's writes wait until the gate opens (the file system stands
// still), so that the queue in front of it grows.
class GatedFileOps : public plat::FileOps {
public:
    ssize_t Write(int fd, const void* bytes, size_t size) override {
        while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return plat::FileOps::Write(fd, bytes, size);
    }
    std::atomic<bool> open{false};
};

// Kilobytes of address space the process has mapped now.
long MappedKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

// The counts of the notices "<count> packets lost: ..." in the capture's
// core warning records, and the count of the other records.
struct CaptureCounts {
    uint64_t packets = 0;
    uint64_t lost = 0;
    uint64_t notices = 0;
    bool whole = false;
};

CaptureCounts CountCapture(const Bytes& file, bool linkHeader) {
    CaptureCounts counts;
    const auto layout = capture_reading::Walk(file);
    counts.whole = layout.header && layout.tailBytes == 0;
    const size_t skip = linkHeader ? ACPLogger::kLinkHeaderSize : 0;
    for (size_t at = 24; at + 16 <= layout.wholeBytes;) {
        const uint32_t length = LE32(file, at + 8);
        const uint8_t* p = file.data() + at + 16 + skip;
        const size_t n = length - skip;
        // source 0, destination 0, class 0, service 0x41, reply; severity 1, code 1
        const bool notice = n > 20 && p[0] == 0x40 && std::all_of(p + 1, p + 9, [](uint8_t b) { return b == 0; }) &&
                            p[9] == 0 && p[10] == 0x41 && p[11] == 2 && p[16] == 1 && p[17] == 0 && p[18] == 1;
        if (notice) {
            const std::string text(reinterpret_cast<const char*>(p + 20), std::min<size_t>(p[19], n - 20));
            const std::string tail = std::string(" packets lost: no memory to queue them") + '\0';
            const size_t digits = text.find(' ');
            if (digits != std::string::npos && text.substr(digits) == tail) {
                counts.lost += std::stoull(text.substr(0, digits));
                ++counts.notices;
            }
        } else {
            ++counts.packets;
        }
        at += 16 + length;
    }
    return counts;
}

// The sum of the trace's notices "ACPLogger: <count> packets lost".
uint64_t TracedLost(const fs::path& trace) {
    std::ifstream in(trace);
    uint64_t sum = 0;
    const std::string key = "ACPLogger: ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0 && line.find(" packets lost (no memory to queue them)") != std::string::npos)
            sum += std::stoull(line.substr(key.size()));
    return sum;
}

// The flood of PacketsLostUnderAMemoryLimit..., in the child process: exits
// 0 when every check holds (each failure is printed).
void FloodUnderAMemoryLimit(const fs::path& dir) {
    const std::string path = (dir / "limited.acp").string();
    constexpr uint64_t kFlood = 200000;  // about 28 MB of copies, against a limit of 8 MB
    ::setenv("CORVANE_DRIVE_C", dir.c_str(), 1);
    ::unsetenv("KYNET_DEBUG_LEVEL");
    DiagnosticLogs::OpenAtLoad();
    int result = 0;
    const auto expect = [&result](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "FAILED: %s\n", what);
            result = 1;
        }
    };
    {
        ACPLogger logger(path.c_str());
        GatedFileOps gated;
        plat::FileOps::Replace(&gated);
        rlimit saved{};
        ::getrlimit(RLIMIT_AS, &saved);
        rlimit limited = saved;
        limited.rlim_cur = static_cast<rlim_t>(MappedKilobytes() + 8 * 1024) * 1024;
        expect(::setrlimit(RLIMIT_AS, &limited) == 0, "the limit is set");
        Bytes packet = Packet(40);
        PktBuffer buffer(packet.data(), static_cast<uint32_t>(packet.size()));
        bool passed = true;
        for (uint64_t i = 0; i < kFlood; ++i) passed &= logger.Intercept(1, &buffer) == 3;
        ::setrlimit(RLIMIT_AS, &saved);
        expect(passed, "every packet passes on");
        expect(logger.Intercept(2, &buffer) == 3, "a packet after the limit passes on");
        gated.open = true;
        expect(logger.Close(), "the capture closes cleanly");
        plat::FileOps::Replace(nullptr);
    }
    const CaptureCounts counts = CountCapture(ReadAll(path), true);
    expect(counts.whole, "the capture is whole");
    expect(counts.notices >= 1 && counts.lost > 0, "the capture holds a notice of the loss");
    expect(counts.packets + counts.lost == kFlood + 1, "packets in the capture + told lost = packets seen");
    expect(TracedLost(dir / "kyDebug.txt") == counts.lost, "the trace's notices count what the capture tells");
    std::fprintf(stderr, "%llu packets, %llu lost in %llu notices\n", static_cast<unsigned long long>(counts.packets),
                 static_cast<unsigned long long>(counts.lost), static_cast<unsigned long long>(counts.notices));
    std::fflush(stderr);
    DiagnosticLogs::Close();
    fs::remove_all(dir);
    ::_exit(result);
}

// In a process of its own under a real address-space limit, with the file
// system standing still, the link hands the logger far more packets than
// memory holds: every packet is in the capture or counted by a notice in its
// place (in the capture and in the debug trace), the link thread never sees
// an exception, and the writer goes on with what comes after the limit. (The
// process is started afresh, so that its allocations come from the main
// heap, which the limit bounds.)
TEST_F(CaptureTest, PacketsLostUnderAMemoryLimitAreCountedInTheCaptureAndTheTrace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's run time reserves more address space than any limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FloodUnderAMemoryLimit(dir), ::testing::ExitedWithCode(0), "");
}

TEST_F(CaptureTest, NullPathIsTheDefaultFileUnderTheDriveRoot) {
    ::setenv("CORVANE_DRIVE_C", dir.c_str(), 1);
    { ACPLogger logger(nullptr); }
    EXPECT_EQ(ReadAll(dir / "KyLogFile.acp"), kGlobalHeader);
    ::unsetenv("CORVANE_DRIVE_C");
}

}  // namespace
}  // namespace ky
