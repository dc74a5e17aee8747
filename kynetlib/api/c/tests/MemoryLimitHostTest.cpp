// Memory that really runs out in a host that loaded the library the way
// plugin hosts do: a plain C program (MemoryLimitHost.c, no C++ run time at
// its start) loads a client plugin of the library with dlopen, limits its
// own address space to what it uses plus a few megabytes, and holds its data
// callback while the simulated node (a process of its own, on a
// pseudo-terminal) sends a burst far beyond what that memory can queue. The
// host must keep running and end cleanly, every update must be received or
// told lost (in order, each warning in its gap, as the public header says),
// and the debug trace's notices must count the same losses.
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using ky::simnode::SimNodeProcess;

namespace {

constexpr unsigned kComPort = 49;
constexpr unsigned kMatrix = 1;
constexpr unsigned long long kBurst = 60000;
// Memory the host may still take once its zone is open: room for a part of
// the burst only, whatever an update costs behind a held callback.
constexpr unsigned kHeadroomKilobytes = 4096;

TEST(MemoryLimit, APlainCHostOutlivesMemoryRunningOutAndEveryUpdateIsReceivedOrTold)
{
    const auto folder = std::filesystem::temp_directory_path() / ("kynet_memory_limit_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SimNodeProcess node(KYNET_SIMNODE_PROGRAM,
                        {"--serial", "--address", "123456", "--log", (folder / "node.jsonl").string()});
    ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node.Where().c_str(), 1);
    const std::string result = (folder / "result.txt").string();
    // The host speaks the same control lines as the node ("ready", "ok",
    // "quit"), so the node's handle drives it.
    SimNodeProcess host(KYNET_MEMORY_LIMIT_HOST, {KYNET_MEMORY_LIMIT_PLUGIN, std::to_string(kComPort),
                                                  std::to_string(kMatrix), std::to_string(kHeadroomKilobytes),
                                                  result});

    // The burst is on the line when the node answers; the held callback lets
    // the backlog grow until memory runs out.
    ASSERT_TRUE(node.Command("emit " + std::to_string(kMatrix) + " " + std::to_string(kBurst), 120000));
    EXPECT_TRUE(host.Command("release", 5000)) << "the host still runs";
    // The host gives up after 10 s without a new record.
    EXPECT_TRUE(host.Command("await " + std::to_string(kBurst), 120000)) << "the burst is accounted for";
    EXPECT_EQ(host.Stop(), 0) << "how the host ended (127: the C run time ended it for want of memory)";
    EXPECT_EQ(node.Stop(), 0) << "how the simulated node ended";

    unsigned long long received = 0, told = 0, warnings = 0, faults = 0;
    std::ifstream counts(result);
    ASSERT_TRUE(counts >> received >> told >> warnings >> faults) << "the host wrote its counts";
    EXPECT_EQ(faults, 0u) << "records out of order, or warnings that do not read as documented";
    EXPECT_EQ(received + told, kBurst) << received << " received, " << told << " told lost";
    EXPECT_GT(told, 0u) << "memory ran out: the row shows nothing otherwise";
    EXPECT_GE(warnings, 1u);

    // The debug trace's notices, written whatever the trace level, count the
    // same losses.
    const char* drive = std::getenv("CORVANE_DRIVE_C");
    ASSERT_NE(drive, nullptr);
    std::ifstream trace(std::string(drive) + "/kyDebug.txt");
    const std::string ending = " updates lost (no memory to queue them)";
    unsigned long long traced = 0;
    for (std::string line; std::getline(trace, line);) {
        const size_t end = line.find(ending), start = line.rfind(": ", end);
        if (end != std::string::npos && start != std::string::npos)
            traced += std::stoull(line.substr(start + 2, end - start - 2));
    }
    EXPECT_EQ(traced, told) << "the losses the debug trace counts";
    std::printf("%llu updates sent under the limit: %llu received, %llu told lost in %llu warnings\n", kBurst,
                received, told, warnings);
    std::filesystem::remove_all(folder);
}

} // namespace
