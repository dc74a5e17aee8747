// The program started on the Wirelyn board in demo mode and driven by a UI
// script: the demo enclosure is chosen, a connector and an element picked,
// the value set and undone, the state dumped, and the program quit.
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

QJsonObject ReadJson(const fs::path& path) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(TindrelRun::ReadFile(path))).object();
}

// The pictures and help tips the build puts next to the program.
void CopyResources(const TindrelRun& run) {
    for (const char* folder : {"Images", "HelpTips"})
        fs::copy(fs::path(TINDREL_BIN_DIR) / folder, run.ProgramDir() / folder, fs::copy_options::recursive);
}

TEST(WirelynE2E, DemoRunEditsAnElementAndQuits) {
    TindrelRun run;
    CopyResources(run);
    const fs::path first = run.Root() / "first.json";
    const fs::path second = run.Root() / "second.json";
    const int code = run.Run({"-demo", "-wWirelyn"},
                             {"Gristan videoCage (0x32C3)",
                              "@node WIRELYN_Wizard Source2",
                              "@element WIRELYN_Wizard Color_Gain",
                              "@value WIRELYN_Wizard 40",
                              "@key WIRELYN_Wizard PageUp",
                              "@dump WIRELYN_Wizard " + first.string(),
                              "@item WIRELYN_Wizard Undo",
                              "@dump WIRELYN_Wizard " + second.string(),
                              "@item WIRELYN_Wizard Quit",
                              "No"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();

    const QJsonObject a = ReadJson(first);
    EXPECT_EQ(a["caption"].toString(), "Wirelyn Wizard");
    EXPECT_EQ(a["enclosure"].toString(), "Gristan videoCage (0x32C3)");
    EXPECT_EQ(a["connector"].toInt(), 2);
    EXPECT_EQ(a["element"].toString(), "Color_Gain");
    // Page Up raises by the large change: 255 / 50 = 5.
    EXPECT_EQ(a["slider"].toObject()["value"].toInt(), 45);
    EXPECT_EQ(a["slider"].toObject()["max"].toInt(), 255);
    EXPECT_EQ(a["valueText"].toString(), "45");
    EXPECT_EQ(a["undoValue"].toInt(), 40);
    EXPECT_TRUE(a["modified"].toBool());
    EXPECT_EQ(a["connectedPicture"].toString(), "demo_on_grey.jpg");
    EXPECT_EQ(a["helpTip"].toString(), "color_gain.rtf");
    EXPECT_TRUE(a["helpTipText"].toString().startsWith("Colour gain"));
    EXPECT_EQ(a["description"].toString(), "Gain of the colour signals");
    EXPECT_EQ(a["tree"].toArray().size(), 14);
    EXPECT_EQ(a["elements"].toArray().size(), 6);

    const QJsonObject b = ReadJson(second);
    EXPECT_EQ(b["slider"].toObject()["value"].toInt(), 40);
    EXPECT_EQ(b["undoValue"].toInt(), -1);
    EXPECT_FALSE(b["commands"].toObject()["Undo"].toObject()["enabled"].toBool());

    EXPECT_NE(run.Find("pick", "Gristan videoCage (0x32C3)"), nullptr) << run.TranscriptText();
    EXPECT_NE(run.Find("msgbox", "Save  file before closing?"), nullptr) << run.TranscriptText();
}

TEST(WirelynE2E, TarnHD15DemoEnclosureHasSixteenConnectorsPerSlot) {
    // The same wizard serves the Tarn-HD15 board; its demo enclosure is of product type 24.
    TindrelRun run;
    const fs::path dump = run.Root() / "tarn.json";
    const int code = run.Run({"-demo", "-wTarn-HD15"},
                             {"SorvikTarn videoCage (0x1234)", "@dump WIRELYN_Wizard " + dump.string(),
                              "@item WIRELYN_Wizard Quit"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    const QJsonObject d = ReadJson(dump);
    EXPECT_EQ(d["enclosureType"].toInt(), 24);
    EXPECT_EQ(d["tree"].toArray().size(), 2 + 3 * 16);
}

// Every way the program ends from the wizard. Closing the wizard unloads the
// other forms, which ends the application object that holds the wizard:
// nothing of the wizard may be used after that (run under the ASan build).
struct Ending {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> script;
    int exitCode;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class WirelynEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(WirelynEnding, EndsCleanlyWithItsExitCode) {
    const Ending& e = GetParam();
    TindrelRun run;
    CopyResources(run);
    run.SetEnv("CORVANE_COM1=" + (run.Root() / "no-such-port").string());
    const int code = run.Run(e.args, e.script);
    EXPECT_EQ(code, e.exitCode) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(run.Stderr().find("AddressSanitizer"), std::string::npos) << run.Stderr();
    EXPECT_EQ(run.Stderr().find("runtime error"), std::string::npos) << run.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WirelynEnding,
    ::testing::Values(
        Ending{"Quit", {"-demo", "-wWirelyn"}, {"Gristan videoCage (0x32C3)", "@item WIRELYN_Wizard Quit"}, 0},
        Ending{"QuitAfterAnEdit",
               {"-demo", "-wWirelyn"},
               {"Gristan videoCage (0x32C3)", "@value WIRELYN_Wizard 5", "@item WIRELYN_Wizard Quit", "No"},
               0},
        Ending{"CloseBox", {"-demo", "-wWirelyn"}, {"Gristan videoCage (0x32C3)", "@close WIRELYN_Wizard"}, 0},
        Ending{"CloseBoxAfterAnEdit",
               {"-demo", "-wWirelyn"},
               {"Gristan videoCage (0x32C3)", "@value WIRELYN_Wizard 5", "@close WIRELYN_Wizard", "No"},
               0},
        // The about box is recorded, not shown, and the wizard goes on.
        Ending{"QuitAfterVersionInfo",
               {"-demo", "-wWirelyn"},
               {"Gristan videoCage (0x32C3)", "@item WIRELYN_Wizard Version", "OK", "@item WIRELYN_Wizard Quit"},
               0},
        // Without -demo the board's link is the serial one; with no system on
        // the port the operator gives up in the no-communication window and
        // the failure box: the wizard exists, unshown, when the program ends.
        Ending{"NoSystemOnTheSerialPort", {"-wWirelyn"}, {"Cancel", "Cancel"}, 7}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tdl::test
