// The program started on the Tarnex-HD15 board in demo mode and driven by a
// UI script: the start state, an edit and undo of Brightness seen in the
// advanced view, the wide position element, Save As, a second run that opens
// the saved file, and Quit with the save question.
#include "ReadJson.h"
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// The advanced view's row of a register ("" when it shows none).
std::string RowValue(const QJsonObject& advanced, const std::string& registerName) {
    // Takes the first row whose name matches. A missing row and a row with an empty value both
    // give "", so a caller that compares two rows has to check for "" first.
    for (const auto& row : advanced["rows"].toArray())
        if (row.toObject()["name"].toString().toStdString() == registerName)
            return row.toObject()["value"].toString().toStdString();
    return "";
}

// Counts transcript lines whose kind and whole text match exactly; a line that merely contains the
// text is not counted.
int Count(const TindrelRun& run, const std::string& kind, const std::string& text) {
    int n = 0;
    for (const auto& line : run.Transcript())
        if (line.kind == kind && line.text == text) ++n;
    return n;
}

TEST(FendraE2E, DemoRunEditsUndoesSavesAndQuits) {
    TindrelRun run;
    run.CopyWizardResources();
    const fs::path start = run.Root() / "start.json";
    const fs::path edited = run.Root() / "edited.json";
    const fs::path advanced = run.Root() / "advanced.json";
    const fs::path undone = run.Root() / "undone.json";
    const fs::path advancedUndone = run.Root() / "advanced_undone.json";
    const fs::path wide = run.Root() / "wide.json";
    const fs::path advancedWide = run.Root() / "advanced_wide.json";
    const fs::path saved = run.Root() / "tarnex settings.xml";
    const fs::path quitSaved = run.Root() / "on quit.xml";
    // The script runs in order, and a line without @ answers the box or file question that the
    // item before it raised: "OK" closes the logging message, a path answers Save As. Each dump
    // goes to a file of its own, so the states can be compared after the program has ended.
    // AdvancedView has to come before the first dump of AdvancedForm.
    const int code = run.Run({"-demo", "-wTarnex-HD15"},
                             {"@dump Fendra_Wizard " + start.string(),
                              "@item Fendra_Wizard StartLogging",
                              "OK",
                              "@element Fendra_Wizard Brightness",
                              "@value Fendra_Wizard 90",
                              "@dump Fendra_Wizard " + edited.string(),
                              "@item Fendra_Wizard AdvancedView",
                              "@dump AdvancedForm " + advanced.string(),
                              "@item Fendra_Wizard Undo",
                              "@dump Fendra_Wizard " + undone.string(),
                              "@dump AdvancedForm " + advancedUndone.string(),
                              "@element Fendra_Wizard Horizontal Position",
                              "@key Fendra_Wizard PageUp",
                              "@dump Fendra_Wizard " + wide.string(),
                              "@dump AdvancedForm " + advancedWide.string(),
                              "@item Fendra_Wizard SaveAs",
                              saved.string(),
                              "@element Fendra_Wizard Red Skew",
                              "@value Fendra_Wizard 7",
                              "@item Fendra_Wizard Quit",
                              "Yes",
                              quitSaved.string()});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();

    const QJsonObject a = ReadJson(start);
    EXPECT_EQ(a["caption"].toString(), "Tarnex-HD15 Wizard");
    const QJsonArray tree = a["tree"].toArray();
    // Stops the test here when the count is wrong, because the next checks read node 0.
    ASSERT_EQ(tree.size(), 1);
    EXPECT_EQ(tree[0].toObject()["text"].toString(), "Tarnex-HD15");
    EXPECT_TRUE(tree[0].toObject()["selected"].toBool());
    QStringList elements;
    for (const auto& e : a["elements"].toArray()) elements << e.toString();
    EXPECT_EQ(elements, (QStringList{"Horizontal Position", "Vertical Position", "Brightness", "Contrast", "Saturation",
                                     "Hue", "Sharpness", "Red Skew", "Green Skew", "Blue Skew"}));
    EXPECT_EQ(a["connectedPicture"].toString(), "demo_on_grey.jpg");
    // The two position elements are wider than the slider: the window opens
    // on the first element it can edit.
    EXPECT_EQ(a["element"].toString(), "Brightness");
    EXPECT_EQ(a["selectedElement"].toString(), "Brightness");
    EXPECT_TRUE(a["slider"].toObject()["enabled"].toBool());
    EXPECT_EQ(a["slider"].toObject()["max"].toInt(), 255);
    const QJsonObject commands = a["commands"].toObject();
    // The demo device has no COM port to close or set up, so both serial items are off.
    EXPECT_FALSE(commands["Enable_DisableCOM"].toObject()["enabled"].toBool());
    EXPECT_FALSE(commands["SerialPortSettings"].toObject()["enabled"].toBool());
    EXPECT_NE(run.Find("msgbox", "Logging not supported in demo mode."), nullptr) << run.TranscriptText();

    const QJsonObject b = ReadJson(edited);
    EXPECT_EQ(b["element"].toString(), "Brightness");
    EXPECT_EQ(b["slider"].toObject()["value"].toInt(), 90);
    EXPECT_EQ(b["slider"].toObject()["max"].toInt(), 255);
    EXPECT_EQ(b["valueText"].toString(), "90");
    EXPECT_TRUE(b["modified"].toBool());
    EXPECT_EQ(b["helpTip"].toString(), "tarnex_brightness.rtf");
    // The start value of Brightness is not fixed by this test: it is taken from the undo value
    // that the edit left behind, and the state after Undo is compared with it.
    const int before = b["undoValue"].toInt();
    // The advanced view shows plain upper-case hexadecimal: 90 = 5 * 16 + 10, shown as 5A.
    EXPECT_EQ(RowValue(ReadJson(advanced), "Bright_Level"), "5A") << TindrelRun::ReadFile(advanced);

    const QJsonObject c = ReadJson(undone);
    EXPECT_EQ(c["slider"].toObject()["value"].toInt(), before);
    // -1 stands for nothing left to undo, which no slider value from 0 to 255 can be mistaken for.
    EXPECT_EQ(c["undoValue"].toInt(), -1);
    char hex[8];
    // Same form as the advanced view's values: upper case, no prefix and no leading zero, so 7
    // would be "7" and 90 "5A".
    std::snprintf(hex, sizeof hex, "%X", before);
    EXPECT_EQ(RowValue(ReadJson(advancedUndone), "Bright_Level"), hex);

    const QJsonObject d = ReadJson(wide);
    EXPECT_EQ(d["status"].toString(),
              "Horizontal Position has the range 0 to 65535, wider than the slider's 0 to 32767; it cannot be edited here.");
    EXPECT_EQ(d["connectedPicture"].toString(), "demo_on_grey.jpg");
    // The slider is reset and cannot be moved.
    const QJsonObject slider = d["slider"].toObject();
    EXPECT_FALSE(slider["enabled"].toBool());
    EXPECT_EQ(slider["min"].toInt(), 0);
    EXPECT_EQ(slider["max"].toInt(), 0);
    EXPECT_EQ(slider["value"].toInt(), 0);
    // Selecting the wide element and pressing Page Up changed neither of its registers.
    const QJsonObject adv = ReadJson(advancedWide);
    for (const char* reg : {"H_Position_LSB", "H_Position_MSB"}) {
        // Without this check two missing rows would both read "" and the comparison below would
        // pass with nothing compared. The baseline is the advanced view's dump made before the
        // wide element was selected.
        EXPECT_FALSE(RowValue(adv, reg).empty()) << reg;
        EXPECT_EQ(RowValue(adv, reg), RowValue(ReadJson(advanced), reg)) << reg;
    }

    // Save As asks nothing about the hardware; Quit after a change asks to
    // save and Yes leads to Save As.
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(run.Find("msgbox", "hardware"), nullptr) << run.TranscriptText();
    // Save As had cleared the modified state and given the settings a file name; the change of Red
    // Skew to 7 after it is what makes Quit ask, and the question names that file. The count of
    // one shows that no other step asked.
    EXPECT_EQ(Count(run, "msgbox", "Save " + saved.string() + " file before closing"), 1) << run.TranscriptText();
    EXPECT_TRUE(fs::exists(quitSaved));

    // A second run opens the file saved on quit.
    TindrelRun second;
    second.CopyWizardResources();
    const fs::path opened = second.Root() / "opened.json";
    // Neither Open nor Quit is followed by a Yes or No here: nothing is changed before the file is
    // opened, and selecting and dumping an element afterwards leaves the settings unmodified.
    const int code2 = second.Run({"-demo", "-wTarnex-HD15"},
                                 {"@item Fendra_Wizard Open", quitSaved.string(), "@element Fendra_Wizard Red Skew",
                                  "@dump Fendra_Wizard " + opened.string(), "@item Fendra_Wizard Quit"});
    EXPECT_EQ(code2, 0) << second.TranscriptText() << second.Stderr();
    const QJsonObject e = ReadJson(opened);
    EXPECT_EQ(e["caption"].toString().toStdString(), "Tindrel-" + quitSaved.string());
    // The 7 was set after the first Save As, so it can only come from the file written on Quit.
    // The skew's text is twice the slider value in nanoseconds: 7 gives 14 ns.
    EXPECT_EQ(e["slider"].toObject()["value"].toInt(), 7);
    EXPECT_EQ(e["valueText"].toString(), "14 ns");
    EXPECT_NE(second.Find("status", "Opened file: " + quitSaved.string()), nullptr) << second.TranscriptText();
    EXPECT_EQ(second.Find("msgbox", "error writing register"), nullptr) << second.TranscriptText();
}

} // namespace
} // namespace tdl::test
