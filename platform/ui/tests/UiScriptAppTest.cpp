// Runs the scripted test window as a child process, as an outside check
// would run the program, and reads its transcript and exit code.
#include "ui/UiTranscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks the scripted UI from outside the process, where real exit codes and a real event loop can
// be seen. RunScript writes the script into the test's own directory, starts ui_script_app with
// environment variables naming the script and transcript, and polls until the program ends or has
// to be killed. It returns the exit code and the transcript lines as an AppRun, which the tests
// compare with the lines they expect. Those lines come from the menu commands and status reports
// of the test window, so the two have to be changed together.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The exit code is filled in only for a child that ended by itself, so -1 cannot be confused with
// a code the program returned.
struct AppRun {
    int exitCode = -1;   // -1: still running when the test gave up waiting (then killed)
    std::vector<std::string> lines;  // transcript
};

class UiScriptAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together give each test its own directory, also when several
        // test processes run at once.
        dir_ = fs::temp_directory_path() /
               ("ui_script_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a killed run with the same id may have left, so an old transcript cannot be
        // taken for this run's.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the app with the script; waits at most waitMs, then kills it.
    // Runs the app with the script until it ends. With settledAfter, a run
    // whose transcript has that many lines and that is still running 300 ms
    // later is killed and reported as still running.
    AppRun RunScript(const std::string& script, std::vector<std::string> extraEnv = {},
                  std::vector<std::string> args = {}, std::size_t settledAfter = 0) {
        const fs::path scriptPath = dir_ / "script.txt";
        const fs::path transcriptPath = dir_ / "transcript.txt";
        // The temporary stream is closed at the end of this statement, so the whole script is on
        // disk before the child starts.
        std::ofstream(scriptPath) << script;
        std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "TINDREL_UI_SCRIPT=" + scriptPath.string(),
                                        "TINDREL_UI_TRANSCRIPT=" + transcriptPath.string()};
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            // Settings of the same names in the outer environment are left out, since a second
            // entry could win over the ones above and lead the child to another script or a
            // visible display. Everything else is passed on.
            if (v.rfind("TINDREL_UI_", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.push_back(v);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        const std::string program = std::string(TINDREL_BIN_DIR) + "/ui_script_app";
        // The pointer arrays built from here on point into `program`, `args` and `env`, so none of
        // these may change before the spawn.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);

        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Starts the child in the test's directory, so that a relative file name in a script, like
        // the picture of @shot, is written there and removed with it. The test's own working
        // directory stays as it is.
        posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
        EXPECT_EQ(0, posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()));
        posix_spawn_file_actions_destroy(&actions);

        AppRun run;
        int status = 0;
        using Clock = std::chrono::steady_clock;
        // A guard against a child that hangs. It is well above the 25 seconds of the window's
        // longest wait.
        auto deadline = Clock::now() + std::chrono::seconds(30);
        std::optional<Clock::time_point> settled;
        for (;;) {
            // Does not block: 0 means the child still runs, which leaves room to look at the
            // transcript and the clock.
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                // A child killed by a signal is given 128 plus the signal's number, as a shell
                // does: an abort, signal 6, shows as 134 and not as one of the program's codes.
                run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            // Noted only once, so the 300 ms count from the first moment enough lines were there.
            // With settledAfter at 0 the transcript is not looked at during the run.
            if (settledAfter && !settled && ReadLines(transcriptPath).size() >= settledAfter)
                settled = Clock::now();
            // Ends the run on either limit. The blocking waitpid after the kill collects the
            // child, and leaving by this way keeps the exit code at -1.
            if (Clock::now() > deadline || (settled && Clock::now() - *settled > std::chrono::milliseconds(300))) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Read once the child is gone, so nothing is added any more. Lines it wrote during the 300
        // ms are included, and a test expecting fewer will notice them.
        run.lines = ReadLines(transcriptPath);
        return run;
    }

    static std::vector<std::string> ReadLines(const fs::path& path) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Puts the transcript into failure messages, one entry to a line, because a failed comparison
    // of vectors is hard to read.
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const auto& l : lines)
            all += l + "\n";
        return all;
    }

    fs::path dir_;
};

TEST_F(UiScriptAppTest, AnswersEveryKindOfPromptAndWritesTheTranscript) {
    // Lines starting with "@" are actions; the ones between them answer the prompt that the action
    // opened. Two answers are empty lines with different effects: for Input an empty text, for
    // Save a cancelled dialog. The second answer after Retry & Help is needed because Help leaves
    // the box open.
    const std::string script =
        "@menu MainForm/Prompts/Message\n"
        "OK\n"
        "@menu MainForm/Prompts/Yes or No\n"
        "no\n"
        "@menu MainForm/Prompts/Yes, No or Cancel\n"
        "Cancel\n"
        "@menu MainForm/Prompts/Retry & Help\n"
        "Help\n"
        "Retry\n"
        "@menu MainForm/Prompts/Input\n"
        "0x00A1B2 \n"
        "@menu MainForm/Prompts/Input\n"
        "\n"
        "@menu MainForm/Prompts/Open\n"
        "sub/data\n"
        "@menu MainForm/Prompts/Save\n"
        "\n"
        "@menu MainForm/Prompts/Pick\n"
        "Gristan cage1 (0x1234)\n"
        "@menu MainForm/Prompts/Help Contents\n"
        "@menu MainForm/Prompts/Busy\n"
        "@wait 30\n"
        "@count 3\n"
        "@close MainForm\n";
    AppRun run = RunScript(script);
    EXPECT_EQ(0, run.exitCode);
    // The whole transcript in order, so an extra line fails as well as a missing one. Entries with
    // less to say keep their four fields, hence the tab at the end of the status lines. The pick
    // entry holds the prompt and all items in one field, joined by escaped line breaks. The "no"
    // of the script appears as "No", the name of the button.
    const std::vector<std::string> expected = {
        "action\t@menu\tMainForm/Prompts/Message\t",
        "msgbox\t\tPlain message\tOK",
        "action\t@menu\tMainForm/Prompts/Yes or No\t",
        "msgbox\tQuestion\tSave x.xml file before closing\tNo",
        "status\tMainForm\tgot No\t",
        "action\t@menu\tMainForm/Prompts/Yes, No or Cancel\t",
        "msgbox\t\tThree ways\tCancel",
        "status\tMainForm\tgot Cancel\t",
        "action\t@menu\tMainForm/Prompts/Retry & Help\t",
        "msgbox\tCommunication Failure\tUnable to establish communication on Demo device\tHelp",
        "help\tTindrel.hlp\t1\t3002",
        "msgbox\tCommunication Failure\tUnable to establish communication on Demo device\tRetry",
        "status\tMainForm\tgot Retry\t",
        "action\t@menu\tMainForm/Prompts/Input\t",
        "input\tKynet ID\tEnter the KynetID:\\t(tab)\t0x00A1B2 ",
        "status\tMainForm\tgot [0x00A1B2 ]\t",
        "action\t@menu\tMainForm/Prompts/Input\t",
        "input\tKynet ID\tEnter the KynetID:\\t(tab)\t",
        "status\tMainForm\tgot []\t",
        "action\t@menu\tMainForm/Prompts/Open\t",
        "open\t\t/tmp\t/tmp/sub/data.xml",
        "status\tMainForm\tgot [/tmp/sub/data.xml]\t",
        "action\t@menu\tMainForm/Prompts/Save\t",
        "save\tSave As\t/tmp\t",
        "status\tMainForm\tgot [<cancel>]\t",
        "action\t@menu\tMainForm/Prompts/Pick\t",
        "pick\tBrowse\tPick one\\nGristan videoCage (0x32C3)\\nGristan cage1 (0x1234)\tGristan cage1 (0x1234)",
        "status\tMainForm\tgot [1]\t",
        "action\t@menu\tMainForm/Prompts/Help Contents\t",
        "help\tTindrel.hlp\t11\t0",
        "action\t@menu\tMainForm/Prompts/Busy\t",
        "status\tMainForm\tbusy 1\t",
        "status\tMainForm\tbusy 0\t",
        "action\t@wait\t30\t",
        "action\t@count\t3\t",
        "status\tMainForm\tcount 3\t",
        "action\t@close\tMainForm\t",
        "status\tMainForm\tclosing, operator yes, ending no\t",
    };
    EXPECT_EQ(expected, run.lines) << Joined(run.lines);
}

TEST_F(UiScriptAppTest, WhileAWaitRunsOnlyCancelAndWaitLinesAreTaken) {
    // The line after the command waits for its wait to end, however long.
    AppRun run = RunScript("@menu MainForm/Waits/Short Wait\n@count after\n@menu MainForm/File/Quit\n");
    EXPECT_EQ(run.exitCode, 0) << Joined(run.lines);
    // Looks up single lines instead of comparing everything, since the progress lines depend on
    // how fast the run goes.
    const auto ended = std::find(run.lines.begin(), run.lines.end(), "status\tMainForm\twait ended\t");
    const auto counted = std::find(run.lines.begin(), run.lines.end(), "status\tMainForm\tcount after\t");
    ASSERT_NE(ended, run.lines.end()) << Joined(run.lines);
    // Both iterators belong to the same vector, so the smaller one is the earlier line: the count
    // came after the wait had ended.
    EXPECT_LT(ended, counted) << Joined(run.lines);
    // The window first appears after 300 ms, when no whole second has passed, so its first entry
    // says 0 s.
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "progress\tWaitForm\tWaiting for the test\t0 s"),
              run.lines.end())
        << Joined(run.lines);

}

TEST_F(UiScriptAppTest, CancelPressesTheCancelOfTheWaitWindowOnceItIsUp) {
    // @cancel comes up about 100 ms into the wait, but the window only appears at 300 ms. The
    // action therefore has to be held for some 200 ms, not failed at once; the expected order,
    // progress before cancel, shows that it was. @count follows the report of the cancelled wait.
    AppRun run = RunScript("@menu MainForm/Waits/Long Wait\n@wait 100\n@cancel WaitForm\n@count after\n"
                    "@menu MainForm/File/Quit\n");
    EXPECT_EQ(run.exitCode, 0) << Joined(run.lines);
    const std::vector<std::string> expected = {
        "progress\tWaitForm\tWaiting for the test\t0 s", "action\t@cancel\tWaitForm\t",
        "progress\tWaitForm\tWaiting for the test\tCancel", "status\tMainForm\twait cancelled\t",
        "action\t@count\tafter\t"};
    // Keeps just the lines of interest in the order they came, repeats included. The wait loop
    // calls Show about every 20 ms, so the comparison also proves that an unchanged "0 s" is
    // written only once.
    std::vector<std::string> seen;
    for (const auto& line : run.lines)
        if (std::find(expected.begin(), expected.end(), line) != expected.end()) seen.push_back(line);
    EXPECT_EQ(seen, expected) << Joined(run.lines);

}

TEST_F(UiScriptAppTest, CancelWithoutAWaitWindowFailsTheRun) {
    // No wait was started, so the window can never come up; holding the action has to end in a
    // failure with its reason.
    AppRun run = RunScript("@cancel WaitForm\n");
    EXPECT_EQ(run.exitCode, 70) << Joined(run.lines);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "action\t@cancel\tWaitForm\tFAILED: no wait window WaitForm is up");
}

TEST_F(UiScriptAppTest, ShotWritesAPictureOfTheWindow) {
    // The first word names the window and all the rest is the file name, which may hold spaces.
    // The name is relative, so the picture lands in dir_, the child's working directory.
    AppRun run = RunScript("@shot MainForm main window.png\n@close MainForm\n");
    EXPECT_EQ(0, run.exitCode) << Joined(run.lines);
    std::ifstream png(dir_ / "main window.png", std::ios::binary);
    char head[8] = {};
    png.read(head, 8);
    // Compares the eight bytes every PNG starts with. The lengths are given because `head` has no
    // terminating NUL.
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), std::string(head, 8));
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ("action\t@shot\tMainForm main window.png\t", run.lines.front());
}

// Every way a script can fail ends the run with code 70; the last line says why.
TEST_F(UiScriptAppTest, ScriptFaultsEndTheRunWithCode70) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> env;
        std::vector<std::string> args;
        std::string lastLine;
    };
    // The last line takes one of three forms. A prompt left without a usable answer ends in
    // NO-ANSWER, whatever the cause, so the first four cases expect the same text. An action that
    // cannot be done ends in FAILED and its reason. An answer nobody asks for ends in NO-PROMPT,
    // but only after a timeout, which that case cuts to 200 ms through its environment.
    const std::vector<Case> cases = {
        {"script runs out", "@menu MainForm/Prompts/Yes or No\n", {}, {},
         "msgbox\tQuestion\tSave x.xml file before closing\tNO-ANSWER"},
        {"action where an answer is needed", "@menu MainForm/Prompts/Yes or No\n@close MainForm\n", {}, {},
         "msgbox\tQuestion\tSave x.xml file before closing\tNO-ANSWER"},
        {"answer that is no button of the box", "@menu MainForm/Prompts/Yes or No\nCancel\n", {}, {},
         "msgbox\tQuestion\tSave x.xml file before closing\tNO-ANSWER"},
        {"Help on a box without help", "@menu MainForm/Prompts/Yes or No\nHelp\n", {}, {},
         "msgbox\tQuestion\tSave x.xml file before closing\tNO-ANSWER"},
        {"item that is not offered", "@menu MainForm/Prompts/Pick\nGristan\n", {}, {},
         "pick\tBrowse\tPick one\\nGristan videoCage (0x32C3)\\nGristan cage1 (0x1234)\tNO-ANSWER"},
        {"prompt before the loop with an empty script", "", {}, {"--prompt-at-start"},
         "msgbox\t\tBefore the event loop\tNO-ANSWER"},
        {"menu that does not exist", "@menu MainForm/Nope/Item\n", {}, {},
         "action\t@menu\tMainForm/Nope/Item\tFAILED: no menu item MainForm/Nope"},
        {"hidden menu item", "@menu MainForm/Windows/Hidden Item\n", {}, {},
         "action\t@menu\tMainForm/Windows/Hidden Item\tFAILED: menu item MainForm/Windows/Hidden Item is hidden or disabled"},
        {"menu of a window behind a modal dialog", "@menu MainForm/Windows/Nested Dialog\n@menu MainForm/File/Quit\n",
         {}, {}, "action\t@menu\tMainForm/File/Quit\tFAILED: MainForm is blocked by the modal window NestedDialog"},
        {"window that does not exist", "@close Nowhere\n", {}, {},
         "action\t@close\tNowhere\tFAILED: no shown window Nowhere"},
        {"unknown action", "@bogus 1\n", {}, {}, "action\t@bogus\t1\tFAILED: unknown action @bogus"},
        {"bad wait", "@wait soon\n", {}, {}, "action\t@wait\tsoon\tFAILED: @wait needs a number of milliseconds"},
        {"answer that no prompt takes", "Yes\n", {"UI_TEST_ANSWER_TIMEOUT_MS=200"}, {}, "script\t\tYes\tNO-PROMPT"},
    };
    // Each case is a process of its own with the script written anew. The trace names the case, as
    // the failing lines alone could fit several of them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppRun run = RunScript(c.script, c.env, c.args);
        EXPECT_EQ(70, run.exitCode);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(c.lastLine, run.lines.back()) << Joined(run.lines);
    }
}

TEST_F(UiScriptAppTest, EndProgramInsideNestedDialogsClosesAllAndExitsWithItsCode) {
    // End On Close first makes the main window's close handler ask for exit code 5. The script
    // then goes two dialogs deep and ends the program from the inner one, with two exec() calls
    // still on the stack.
    AppRun run = RunScript(
        "@menu MainForm/Windows/End On Close\n"
        "@menu MainForm/Windows/Nested Dialog\n"
        "@menu NestedDialog/Actions/Ask\n"
        "OK\n"
        "@menu NestedDialog/Actions/Inner Dialog\n"
        "@menu InnerDialog/Actions/End 42\n");
    // The code of the first EndProgram call, not the 5 that the close handler asks for while the
    // program is already ending.
    EXPECT_EQ(42, run.exitCode);
    const std::vector<std::string> expected = {
        "action\t@menu\tMainForm/Windows/End On Close\t",
        "action\t@menu\tMainForm/Windows/Nested Dialog\t",
        "action\t@menu\tNestedDialog/Actions/Ask\t",
        "msgbox\t\tInside NestedDialog\tOK",
        "status\tNestedDialog\tgot OK\t",
        "action\t@menu\tNestedDialog/Actions/Inner Dialog\t",
        "action\t@menu\tInnerDialog/Actions/End 42\t",
        // Closed by the program, not the operator; the EndProgram(5) of its
        // close handler does not replace the code; nothing after EndProgram
        // runs, so the dialogs never report their end.
        "status\tMainForm\tclosing, operator no, ending yes\t",
    };
    EXPECT_EQ(expected, run.lines) << Joined(run.lines);
}

TEST_F(UiScriptAppTest, CloseReachesAModalDialogAndQuitEndsWithZero) {
    // Quit comes from the main window's menu, which cannot be used while the dialog is open. That
    // it works here shows the dialog's loop had really ended.
    AppRun run = RunScript(
        "@menu MainForm/Windows/Nested Dialog\n"
        "@close NestedDialog\n"
        "@menu MainForm/File/Quit\n");
    EXPECT_EQ(0, run.exitCode);
    const std::vector<std::string> expected = {
        "action\t@menu\tMainForm/Windows/Nested Dialog\t",
        "action\t@close\tNestedDialog\t",
        "status\tNestedDialog\tclosed with 0\t",
        "action\t@menu\tMainForm/File/Quit\t",
        "status\tMainForm\tclosing, operator no, ending yes\t",
    };
    EXPECT_EQ(expected, run.lines) << Joined(run.lines);
}

TEST_F(UiScriptAppTest, UnloadAllFormsKeepsTheWindowGivenAndItsOwner) {
    // Unload Others is called from the nested dialog with the second window open beside it. Only
    // the second window may close; the dialog and the main window behind it must still be there
    // for the two @close lines, which would fail the run otherwise.
    AppRun run = RunScript(
        "@menu MainForm/Windows/Second Window\n"
        "@menu MainForm/Windows/Nested Dialog\n"
        "@menu NestedDialog/Actions/Unload Others\n"
        "@close NestedDialog\n"
        "@close MainForm\n");
    EXPECT_EQ(0, run.exitCode);
    const std::vector<std::string> expected = {
        "action\t@menu\tMainForm/Windows/Second Window\t",
        "action\t@menu\tMainForm/Windows/Nested Dialog\t",
        "action\t@menu\tNestedDialog/Actions/Unload Others\t",
        "status\tSecondForm\tclosing\t",
        "action\t@close\tNestedDialog\t",
        "status\tNestedDialog\tclosed with 0\t",
        "action\t@close\tMainForm\t",
        "status\tMainForm\tclosing, operator yes, ending no\t",
    };
    // The second window deletes itself on close, once back in an event loop.
    auto lines = run.lines;
    // The place of this line depends on when the event loop gets to the deletion, so it is checked
    // for on its own and taken out before the rest is compared in order.
    auto deleted = std::find(lines.begin(), lines.end(), "status\tSecondForm\tdeleted\t");
    // Has to stop the test when the line is missing, because erasing the end iterator is
    // undefined.
    ASSERT_NE(lines.end(), deleted) << Joined(run.lines);
    lines.erase(deleted);
    EXPECT_EQ(expected, lines) << Joined(run.lines);
}

TEST_F(UiScriptAppTest, AfterTheLastLineTheProgramWaitsLikeAnIdleOperator) {
    // The 2 is the number of lines the script produces, the action and its status report. Once
    // they are there the program gets 300 ms more, in which it must neither end nor write
    // anything.
    AppRun run = RunScript("@count 1\n", {}, {}, 2);
    EXPECT_EQ(-1, run.exitCode);  // still running: the test had to end it
    EXPECT_EQ((std::vector<std::string>{"action\t@count\t1\t", "status\tMainForm\tcount 1\t"}), run.lines);
}

} // namespace
