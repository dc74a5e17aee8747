// A value the operator typed never goes without the operator's word: every
// view (the advanced view and each wizard), every way its values could go
// (the close box, File / Quit, File / Open, another product), every answer
// to the save question (Yes, No, Cancel where the question offers it, the
// question closed without a button, Yes with the Save As cancelled, Yes with
// a save that fails), and the save commands' own ways of failing. The
// program runs as a process on the demo device with a UI script; afterwards
// the typed value is in the saved file, or still in the window, or gone
// after a No. Every box the run put up is checked: its caption, its text
// and the answer it took, in order.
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
enum class Answer { Yes, No, Cancel, Dismissed, SaveAsCancelled, SaveFails };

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
    case Answer::Dismissed: return "Dismissed";
    case Answer::SaveAsCancelled: return "SaveAsCancelled";
    case Answer::SaveFails: return "SaveFails";
    }
    return "";
}

// A message box as the transcript records it: its caption (empty: the
// program's), the start of its text (the system's reason may follow) and
// the answer it took.
struct Box {
    std::string caption, text, answer;
};

// One view as the program opens it on the demo device.
struct View {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> start;   // answers the start asks for
    std::string form;
    std::vector<std::string> type;    // the lines that type the value
    std::string question;             // the save question, no file being current
    bool offersCancel;
    std::vector<Box> afterSave;            // what a save that worked asks after the name
    // What a save of the file at path that failed puts up (after the name).
    std::vector<Box> (*afterFailure)(const std::string& path);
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

const Box kToHardware{"Save to System", "Save settings to hardware (", "No"};
std::vector<Box> AdvancedFailure(const std::string& path) { return {{"", "Error while saving file " + path + ". ", "OK"}}; }
std::vector<Box> WizardFailure(const std::string& path) { return {{"", "Unable to save " + path, "OK"}}; }
// The Wirelyn wizard offers to keep the settings in the boards' flash after
// every save, whether or not the file was written: after the failure is told.
std::vector<Box> WirelynFailure(const std::string& path) { return {WizardFailure(path).front(), kToHardware}; }
const std::vector<Way> kWizardWays = {Way::CloseBox, Way::Quit, Way::Open};

const View kAdvanced{"AdvancedView", {"-demo"}, {"@product AdvancedForm Wirelyn"}, "AdvancedForm",
                     {"@hex AdvancedForm Color_Peak 5A"}, kNoFile, true, {}, AdvancedFailure,
                     {Way::CloseBox, Way::Quit, Way::Open, Way::Product}, AdvancedValue, "5A", "Color_Peak", "5A"};
const View kPelder{"Pelder", {"-demo", "-wPelder"}, {}, "PELDER_Wizard",
                   {"@element PELDER_Wizard Brightness", "@value PELDER_Wizard 5"}, kNoFile, false, {}, WizardFailure,
                   kWizardWays, SliderValue, "5", "Red Offset", "F9",
                   {"@item PELDER_Wizard AdvancedView", "@hex AdvancedForm Red Offset 3C"}, "Red Offset", "3C"};
const View kFendra{"Fendra", {"-demo", "-wTarnex-HD15"}, {}, "Fendra_Wizard",
                   {"@element Fendra_Wizard Brightness", "@value Fendra_Wizard 5"}, kNoFile, false, {}, WizardFailure,
                   kWizardWays, SliderValue, "5", "Bright_Level", "5",
                   {"@item Fendra_Wizard AdvancedView", "@hex AdvancedForm Bright_Level 3C"}, "Bright_Level", "3C"};
const View kWirelyn{"Wirelyn", {"-demo", "-wWirelyn"}, {"Gristan videoCage (0x32C3)"}, "WIRELYN_Wizard",
                    {"@element WIRELYN_Wizard Red_Skew", "@value WIRELYN_Wizard 5"}, kNoFile + "?", false, {kToHardware},
                    WirelynFailure, kWizardWays, SliderValue, "5", "Red_Skew", "5",
                    {"@item WIRELYN_Wizard AdvancedView", "@hex AdvancedForm Color_Peak 5A"}, "Color_Peak", "5A"};
const View kTarn{"TarnHD15", {"-demo", "-wTarn-HD15"}, {"SorvikTarn videoCage (0x1234)"}, "WIRELYN_Wizard",
                 {"@element WIRELYN_Wizard Red_Skew", "@value WIRELYN_Wizard 5"}, kNoFile + "?", false, {kToHardware},
                 WirelynFailure, kWizardWays, SliderValue, "5", "Red_Skew", "5",
                 {"@item WIRELYN_Wizard AdvancedView", "@hex AdvancedForm Color_Peak 5A"}, "Color_Peak", "5A"};

std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The script lines that answer the boxes.
std::vector<std::string> Answers(const std::vector<Box>& boxes) {
    std::vector<std::string> lines;
    for (const Box& box : boxes) lines.push_back(box.answer);
    return lines;
}

void Append(std::vector<Box>& boxes, const std::vector<Box>& more) { boxes.insert(boxes.end(), more.begin(), more.end()); }

// Every message box of the run, in order, against the expected ones.
void ExpectBoxes(const TindrelRun& run, const std::vector<Box>& expected) {
    std::vector<TranscriptLine> shown;
    for (const TranscriptLine& line : run.Transcript())
        if (line.kind == "msgbox") shown.push_back(line);
    ASSERT_EQ(shown.size(), expected.size()) << run.TranscriptText();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i) + ": " + shown[i].text);
        EXPECT_EQ(shown[i].title, expected[i].caption);
        EXPECT_EQ(shown[i].text.substr(0, expected[i].text.size()), expected[i].text);
        EXPECT_EQ(shown[i].answer, expected[i].answer);
    }
}

// The save question with the view's words, naming the file at path ("" none).
std::string QuestionFor(const View& v, const std::string& path) {
    const std::string ending = v.question.substr(kNoFile.size());
    return path.empty() ? v.question : "Save " + path + " file before closing" + ending;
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
    EXPECT_EQ(run.Run(v.args, Lines({v.start, {saveAs, path.string()}, Answers(v.afterSave), {quit}})), 0)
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
    const std::string question = QuestionFor(v, r.fileOpen ? current.string() : std::string());
    // A save that fails: the file's folder is a plain file.
    const fs::path plainFile = run.Root() / "plain-file";
    TindrelRun::WriteFile(plainFile, "");
    const fs::path unwritable = plainFile / "typed.xml";
    const fs::path opened = r.way == Way::Open ? Untouched(v) : fs::path();
    const fs::path dump = run.Root() / "after.json";

    std::vector<Box> boxes;  // every box the run puts up, in order
    std::vector<std::string> script = v.start;
    if (r.fileOpen) script = Lines({script, {FileCommand(v, "Open", "Open"), current.string()}});
    script = Lines({script, r.inAdvanced ? v.typeInAdvanced : v.type});
    switch (r.way) {
    case Way::CloseBox: script.push_back("@close " + v.form); break;
    case Way::Quit: script.push_back(quit); break;
    case Way::Open: script.push_back(FileCommand(v, "Open", "Open")); break;
    case Way::Product: script.push_back("@product AdvancedForm Pelder"); break;
    }
    const char* answer = r.answer == Answer::No          ? "No"
                         : r.answer == Answer::Cancel    ? "Cancel"
                         : r.answer == Answer::Dismissed ? "<dismiss>"
                                                         : "Yes";
    boxes.push_back({"", question, answer});
    script.push_back(answer);
    // After a Save As that failed, its target is the current file.
    std::string stillCurrent = r.fileOpen ? current.string() : std::string();
    switch (r.answer) {
    case Answer::Yes:
        if (!r.fileOpen) script.push_back(target.string());
        Append(boxes, v.afterSave);
        break;
    case Answer::SaveAsCancelled: script.push_back(""); break;
    case Answer::SaveFails:
        script.push_back(unwritable.string());
        Append(boxes, v.afterFailure(unwritable.string()));
        stillCurrent = unwritable.string();
        break;
    default: break;
    }
    for (std::size_t i = 1; i < boxes.size(); ++i) script.push_back(boxes[i].answer);
    const bool goesOn = r.answer == Answer::Yes || r.answer == Answer::No;
    const bool ends = goesOn && (r.way == Way::CloseBox || r.way == Way::Quit);
    if (r.way == Way::Open && goesOn) script.push_back(opened.string());
    // A window that stays: its state, then Quit, whose question comes again
    // while the typed value is unsaved.
    if (!ends) {
        script = Lines({script, {"@dump " + v.form + " " + dump.string(), quit}});
        if (!goesOn) {
            script.push_back("No");
            boxes.push_back({"", QuestionFor(v, stillCurrent), "No"});
        }
    }

    const int code = run.Run(v.args, script);
    ASSERT_EQ(code, 0) << run.Ending() << "\n" << run.TranscriptText() << run.Stderr();
    // The question, with the view's words, asked by the way out and once
    // more by the last Quit while the value stays unsaved; each box with
    // its caption and text.
    ExpectBoxes(run, boxes);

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
            for (Answer a : {Answer::Yes, Answer::No, Answer::Cancel, Answer::Dismissed, Answer::SaveAsCancelled,
                             Answer::SaveFails})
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

// The save commands' own ways of failing, and what the question and the
// disk hold afterwards, in every view.
enum class Story {
    SaveAsFailsThenSaveThenQuit,   // Save tries the Save As's target again; the question names it
    SaveAsCancelledThenQuit,       // nothing became current
    SaveFailsThenStatus,           // the status bar says the save failed
    SaveAsFailsThenYesGoodName,    // Yes asks for a name: the file never written is not tried again
    FileThenProductThenQuit,       // the question names no file of the product shown before
};

const char* Name(Story s) {
    switch (s) {
    case Story::SaveAsFailsThenSaveThenQuit: return "SaveAsFails_Save_Quit";
    case Story::SaveAsCancelledThenQuit: return "SaveAsCancelled_Quit";
    case Story::SaveFailsThenStatus: return "SaveFails_Status";
    case Story::SaveAsFailsThenYesGoodName: return "SaveAsFails_Quit_Yes_GoodName";
    case Story::FileThenProductThenQuit: return "File_Product_Quit";
    }
    return "";
}

struct StoryRow {
    View view;
    Story story;
};

void PrintTo(const StoryRow& r, std::ostream* os) { *os << r.view.name << "_" << Name(r.story); }

class SaveStories : public ::testing::TestWithParam<StoryRow> {};

TEST_P(SaveStories, TellWhatBecameOfTheSave) {
    const StoryRow& r = GetParam();
    const View& v = r.view;
    const std::string quit = FileCommand(v, "Quit", "Quit");
    TindrelRun run;
    run.CopyWizardResources();
    const fs::path plainFile = run.Root() / "plain-file";
    TindrelRun::WriteFile(plainFile, "");
    const std::string unwritable = (plainFile / "typed.xml").string();
    const fs::path good = run.Root() / "typed.xml";
    const fs::path dump = run.Root() / "after.json";

    std::vector<Box> boxes;
    std::vector<std::string> script = Lines({v.start, v.type, {FileCommand(v, "Save As", "SaveAs")}});
    auto put = [&](const std::vector<Box>& shown) {
        Append(boxes, shown);
        script = Lines({script, Answers(shown)});
    };
    if (r.story == Story::FileThenProductThenQuit) {
        // The view's product from a file, then another product, a value of
        // its own typed, then Quit.
        const fs::path current = run.Root() / "current.xml";
        fs::copy_file(Untouched(v), current);
        script = Lines({v.start,
                        {FileCommand(v, "Open", "Open"), current.string(), "@product AdvancedForm Pelder",
                         "@hex AdvancedForm Red Offset 3C", quit}});
        put({{"", QuestionFor(v, ""), "No"}});
    } else if (r.story == Story::SaveAsCancelledThenQuit) {
        script = Lines({script, {"", quit}});
        put({{"", QuestionFor(v, ""), "No"}});
    } else {
        script.push_back(unwritable);
        put(v.afterFailure(unwritable));
    }
    switch (r.story) {
    case Story::SaveAsFailsThenSaveThenQuit:
        script.push_back(FileCommand(v, "Save", "Save"));
        put(v.afterFailure(unwritable));
        script.push_back(quit);
        put({{"", QuestionFor(v, unwritable), "No"}});
        break;
    case Story::SaveFailsThenStatus:
        script = Lines({script, {"@dump " + v.form + " " + dump.string(), quit}});
        put({{"", QuestionFor(v, unwritable), "No"}});
        break;
    case Story::SaveAsFailsThenYesGoodName:
        script.push_back(quit);
        put({{"", QuestionFor(v, unwritable), "Yes"}});
        script.push_back(good.string());
        put(v.afterSave);
        break;
    case Story::SaveAsCancelledThenQuit:
    case Story::FileThenProductThenQuit: break;
    }

    const int code = run.Run(v.args, script);
    ASSERT_EQ(code, 0) << run.Ending() << "\n" << run.TranscriptText() << run.Stderr();
    ExpectBoxes(run, boxes);
    // Two tries of the file that could not be written, one dialog each for
    // Save As and for the good name.
    std::vector<std::string> dialogs;
    for (const TranscriptLine& line : run.Transcript())
        if (line.kind == "save") dialogs.push_back(line.answer);
    std::vector<std::string> expectedDialogs = {r.story == Story::SaveAsCancelledThenQuit ? "" : unwritable};
    if (r.story == Story::SaveAsFailsThenYesGoodName) expectedDialogs.push_back(good.string());
    if (r.story == Story::FileThenProductThenQuit) expectedDialogs.clear();
    EXPECT_EQ(dialogs, expectedDialogs) << run.TranscriptText();

    // On disk: the good name only after Yes, with the typed value; nothing
    // where the save failed.
    EXPECT_TRUE(fs::is_regular_file(plainFile) && fs::file_size(plainFile) == 0);
    EXPECT_EQ(fs::exists(good), r.story == Story::SaveAsFailsThenYesGoodName) << run.TranscriptText();
    if (fs::exists(good)) {
        EXPECT_EQ(RegisterValueIn(TindrelRun::ReadFile(good), v.reg), v.inFile);
    }
    if (r.story == Story::SaveFailsThenStatus) {
        ASSERT_TRUE(fs::exists(dump)) << run.TranscriptText();
        const std::string status = ReadJson(dump)["status"].toString().toStdString();
        const std::string failure = v.afterFailure(unwritable).front().text;
        EXPECT_EQ(status.substr(0, failure.size()), failure);
    }
}

std::vector<StoryRow> AllStories() {
    std::vector<StoryRow> rows;
    for (const View& v : {kAdvanced, kPelder, kFendra, kWirelyn, kTarn})
        for (Story s : {Story::SaveAsFailsThenSaveThenQuit, Story::SaveAsCancelledThenQuit})
            rows.push_back({v, s});
    // Yes asks for a name while the current file was never written, in
    // every view (the Wirelyn wizard's Yes saves into a current file that
    // was written).
    for (const View& v : {kAdvanced, kPelder, kFendra, kWirelyn, kTarn})
        rows.push_back({v, Story::SaveAsFailsThenYesGoodName});
    // A failed save is said in the status bar too.
    for (const View& v : {kAdvanced, kPelder, kFendra, kWirelyn, kTarn}) rows.push_back({v, Story::SaveFailsThenStatus});
    // The advanced view's Product menu replaces the values shown.
    rows.push_back({kAdvanced, Story::FileThenProductThenQuit});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveStories, ::testing::ValuesIn(AllStories()),
                         [](const auto& info) { return std::string(info.param.view.name) + "_" + Name(info.param.story); });

} // namespace
} // namespace tdl::test
