// A client that saves its model file through the library and forks without
// exec: nothing the library left in the child, or started beside the client,
// renames one of the client's saves over a newer file later. The client is
// killed between naming its second save's file and the rename (found by
// tracing its system calls), a newer file is saved, and only then does the
// forked child end. This program loads the library with dlopen and does not
// link it.
#include "ClientTestSupport.h"
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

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
    CVCommMethod method {};
    method.settingType = 1;
    method.baud = 115200;
    method.utilityString = "";
    method.keepLinkOpen = 1;
    method.comID = kComPort;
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

} // namespace
