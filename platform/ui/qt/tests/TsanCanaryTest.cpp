// What the ThreadSanitizer build reports of our own races where they run
// through Qt. The canary program is run as a developer would run a program
// by hand, with the options built into it (none of the sanitizer's
// environment): a race of ours between a thread Qt starts and a slot Qt's
// event loop calls is reported, naming both sides, and ends the program
// with the sanitizers' exit code. A race of ours whose one side is a Qt
// copy of our buffer (QByteArray(buffer, n) while a thread writes it) stays
// hidden by the suppressions for Qt's own races, and only by them: without
// the suppressions file the same program is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kSanitizerExitCode = 99;

struct Outcome {
    int exitCode = -1;  // -1: did not exit
    std::string output;
};

// Runs the canary with the test's environment less TSAN_OPTIONS, plus `extra`.
Outcome RunCanary(const std::string& shape, const std::string& extra = "") {
    const std::filesystem::path log = std::filesystem::temp_directory_path() / ("canary_" + shape + ".txt");
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("TSAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
    if (!extra.empty()) env.push_back(extra);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = TSAN_QT_CANARY;
    std::string argument = shape;
    char* argv[] = {program.data(), argument.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    Outcome outcome;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    outcome.output = text.str();
    return outcome;
}

TEST(TsanCanaryTest, ARaceOfOursThroughAQtSlotIsReported) {
    const Outcome run = RunCanary("slot");
    EXPECT_EQ(run.exitCode, kSanitizerExitCode) << "the canary's race went unreported:\n" << run.output;
    EXPECT_NE(run.output.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("CanaryWorkerWrites"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("CanarySlotReads"), std::string::npos) << run.output;
}

TEST(TsanCanaryTest, ARaceOfOursThroughAQtCopyIsHiddenByTheQtSuppressionsAlone) {
    const Outcome hidden = RunCanary("copy");
    EXPECT_EQ(hidden.exitCode, 0) << "the Qt copy's race is reported now: say so in the README\n" << hidden.output;

    const std::filesystem::path none = std::filesystem::temp_directory_path() / "no_suppressions.supp";
    std::ofstream(none).flush();
    const Outcome reported = RunCanary("copy", "TSAN_OPTIONS=suppressions=" + none.string());
    EXPECT_EQ(reported.exitCode, kSanitizerExitCode) << reported.output;
    EXPECT_NE(reported.output.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << reported.output;
    EXPECT_NE(reported.output.find("CanaryWorkerFills"), std::string::npos) << reported.output;
}

} // namespace
