// A sanitizer build's programs carry their options in themselves: run by
// hand, without ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS or TSAN_OPTIONS,
// a report ends the program with the sanitizers' own exit code (99), which no
// ending of the program uses, and a program without a fault ends with 0. So
// also when the program was moved out of the build, with the suppression
// files of the build's bin folder beside it, and the source tree it was
// built from is gone.
#include "SmallFileSystem.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Before any thread: the moved rows hide the source tree in a mount
// namespace of this test's own.
const bool kPrivateMounts = plat::testing::EnterPrivateMounts();

constexpr int kSanitizerExitCode = 99;

struct Row {
    const char* fault;
    int exitCode;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.fault << " ends with " << row.exitCode; }

#ifdef SANITIZER_PROBE_THREAD
const Row kRows[] = {{"none", 0}, {"race", kSanitizerExitCode}};
#else
const Row kRows[] = {{"none", 0}, {"leak", kSanitizerExitCode}, {"overflow", kSanitizerExitCode},
                     {"undefined", kSanitizerExitCode}};
#endif

// Runs the probe with the environment of this test less the sanitizers'
// variables; its exit code, -1 when it did not exit.
int RunWithoutSanitizerEnvironment(const std::string& fault, std::string program = SANITIZER_REPORT_PROBE) {
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.find("SAN_OPTIONS=") == std::string::npos) env.push_back(*e);
    }
    env.push_back(nullptr);
    std::string argument = fault;
    char* argv[] = {program.data(), argument.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(argv[0], argv, env.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SanitizerDefaults : public ::testing::TestWithParam<Row> {};

TEST_P(SanitizerDefaults, AReportEndsTheProgramWithItsOwnExitCode) {
    EXPECT_EQ(RunWithoutSanitizerEnvironment(GetParam().fault), GetParam().exitCode);
}

// The probe and the suppression files of the bin folder copied to a folder
// of their own, and the source's cmake folder (where the suppression
// files come from) hidden under an empty file system, as on a machine the
// build was moved to.
TEST_P(SanitizerDefaults, AReportEndsAMovedProgramWithItsOwnExitCode) {
    const fs::path bin = fs::path(SANITIZER_REPORT_PROBE).parent_path();
    plat::testing::TempFolder moved("moved_sanitizer_build");
    ASSERT_FALSE(moved.Path().empty());
    const fs::path probe = moved.Path() / "sanitizer_report_probe";
    fs::copy_file(SANITIZER_REPORT_PROBE, probe);
    for (const auto& entry : fs::directory_iterator(bin))
        if (entry.path().extension() == ".supp") fs::copy_file(entry.path(), moved.Path() / entry.path().filename());
    plat::testing::SmallFileSystem hidden(fs::path(TINDREL_SOURCE_DIR) / "cmake", 4096);
    if (!hidden.Mounted()) GTEST_SKIP() << "no file system of the test's own: " << hidden.Reason();
    EXPECT_EQ(RunWithoutSanitizerEnvironment(GetParam().fault, probe.string()), GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(Faults, SanitizerDefaults, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.fault); });

} // namespace
