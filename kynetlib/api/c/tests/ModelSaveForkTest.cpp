// A client that saves its model file through the library and forks without
// exec: nothing the library left in the child, or started beside the client,
// renames one of the client's saves over a newer file later. The client is
// killed between naming its second save's file and the rename (found by
// tracing its system calls), a newer file is saved, and only then does the
// forked child end. A child forked while another thread of the client saves
// ends at once however it ends. This program loads the library with dlopen
// and does not link it.
#include "ClientTestSupport.h"
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// True in the child a client forks while its other thread saves, and only
// there: that child's heap holds what the saving thread was making at the
// fork, a thread that does not exist in the child, so the leak check at its
// exit() would count that as lost. This test, its clients and the simulated
// node keep their leak check.
volatile bool g_forkedDuringASave = false;

} // namespace

// The leak sanitizer asks this before its check (ASan build); never called
// otherwise.
extern "C" __attribute__((visibility("default"), used)) int __lsan_is_turned_off()
{
    return g_forkedDuringASave ? 1 : 0;
}

namespace {

constexpr uint32_t kSuccess = 0xFF000000;
constexpr uint8_t kComPort = 47;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opens a zone on the node whose model comes from (and is saved to) the file.
void SaveModel(const std::string& path)
{
    CVCommMethod method = client::SerialMethod(kComPort);
    LSMDescriptor lsm {const_cast<char*>(path.c_str()), 0, nullptr, 0};
    uint32_t zone = 0;
    if (client::Lib().CVInitZone(&method, &lsm, nullptr, &zone) != kSuccess || lsm.result != kSuccess)
        ::_exit(4);
    client::Lib().CVCommDestroy(&zone);
}

size_t Entries(const fs::path& folder)
{
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

TEST(ModelSaveFork, ASaveKilledInAForkingClientNeverReplacesANewerFile)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the rename is found by its x86-64 system call number";
#else
    // Processes orphaned below come to this one, so that the test can wait for all of them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const fs::path folder = client::FreshScratchDir("model_save_fork");
    const fs::path model = folder / "model.lsm";
    fs::copy_file(fs::path(TINDREL_TESTDATA_DIR) / "lsm/file_corpus/worked_example.lsm", model);
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    std::optional<ky::simnode::SimNodeProcess> node;
    node.emplace(KYNET_SIMNODE_PROGRAM, std::vector<std::string> {"--serial", "--address", "123456"});
    ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node->Where().c_str(), 1);
    const pid_t client = ::fork();
    if (client == 0) {
        ::close(hold[1]);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        ::raise(SIGSTOP);
        SaveModel(model.string());
        // The child lives on, without exec, until the test lets it go.
        if (::fork() == 0) {
            char byte;
            while (::read(hold[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        SaveModel(model.string());
        ::_exit(0);
    }
    ::close(hold[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(client, &status, 0), client);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no tracing here";
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(::ptrace(PTRACE_SETOPTIONS, client, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL), 0);
    int renames = 0;
    bool entering = true;
    while (renames < 2) {
        ASSERT_EQ(::ptrace(PTRACE_SYSCALL, client, nullptr, nullptr), 0);
        ASSERT_EQ(::waitpid(client, &status, 0), client);
        ASSERT_FALSE(WIFEXITED(status)) << "the client ended with " << WEXITSTATUS(status) << " before its second save";
        if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80))
            continue;
        user_regs_struct registers {};
        ASSERT_EQ(::ptrace(PTRACE_GETREGS, client, nullptr, &registers), 0);
        if (entering && (registers.orig_rax == SYS_renameat2 || registers.orig_rax == SYS_renameat ||
                         registers.orig_rax == SYS_rename))
            ++renames;
        entering = !entering;
    }
    EXPECT_EQ(Entries(folder), 2u) << "the second save's file has its temporary name";
    ::kill(client, SIGKILL);
    ::waitpid(client, &status, 0);
    // The forked child still holds the node's input open: the node ends on
    // being told to, by itself and cleanly.
    EXPECT_EQ(node->Stop(), 0) << "how the simulated node ended";
    node.reset();

    {
        std::ofstream newer(model, std::ios::binary | std::ios::trunc);
        newer << "a newer model file";
    }
    ::close(hold[1]); // the forked child ends
    while (::waitpid(-1, &status, __WALL) > 0) {
    }
    EXPECT_EQ(ReadAll(model), "a newer model file");
#endif
}

// How the forked child of a row ends.
enum class Ending { QuickExit, Exit, DetachThenExit };

// The client of one row (a process of its own, the library loaded afresh):
// it writes its capture log of all traffic and saves its model file on a
// thread of its own, again and again; during a save it forks. The child
// waits until `release` is closed and then ends as the row says. The client
// stops saving, writes the child's pid to `report` and ends.
[[noreturn]] void RunClient(const std::string& model, const std::string& logFolder, Ending ending, int release,
                            int report)
{
    if (client::Lib().CVSetLogFilePath(logFolder.c_str()) != kSuccess) ::_exit(5);
    std::atomic<bool> stop {false};
    std::atomic<int> begun {0};
    std::thread saver([&] {
        while (!stop) {
            ++begun;
            SaveModel(model);
        }
    });
    // In the second save (the first brought the link up), a little way in.
    while (begun < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const pid_t child = ::fork();
    if (child == 0) {
        g_forkedDuringASave = true;
        char byte;
        while (::read(release, &byte, 1) > 0) {
        }
        switch (ending) {
        case Ending::QuickExit:
            ::_exit(0);
        case Ending::Exit:
            std::exit(0);
        case Ending::DetachThenExit: {
            int ending = 1;
            client::Lib().DllMain(nullptr, 0, &ending);
            std::exit(0);
        }
        }
    }
    stop = true;
    saver.join();
    const bool told = ::write(report, &child, sizeof child) == sizeof child;
    ::_exit(child > 0 && told ? 0 : 6);
}

// Waits up to `limit` for the process to end; kills it when it has not.
// Returns how long it took, or nothing when it had to be killed.
std::optional<std::chrono::milliseconds> EndsWithin(pid_t pid, std::chrono::milliseconds limit, int& status)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (r == pid) return took;
        if (r < 0 || took > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(ModelSaveFork, AChildForkedDuringASaveEndsAtOnceHoweverItEnds)
{
    // The client's child comes to this process when the client ends.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ky::simnode::SimNodeProcess node(KYNET_SIMNODE_PROGRAM, {"--serial", "--address", "123456"});
    ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node.Where().c_str(), 1);
    const struct {
        const char* name;
        Ending ending;
    } rows[] = {
        {"_exit", Ending::QuickExit},
        {"exit", Ending::Exit},
        {"the library's detach call, then exit", Ending::DetachThenExit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = client::FreshScratchDir("model_fork_ending");
        const fs::path model = folder / "model.lsm";
        fs::copy_file(fs::path(TINDREL_TESTDATA_DIR) / "lsm/file_corpus/worked_example.lsm", model);
        fs::create_directories(folder / "capture");
        int release[2], report[2];
        ASSERT_EQ(::pipe(release), 0);
        ASSERT_EQ(::pipe(report), 0);
        std::fflush(nullptr);  // nothing of this process's output is written again by a child
        const pid_t client = ::fork();
        if (client == 0) {
            ::close(release[1]);
            ::close(report[0]);
            RunClient(model.string(), (folder / "capture").string(), row.ending, release[0], report[1]);
        }
        ::close(release[0]);
        ::close(report[1]);
        int status = 0;
        ASSERT_TRUE(EndsWithin(client, std::chrono::milliseconds(60000), status).has_value()) << "the client did not end";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client status " << status;
        pid_t child = 0;
        ASSERT_EQ(::read(report[0], &child, sizeof child), ssize_t(sizeof child));
        ::close(report[0]);

        {
            std::ofstream newer(model, std::ios::binary | std::ios::trunc);
            newer << "a newer model file";
        }
        ::close(release[1]);  // the child ends now
        const auto took = EndsWithin(child, std::chrono::milliseconds(1000), status);
        EXPECT_TRUE(took.has_value()) << "the child did not end within a second";
        if (took)
            std::printf("%s: the child ended %lld ms after it was let go\n", row.name,
                        static_cast<long long>(took->count()));
        EXPECT_TRUE(took && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        EXPECT_EQ(ReadAll(model), "a newer model file");
        EXPECT_EQ(Entries(folder), 2u) << "the model file and the capture folder, nothing beside them";
        fs::remove_all(folder);
    }
    EXPECT_EQ(node.Stop(), 0) << "how the simulated node ended";
}

} // namespace
