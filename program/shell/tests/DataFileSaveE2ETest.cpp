// One operator save of a data file, in the advanced view and in each wizard,
// run as the program with a UI script. Save As over an existing data file
// replaces it once (one rename onto it, seen from outside through inotify)
// with the bytes these saves have always written; on a full disk the old
// file stays byte for byte and the operator and the error log get the
// system's reason, for Save As and Save.
#include "FolderWatch.h"
#include "SavedDataFiles.h"
#include "TindrelRun.h"

#include "SmallFileSystem.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// Before any thread: the full-disk test mounts a file system of its own.
const bool kPrivateMounts = plat::testing::EnterPrivateMounts();

// How the operator saves in one view.
struct SavePath {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> edit;     // from the start to a changed setting
    std::string saveAs, save, quit;    // the commands
    std::vector<std::string> written;  // answers after a save wrote (or failed to write) the file
    const char* fixture;               // what its Save As writes, creation time left out
};

const SavePath kPaths[] = {
    {"AdvancedView",
     {"-demo"},
     {"@product AdvancedForm Wirelyn", "@hex AdvancedForm Color_Peak 5A"},
     "@menu AdvancedForm/File/Save As",
     "@menu AdvancedForm/File/Save",
     "@menu AdvancedForm/File/Quit",
     {},
     "advanced_wirelyn.xml"},
    {"PelderWizard",
     {"-demo", "-wPelder"},
     {"@element PELDER_Wizard Red Gain", "@value PELDER_Wizard 54"},
     "@item PELDER_Wizard SaveAs",
     "@item PELDER_Wizard Save",
     "@item PELDER_Wizard Quit",
     {},
     "pelder_wizard.xml"},
    {"FendraWizard",
     {"-demo", "-wTarnex-HD15"},
     {"@element Fendra_Wizard Brightness", "@value Fendra_Wizard 90"},
     "@item Fendra_Wizard SaveAs",
     "@item Fendra_Wizard Save",
     "@item Fendra_Wizard Quit",
     {},
     "fendra_wizard.xml"},
    // The Wirelyn wizard writes the enclosure's data as well, and asks about
    // the hardware's flash after every save.
    {"WirelynWizard",
     {"-demo", "-wWirelyn"},
     {"Gristan videoCage (0x32C3)", "@node WIRELYN_Wizard Source2", "@element WIRELYN_Wizard Color_Gain",
      "@value WIRELYN_Wizard 40"},
     "@item WIRELYN_Wizard SaveAs",
     "@item WIRELYN_Wizard Save",
     "@item WIRELYN_Wizard Quit",
     {"No"},
     "wirelyn_wizard.xml"},
};

std::vector<std::string> Script(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> script;
    for (const auto& part : parts) script.insert(script.end(), part.begin(), part.end());
    return script;
}

class DataFileSave : public ::testing::TestWithParam<SavePath> {
protected:
    DataFileSave() { run.CopyWizardResources(); }

    // The target of the save: settings.xml, an older file, in a folder
    // "saves" of the run's own.
    fs::path OldTarget() const {
        const fs::path target = run.Root() / "saves" / "settings.xml";
        fs::create_directories(target.parent_path());
        TindrelRun::WriteFile(target, "an older file\n");
        return target;
    }

    TindrelRun run;
};

TEST_P(DataFileSave, SaveAsOverAnOldFileReplacesItOnceWithTheSameBytesAsEver) {
    const SavePath& p = GetParam();
    const fs::path target = OldTarget();
    const fs::path folder = target.parent_path();
    FolderWatch watch(folder);
    ASSERT_TRUE(watch.Watching());

    const int code = run.Run(p.args, Script({p.edit, {p.saveAs, target.string()}, p.written, {p.quit, "No"}}));
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(watch.About("settings.xml"), std::vector<std::string>{"rename onto"}) << run.TranscriptText();
    // No other file of the save stays beside it.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"settings.xml"});
    EXPECT_EQ(WithoutCreationTime(TindrelRun::ReadFile(target)), SavedFixture(p.fixture));
}

// The operator's own hidden files beside the target (a backup, a dated
// copy), older than any save's left temporary file could be, are not the
// save's to sweep: a Save As over the target leaves them as they were.
TEST_P(DataFileSave, TheOperatorsHiddenFilesBesideTheTargetSurviveASave) {
    const SavePath& p = GetParam();
    const fs::path target = OldTarget();
    const fs::path folder = target.parent_path();
    const std::vector<std::string> operators{".settings.xml.241213", ".settings.xml.backup"};
    for (const std::string& name : operators) {
        TindrelRun::WriteFile(folder / name, "the operator's " + name + "\n");
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    const int code = run.Run(p.args, Script({p.edit, {p.saveAs, target.string()}, p.written, {p.quit, "No"}}));
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(WithoutCreationTime(TindrelRun::ReadFile(target)), SavedFixture(p.fixture));
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{operators[0], operators[1], "settings.xml"}));
    for (const std::string& name : operators)
        EXPECT_EQ(TindrelRun::ReadFile(folder / name), "the operator's " + name + "\n") << name;
}

// A Save As onto a full disk, then Save of the same (now current) file.
TEST_P(DataFileSave, OnAFullDiskTheOldFileStaysAndTheReasonIsShownAndLogged) {
    const SavePath& p = GetParam();
    const fs::path folder = run.Root() / "full";
    plat::testing::SmallFileSystem disk(folder, 256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no file system of the test's own: " << disk.Reason();
    const fs::path target = folder / "settings.xml";
    // A data file the program wrote earlier, of the same product.
    const std::string old = SavedFixture(p.fixture);
    TindrelRun::WriteFile(target, old);
    // Room for a small file, not for the whole new one.
    ASSERT_TRUE(disk.Fill(4096));

    // Each failure is told (OK) before any further question about the save.
    const int code = run.Run(p.args, Script({p.edit, {p.saveAs, target.string(), "OK"}, p.written, {p.save, "OK"},
                                             p.written, {p.quit, "No"}}));
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_TRUE(TindrelRun::ReadFile(target) == old) << "the old file was changed";
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"filler", "settings.xml"}));

    const std::string failure = "Unable to save " + target.string() + ": No space left on device";
    std::vector<std::string> expected;
    if (std::string(p.name) == "AdvancedView")
        expected = {"Error while saving file " + target.string() + ". " + failure,
                    "Error while saving file " + target.string() + ". " + failure};
    else
        expected = {failure + ". Please try again with a different name.", failure};
    std::vector<std::string> boxes;
    for (const TranscriptLine& line : run.Transcript())
        if (line.kind == "msgbox" && line.text.find("Unable to save") != std::string::npos) boxes.push_back(line.text);
    EXPECT_EQ(boxes, expected) << run.TranscriptText();
    const std::string log = TindrelRun::ReadFile(run.Root() / "TindrelError.log");
    size_t logged = 0;
    for (size_t at = log.find(failure); at != std::string::npos; at = log.find(failure, at + 1)) ++logged;
    EXPECT_EQ(logged, 2u) << log;
}

INSTANTIATE_TEST_SUITE_P(Views, DataFileSave, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<SavePath>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tdl::test
