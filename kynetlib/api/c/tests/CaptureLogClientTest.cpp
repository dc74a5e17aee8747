// The capture logs of the C interface from outside, as a client sees them:
// the library loaded with dlopen, the simulated node program on a
// pseudo-terminal mapped as a COM port. Paths that are no regular file are
// refused with a code and left as they are; a stop reports a write that
// failed; a client killed in the middle of its traffic leaves at the path a
// capture that the packet analyser reads, with every record written before
// the kill; drive-letter paths stay inside the drive root.
#include "CaptureReading.h"
#include "ClientTestSupport.h"
#include "PrivateNetwork.h"
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using client::ClientLibrary;
using client::Lib;
using ky::simnode::SimNodeProcess;
namespace fs = std::filesystem;
namespace cr = capture_reading;

namespace {

// UDP port 5000 of the library meets nothing outside the test.
const bool kPrivateNetwork = plat::testing::PrivateNetwork::Get().entered;

constexpr uint32_t kSuccess = 0xFF000000;
constexpr uint32_t kBadValue = 0xFF020002;
constexpr uint32_t kLogFailure = 0xFD0D000D;
constexpr uint32_t kBadLogParameter = 0xFD0D000F;
constexpr uint32_t kNode = 0x00123456;
constexpr uint8_t kComPort = 46;

fs::path TempDir()
{
    static const fs::path dir = client::FreshScratchDir("kynet_capture");
    return dir;
}

// A node program on a pseudo-terminal, mapped as COM<kComPort> for this
// process and the programs it starts.
struct SerialNode {
    SimNodeProcess process{KYNET_SIMNODE_PROGRAM, {"--serial", "--address", "123456"}};
    SerialNode() { ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), process.Where().c_str(), 1); }
    // A crash or a sanitizer's report in the node fails the test.
    ~SerialNode() { EXPECT_EQ(process.Stop(), 0) << "how the simulated node ended"; }
    SerialNode(const SerialNode&) = delete;
    SerialNode& operator=(const SerialNode&) = delete;
};

// The library's default zone (the packet log works on it), opened on the
// node and destroyed with the object.
struct DefaultZone {
    DefaultZone()
    {
        CVCommMethod m = client::SerialMethod(kComPort);
        EXPECT_EQ(Lib().CVCommInit(&m, nullptr), kSuccess);
    }
    ~DefaultZone() { Lib().CVCommDestroy(nullptr); }
};

// The things a log path may name that are no regular file. Each maker
// returns why it could not make its thing (empty: made).
struct Thing {
    std::string name;
    std::function<std::string(const fs::path&)> make;
};

struct Things {
    int pty = -1;
    std::vector<int> readers;
    std::vector<Thing> list;

    Things()
    {
        list = {
            {"folder",
             [](const fs::path& p) {
                 fs::create_directories(p);
                 std::ofstream(p / "inside.txt") << "kept";
                 return std::string();
             }},
            {"named pipe with a reader",
             [this](const fs::path& p) {
                 if (::mkfifo(p.c_str(), 0600) != 0) return std::string("mkfifo: ") + std::strerror(errno);
                 readers.push_back(::open(p.c_str(), O_RDONLY | O_NONBLOCK));
                 return std::string();
             }},
            {"pseudo-terminal of the test's own",
             [this](const fs::path& p) {
                 if (pty < 0) {
                     pty = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
                     if (pty < 0 || ::grantpt(pty) != 0 || ::unlockpt(pty) != 0) return std::string("no pty");
                 }
                 fs::create_symlink(::ptsname(pty), p);
                 return std::string();
             }},
            {"device node in the test's folder",
             [](const fs::path& p) {
                 if (::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                     return std::string("mknod: ") + std::strerror(errno);
                 return std::string();
             }},
        };
    }
    ~Things()
    {
        for (int fd : readers) ::close(fd);
        if (pty >= 0) ::close(pty);
    }
    // Nothing was written into a pipe or the terminal.
    bool NothingReceived() const
    {
        char byte;
        for (int fd : readers)
            if (fd >= 0 && ::read(fd, &byte, 1) > 0) return false;
        return pty < 0 || ::read(pty, &byte, 1) <= 0;
    }
};

struct stat StatOf(const fs::path& p)
{
    struct stat s {};
    ::stat(p.c_str(), &s);
    return s;
}

} // namespace

TEST(ClientCapture, PathsThatAreNoRegularFileAreRefusedWithACodeAndLeftAsTheyAre)
{
    SerialNode node;
    DefaultZone zone;
    struct Export {
        std::string name;
        std::string file;  // the name the export puts behind the folder ("": the path itself)
        std::function<uint32_t(const fs::path&)> start;
        uint32_t code;
    };
    const std::vector<Export> exports = {
        {"CVStartZoneLog", "",
         [&](const fs::path& p) { return Lib().CVStartZoneLog(nullptr, p.c_str(), 0, 5); }, kBadLogParameter},
        {"StartPktLog", "KyLogFile.acp", [](const fs::path& d) { return Lib().StartPktLog(d.c_str()); },
         kBadLogParameter},
        {"CVSetLogFilePath", "KynetLib.acp", [](const fs::path& d) { return Lib().CVSetLogFilePath(d.c_str()); },
         kBadValue},
    };
    Things things;
    int tried = 0;
    for (const Export& e : exports) {
        for (const Thing& thing : things.list) {
            SCOPED_TRACE(e.name + " on a " + thing.name);
            const fs::path folder = TempDir() / ("refused_" + std::to_string(++tried));
            fs::create_directories(folder);
            const fs::path path = e.file.empty() ? folder / "zone.acp" : folder / e.file;
            const std::string skipped = thing.make(path);
            if (!skipped.empty()) {
                std::cout << "refusal | " << e.name << " | " << thing.name << " | not tried: " << skipped << "\n";
                continue;
            }
            const struct stat before = StatOf(path);
            const uint32_t code = e.start(e.file.empty() ? path : folder);
            EXPECT_EQ(code, e.code) << std::hex << code;
            const struct stat after = StatOf(path);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            EXPECT_TRUE(things.NothingReceived());
            std::cout << "refusal | " << e.name << " | " << thing.name << " | " << std::hex << code << std::dec << "\n";
        }
    }
    // The refused packet log is no packet log: stopping it has nothing to stop.
    EXPECT_EQ(Lib().StopPktLog(), kSuccess);
}

// A real write failure: the process may not write files past a size limit
// while the log runs, so a record crossing it is cut and the write fails.
TEST(ClientCapture, StopReportsAWriteThatFailed)
{
    SerialNode node;
    DefaultZone zone;
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct Case {
        std::string name;
        bool limited;
        std::function<uint32_t(const fs::path&)> start;
        std::function<uint32_t(const fs::path&)> stop;
        std::string file;
        uint32_t code;
    };
    const auto zoneStart = [&](const fs::path& p) { return Lib().CVStartZoneLog(nullptr, p.c_str(), 0, 5); };
    const auto zoneStop = [&](const fs::path& p) { return Lib().CVStopZoneLog(nullptr, p.c_str()); };
    const auto packetStart = [&](const fs::path& p) { return Lib().StartPktLog(p.parent_path().c_str()); };
    const auto packetStop = [&](const fs::path&) { return Lib().StopPktLog(); };
    const std::vector<Case> cases = {
        {"zone log, room enough", false, zoneStart, zoneStop, "zone.acp", kSuccess},
        {"zone log, size limit", true, zoneStart, zoneStop, "zone.acp", kLogFailure},
        {"packet log, size limit", true, packetStart, packetStop, "KyLogFile.acp", kLogFailure},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = TempDir() / ("stop_" + std::to_string(++n));
        fs::create_directories(folder);
        const fs::path path = folder / c.file;
        ASSERT_EQ(c.start(path), kSuccess);
        if (c.limited) {
            rlimit limited = saved;
            limited.rlim_cur = 30;  // the header and part of the first record
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Lib().CVPingNode(nullptr, kNode), kSuccess);
        const uint32_t stopped = c.stop(path);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(stopped, c.code) << std::hex << stopped;
        const cr::Layout layout = cr::Walk(cr::ReadBytes(path));
        EXPECT_TRUE(layout.header);
        if (c.limited) {
            EXPECT_EQ(fs::file_size(path), 30u);
            EXPECT_EQ(layout.records, 0u);
        } else {
            EXPECT_GE(layout.records, 6u);  // three pings and their answers
            EXPECT_EQ(layout.tailBytes, 0u);
        }
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
}

TEST(ClientCapture, AClientKilledMidTrafficLeavesEveryRecordWrittenBeforeTheKill)
{
    if (!cr::TsharkInstalled()) GTEST_SKIP() << "tshark not installed (scripts/install-deps.sh --tests)";
    SerialNode node;
    const fs::path folder = TempDir() / "killed";
    fs::create_directories(folder);
    const fs::path path = folder / "traffic.acp";
    {
        // The log of an earlier run: it must not survive the new one.
        std::ofstream earlier(path, std::ios::binary);
        earlier << std::string(100000, 'E');
    }
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::execl(KYNET_CAPTURE_CLIENT, KYNET_CAPTURE_CLIENT, path.c_str(), std::to_string(kComPort).c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // "logging": the log has started.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (said.find("logging\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{out[0], POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        char buffer[64];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    ASSERT_NE(said.find("logging\n"), std::string::npos) << "the client did not start its log";
    // The records appear at the path while the traffic goes on.
    cr::Bytes before;
    while (std::chrono::steady_clock::now() < deadline) {
        before = cr::ReadBytes(path);
        if (cr::Walk(before).records >= 40) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the client ended before the kill";
    const cr::Layout seen = cr::Walk(before);
    ASSERT_GE(seen.records, 40u) << "the log did not grow at its path during the traffic";

    const cr::Bytes after = cr::ReadBytes(path);
    const cr::Layout left = cr::Walk(after);
    // Everything a reader saw before the kill is still there, unchanged.
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_TRUE(left.header);
    EXPECT_GE(left.records, seen.records);
    EXPECT_LT(left.tailBytes, 16u + 255u) << "more than one incomplete last record";
    // Nothing beside it (no hidden file of the log).
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1);

    const cr::TsharkResult read = cr::Tshark(path, "frame.len,eth.len,llc.oui", TempDir());
    if (left.tailBytes == 0) EXPECT_EQ(read.status, 0) << read.errors;
    else EXPECT_NE(read.errors.find("cut short in the middle of a packet"), std::string::npos) << read.errors;
    ASSERT_EQ(read.lines.size(), left.records) << read.errors;
    for (const std::string& line : read.lines) {
        // frame length = 802.3 length + 14; the organisation of the link header.
        const int frame = std::atoi(line.c_str());
        const int length = std::atoi(line.c_str() + line.find(',') + 1);
        ASSERT_EQ(frame, length + 14) << line;
        ASSERT_EQ(line.substr(line.rfind(',') + 1), "162364") << line;  // 0x027A3C
    }
    std::cout << "killed client | records seen before the kill " << seen.records << " | records read by tshark "
              << read.lines.size() << " | incomplete tail bytes " << left.tailBytes << "\n";
}

TEST(ClientCapture, DriveLetterPathsStayInsideTheDriveRoot)
{
    const fs::path top = TempDir() / "drive";
    const fs::path root = top / "a" / "b" / "c";
    fs::create_directories(root);
    const char* previous = std::getenv("CORVANE_DRIVE_C");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("CORVANE_DRIVE_C", root.c_str(), 1);
    EXPECT_EQ(Lib().CVSetLogFilePath("c:\\..\\..\\outside"), kSuccess);
    EXPECT_TRUE(fs::is_regular_file(root / "outside" / "KynetLib.acp"));
    EXPECT_FALSE(fs::exists(top / "a" / "outside"));
    EXPECT_FALSE(fs::exists(top / "a" / "b" / "outside"));
    EXPECT_FALSE(fs::exists(top / "outside"));
    if (previous != nullptr) ::setenv("CORVANE_DRIVE_C", kept.c_str(), 1);
    else ::unsetenv("CORVANE_DRIVE_C");
}
