// Long waits on a silent node, run as the operator meets them: the program
// against the simulated node program on a pseudo-terminal, with the scripted
// UI. The query-progress window comes up while the request is still under
// way, and its Cancel stops what the command still had to send: the node's
// journal shows nothing after the request that was under way. A termination
// signal during such a wait ends the program at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ComNode.h"
#include "NodeCommandWhen.h"
#include "TindrelRun.h"

namespace tdl::test {
namespace {

bool IsRequest(const std::string& line, const std::string& name) {
    return line.find("\"name\":\"" + name + "\"") != std::string::npos;
}

size_t Count(const std::vector<std::string>& lines, const std::string& name) {
    size_t n = 0;
    for (const auto& line : lines) n += IsRequest(line, name) ? 1 : 0;
    return n;
}

// The journal lines after the last line that `starts` recognises.
std::vector<std::string> After(const std::vector<std::string>& lines, const std::function<bool(const std::string&)>& starts) {
    size_t from = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (starts(lines[i])) from = i + 1;
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end()};
}

// The node falls silent once the program sits in the script's "@wait 2500":
// between two commands, never in the middle of an exchange.
constexpr char kQuietPoint[] = "action\t@wait\t2500\t";

bool AtQuietPoint(const TindrelRun& run) {
    return TindrelRun::ReadFile(run.Root() / "transcript.txt").find(kQuietPoint) != std::string::npos;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string address;
    std::vector<std::string> setup;          // control lines for the node before the run
    bool silentFromStart;                     // else silent from the script's "@wait 2500" on
    std::vector<std::string> script;
    std::string cancelledWait;               // what the cancelled window said it waited for
    // The journal after the run; checks that nothing was sent after the
    // request that was under way when the operator cancelled.
    std::function<void(const std::vector<std::string>&)> journalCheck;
};

TEST(LinkWaitE2E, TheWaitWindowComesUpWhileTheRequestRunsAndCancelStopsWhatIsLeft) {
    const Case cases[] = {
        {"Wirelyn: Restore Current System Settings (reboot, then pings)",
         {"-wWirelyn"},
         "123456",
         {"identity E videoCage", "slots 0 50336 0"},
         false,
         {"OK", "@node WIRELYN_Wizard Source6", "@wait 2500",
          "@item WIRELYN_Wizard RestoreFlash", "@cancel QueryProgress", "OK", "@item WIRELYN_Wizard Quit"},
         "Rebooting 0x123456",
         [](const std::vector<std::string>& j) {
             EXPECT_EQ(Count(j, "reboot"), 1u);
             const auto after = After(j, [](const std::string& l) { return IsRequest(l, "reboot"); });
             EXPECT_TRUE(after.empty()) << "no ping after the Cancel: " << ::testing::PrintToString(after);
         }},
        {"Fendra: start on a silent node",
         {"-wTarnex-HD15"},
         "301",
         {},
         true,
         // The advanced view connects to the board at start and reads it; then
         // the wizard reads its first element. Each command waits on the node
         // and each wait is cancelled; the wizard's retry question is answered
         // Cancel.
         {"@cancel QueryProgress", "OK", "@cancel QueryProgress", "Cancel", "@wait 200", "@close Fendra_Wizard"},
         "Connecting to 0x301",
         [](const std::vector<std::string>& j) {
             const auto to = [&j](const char* destination) {
                 size_t n = 0;
                 for (const auto& l : j)
                     n += IsRequest(l, "device-info") && l.find(destination) != std::string::npos ? 1 : 0;
                 return n;
             };
             EXPECT_EQ(to("\"destination\":\"0x00000301\""), 2u) << "one connect attempt per command";
             EXPECT_EQ(to("\"destination\":\"0x00000333\""), 0u) << "the view's read stopped with the Cancel";
             EXPECT_EQ(Count(j, "ping"), 0u);
             EXPECT_EQ(Count(j, "sigproc-get"), 0u);
         }},
        {"Fendra: an element chosen while the node is silent",
         {"-wTarnex-HD15"},
         "301",
         {},
         false,
         {"@element Fendra_Wizard Brightness", "@wait 2500", "@element Fendra_Wizard Contrast",
          "@cancel QueryProgress", "@wait 200", "@close Fendra_Wizard"},
         "Reading parameter 5 of 0x301",
         [](const std::vector<std::string>& j) {
             const auto after = After(j, [](const std::string& l) {
                 return IsRequest(l, "sigproc-get") && l.find("\"paramID\":5,") != std::string::npos;
             });
             EXPECT_TRUE(after.empty()) << ::testing::PrintToString(after);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TindrelRun run;
        run.CopyWizardResources();
        ComNode node(run, 1, c.address);
        for (const auto& line : c.setup) ASSERT_TRUE(node.process->Command(line)) << line;
        if (c.silentFromStart) {
            ASSERT_TRUE(node.process->Command("mode silent"));
        }
        std::unique_ptr<NodeCommandWhen> silencer;
        if (!c.silentFromStart)
            silencer = std::make_unique<NodeCommandWhen>(*node.process, [&] { return AtQuietPoint(run); }, "mode silent");
        const int code = run.Run(c.args, c.script, 120000);
        if (silencer) silencer->Stop();
        ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();

        // The window came up with what the link waited for, within about a
        // second of the request, while that request was under way, and the
        // operator's Cancel was taken.
        const TranscriptLine* shown = nullptr;
        const TranscriptLine* cancelled = nullptr;
        for (const auto& line : run.Transcript()) {
            if (line.kind != "progress" || line.text != c.cancelledWait) continue;
            if (line.answer == "Cancel") {
                cancelled = &line;
            } else if (!shown && !cancelled) {
                shown = &line;
            }
        }
        ASSERT_NE(shown, nullptr) << run.TranscriptText();
        EXPECT_EQ(shown->title, "QueryProgress");
        const int seconds = std::stoi(shown->answer);
        EXPECT_GE(seconds, 1) << shown->answer;
        EXPECT_LE(seconds, 2) << shown->answer;
        ASSERT_NE(cancelled, nullptr) << run.TranscriptText();
        c.journalCheck(node.Lines());
    }
}

size_t DeviceInfoTo(const std::vector<std::string>& journal, const std::string& address) {
    size_t n = 0;
    for (const auto& l : journal)
        n += IsRequest(l, "device-info") && l.find("\"destination\":\"" + address + "\"") != std::string::npos ? 1 : 0;
    return n;
}

size_t Asked(const TindrelRun& run, const std::string& text) {
    size_t n = 0;
    for (const auto& line : run.Transcript()) n += line.kind == "msgbox" && line.text == text ? 1 : 0;
    return n;
}

// Without touching the wait window: once the operator has answered Cancel
// to the retry question, or No to going on with the serial settings, the
// rest of the command sends nothing and asks nothing again.
TEST(LinkWaitE2E, AfterTheOperatorAnswersCancelOrNoNothingMoreIsTried) {
    {
        SCOPED_TRACE("Fendra: start on a silent node, the retry question cancelled");
        TindrelRun run;
        run.CopyWizardResources();
        ComNode node(run, 1, "301");
        ASSERT_TRUE(node.process->Command("mode silent"));
        const int code = run.Run({"-wTarnex-HD15"}, {"OK", "Cancel", "@wait 200", "@close Fendra_Wizard"}, 120000);
        ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
        EXPECT_EQ(Asked(run, "Unable to establish communication with Tarnex-HD15"), 1u) << run.TranscriptText();
        // The advanced view's connect at start; the wizard's quick check and
        // full check, one attempt each, before its question. None after it.
        EXPECT_EQ(DeviceInfoTo(node.Lines(), "0x00000301"), 3u);
        EXPECT_EQ(Count(node.Lines(), "sigproc-set"), 0u);
    }
    {
        SCOPED_TRACE("Wirelyn: serial settings that do not reach the board, then No");
        TindrelRun run;
        run.CopyWizardResources();
        ComNode node(run, 1, "123456");
        ASSERT_TRUE(node.process->Command("identity E videoCage"));
        ASSERT_TRUE(node.process->Command("slots 0 50336 0"));
        NodeCommandWhen silencer(*node.process, [&] { return AtQuietPoint(run); }, "mode silent");
        // Disable COM lets the link go; the settings check then finds no
        // enclosure; the operator cancels its retry and answers No.
        const int code = run.Run({"-wWirelyn"},
                                 {"OK", "@node WIRELYN_Wizard Source6", "@wait 2500", "@item WIRELYN_Wizard Enable_DisableCOM",
                                  "@item WIRELYN_Wizard SerialPortSettings", "COM1 9600 keep", "Cancel", "No",
                                  "@wait 200", "@item WIRELYN_Wizard Quit"},
                                 120000);
        silencer.Stop();
        ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
        EXPECT_EQ(Asked(run, "Unable to establish communication with Wirelyn"), 1u) << run.TranscriptText();
        const auto journal = node.Lines();
        // After the last read that the node answered: the settings check's
        // one attempt (a ping of the enclosure the link had), and nothing
        // after the operator's No.
        const auto after = After(journal, [](const std::string& l) { return IsRequest(l, "sigproc-get"); });
        ASSERT_EQ(after.size(), 1u) << ::testing::PrintToString(after);
        EXPECT_TRUE(IsRequest(after[0], "ping")) << after[0];
        EXPECT_NE(after[0].find("\"destination\":\"0x00123456\""), std::string::npos) << after[0];
    }
}

// A logout, a service stop or Ctrl-C while a wizard waits on a silent node
// (the advanced view's connect at start, the wait window up) ends the
// program by that signal after its clean-up, well before the
// request's time-out, and its working copies are gone. Under Qt's own event
// dispatcher (QT_NO_GLIB) the wait's event serving leaves the signal's
// notice for later, as it does for device notices; under GLib's it does not.
TEST(LinkWaitE2E, ATerminationSignalDuringTheWaitEndsTheProgramAtOnce) {
    const struct {
        int signal;
        bool qtDispatcher;
    } rows[] = {{SIGTERM, false}, {SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}};
    for (const auto& row : rows) {
        const std::string name = std::string(strsignal(row.signal)) + (row.qtDispatcher ? ", QT_NO_GLIB" : "");
        SCOPED_TRACE(name);
        TindrelRun run;
        run.CopyWizardResources();
        if (row.qtDispatcher) run.SetEnv("QT_NO_GLIB=1");
        ComNode node(run, 1, "301");
        ASSERT_TRUE(node.process->Command("mode silent"));
        run.KillAfter("progress\tQueryProgress\t", 0, row.signal);
        run.Run({"-wTarnex-HD15"}, {"@wait 60000"}, 60000);
        ASSERT_EQ(run.EndSignal(), row.signal) << run.Ending() << "\n" << run.TranscriptText() << run.Stderr();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(run.SinceMark());
        std::printf("%s: ended %lld ms after the signal\n", name.c_str(), static_cast<long long>(took.count()));
        // The bound is there to tell an ending at the signal from one that
        // waited for the request's time-out (7 s), not to time the ending:
        // well under 7 s, and far above what an ending takes under every
        // build (the ASan build's leak check of the whole program alone took
        // 2.1 s on a loaded machine).
        EXPECT_LT(took, std::chrono::milliseconds(4000));
        // The signal came while the link waited for the board.
        EXPECT_NE(run.Find("progress", "Connecting to 0x301"), nullptr) << run.TranscriptText();
        EXPECT_TRUE(std::filesystem::is_empty(run.TempDir())) << "working copies left";
    }
}

} // namespace
} // namespace tdl::test
