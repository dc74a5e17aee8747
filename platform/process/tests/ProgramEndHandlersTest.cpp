/*
 * Checks the list of end-of-process clean-ups in three ways. The first two tests call RunAll
 * inside the test process and look at what the handlers recorded. The second loads a probe library
 * whose detach entry keeps its last arguments, so a call can be read back. The third needs a
 * process that really dies, so it forks a child for each signal and judges it by a pipe and its
 * wait status.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "process/ProgramEndHandlers.h"

namespace {

using plat::ProgramEndHandlers;

// The list after the three Adds is first, throws, third. RunAll pops third, which appends late, so
// late is now the newest and runs before throws.
TEST(ProgramEndHandlers, RunNewestFirstEachOnceAndPastAFailingOne) {
    std::vector<std::string> ran;
    ProgramEndHandlers::Add([&] { ran.push_back("first"); });
    ProgramEndHandlers::Add([&] {
        ran.push_back("throws");
        throw std::runtime_error("disk gone");
    });
    ProgramEndHandlers::Add([&] {
        ran.push_back("third");
        // Added while the list runs: still run before the program ends.
        ProgramEndHandlers::Add([&] { ran.push_back("late"); });
    });
    ProgramEndHandlers::RunAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"third", "late", "throws", "first"}));

    // Handlers are removed as they run, so a second pass finds an empty list.
    ran.clear();
    ProgramEndHandlers::RunAll();
    EXPECT_TRUE(ran.empty());
}

TEST(ProgramEndHandlers, ALoadedLibraryIsDetachedAsTheProcessEnds) {
    // RTLD_LOCAL keeps the probe's DllMain out of the lookup made later through the program's own
    // handle. The library stays open because the registered handler uses the handle.
    void* probe = dlopen(DETACH_PROBE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    using Calls = int (*)(void**, uint32_t*, bool*);
    auto calls = reinterpret_cast<Calls>(dlsym(probe, "ProbeCalls"));
    ASSERT_NE(calls, nullptr);
    void* module = nullptr;
    uint32_t reason = 0;
    bool ending = false;

    ProgramEndHandlers::AddLibraryDetach(probe);
    // Registering alone calls nothing. This call also sets reason to the probe's initial 99, so
    // the 0 expected below must come from the detach call.
    ASSERT_EQ(calls(&module, &reason, &ending), 0);
    ProgramEndHandlers::RunAll();
    ASSERT_EQ(calls(&module, &reason, &ending), 1);
    EXPECT_EQ(module, probe);
    EXPECT_EQ(reason, 0u);
    EXPECT_TRUE(ending);

    // A module without a detach entry is passed over.
    void* self = dlopen(nullptr, RTLD_NOW);
    ProgramEndHandlers::AddLibraryDetach(self);
    bool ran = false;
    ProgramEndHandlers::Add([&] { ran = true; });
    ProgramEndHandlers::RunAll();
    EXPECT_TRUE(ran);
    EXPECT_EQ(calls(&module, &reason, &ending), 1);
}

// A program that caught a termination signal (its handler in place, the
// signal blocked as it is inside a handler) ends by that signal after its
// clean-ups, so that its parent sees it killed by the signal.
TEST(ProgramEndHandlers, EndBySignalRunsTheCleanUpsThenEndsByTheSignal) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ends[0]);
            struct sigaction caught {};
            // If this handler were still in place at the raise, the child would end by _Exit
            // instead, for SIGTERM with 128 + 15 = 143, and WIFSIGNALED would be false.
            caught.sa_handler = [](int) {};
            sigemptyset(&caught.sa_mask);
            ::sigaction(signal, &caught, nullptr);
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, signal);
            ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
            const int out = ends[1];
            ProgramEndHandlers::Add([out] { (void)!::write(out, "c", 1); });
            ProgramEndHandlers::EndBySignal(signal);
        }
        ::close(ends[1]);
        char cleanedUp = 0;
        // The parent's copy of the write end is closed by now, so a child that dies without
        // writing gives end of file here, not an endless wait.
        const bool read = ::read(ends[0], &cleanedUp, 1) == 1;
        ::close(ends[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(read && cleanedUp == 'c') << "the clean-up did not run";
        ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

} // namespace
