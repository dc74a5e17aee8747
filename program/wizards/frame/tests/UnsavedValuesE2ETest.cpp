// A value the operator typed never goes without the operator's word: every
// view (the advanced view and each wizard), every way its values could go
// (the close box, File / Quit, File / Open, another product), every answer
// to the save question (Yes, No, Cancel where the question offers it, Yes
// with the Save As cancelled, Yes with a save that fails). The program runs
// as a process on the demo device with a UI script; afterwards the typed
// value is in the saved file, or still in the window, or gone after a No.
#include "ReadJson.h"
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <ostream>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

enum class Way { CloseBox, Quit, Open, Product };
enum class Answer { Yes, No, Cancel, SaveAsCancelled, SaveFails };

const char* Name(Way w) {
    switch (w) {
    case Way::CloseBox: return "CloseBox";
    case Way::Quit: return "Quit";
    case Way::Open: return "Open";
    case Way::Product: return "Product";
    }
    return "";
}

const char* Name(Answer a) {
    switch (a) {
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Cancel: return "Cancel";
    case Answer::SaveAsCancelled: return "SaveAsCancelled";
    case Answer::SaveFails: return "SaveFails";
    }
    return "";
}

// One view as the program opens it on the demo device.
struct View {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> start;   // answers the start asks for
    std::string form;
    std::vector<std::string> type;    // the lines that type the value
    std::string question;             // the save question, no file being current
    bool offersCancel;
    std::vector<std::string> afterSave;    // what a save that worked asks after the name
    std::vector<std::string> afterFailure; // what a save that failed asks after the name
    std::vector<Way> ways;
    // The typed value as the window shows it, from the window's dump.
    std::string (*shown)(const QJsonObject& dump);
    std::string typed;                     // its text there
    std::string reg, inFile;               // the register that holds it in a data file, and its value there
    // The same typed in the advanced view the wizard opened (none for the advanced view itself).
    std::vector<std::string> typeInAdvanced = {};
    std::string advancedReg = {}, advancedInFile = {};
};

// The value a data file holds for a register ("" when none).
std::string RegisterValueIn(const std::string& file, const std::string& reg) {
    const auto at = file.find("<RegisterName>" + reg + "</RegisterName>");
    if (at == std::string::npos) return {};
    const auto value = file.find("<Value>", at);
    const auto end = file.find("</Value>", value);
    if (value == std::string::npos || end == std::string::npos || file.find("</Register>", at) < value) return {};
    return file.substr(value + 7, end - value - 7);
}

std::string AdvancedValue(const QJsonObject& d) {
    return d["rows"].toArray()[3].toObject()["value"].toString().toStdString();  // Color_Peak
}
std::string SliderValue(const QJsonObject& d) {
    return std::to_string(d["slider"].toObject()["value"].toInt());
}

const std::string kNoFile = "Save the settings to a new file before closing";
const std::vector<Way> kWizardWays = {Way::CloseBox, Way::Quit, Way::Open};

const View kAdvanced{"AdvancedView", {"-demo"}, {"@product AdvancedForm Wirelyn"}, "AdvancedForm",
                     {"@hex AdvancedForm Color_Peak 5A"}, kNoFile, true, {}, {"OK"},
                     {Way::CloseBox, Way::Quit, Way::Open, Way::Product}, AdvancedValue, "5A", "Color_Peak", "5A"};
const View kPelder{"Pelder", {"-demo", "-wPelder"}, {}, "PELDER_Wizard",
                   {"@element PELDER_Wizard Brightness", "@value PELDER_Wizard 5"}, kNoFile, false, {}, {"OK"},
                   kWizardWays, SliderValue, "5", "Red Offset", "F9",
                   {"@item PELDER_Wizard AdvancedView", "@hex AdvancedForm Red Offset 3C"}, "Red Offset", "3C"};
const View kFendra{"Fendra", {"-demo", "-wTarnex-HD15"}, {}, "Fendra_Wizard",
                   {"@element Fendra_Wizard Brightness", "@value Fendra_Wizard 5"}, kNoFile, false, {}, {"OK"},
                   kWizardWays, SliderValue, "5", "Bright_Level", "5",
                   {"@item Fendra_Wizard AdvancedView", "@hex AdvancedForm Bright_Level 3C"}, "Bright_Level", "3C"};
const View kWirelyn{"Wirelyn", {"-demo", "-wWirelyn"}, {"Gristan videoCage (0x32C3)"}, "WIRELYN_Wizard",
                    {"@element WIRELYN_Wizard Red_Skew", "@value WIRELYN_Wizard 5"}, kNoFile + "?", false, {"No"},
                    {"No", "OK"}, kWizardWays, SliderValue, "5", "Red_Skew", "5",
                    {"@item WIRELYN_Wizard AdvancedView", "@hex AdvancedForm Color_Peak 5A"}, "Color_Peak", "5A"};
const View kTarn{"TarnHD15", {"-demo", "-wTarn-HD15"}, {"SorvikTarn videoCage (0x1234)"}, "WIRELYN_Wizard",
                 {"@element WIRELYN_Wizard Red_Skew", "@value WIRELYN_Wizard 5"}, kNoFile + "?", false, {"No"},
                 {"No", "OK"}, kWizardWays, SliderValue, "5", "Red_Skew", "5",
                 {"@item WIRELYN_Wizard AdvancedView", "@hex AdvancedForm Color_Peak 5A"}, "Color_Peak", "5A"};

std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A File menu command of the view: by caption in the advanced view, by item name in a wizard.
std::string FileCommand(const View& v, const std::string& caption, const std::string& item) {
    return v.form == "AdvancedForm" ? "@menu AdvancedForm/File/" + caption : "@item " + v.form + " " + item;
}

// A data file of the view's product as the view saves it untouched, written
// once for every test of this program: what Open brings.
const fs::path& Untouched(const View& v) {
    static std::map<std::string, fs::path> files;
    auto found = files.find(v.name);
    if (found != files.end()) return found->second;
    const fs::path folder = fs::path(TINDREL_BIN_DIR).parent_path() / "e2e_scratch" / "unsaved_values_files";
    fs::create_directories(folder);
    const fs::path path = folder / (std::string(v.name) + ".xml");
    fs::remove(path);
    TindrelRun run;
    run.CopyWizardResources();
    const std::string saveAs = FileCommand(v, "Save As", "SaveAs");
    const std::string quit = FileCommand(v, "Quit", "Quit");
    EXPECT_EQ(run.Run(v.args, Lines({v.start, {saveAs, path.string()}, v.afterSave, {quit}})), 0)
        << run.TranscriptText() << run.Stderr();
    EXPECT_TRUE(fs::is_regular_file(path)) << run.TranscriptText();
    return files[v.name] = path;
}

struct Row {
    View view;
    Way way;
    Answer answer;
    bool inAdvanced = false;  // typed in the advanced view the wizard opened
    bool fileOpen = false;    // a data file is current: the Wirelyn wizard's Yes saves to it, with no dialog
};

std::string RowName(const Row& r) {
    return std::string(r.view.name) + (r.inAdvanced ? "_InAdvancedView_" : "_") + (r.fileOpen ? "FileOpen_" : "") +
           Name(r.way) + "_" + Name(r.answer);
}

void PrintTo(const Row& r, std::ostream* os) { *os << RowName(r); }

class UnsavedValues : public ::testing::TestWithParam<Row> {};

TEST_P(UnsavedValues, AreSavedKeptOrDroppedAsTheOperatorSays) {
    const Row& r = GetParam();
    const View& v = r.view;
    const std::string quit = FileCommand(v, "Quit", "Quit");
    TindrelRun run;
    run.CopyWizardResources();
    const fs::path current = run.Root() / "current.xml";
    if (r.fileOpen) fs::copy_file(Untouched(v), current);
    const fs::path target = r.fileOpen ? current : run.Root() / "typed.xml";
    const std::string ending = v.question.substr(kNoFile.size());
    const std::string question = r.fileOpen ? "Save " + current.string() + " file before closing" + ending : v.question;
    // A save that fails: the file's folder is a plain file.
    const fs::path plainFile = run.Root() / "plain-file";
    TindrelRun::WriteFile(plainFile, "");
    const fs::path unwritable = plainFile / "typed.xml";
    const fs::path opened = r.way == Way::Open ? Untouched(v) : fs::path();
    const fs::path dump = run.Root() / "after.json";

    std::vector<std::string> script = v.start;
    if (r.fileOpen) script = Lines({script, {FileCommand(v, "Open", "Open"), current.string()}});
    script = Lines({script, r.inAdvanced ? v.typeInAdvanced : v.type});
    switch (r.way) {
    case Way::CloseBox: script.push_back("@close " + v.form); break;
    case Way::Quit: script.push_back(quit); break;
    case Way::Open: script.push_back(FileCommand(v, "Open", "Open")); break;
    case Way::Product: script.push_back("@product AdvancedForm Pelder"); break;
    }
    switch (r.answer) {
    case Answer::Yes:
        script.push_back("Yes");
        if (!r.fileOpen) script.push_back(target.string());
        script = Lines({script, v.afterSave});
        break;
    case Answer::No: script.push_back("No"); break;
    case Answer::Cancel: script.push_back("Cancel"); break;
    case Answer::SaveAsCancelled: script = Lines({script, {"Yes", ""}}); break;
    case Answer::SaveFails: script = Lines({script, {"Yes", unwritable.string()}, v.afterFailure}); break;
    }
    const bool goesOn = r.answer == Answer::Yes || r.answer == Answer::No;
    const bool ends = goesOn && (r.way == Way::CloseBox || r.way == Way::Quit);
    if (r.way == Way::Open && goesOn) script.push_back(opened.string());
    // A window that stays: its state, then Quit, whose question comes again
    // while the typed value is unsaved.
    if (!ends) {
        script = Lines({script, {"@dump " + v.form + " " + dump.string(), quit}});
        if (!goesOn) script.push_back("No");
    }

    const int code = run.Run(v.args, script);
    ASSERT_EQ(code, 0) << run.Ending() << "\n" << run.TranscriptText() << run.Stderr();

    // The question, with the view's words, asked once by the way out and
    // once more by the last Quit while the value stays unsaved.
    std::vector<std::string> asked;
    for (const TranscriptLine& line : run.Transcript())
        if (line.kind == "msgbox" && line.text.find("file before closing") != std::string::npos) {
            // A Save As names the file before it writes: once more, the question names the one that failed.
            if (asked.empty()) {
                EXPECT_EQ(line.text, question);
            }
            asked.push_back(line.answer);
        }
    const std::string first = r.answer == Answer::No ? "No" : r.answer == Answer::Cancel ? "Cancel" : "Yes";
    std::vector<std::string> expected = {first};
    if (!goesOn) expected.push_back("No");
    EXPECT_EQ(asked, expected) << run.TranscriptText();

    // Saved only after Yes, and then with the typed value.
    if (!r.fileOpen) {
        EXPECT_EQ(fs::exists(target), r.answer == Answer::Yes) << run.TranscriptText();
    }
    if (r.answer == Answer::Yes) {
        const std::string saved = TindrelRun::ReadFile(target);
        const std::string& reg = r.inAdvanced ? v.advancedReg : v.reg;
        EXPECT_EQ(RegisterValueIn(saved, reg), r.inAdvanced ? v.advancedInFile : v.inFile) << saved;
    }
    EXPECT_TRUE(fs::is_regular_file(plainFile) && fs::file_size(plainFile) == 0);

    // The window: gone when the program ended, the typed value still there
    // when it was kept, the file's or the other product's after Open or a
    // product switch.
    EXPECT_EQ(fs::exists(dump), !ends) << run.TranscriptText();
    if (ends || !fs::exists(dump)) return;
    const QJsonObject d = ReadJson(dump);
    if (!goesOn) {
        EXPECT_EQ(v.shown(d), v.typed) << "the typed value is kept";
        return;
    }
    if (r.way == Way::Open) {
        EXPECT_NE(v.shown(d), v.typed);
        EXPECT_NE(d["caption"].toString().toStdString().find(opened.string()), std::string::npos)
            << d["caption"].toString().toStdString();
    } else {
        EXPECT_TRUE(d["checked"].toArray().contains(QString("Product/Pelder")));
    }
}

std::vector<Row> AllRows() {
    std::vector<Row> rows;
    for (const View& v : {kAdvanced, kPelder, kFendra, kWirelyn, kTarn})
        for (Way w : v.ways)
            for (Answer a : {Answer::Yes, Answer::No, Answer::Cancel, Answer::SaveAsCancelled, Answer::SaveFails})
                if (a != Answer::Cancel || v.offersCancel) rows.push_back({v, w, a});
    // A value typed in the advanced view a wizard opened is the wizard's to offer.
    for (const View& v : {kPelder, kFendra, kWirelyn, kTarn})
        for (Way w : {Way::CloseBox, Way::Quit}) rows.push_back({v, w, Answer::Yes, true});
    // With a file current, Yes saves to it.
    rows.push_back({kWirelyn, Way::Quit, Answer::Yes, false, true});
    rows.push_back({kTarn, Way::CloseBox, Answer::Yes, false, true});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, UnsavedValues, ::testing::ValuesIn(AllRows()),
                         [](const auto& info) { return RowName(info.param); });

} // namespace
} // namespace tdl::test
