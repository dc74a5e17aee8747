// The working copies the program makes of the init file (and of a data file
// named on the command line) in the temporary folder are gone however the
// program ends: Quit, a close box, no board and Cancel (exit 7), a UI script
// that runs out (exit 70), the batch and usage modes, the unit tests. Each
// run is the built program in its own process with a UI script and a
// temporary folder of its own.
#include "TindrelRun.h"

#include "SmallFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// Before any thread: the rows of a full or read-only temporary folder mount
// a file system of their own.
const bool kPrivateMounts = plat::testing::EnterPrivateMounts();

struct Ending {
    const char* name;
    std::vector<std::string> args;  // "{data}": a data file of the run's own
    std::vector<std::string> script;
    int exitCode;
    bool serialPortMissing = false;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

std::vector<std::string> TempEntries(const TindrelRun& run) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(run.TempDir())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kEnclosure = "Gristan videoCage (0x32C3)";

class WorkingCopies : public ::testing::TestWithParam<Ending> {};

TEST_P(WorkingCopies, AreGoneWhenTheProgramEnds) {
    const Ending& e = GetParam();
    TindrelRun run;
    run.CopyWizardResources();
    if (e.serialPortMissing) run.SetEnv("CORVANE_COM1=" + (run.Root() / "no-such-port").string());
    const fs::path data = run.Root() / "settings.xml";
    TindrelRun::WriteFile(data, "<TindrelData version=\"2.4.0\"><VID>7A31</VID></TindrelData>\n");
    std::vector<std::string> args = e.args;
    for (std::string& a : args)
        if (a == "{data}") a = data.string();
    EXPECT_EQ(run.Run(args, e.script), e.exitCode) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(TempEntries(run), std::vector<std::string>{}) << run.TranscriptText();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WorkingCopies,
    ::testing::Values(
        Ending{"AdvancedViewQuit", {"-demo"}, {"@menu AdvancedForm/File/Quit"}, 0},
        Ending{"AdvancedViewCloseBox", {"-demo"}, {"@close AdvancedForm"}, 0},
        Ending{"AdvancedViewWithADataFileQuit", {"{data}", "-demo"}, {"@menu AdvancedForm/File/Quit"}, 0},
        // The Save As dialog finds no answer in the script.
        Ending{"AdvancedViewScriptRunsOut", {"-demo"}, {"@menu AdvancedForm/File/Save As"}, 70},
        Ending{"WirelynQuit", {"-demo", "-wWirelyn"}, {kEnclosure, "@item WIRELYN_Wizard Quit"}, 0},
        Ending{"WirelynCloseBox", {"-demo", "-wWirelyn"}, {kEnclosure, "@close WIRELYN_Wizard"}, 0},
        // The choice of the demo enclosure finds no answer.
        Ending{"WirelynScriptRunsOut", {"-demo", "-wWirelyn"}, {}, 70},
        // The port that does not open is told once, then the operator gives up.
        Ending{"WirelynNoSystemOnTheSerialPort", {"-wWirelyn"}, {"OK", "Cancel", "Cancel"}, 7, true},
        Ending{"PelderNoBoard", {"-wPelder"}, {"Cancel"}, 7},
        Ending{"PelderScriptRunsOutInSaveAs", {"-demo", "-wPelder"}, {"@item PELDER_Wizard SaveAs"}, 70},
        Ending{"Batch", {"{data}", "-auto"}, {}, 2},
        Ending{"BatchWithoutADataFile", {"-auto"}, {}, 5},
        Ending{"Usage", {"-help"}, {"OK"}, 0},
        Ending{"UnitTests", {"-ky_unit_test"}, {"@close UT_Output"}, 0}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// A temporary folder where no whole working copy of the init file can be
// made ends the start with exit code 2, and the operator and the error log
// are told what happened: to which file, in which folder, and why (not a
// parse error of an init file that is intact). Nothing is left in the folder.
TEST(WorkingCopiesCannotBeMade, TheStartEndsWithTheReasonShownAndLogged) {
    const struct {
        const char* name;
        bool readOnly;
        const char* reason;
    } rows[] = {{"read-only", true, "Read-only file system"}, {"full", false, "No space left on device"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TindrelRun run;
        plat::testing::SmallFileSystem folder(run.TempDir(), 64 * 1024);
        if (!folder.Mounted()) GTEST_SKIP() << "no file system of the test's own: " << folder.Reason();
        // Room for a piece of the init file, not for all of it.
        if (row.readOnly)
            ASSERT_TRUE(folder.MakeReadOnly());
        else
            ASSERT_TRUE(folder.Fill(4096));
        const fs::path init = run.ProgramDir() / "Tindrel.xml";
        const std::string shipped = TindrelRun::ReadFile(init);
        ASSERT_GT(shipped.size(), 4096u);

        EXPECT_EQ(run.Run({"-demo"}, {"OK"}), 2) << run.Ending() << "\n" << run.TranscriptText() << run.Stderr();
        const std::string expected = "Unable to make a working copy of " + init.string() + " in the temporary folder " +
                                     run.TempDir().string() + ": " + row.reason + ".  Closing Tindrel.";
        std::vector<std::string> boxes;
        for (const TranscriptLine& line : run.Transcript())
            if (line.kind == "msgbox") boxes.push_back(line.text);
        EXPECT_EQ(boxes, std::vector<std::string>{expected}) << run.TranscriptText();
        const fs::path log = run.Root() / "TindrelError.log";
        EXPECT_NE(TindrelRun::ReadFile(log).find(expected), std::string::npos) << TindrelRun::ReadFile(log);
        EXPECT_EQ(TindrelRun::ReadFile(init), shipped);
        EXPECT_EQ(TempEntries(run), row.readOnly ? std::vector<std::string>{} : std::vector<std::string>{"filler"});
    }
}

// The copies are there while the program runs: a program killed (nothing
// can clean up after SIGKILL) leaves them, and the next start removes them.
TEST(WorkingCopiesWhileRunning, AreInTheTemporaryFolderUntilTheNextStartAfterAKill) {
    TindrelRun run;
    const fs::path data = run.Root() / "settings.xml";
    TindrelRun::WriteFile(data, "<TindrelData version=\"2.4.0\"><VID>7A31</VID></TindrelData>\n");
    run.KillAfter("@wait", 0);
    EXPECT_EQ(run.Run({data.string(), "-demo"}, {"@wait 60000"}), -1) << run.TranscriptText() << run.Stderr();
    EXPECT_TRUE(run.KilledAsAsked()) << run.Ending();
    // The init file's copy and the data file's.
    EXPECT_EQ(TempEntries(run).size(), 2u);
    EXPECT_EQ(run.Run({"-demo"}, {"@menu AdvancedForm/File/Quit"}), 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(TempEntries(run), std::vector<std::string>{});
}

// A start in another PID namespace that shares the temporary folder (a
// container, a sandbox) cannot see the running program's process, and keeps
// its copies all the same: they are known as held, not by a process number.
TEST(WorkingCopiesWhileRunning, AreKeptByAStartInAnotherPidNamespace) {
    const std::vector<std::string> launcher{"unshare", "--pid", "--fork", "--map-root-user"};
    std::string probe;
    for (const std::string& word : launcher) probe += word + " ";
    if (std::system((probe + "true >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "this machine gives no PID namespace of its own: " << probe << "failed";

    TindrelRun running;
    int runningCode = -2;
    std::thread first([&] { runningCode = running.Run({"-demo"}, {"@wait 60000"}, 90000); });
    // The init file's copy and the one the data file is saved from.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TempEntries(running).size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<std::string> copies = TempEntries(running);

    TindrelRun other;
    other.LaunchThrough(launcher);
    other.UnsetEnv("TMPDIR");
    other.SetEnv("TMPDIR=" + running.TempDir().string());
    const int otherCode = other.Run({"-demo"}, {"@menu AdvancedForm/File/Quit"});
    const std::vector<std::string> afterOther = TempEntries(running);
    const bool signalled = running.Signal(SIGTERM);
    first.join();

    EXPECT_EQ(copies.size(), 2u);
    EXPECT_EQ(otherCode, 0) << other.TranscriptText() << other.Stderr();
    EXPECT_EQ(afterOther, copies) << "the other start removed the running program's copies, or left its own";
    EXPECT_TRUE(signalled) << "the first program had ended before the other start was done";
    EXPECT_EQ(runningCode, -1) << running.TranscriptText() << running.Stderr();
    EXPECT_EQ(running.EndSignal(), SIGTERM) << running.Ending();
    EXPECT_EQ(TempEntries(running), std::vector<std::string>{});
}

// A logout, a service stop or Ctrl-C ends the program without a question,
// its copies removed and its data file as it was, and by the signal itself,
// so that a shell that started it stops too. The rows run a second time
// with this test program started as a shell starts a background job, SIGINT
// ignored (CTest row working_copies_e2e_sigint_ignored): the program must
// not inherit that.
TEST(WorkingCopiesAtASignal, AreGoneAndNothingElseChanged) {
    if (std::getenv("EXPECT_SIGINT_IGNORED")) {
        struct sigaction inherited {};
        ASSERT_EQ(::sigaction(SIGINT, nullptr, &inherited), 0);
        ASSERT_EQ(inherited.sa_handler, SIG_IGN) << "this row is meant to start with SIGINT ignored";
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TindrelRun run;
        const fs::path data = run.Root() / "settings.xml";
        const std::string bytes = "<TindrelData version=\"2.4.0\"><VID>7A31</VID></TindrelData>\n";
        TindrelRun::WriteFile(data, bytes);
        run.KillAfter("@wait", 0, signal);
        run.Run({data.string(), "-demo"}, {"@wait 60000"});
        EXPECT_EQ(run.EndSignal(), signal) << run.Ending() << "\n" << run.TranscriptText() << run.Stderr();
        EXPECT_EQ(TempEntries(run), std::vector<std::string>{}) << run.TranscriptText();
        EXPECT_EQ(TindrelRun::ReadFile(data), bytes);
        EXPECT_EQ(run.Transcript().back().kind, "action") << run.TranscriptText();
    }
}

} // namespace
} // namespace tdl::test
