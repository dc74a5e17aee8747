// The program started on the Pelder and Lorvet boards and driven by UI
// scripts: without a board, on the demo device through the Lorvet tree,
// the resolution and refresh menus with undo, contrast with its question and
// a value set in the advanced view, and a data file saved and opened again.
#include "ReadJson.h"
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// A register row of the advanced view's dump: its hexadecimal text.
std::string Row(const QJsonObject& advanced, const std::string& name) {
    // The first row with the name wins, so a list holding the same row twice is no problem.
    for (const auto& row : advanced["rows"].toArray())
        if (row.toObject()["name"].toString().toStdString() == name) return row.toObject()["value"].toString().toStdString();
    // No hexadecimal text equals this word, so an absent row fails the comparison with a readable
    // message.
    return "missing";
}

// An absent name gives -1, which no register byte can equal, so a misspelt register fails the test
// and does not pass as 0.
int Register(const QJsonObject& wizard, const char* name) { return wizard["registers"].toObject()[name].toInt(-1); }

TEST(PelderE2E, WithoutABoardTheCommunicationFailureBoxEndsTheProgramWith7) {
    TindrelRun run;
    // Leaving out "-demo" is what provokes the failure. The two answers are used in order: Help
    // must leave a help line with 3002 in the transcript, and Cancel then ends the run with code
    // 7.
    const int code = run.Run({"-wPelder"}, {"Help", "Cancel"});
    EXPECT_EQ(code, 7) << run.TranscriptText() << run.Stderr();
    const TranscriptLine* box = run.Find("msgbox", "Unable to establish communication with Pelder");
    // An ASSERT, because the pointer is dereferenced next and a missing box would otherwise crash
    // the test.
    ASSERT_NE(box, nullptr) << run.TranscriptText();
    EXPECT_EQ(box->title, "Communication Failure");
    const TranscriptLine* help = run.Find("help", "1");
    ASSERT_NE(help, nullptr) << run.TranscriptText();
    EXPECT_EQ(help->answer, "3002");
    EXPECT_NE(help->title.find("Tindrel.hlp"), std::string::npos);
}

TEST(PelderE2E, LorvetChannel2OpensTheThreeChannelTreeAndTheRootWantsALeaf) {
    TindrelRun run;
    const fs::path dump = run.Root() / "lorvet.json";
    // The dump comes first, while the channel named on the command line is still selected. Only
    // then does the script pick the root node, whose message box the "OK" answers.
    const int code = run.Run({"-demo", "-wLorvet_Channel2"},
                             {"@dump PELDER_Wizard " + dump.string(), "@node PELDER_Wizard Lorvet", "OK",
                              "@item PELDER_Wizard Quit"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    const QJsonObject d = ReadJson(dump);
    EXPECT_EQ(d["caption"].toString(), "Lorvet Wizard");
    EXPECT_EQ(d["product"].toString(), "Lorvet_Channel2");
    const QJsonArray tree = d["tree"].toArray();
    ASSERT_EQ(tree.size(), 4);
    const char* texts[] = {"Lorvet", "Lorvet Channel 1", "Lorvet Channel 2", "Lorvet Channel 3"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tree[i].toObject()["text"].toString().toStdString(), texts[i]);
        // The root takes index 0, so channel n sits at index n and "-wLorvet_Channel2" must have
        // selected index 2 and nothing else.
        EXPECT_EQ(tree[i].toObject()["selected"].toBool(), i == 2) << i;
    }
    EXPECT_EQ(d["connectedPicture"].toString(), "demo_on_grey.jpg");
    EXPECT_NE(run.Find("msgbox", "Please select a Leaf node in the tree."), nullptr) << run.TranscriptText();
}

TEST(PelderE2E, AResolutionPresetAskedAt60HzShowsItsRegistersInTheAdvancedView) {
    TindrelRun run;
    const fs::path top = run.Root() / "top.json";
    const fs::path bottom = run.Root() / "bottom.json";
    const fs::path wizard = run.Root() / "wizard.json";
    // "Yes" answers the question about the 60 Hz default, which appears because no refresh rate is
    // known yet. The advanced view is dumped twice, since the registers checked below are not all
    // expected on its first screen.
    const int code = run.Run({"-demo", "-wPelder"},
                             {"@menu PELDER_Wizard/Options/Set Resolution/1024x768", "Yes",
                              "@dump PELDER_Wizard " + wizard.string(), "@item PELDER_Wizard AdvancedView",
                              "@dump AdvancedForm " + top.string(), "@scroll AdvancedForm 16",
                              "@dump AdvancedForm " + bottom.string(), "@item PELDER_Wizard Quit"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_NE(run.Find("msgbox", "Use a default refresh rate of 60Hz?"), nullptr) << run.TranscriptText();
    // The rows the advanced view shows at its top and after scrolling down.
    QJsonObject a = ReadJson(top);
    QJsonArray rowsSeen = a["rows"].toArray();
    // Both dumps are joined into one list so that Row can search them together. A row seen in both
    // appears twice with the same value, because nothing is written between the dumps.
    for (const auto& row : ReadJson(bottom)["rows"].toArray()) rowsSeen.append(row);
    a["rows"] = rowsSeen;
    // Divider 16 x 1331 = 0x5330, 1024 x 768, 64.1 MHz: band 1, pump 4.
    const std::pair<const char*, const char*> rows[] = {{"PLL Div MSB", "53"}, {"PLL Div LSB", "30"},
                                                        {"DE_CNT MSB", "4"},   {"DE_CNT LSB", "0"},
                                                        {"DE_LIN MSB", "3"},   {"DE_LIN LSB", "0"},
                                                        {"VCO/CPMP", "60"}};
    // The view's texts carry no leading zero: 1024 is 0x0400 and shows as "4" and "0", 768 is
    // 0x0300 and shows as "3" and "0".
    for (const auto& [name, value] : rows) EXPECT_EQ(Row(a, name), value) << name;
    const QJsonObject w = ReadJson(wizard);
    EXPECT_EQ(w["resolutionPanel"].toString(), "1024x768");
    EXPECT_EQ(w["refreshPanel"].toString(), "60Hz");
    // The check marks in the menus must follow the panels, the rate included, although it came
    // from the question and not from the refresh menu.
    EXPECT_EQ(w["checkedResolution"].toString(), "1024x768");
    EXPECT_EQ(w["checkedRefresh"].toString(), "60");
}

TEST(PelderE2E, AWideModeRefusesARefreshRateAndItsResolutionIsUndone) {
    TindrelRun run;
    const fs::path before = run.Root() / "before.json";
    const fs::path after = run.Root() / "after.json";
    // "Yes" accepts 60 Hz for 1920x1080, and the later 75 is refused because 1920 exceeds the
    // limit of 1600. The refusal records no change, so the Undo that follows still reverses the
    // resolution. It asks nothing, as the rate is known by then.
    const int code = run.Run({"-demo", "-wPelder"},
                             {"@menu PELDER_Wizard/Options/Set Resolution/1920x1080", "Yes",
                              "@menu PELDER_Wizard/Options/Set Refresh/75", "@dump PELDER_Wizard " + before.string(),
                              "@item PELDER_Wizard Undo", "@dump PELDER_Wizard " + after.string(),
                              "@item PELDER_Wizard Quit"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    // The refusal is a status line and not a message box, so the script holds no answer for it.
    EXPECT_NE(run.Find("status", "Width of 1920 is out of range."), nullptr) << run.TranscriptText();
    const QJsonObject b = ReadJson(before);
    // The divider for 1920 is 0x9C00, and this is its high byte.
    EXPECT_EQ(Register(b, "PLL Div MSB"), 0x9C);
    EXPECT_EQ(Register(b, "VCO/CPMP"), 0xF0);  // 60 Hz, not 75
    EXPECT_EQ(b["refreshRate"].toInt(), 60);
    // The refused rate left the check marks as they were.
    EXPECT_EQ(b["checkedRefresh"].toString(), "60");
    EXPECT_EQ(b["refreshPanel"].toString(), "60Hz");
    // The demo board started at 257 x 257 (every register 1).
    const QJsonObject a = ReadJson(after);
    EXPECT_EQ(a["status"].toString(), "Undoing resolution.");
    // Undo applies the size saved before the preset, "257x257", through the same path as a menu
    // choice. 257 is 0x0101, so the high and the low byte are both 1 again.
    EXPECT_EQ(a["width"].toInt(), 257);
    EXPECT_EQ(a["height"].toInt(), 257);
    EXPECT_EQ(Register(a, "DE_CNT MSB"), 1);
    EXPECT_EQ(Register(a, "DE_LIN LSB"), 1);
    // There is one undo step only, so the command must be disabled once it has been used.
    EXPECT_FALSE(a["commands"].toObject()["Undo"].toObject()["enabled"].toBool());
}

TEST(PelderE2E, ContrastAsksAboutTheGainDifferentialAndAnAdvancedValueSurvivesReselection) {
    TindrelRun run;
    // The help tip and picture named below come from the wizard's resources; the last check
    // expects no complaint about a missing tip file.
    run.CopyWizardResources();
    const fs::path contrast = run.Root() / "contrast.json";
    const fs::path fine = run.Root() / "fine.json";
    // Gain and contrast sliders run backwards, so slider 54 means 254 - 54 = 200 and slider 44
    // means 210. The advanced view then changes the fine-tune register behind the slider's back,
    // and picking the tree node again has to show the new value.
    const int code = run.Run(
        {"-demo", "-wPelder"},
        {"@element PELDER_Wizard Red Gain", "@value PELDER_Wizard 54",  // Red Gain 200
         "@element PELDER_Wizard Contrast", "@value PELDER_Wizard 44",  // contrast 67 -> 210
         "Yes", "@dump PELDER_Wizard " + contrast.string(),
         "@element PELDER_Wizard Fine Tune", "@value PELDER_Wizard 3",
         "@item PELDER_Wizard AdvancedView", "@hex AdvancedForm PLL Div LSB 58",
         "@node PELDER_Wizard Pelder", "@dump PELDER_Wizard " + fine.string(), "@item PELDER_Wizard Quit", "No"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    const TranscriptLine* question = run.Find("msgbox", "gain differential in Red Gain");
    ASSERT_NE(question, nullptr) << run.TranscriptText();
    EXPECT_EQ(question->title, "Continue setting Gain?");
    const QJsonObject c = ReadJson(contrast);
    // The gains are 200, 1 and 1, with a mean of 67, so contrast 210 adds 143 to each. Red would
    // reach 343 and stops at 254, which is why the question names Red Gain; the other two become
    // 144.
    EXPECT_EQ(Register(c, "Red Gain"), 254);
    EXPECT_EQ(Register(c, "Green Gain"), 144);
    EXPECT_EQ(Register(c, "Blue Gain"), 144);
    EXPECT_EQ(c["helpTip"].toString(), "contrast.rtf");
    const QJsonObject f = ReadJson(fine);
    EXPECT_EQ(Register(f, "PLL Div LSB"), 0x58);
    EXPECT_EQ(f["element"].toString(), "Fine Tune");
    // 0x58 is 88, and 88 / 16 = 5.5 rounds to the even 6. The slider's earlier 3 would show that
    // the register was not read again.
    EXPECT_EQ(f["slider"].toObject()["value"].toInt(), 6);
    EXPECT_EQ(f["helpPicture"].toString(), "noiseLines.jpg");
    EXPECT_EQ(run.Find("status", "Unable to find Help Tip file"), nullptr) << run.TranscriptText();
}

TEST(PelderE2E, SaveAsAsksNothingAboutTheHardwareAndASecondRunOpensTheFile) {
    // Both runs share this object and therefore its folder, where the first run leaves the file
    // for the second.
    TindrelRun run;
    const fs::path file = run.Root() / "pelder_settings.xml";
    // The path after SaveAs answers the file dialog. Quit needs no answer, since the change has
    // been saved.
    int code = run.Run({"-demo", "-wPelder"}, {"@element PELDER_Wizard Red Gain", "@value PELDER_Wizard 54",
                                               "@item PELDER_Wizard SaveAs", file.string(), "@item PELDER_Wizard Quit"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_NE(run.Find("status", file.string() + " saved."), nullptr) << run.TranscriptText();
    EXPECT_EQ(run.Find("msgbox", "hardware"), nullptr) << run.TranscriptText();
    // The second run opens this file, so there is no point in going on without it.
    ASSERT_TRUE(fs::exists(file));

    const fs::path dump = run.Root() / "opened.json";
    code = run.Run({"-demo", "-wPelder"}, {"@menu PELDER_Wizard/File/Open", file.string(),
                                           "@dump PELDER_Wizard " + dump.string(), "@item PELDER_Wizard Quit"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_NE(run.Find("status", "Opened file: " + file.string()), nullptr) << run.TranscriptText();
    const QJsonObject d = ReadJson(dump);
    // 254 - 54 = 200. A demo board starts with every register at 1, so this value can only come
    // from the file.
    EXPECT_EQ(Register(d, "Red Gain"), 200);
    EXPECT_EQ(d["caption"].toString().toStdString(), "Tindrel-" + file.string());
    // Loading a file sets registers but must not count as a change by the operator.
    EXPECT_FALSE(d["modified"].toBool());
}

} // namespace
} // namespace tdl::test
