// The advanced view driven from outside: runs of the Tindrel program in demo
// mode with a scripted UI, checked through the transcript, the @dump state
// and the files the program writes.
#include "../../shell/tests/ReadJson.h"
#include "../../shell/tests/TindrelRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tdl::test {
namespace {

namespace fs = std::filesystem;

// Ends a run in the usual way. A script line without "@" after it answers the box that Quit may
// open.
const char* const kQuit = "@menu AdvancedForm/File/Quit";

bool Has(const QJsonArray& array, const char* text) { return array.contains(QString(text)); }

// Read, dump and screenshot happen in one run; the last "No" answers the save question that Quit
// asks after the read.
TEST(AdvancedViewE2E, ChoosingAProductAndReadingFillTheRowsInInitFileOrder) {
    TindrelRun run;
    const fs::path dump = run.Root() / "after_read.json";
    const fs::path shotDir = fs::path(TINDREL_BIN_DIR) / ".." / "test-artifacts" / "views";
    fs::create_directories(shotDir);
    const fs::path shot = shotDir / "advanced_view_after_read.png";
    // A picture left by an earlier run would satisfy the exists check below, so it goes first.
    // Removing a file that is not there is no error.
    fs::remove(shot);
    ASSERT_EQ(run.Run({"-demo"}, {"@product AdvancedForm Wirelyn", "@press AdvancedForm Read Configuration",
                                  "@dump AdvancedForm " + dump.string(), "@shot AdvancedForm " + shot.string(), kQuit,
                                  "No"}),
              0)
        << run.TranscriptText() << run.Stderr();
    const QJsonObject state = ReadJson(dump);
    EXPECT_EQ(state["caption"].toString(), "Tindrel");
    const QJsonArray rows = state["rows"].toArray();
    // Stops here when rows are missing, because the loop below indexes the first six.
    ASSERT_GE(rows.size(), 6) << run.TranscriptText();
    EXPECT_EQ(rows.size(), std::min(16, state["registers"].toInt()));
    const char* const names[] = {"Red_Skew", "Green_Skew", "Blue_Skew", "Color_Peak", "Color_Gain", "HS_Out_Width"};
    for (int i = 0; i < 6; ++i) {
        const QJsonObject row = rows[i].toObject();
        EXPECT_EQ(row["name"].toString(), names[i]);
        // The index doubles as the expected address, so the check covers both the order and the
        // numbering.
        EXPECT_EQ(row["address"].toString(), QString::number(i));
        // The hex text is not padded to two digits, so the value is "1" and not "01", while the
        // bit string has all eight places.
        EXPECT_EQ(row["value"].toString(), "1") << "the demo board's fill value";
        EXPECT_EQ(row["bits"].toString(), "00000001");
    }
    EXPECT_TRUE(Has(state["checked"].toArray(), "Product/Wirelyn")) << QJsonDocument(state).toJson().toStdString();
    EXPECT_TRUE(Has(state["checked"].toArray(), "Communication/Demo device"));
    EXPECT_TRUE(Has(state["enabled"].toArray(), "BTN_Read"));
    EXPECT_TRUE(Has(state["enabled"].toArray(), "File/Save As"));
    EXPECT_TRUE(fs::exists(shot)) << "kept as a test artefact";
    // The read leaves the view changed from the file: Quit asks.
    EXPECT_NE(run.Find("msgbox", "file before closing"), nullptr) << run.TranscriptText();
}

// The first run edits a value, is refused the init file's own name, then saves under another. The
// second is a new start of the program that has to get the value from the saved file.
TEST(AdvancedViewE2E, AnEditSavedAsADataFileComesBackInANewRun) {
    TindrelRun run;
    const fs::path data = run.Root() / "board.xml";
    // This is the init file, which Save As must refuse as a target. The "OK" after it in the
    // script closes the refusal, and the second Save As then goes through.
    const std::string initPath = (run.ProgramDir() / "Tindrel.xml").string();
    ASSERT_EQ(run.Run({"-demo"}, {"@product AdvancedForm Wirelyn", "@hex AdvancedForm Color_Peak 5A",
                                  "@menu AdvancedForm/File/Save As", initPath, "OK",
                                  "@menu AdvancedForm/File/Save As", data.string(), kQuit}),
              0)
        << run.TranscriptText() << run.Stderr();
    const TranscriptLine* reserved = run.Find("msgbox", "is a reserved complete filename");
    ASSERT_NE(reserved, nullptr) << run.TranscriptText();
    EXPECT_EQ(reserved->title, "Reserved File Selected");
    EXPECT_EQ(reserved->text, initPath + " is a reserved complete filename. Please select another file.");
    ASSERT_TRUE(fs::exists(data)) << run.TranscriptText();
    // No answer follows kQuit in the script above, as a saved view leaves nothing to ask.
    EXPECT_EQ(run.Find("msgbox", "file before closing"), nullptr) << "saved: nothing to ask";

    const fs::path dump = run.Root() / "opened.json";
    ASSERT_EQ(run.Run({"-demo"}, {"@product AdvancedForm Wirelyn", "@menu AdvancedForm/File/Open", data.string(),
                                  "@dump AdvancedForm " + dump.string(), kQuit}),
              0)
        << run.TranscriptText() << run.Stderr();
    const QJsonObject state = ReadJson(dump);
    EXPECT_EQ(state["caption"].toString().toStdString(), "Tindrel-Advanced View-" + data.string());
    // Index 3 is Color_Peak's place in the init file order, counted from 0; 5A is 0101 1010 in
    // binary.
    const QJsonObject row = state["rows"].toArray()[3].toObject();
    EXPECT_EQ(row["name"].toString(), "Color_Peak");
    EXPECT_EQ(row["value"].toString(), "5A");
    EXPECT_EQ(row["bits"].toString(), "01011010");
}

// Two questions in one run, answered in order: the first "No" declines the resend while nothing
// has changed, then the click on bit 0 makes a change, so Quit asks and gets the second "No".
TEST(AdvancedViewE2E, ResendQuestionAndSaveQuestion) {
    TindrelRun run;
    ASSERT_EQ(run.Run({"-demo"}, {"@product AdvancedForm Wirelyn", "@press AdvancedForm BTN_Load", "No",
                                  "@bit AdvancedForm Red_Skew 0", kQuit, "No"}),
              0)
        << run.TranscriptText() << run.Stderr();
    EXPECT_NE(run.Find("msgbox", "No register data to write, application is in sync with device.  Resend all anyway?"),
              nullptr)
        << run.TranscriptText();
    const TranscriptLine* save = run.Find("msgbox", "file before closing");
    ASSERT_NE(save, nullptr) << run.TranscriptText();
    // No file is open: the question names none, and asks about a new one.
    EXPECT_EQ(save->text, "Save the settings to a new file before closing");
    EXPECT_EQ(save->answer, "No");
}

// A value typed into a row, then the window's close box (the close event the
// window system sends): the save question of Quit comes. No ends the program
// without saving; Cancel keeps the window and the value; Yes saves under the
// name chosen and ends; Yes with no name chosen saves nothing and keeps the
// window and the value.
TEST(AdvancedViewE2E, TheCloseBoxAfterATypedValueAsksTheSaveQuestionOfQuit) {
    struct Case {
        const char* name;
        // Given in the order they are asked. SAVE_AS stands for the data file's path, which is
        // known only once the run exists, and is replaced when the script is built.
        std::vector<std::string> answers;  // to the question and what it leads to
        bool ends;                         // the close box ended the program
        bool saves;
    };
    const char* const kQuestion = "Save the settings to a new file before closing";
    const Case cases[] = {
        {"No", {"No"}, true, false},
        {"Cancel", {"Cancel"}, false, false},
        {"Yes", {"Yes", "SAVE_AS"}, true, true},
        {"YesAndNoName", {"Yes", ""}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TindrelRun run;
        const fs::path data = run.Root() / "typed.xml";
        const fs::path kept = run.Root() / "kept.json";
        std::vector<std::string> script = {"@product AdvancedForm Wirelyn", "@hex AdvancedForm Color_Peak 5A",
                                           "@close AdvancedForm"};
        for (const std::string& answer : c.answers) script.push_back(answer == "SAVE_AS" ? data.string() : answer);
        // Run only while the window is still shown (@dump waits for a shown
        // window): its state, then Quit.
        for (const std::string& line : {"@dump AdvancedForm " + kept.string(), std::string(kQuit), std::string("No")})
            script.push_back(line);
        // The exit code is 0 in all four cases, also when the close box ended the program and the
        // last three lines were left over.
        ASSERT_EQ(run.Run({"-demo"}, script), 0) << run.TranscriptText() << run.Stderr();

        std::vector<std::string> asked;
        // Only message boxes are collected, so the name chosen for the file does not appear: the
        // Yes case gives {Yes}, the Cancel case {Cancel, No}.
        for (const TranscriptLine& line : run.Transcript())
            if (line.kind == "msgbox") {
                EXPECT_EQ(line.text, kQuestion);
                asked.push_back(line.answer);
            }
        // The close box's question, and Quit's once more when the window stayed.
        std::vector<std::string> expected = {c.answers.front()};
        if (!c.ends) expected.push_back("No");
        EXPECT_EQ(asked, expected) << run.TranscriptText();

        // The dump file is the sign that the window outlived the close box, as @dump needs a shown
        // window to write it.
        EXPECT_EQ(fs::exists(kept), !c.ends) << run.TranscriptText();
        if (!c.ends && fs::exists(kept)) {
            const QJsonObject state = ReadJson(kept);
            const QJsonObject row = state["rows"].toArray()[3].toObject();
            EXPECT_EQ(row["name"].toString(), "Color_Peak");
            EXPECT_EQ(row["value"].toString(), "5A") << "the typed value is kept";
        }
        // In the YesAndNoName case there must be no file, although the question was answered with
        // Yes.
        EXPECT_EQ(fs::exists(data), c.saves) << run.TranscriptText();
        if (c.saves) {
            const std::string saved = TindrelRun::ReadFile(data);
            EXPECT_NE(saved.find("<RegisterName>Color_Peak</RegisterName>"), std::string::npos) << saved;
            EXPECT_NE(saved.find("<Value>5A</Value>"), std::string::npos) << saved;
        }
    }
}

// The about window is recorded under the kind "window", apart from the message boxes, and the "OK"
// in the script is its answer. Quit then follows without a question, since nothing was edited.
TEST(AdvancedViewE2E, VersionInfoGoesThroughTheUiServiceAndOkClosesIt) {
    TindrelRun run;
    ASSERT_EQ(run.Run({"-demo"}, {"@menu AdvancedForm/Help/Version Info", "OK", kQuit}), 0)
        << run.TranscriptText() << run.Stderr();
    const TranscriptLine* about = run.Find("window", "Tindrel  v2.5.0");
    ASSERT_NE(about, nullptr) << run.TranscriptText();
    EXPECT_EQ(about->title, "About Tindrel");
    EXPECT_EQ(about->answer, "OK");
    EXPECT_NE(about->text.find("Built: November 23, 2009"), std::string::npos) << about->text;
    const std::string initLine =
        "Init file version: 2.5.0 (" + (run.ProgramDir() / "Tindrel.xml").string() + ")";
    EXPECT_NE(about->text.find(initLine), std::string::npos) << about->text;
}

// Both runs share one TindrelRun and with it ConfigDir, so the second reads what the first wrote.
// Each menu choice flips its preference, here from off to on.
TEST(AdvancedViewE2E, PreferencesFromTheOptionsMenuSurviveARestart) {
    TindrelRun run;
    ASSERT_EQ(run.Run({"-demo"}, {"@menu AdvancedForm/Options/Preferences/AutoConnect",
                                  "@menu AdvancedForm/Options/Preferences/AutoLoad on File Open", kQuit}),
              0)
        << run.TranscriptText() << run.Stderr();
    const std::string ini = TindrelRun::ReadFile(run.ConfigDir() / "Tindrel.ini");
    EXPECT_NE(ini.find("AutoConnect=True"), std::string::npos) << ini;
    EXPECT_NE(ini.find("AutoLoadFileOpen=True"), std::string::npos) << ini;

    const fs::path dump = run.Root() / "prefs.json";
    // The dump comes before AutoConnect is flipped again, so it shows the state as loaded; the
    // flip then has to turn the saved True into False.
    ASSERT_EQ(run.Run({"-demo"}, {"@dump AdvancedForm " + dump.string(),
                                  "@menu AdvancedForm/Options/Preferences/AutoConnect", kQuit}),
              0)
        << run.TranscriptText() << run.Stderr();
    const QJsonArray checked = ReadJson(dump)["checked"].toArray();
    EXPECT_TRUE(Has(checked, "Options/Preferences/AutoConnect"));
    EXPECT_TRUE(Has(checked, "Options/Preferences/AutoLoad on File Open"));
    const std::string after = TindrelRun::ReadFile(run.ConfigDir() / "Tindrel.ini");
    EXPECT_NE(after.find("AutoConnect=False"), std::string::npos) << after;
}

// Settings that cannot be written (their folder cannot be made: here a file
// stands where it should be) are told once, with the path and the system's
// reason, however the program ends, and logged; nothing else is asked.
TEST(AdvancedViewE2E, SettingsThatCannotBeSavedAreToldOnceWithTheReason) {
    // One way to end the program: its arguments and the script that leads there. The loop adds the
    // answer to the error box itself.
    struct Ending {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> script;
    };
    const Ending endings[] = {
        {"Quit", {"-demo"}, {kQuit}},
        {"CloseBox", {"-demo"}, {"@close AdvancedForm"}},
        {"WizardQuit", {"-demo", "-wWirelyn"}, {"Gristan videoCage (0x32C3)", "@item WIRELYN_Wizard Quit"}},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        TindrelRun run;
        run.CopyWizardResources();
        const fs::path notAFolder = run.Root() / "config-file";
        // An empty plain file under the name of the settings folder: nothing can be created
        // beneath it.
        TindrelRun::WriteFile(notAFolder, "");
        run.UnsetEnv("XDG_CONFIG_HOME");
        run.SetEnv("XDG_CONFIG_HOME=" + notAFolder.string());
        std::vector<std::string> script = e.script;
        script.push_back("OK");
        ASSERT_EQ(run.Run(e.args, script), 0) << run.TranscriptText() << run.Stderr();
        // The reason is taken from strerror, since its wording belongs to the system. ENOTDIR is
        // the error for a path that leads through a plain file.
        const std::string said = "Unable to save the settings to " + (notAFolder / "Tindrel.ini").string() + ": " +
                                 std::strerror(ENOTDIR);
        int boxes = 0;
        // Each comparison adds 1 or 0, so this counts the message boxes; exactly one also rules
        // out a save question.
        for (const TranscriptLine& line : run.Transcript()) boxes += line.kind == "msgbox";
        EXPECT_EQ(boxes, 1) << run.TranscriptText();
        const TranscriptLine* box = run.Find("msgbox", "Unable to save the settings");
        ASSERT_NE(box, nullptr) << run.TranscriptText();
        EXPECT_EQ(box->text, said);
        const std::string log = TindrelRun::ReadFile(run.Root() / "TindrelError.log");
        EXPECT_NE(log.find(said), std::string::npos) << log;
    }
}

} // namespace
} // namespace tdl::test
