// Every way the program ends from a wizard, run as a process with a UI
// script. Closing a wizard unloads the other forms, which ends the
// application object that holds the wizard: nothing of the wizard may be used
// after that. Run it under the ASan build too, where a use after free fails it.
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <ostream>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

struct Ending {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> script;
    int exitCode;
    const char* recorded = "";  // a kind of prompt the transcript must hold ("" none)
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class WizardEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(WizardEnding, EndsCleanlyWithItsExitCode) {
    const Ending& e = GetParam();
    TindrelRun run;
    // The pictures and help tips the build puts next to the program.
    for (const char* folder : {"Images", "HelpTips"})
        fs::copy(fs::path(TINDREL_BIN_DIR) / folder, run.ProgramDir() / folder, fs::copy_options::recursive);
    run.SetEnv("CORVANE_COM1=" + (run.Root() / "no-such-port").string());
    const int code = run.Run(e.args, e.script);
    EXPECT_EQ(code, e.exitCode) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(run.Stderr().find("AddressSanitizer"), std::string::npos) << run.Stderr();
    EXPECT_EQ(run.Stderr().find("runtime error"), std::string::npos) << run.Stderr();
    if (*e.recorded) {
        EXPECT_NE(run.Find(e.recorded, ""), nullptr) << run.TranscriptText();
    }
}

const std::string kWirelynEnclosure = "Gristan videoCage (0x32C3)";

INSTANTIATE_TEST_SUITE_P(
    Endings, WizardEnding,
    ::testing::Values(
        Ending{"WirelynQuit", {"-demo", "-wWirelyn"}, {kWirelynEnclosure, "@item WIRELYN_Wizard Quit"}, 0},
        Ending{"WirelynQuitAfterAnEdit",
               {"-demo", "-wWirelyn"},
               {kWirelynEnclosure, "@value WIRELYN_Wizard 5", "@item WIRELYN_Wizard Quit", "No"},
               0},
        Ending{"WirelynCloseBox", {"-demo", "-wWirelyn"}, {kWirelynEnclosure, "@close WIRELYN_Wizard"}, 0},
        Ending{"WirelynCloseBoxAfterAnEdit",
               {"-demo", "-wWirelyn"},
               {kWirelynEnclosure, "@value WIRELYN_Wizard 5", "@close WIRELYN_Wizard", "No"},
               0},
        Ending{"WirelynCloseBoxWithTheAdvancedViewOpen",
               {"-demo", "-wWirelyn"},
               {kWirelynEnclosure, "@item WIRELYN_Wizard AdvancedView", "@close WIRELYN_Wizard"},
               0},
        // The about box is recorded, not shown, and the wizard goes on.
        Ending{"WirelynQuitAfterVersionInfo",
               {"-demo", "-wWirelyn"},
               {kWirelynEnclosure, "@item WIRELYN_Wizard Version", "OK", "@item WIRELYN_Wizard Quit"},
               0,
               "window"},
        // Without -demo the board's link is the serial one; the port does not
        // open (the operator is told why), and the operator gives up in the
        // no-communication window and the failure box: the wizard exists,
        // unshown, when the program ends.
        Ending{"WirelynNoSystemOnTheSerialPort", {"-wWirelyn"}, {"OK", "Cancel", "Cancel"}, 7},
        Ending{"PelderQuit", {"-demo", "-wPelder"}, {"@item PELDER_Wizard Quit"}, 0},
        Ending{"PelderCloseBox", {"-demo", "-wPelder"}, {"@close PELDER_Wizard"}, 0},
        Ending{"PelderCloseBoxWithTheAdvancedViewOpen",
               {"-demo", "-wPelder"},
               {"@item PELDER_Wizard AdvancedView", "@close PELDER_Wizard"},
               0},
        Ending{"PelderQuitAfterVersionInfo",
               {"-demo", "-wPelder"},
               {"@item PELDER_Wizard Version", "OK", "@item PELDER_Wizard Quit"},
               0,
               "window"},
        // No board on USB: the operator cancels the communication-failure box.
        Ending{"PelderNoBoard", {"-wPelder"}, {"Cancel"}, 7}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tdl::test
