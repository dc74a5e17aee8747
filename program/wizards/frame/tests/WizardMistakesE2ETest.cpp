// The three wizards answer the operator's mistakes alike, the program run as
// a process on the demo device with a UI script: a data file they cannot
// take (not XML, another product's, too old a version) is refused with one
// message box that gives the reason, the same line in the error log, and the
// window as it was, while a file of the wizard's own board, of any version
// the program reads, opens; the close box asks the save question as Quit
// does, in words an operator can read also with no file open; the about box
// names the board.
#include "ReadJson.h"
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <ostream>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

std::string Text(const QJsonValue& v) { return v.toString().toStdString(); }

int Count(const TindrelRun& run, const std::string& kind, const std::string& fragment) {
    int n = 0;
    for (const auto& line : run.Transcript())
        if (line.kind == kind && line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

// One wizard as the program opens it on the demo device.
struct Wizard {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> start;  // answers the start asks for
    std::string form;
    std::string element;             // an element whose change makes the settings modified
    std::string ownFile;             // a data file of its own product (key of Files())
    std::string closeQuestion;       // the save question with no current file
};

const std::string kWirelynEnclosure = "Gristan videoCage (0x32C3)";
const std::string kTarnEnclosure = "SorvikTarn videoCage (0x1234)";

// With no file open the question names none: it asks about a new file.
const std::string kNoFileQuestion = "Save the settings to a new file before closing";

const Wizard kWirelyn{"Wirelyn", {"-demo", "-wWirelyn"}, {kWirelynEnclosure}, "WIRELYN_Wizard", "Red_Skew",
                      "wirelyn", kNoFileQuestion + "?"};
// The Wirelyn wizard serving the Tarn-HD15 board.
const Wizard kTarn{"Tarn", {"-demo", "-wTarn-HD15"}, {kTarnEnclosure}, "WIRELYN_Wizard", "Red_Skew", "tarn",
                   kNoFileQuestion + "?"};
const Wizard kPelder{"Pelder", {"-demo", "-wPelder"}, {}, "PELDER_Wizard", "Brightness", "pelder", kNoFileQuestion};
const Wizard kLorvet{"Lorvet", {"-demo", "-wLorvet_Channel1"}, {}, "PELDER_Wizard", "Brightness", "lorvet2",
                     kNoFileQuestion};
const Wizard kFendra{"Fendra", {"-demo", "-wTarnex-HD15"}, {}, "Fendra_Wizard", "Brightness", "tarnex",
                     kNoFileQuestion};

// Data files as the wizards save them, one per product, written once for
// every test of this program.
class SavedFiles {
public:
    static const fs::path& Path(const std::string& key) { return Instance().files_.at(key); }

private:
    static SavedFiles& Instance() {
        static SavedFiles files;
        return files;
    }
    SavedFiles() {
        folder_ = fs::path(TINDREL_BIN_DIR).parent_path() / "e2e_scratch" / "wizard_mistakes_files";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Save("wirelyn", kWirelyn, {"No"});  // nothing to the hardware
        Save("tarn", kTarn, {"No"});
        Save("pelder", kPelder, {});
        Save("tarnex", kFendra, {});
        Save("lorvet2", Wizard{"Lorvet2", {"-demo", "-wLorvet_Channel2"}, {}, "PELDER_Wizard", "", "", ""}, {});
        // Plain register files of the component Wirelyn and Tarn-HD15
        // share, as the advanced view saves them for either board.
        SavePlain("plainWirelyn", "Wirelyn");
        SavePlain("plainTarn", "Tarn-HD15");
    }
    void Save(const std::string& key, const Wizard& w, const std::vector<std::string>& after) {
        const fs::path path = folder_ / (key + ".xml");
        TindrelRun run;
        run.CopyWizardResources();
        std::vector<std::string> script = w.start;
        script.push_back("@item " + w.form + " SaveAs");
        script.push_back(path.string());
        script.insert(script.end(), after.begin(), after.end());
        script.push_back("@item " + w.form + " Quit");
        const int code = run.Run(w.args, script);
        EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        files_[key] = path;
    }
    void SavePlain(const std::string& key, const std::string& product) {
        const fs::path path = folder_ / (key + ".xml");
        TindrelRun run;
        const int code = run.Run({"-demo"}, {"@product AdvancedForm " + product, "@menu AdvancedForm/File/Save As",
                                             path.string(), "@menu AdvancedForm/File/Quit"});
        EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        files_[key] = path;
    }
    fs::path folder_;
    std::map<std::string, fs::path> files_;
};

// --- a file the wizard cannot take -----------------------------------------------

enum class Mistake { NotXml, OtherProduct, OlderVersion, UnknownProduct };

struct Refusal {
    const char* name;
    Wizard wizard;
    Mistake mistake;
    std::string otherFile;  // OtherProduct, UnknownProduct: the key of the file
    std::string reason;     // the reason as the box and the log give it, or its start ({init}: the init file)
    std::string version = {};  // OtherProduct: the other file's version, when not as saved
    std::string renamed = {};  // UnknownProduct: the product the file's component calls <renamed>-X
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class WizardRefusesAFile : public ::testing::TestWithParam<Refusal> {};

// A saved file, written as path with the version its root element gives
// (as saved when version is empty).
void CopyWithVersion(const std::string& key, const std::string& version, const fs::path& path) {
    std::string text = TindrelRun::ReadFile(SavedFiles::Path(key));
    if (!version.empty()) {
        const std::string attribute = "version=\"";
        const auto at = text.find(attribute, text.find("<TindrelData"));
        ASSERT_NE(at, std::string::npos) << text;
        const auto end = text.find('"', at + attribute.size());
        text.replace(at + attribute.size(), end - at - attribute.size(), version);
    }
    TindrelRun::WriteFile(path, text);
}

// The file of the case, written into the run's folder.
fs::path FileFor(const Refusal& r, const TindrelRun& run) {
    const fs::path path = run.Root() / "chosen.xml";
    switch (r.mistake) {
    case Mistake::NotXml:
        TindrelRun::WriteFile(path, "<TindrelData version=\"2.5.0\"><VID>7A31</VID><FunctionalComp");
        break;
    case Mistake::OtherProduct:
        CopyWithVersion(r.otherFile, r.version, path);
        break;
    case Mistake::OlderVersion:
        CopyWithVersion(r.wizard.ownFile, "1.0.0", path);
        break;
    case Mistake::UnknownProduct: {
        // Renamed in the component only: an enclosure record, where the file
        // has one, still names the board the wizard serves.
        std::string text = TindrelRun::ReadFile(SavedFiles::Path(r.otherFile));
        const std::string other = r.renamed + "-X";
        for (const auto& [tag, becomes] :
             {std::pair{"<Product name=\"" + r.renamed + "\">", "<Product name=\"" + other + "\">"},
              std::pair{"<Name>" + r.renamed + "</Name>", "<Name>" + other + "</Name>"}}) {
            const auto at = text.find(tag, text.find("<FunctionalComponent>"));
            EXPECT_NE(at, std::string::npos) << tag;
            if (at != std::string::npos) text.replace(at, tag.size(), becomes);
        }
        TindrelRun::WriteFile(path, text);
        break;
    }
    }
    return path;
}

// A wizard's dump without what changes by itself: the status message (the
// timer clears it) and the Pelder panels' blank (set when the window is
// activated).
QJsonObject Comparable(QJsonObject dump) {
    dump.remove("status");
    for (const char* panel : {"refreshPanel", "resolutionPanel"})
        if (dump.contains(panel)) dump[panel] = dump[panel].toString().trimmed();
    return dump;
}

TEST_P(WizardRefusesAFile, WithOneBoxAndItsReasonAndTheWindowAsItWas) {
    const Refusal& r = GetParam();
    TindrelRun run;
    run.CopyWizardResources();
    const fs::path file = FileFor(r, run);
    const fs::path before = run.Root() / "before.json";
    const fs::path after = run.Root() / "after.json";
    std::vector<std::string> script = r.wizard.start;
    const std::string& form = r.wizard.form;
    for (const std::string& line : {"@dump " + form + " " + before.string(), "@item " + form + " Open", file.string(),
                                    std::string("OK"), "@dump " + form + " " + after.string(),
                                    "@item " + form + " Quit"})
        script.push_back(line);
    const int code = run.Run(r.wizard.args, script);
    // Quit asked nothing: the refused file left the settings unmodified.
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(Count(run, "msgbox", "before closing"), 0) << run.TranscriptText();

    std::string reason = r.reason;
    if (const auto at = reason.find("{init}"); at != std::string::npos)
        reason.replace(at, 6, (run.ProgramDir() / "Tindrel.xml").string());
    const std::string said = "Unable to open " + file.string() + ": " + reason;
    EXPECT_EQ(Count(run, "msgbox", ""), 1) << run.TranscriptText();
    const TranscriptLine* box = run.Find("msgbox", "Unable to open ");
    ASSERT_NE(box, nullptr) << run.TranscriptText();
    EXPECT_EQ(box->text.substr(0, said.size()), said) << box->text;
    const std::string log = TindrelRun::ReadFile(run.Root() / "TindrelError.log");
    EXPECT_NE(log.find(box->text), std::string::npos) << log;
    // One entry: the refusal, with no error of the data-file class before it.
    int entries = 0;
    for (auto at = log.find(" raised from "); at != std::string::npos; at = log.find(" raised from ", at + 1)) ++entries;
    EXPECT_EQ(entries, 1) << log;
    // Another product's file is said to be one, whatever its version.
    if (r.mistake == Mistake::OtherProduct) {
        EXPECT_EQ(log.find("File version"), std::string::npos) << log;
    }

    // The same product, elements, values, menus and caption; not modified.
    QJsonObject a = ReadJson(before);
    QJsonObject b = ReadJson(after);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_FALSE(b["modified"].toBool());
    EXPECT_TRUE(b["commands"].toObject()["FileMenu"].toBool());
    EXPECT_TRUE(b["commands"].toObject()["EditMenu"].toBool());
    EXPECT_EQ(Text(b["status"]).find("Opening file"), std::string::npos) << Text(b["status"]);
    EXPECT_EQ(Comparable(a), Comparable(b)) << TindrelRun::ReadFile(before) << "\n" << TindrelRun::ReadFile(after);
}

const std::string kXmlError = "XML parse error: ";

INSTANTIATE_TEST_SUITE_P(
    Files, WizardRefusesAFile,
    ::testing::Values(
        Refusal{"WirelynNotXml", kWirelyn, Mistake::NotXml, "", kXmlError},
        Refusal{"WirelynPelderFile", kWirelyn, Mistake::OtherProduct, "pelder", "it is a Pelder file, not a Wirelyn file"},
        Refusal{"WirelynOlderVersion", kWirelyn, Mistake::OlderVersion, "",
                "File version 1.0.0 does not meet minimum of 2.4.0"},
        // Wirelyn and Tarn-HD15 files list both boards in their shared
        // component: the board saved is what tells them apart, whatever the
        // version (a Wirelyn file of 2.4.0 is too old for the Tarn-HD15
        // wizard, one of 2.5.0 is not).
        Refusal{"WirelynTarnFile", kWirelyn, Mistake::OtherProduct, "tarn",
                "it is a Tarn-HD15 file, not a Wirelyn file"},
        Refusal{"TarnWirelynFile", kTarn, Mistake::OtherProduct, "wirelyn",
                "it is a Wirelyn file, not a Tarn-HD15 file"},
        Refusal{"TarnWirelynFileOf250", kTarn, Mistake::OtherProduct, "wirelyn",
                "it is a Wirelyn file, not a Tarn-HD15 file", "2.5.0"},
        Refusal{"TarnOlderVersion", kTarn, Mistake::OlderVersion, "",
                "File version 1.0.0 does not meet minimum of 2.4.10"},
        Refusal{"PelderNotXml", kPelder, Mistake::NotXml, "", kXmlError},
        Refusal{"PelderWirelynFile", kPelder, Mistake::OtherProduct, "wirelyn", "it is a Wirelyn file, not a Pelder file"},
        Refusal{"PelderOlderVersion", kPelder, Mistake::OlderVersion, "",
                "File version 1.0.0 does not meet minimum of 2.0.0"},
        Refusal{"LorvetNotXml", kLorvet, Mistake::NotXml, "", kXmlError},
        Refusal{"LorvetPelderFile", kLorvet, Mistake::OtherProduct, "pelder", "it is a Pelder file, not a Lorvet file"},
        Refusal{"LorvetOlderVersion", kLorvet, Mistake::OlderVersion, "",
                "File version 1.0.0 does not meet minimum of 2.0.0"},
        Refusal{"FendraNotXml", kFendra, Mistake::NotXml, "", kXmlError},
        // The Wirelyn file is older than the Tarnex-HD15 minimum too: the
        // product is what the operator hears of.
        Refusal{"FendraWirelynFile", kFendra, Mistake::OtherProduct, "wirelyn",
                "it is a Wirelyn file, not a Tarnex-HD15 file"},
        Refusal{"FendraOlderVersion", kFendra, Mistake::OlderVersion, "",
                "File version 1.0.0 does not meet minimum of 2.5.0"},
        // A plain register file of the shared component does not say which
        // of its boards it was saved for: it is named by both.
        Refusal{"PelderPlainWirelynFile", kPelder, Mistake::OtherProduct, "plainWirelyn",
                "it is a Wirelyn or Tarn-HD15 file, not a Pelder file"},
        Refusal{"PelderPlainTarnFile", kPelder, Mistake::OtherProduct, "plainTarn",
                "it is a Wirelyn or Tarn-HD15 file, not a Pelder file"},
        Refusal{"FendraPlainWirelynFile", kFendra, Mistake::OtherProduct, "plainWirelyn",
                "it is a Wirelyn or Tarn-HD15 file, not a Tarnex-HD15 file"},
        Refusal{"FendraPlainTarnFile", kFendra, Mistake::OtherProduct, "plainTarn",
                "it is a Wirelyn or Tarn-HD15 file, not a Tarnex-HD15 file"},
        // A file naming a product the init file does not list is the file's
        // fault, never a syntax error of the intact init file.
        Refusal{"WirelynUnknownProduct", kWirelyn, Mistake::UnknownProduct, "wirelyn",
                "Cannot locate product Wirelyn-X in init file {init}", "", "Wirelyn"},
        Refusal{"TarnUnknownProduct", kTarn, Mistake::UnknownProduct, "tarn",
                "Cannot locate product Tarn-HD15-X in init file {init}", "", "Tarn-HD15"},
        Refusal{"PelderUnknownProduct", kPelder, Mistake::UnknownProduct, "pelder",
                "it is a Pelder-X file, not a Pelder file", "", "Pelder"},
        Refusal{"FendraUnknownProduct", kFendra, Mistake::UnknownProduct, "tarnex",
                "it is a Tarnex-HD15-X file, not a Tarnex-HD15 file", "", "Tarnex-HD15"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// --- a file of the wizard's own board ------------------------------------------------

struct OwnFile {
    const char* name;
    Wizard wizard;
    std::string version;     // the file's version, as saved when empty
    std::string slot = {};   // a slot's line as saved, and what it becomes
    std::string becomes = {};
};

void PrintTo(const OwnFile& f, std::ostream* os) { *os << f.name; }

class WizardOpensItsOwnFile : public ::testing::TestWithParam<OwnFile> {};

TEST_P(WizardOpensItsOwnFile, WithNoBoxAndNothingModified) {
    const OwnFile& f = GetParam();
    TindrelRun run;
    run.CopyWizardResources();
    const fs::path file = run.Root() / "own.xml";
    CopyWithVersion(f.wizard.ownFile, f.version, file);
    if (!f.slot.empty()) {
        std::string text = TindrelRun::ReadFile(file);
        const auto at = text.find(f.slot);
        ASSERT_NE(at, std::string::npos) << text;
        TindrelRun::WriteFile(file, text.replace(at, f.slot.size(), f.becomes));
    }
    const fs::path after = run.Root() / "after.json";
    const std::string& form = f.wizard.form;
    std::vector<std::string> script = f.wizard.start;
    for (const std::string& line :
         {"@item " + form + " Open", file.string(), "@dump " + form + " " + after.string(), "@item " + form + " Quit"})
        script.push_back(line);
    const int code = run.Run(f.wizard.args, script);
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(Count(run, "msgbox", ""), 0) << run.TranscriptText();
    const QJsonObject d = ReadJson(after);
    EXPECT_EQ(Text(d["status"]), "Opened file: " + file.string());
    EXPECT_EQ(Text(d["dataFile"]), file.string());
    EXPECT_FALSE(d["modified"].toBool());
}

// As saved (Wirelyn 2.4.0, Tarn-HD15 2.4.10, Pelder 2.0.0, Tarnex-HD15 2.5.0)
// and of a later version; and a file whose enclosure holds another board
// of the same product in one slot (the board is looked up in that file).
INSTANTIATE_TEST_SUITE_P(
    Files, WizardOpensItsOwnFile,
    ::testing::Values(OwnFile{"Wirelyn", kWirelyn, ""}, OwnFile{"WirelynOf250", kWirelyn, "2.5.0"},
                      OwnFile{"Tarn", kTarn, ""}, OwnFile{"TarnOf250", kTarn, "2.5.0"},
                      OwnFile{"TarnWithAnotherTarnBoard", kTarn, "", "<Slot number=\"1\">C020</Slot>",
                              "<Slot number=\"1\">C0A0</Slot>"},
                      OwnFile{"Pelder", kPelder, ""}, OwnFile{"PelderOf250", kPelder, "2.5.0"},
                      OwnFile{"Fendra", kFendra, ""}, OwnFile{"FendraOf260", kFendra, "2.6.0"}),
    [](const ::testing::TestParamInfo<OwnFile>& info) { return std::string(info.param.name); });

// --- the close box -------------------------------------------------------------------

class WizardCloseBox : public ::testing::TestWithParam<Wizard> {};

void PrintTo(const Wizard& w, std::ostream* os) { *os << w.name; }

TEST_P(WizardCloseBox, AfterAChangeAsksTheSaveQuestionOfQuit) {
    const Wizard& w = GetParam();
    for (const char* ending : {"@close", "@item Quit"}) {
        TindrelRun run;
        run.CopyWizardResources();
        std::vector<std::string> script = w.start;
        script.push_back("@element " + w.form + " " + w.element);
        script.push_back("@value " + w.form + " 5");
        script.push_back(std::string(ending) == "@close" ? "@close " + w.form : "@item " + w.form + " Quit");
        script.push_back("No");
        const int code = run.Run(w.args, script);
        EXPECT_EQ(code, 0) << ending << "\n" << run.TranscriptText() << run.Stderr();
        int asked = 0;
        for (const auto& line : run.Transcript())
            if (line.kind == "msgbox" && line.text == w.closeQuestion) {
                ++asked;
                EXPECT_EQ(line.answer, "No");
            }
        EXPECT_EQ(asked, 1) << ending << "\n" << run.TranscriptText();
    }
}

INSTANTIATE_TEST_SUITE_P(Wizards, WizardCloseBox, ::testing::Values(kWirelyn, kTarn, kPelder, kLorvet, kFendra),
                         [](const ::testing::TestParamInfo<Wizard>& info) { return std::string(info.param.name); });

// --- the about box -------------------------------------------------------------------

class WizardAboutBox : public ::testing::TestWithParam<std::pair<Wizard, std::string>> {};

TEST_P(WizardAboutBox, NamesTheBoardTheLinkAnswersFor) {
    const auto& [w, board] = GetParam();
    TindrelRun run;
    run.CopyWizardResources();
    std::vector<std::string> script = w.start;
    script.push_back("@item " + w.form + " Version");
    script.push_back("OK");
    script.push_back("@item " + w.form + " Quit");
    ASSERT_EQ(run.Run(w.args, script), 0) << run.TranscriptText() << run.Stderr();
    const TranscriptLine* about = run.Find("window", "");
    ASSERT_NE(about, nullptr) << run.TranscriptText();
    // Name, build date, copyright, library, board, init file: one line each.
    std::vector<std::string> lines;
    std::string rest = about->text;
    for (auto nl = rest.find('\n'); nl != std::string::npos; nl = rest.find('\n')) {
        lines.push_back(rest.substr(0, nl));
        rest = rest.substr(nl + 1);
    }
    lines.push_back(rest);
    ASSERT_EQ(lines.size(), 6u) << about->text;
    EXPECT_EQ(lines[4].rfind(board + " ", 0), 0u) << about->text;
}

INSTANTIATE_TEST_SUITE_P(Wizards, WizardAboutBox,
                         ::testing::Values(std::pair{kWirelyn, std::string("Wirelyn")},
                                           std::pair{kPelder, std::string("Pelder")},
                                           std::pair{kLorvet, std::string("Lorvet_Channel1")},
                                           std::pair{kFendra, std::string("Tarnex-HD15")}),
                         [](const auto& info) { return std::string(info.param.first.name); });

// --- a Lorvet file of another channel ------------------------------------------------

TEST(WizardOpensAFile, ALorvetFileOfAnotherChannelSelectsThatChannel) {
    TindrelRun run;
    run.CopyWizardResources();
    const fs::path file = SavedFiles::Path("lorvet2");
    const fs::path after = run.Root() / "after.json";
    const int code = run.Run(kLorvet.args, {"@item PELDER_Wizard Open", file.string(),
                                            "@dump PELDER_Wizard " + after.string(), "@item PELDER_Wizard Quit"});
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(Count(run, "msgbox", ""), 0) << run.TranscriptText();
    const QJsonObject d = ReadJson(after);
    EXPECT_EQ(Text(d["product"]), "Lorvet_Channel2");
    EXPECT_EQ(Text(d["status"]), "Opened file: " + file.string());
    EXPECT_FALSE(d["modified"].toBool());
    std::string selected;
    for (const auto& node : d["tree"].toArray())
        if (node.toObject()["selected"].toBool()) selected = Text(node.toObject()["text"]);
    EXPECT_EQ(selected, "Lorvet Channel 2");
}

} // namespace
} // namespace tdl::test
