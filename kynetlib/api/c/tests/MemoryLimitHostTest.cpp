// Memory that really runs out in a host that loaded the library the way
// plugin hosts do: a plain C program (MemoryLimitHost.c, no C++ run time at
// its start) loads a client plugin of the library with dlopen, limits its
// own address space to what it uses plus a few megabytes at most, and holds its data
// callback while the simulated node (a process of its own, on a
// pseudo-terminal) sends a burst far beyond what that memory can queue. The
// host must keep running and end cleanly, every update must be received or
// told lost (in order, each warning in its gap, as the public header says),
// and the debug trace's notices must count the same losses.
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <csignal>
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
constexpr unsigned long long kPart = 20000;  // the node numbers each part's updates from 0

struct Case {
    const char* name;
    unsigned heaps;              // malloc's heaps: 0 the default (one per thread), 1 one for all
    unsigned long long burst;    // updates the node sends while the callback holds the first
    unsigned headroomKilobytes;  // address space the host may still take once its zone is open
};

// Both outrun the memory the host has left, whatever an update costs behind
// a held callback: with one heap the limit binds at once; with the default
// heaps it binds once the reserve of the thread that queues the updates
// (64 MB of address space, taken before the limit) is full.
const Case kCases[] = {
    {"one heap", 1, 60000, 4096},
    {"a heap per thread", 0, 1000000, 0},
};

unsigned long long TracedLosses(const std::string& path)
{
    std::ifstream trace(path);
    const std::string ending = " updates lost (no memory to queue them)";
    unsigned long long traced = 0;
    for (std::string line; std::getline(trace, line);) {
        const size_t end = line.find(ending), start = line.rfind(": ", end);
        if (end != std::string::npos && start != std::string::npos)
            traced += std::stoull(line.substr(start + 2, end - start - 2));
    }
    return traced;
}

TEST(MemoryLimit, APlainCHostOutlivesMemoryRunningOutAndEveryUpdateIsReceivedOrTold)
{
    const char* drive = std::getenv("CORVANE_DRIVE_C");
    ASSERT_NE(drive, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a host that ended refuses its next line, and no more
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto folder =
            std::filesystem::temp_directory_path() / ("kynet_memory_limit_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SimNodeProcess node(KYNET_SIMNODE_PROGRAM,
                            {"--serial", "--address", "123456", "--log", (folder / "node.jsonl").string()});
        ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node.Where().c_str(), 1);
        const std::string result = (folder / "result.txt").string();
        // The host speaks the same control lines as the node ("ready", "ok",
        // "quit"), so the node's handle drives it. It loads the library, so
        // the debug trace it starts is its own.
        SimNodeProcess host(KYNET_MEMORY_LIMIT_HOST,
                            {KYNET_MEMORY_LIMIT_PLUGIN, std::to_string(kComPort), std::to_string(kMatrix),
                             std::to_string(c.headroomKilobytes), std::to_string(c.heaps), std::to_string(kPart),
                             result});

        // The burst goes out in parts of kPart, each on the line when the
        // node answers, while the held callback lets the backlog grow until
        // memory runs out; a host that ended stops it at once.
        bool alive = true;
        for (unsigned long long sent = 0; sent < c.burst && alive; sent += kPart) {
            EXPECT_TRUE(node.Command("emit " + std::to_string(kMatrix) + " " + std::to_string(kPart), 10000));
            alive = host.Command("alive", 5000);
        }
        EXPECT_TRUE(alive && host.Command("release", 5000)) << "the host still runs";
        // The host gives up after 10 s without a new record.
        EXPECT_TRUE(host.Command("await " + std::to_string(c.burst), 120000)) << "the burst is accounted for";
        EXPECT_EQ(host.Stop(), 0) << "how the host ended (127: the C run time ended it for want of memory)";
        EXPECT_EQ(node.Stop(), 0) << "how the simulated node ended";

        unsigned long long received = 0, told = 0, warnings = 0, faults = 0;
        std::ifstream counts(result);
        EXPECT_TRUE(counts >> received >> told >> warnings >> faults) << "the host wrote its counts";
        EXPECT_EQ(faults, 0u) << "records out of order, or warnings that do not read as documented";
        EXPECT_EQ(received + told, c.burst) << received << " received, " << told << " told lost";
        EXPECT_GT(told, 0u) << "memory ran out: the row shows nothing otherwise";
        EXPECT_GE(warnings, 1u);
        // The debug trace's notices, written whatever the trace level, count
        // the same losses.
        EXPECT_EQ(TracedLosses(std::string(drive) + "/kyDebug.txt"), told) << "the losses the debug trace counts";
        std::printf("%s: %llu updates sent under the limit: %llu received, %llu told lost in %llu warnings\n",
                    c.name, c.burst, received, told, warnings);
        std::filesystem::remove_all(folder);
    }
}

} // namespace
