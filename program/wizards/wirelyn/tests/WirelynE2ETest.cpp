// The program started on the Wirelyn board in demo mode and driven by a UI
// script: the demo enclosure is chosen, a connector and an element picked,
// the value set and undone, the state dumped, and the program quit.
#include "ReadJson.h"
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// The device chooser that opens the wizard: its title, its prompt, then the
// demo enclosures, one per line.
void ExpectDeviceChooser(const TindrelRun& run, const std::string& enclosures) {
    const TranscriptLine* pick = run.Find("pick", enclosures);
    ASSERT_NE(pick, nullptr) << run.TranscriptText();
    EXPECT_EQ(pick->title, "Select Device");
    EXPECT_EQ(pick->text, "Select the enclosure to connect to:\n" + enclosures);
}

// The pictures and help tips the build puts next to the program.
TEST(WirelynE2E, DemoRunEditsAnElementAndQuits) {
    TindrelRun run;
    run.CopyWizardResources();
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

    ExpectDeviceChooser(run, "Gristan videoCage (0x32C3)\nGristan cage1 (0x1234)");
    EXPECT_NE(run.Find("msgbox", "Save the settings to a new file before closing?"), nullptr) << run.TranscriptText();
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
    ExpectDeviceChooser(run, "SorvikTarn videoCage (0x1234)\nSorvikTarn cage1 (0xc234)");
}

} // namespace
} // namespace tdl::test
