// The program killed (SIGKILL) at random moments while it saves a data file
// with Save As again and again, in the advanced view and in the Wirelyn
// wizard (which writes the most), each run the built program in its own
// process with a UI script. After every kill the file is the old one or one
// the program saved whole, each such file is accepted by the program's Open,
// and a file of the save left beside it (a kill between link and rename) is
// such a whole file too.
#include "SavedDataFiles.h"
#include "TindrelRun.h"

#include "FailingFileOps.h"
#include "SmallFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <ostream>
#include <set>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// Before any thread: the saves go to a memory file system of the test's own.
const bool kPrivateMounts = plat::testing::EnterPrivateMounts();

constexpr int kKillsPerView = 24;
constexpr int kSavesPerRun = 12;

struct View {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> start;
    std::string values[2];  // two edits that make the saved files differ
    std::string saveAs;
    std::vector<std::string> afterSave;
    std::string quit;
    // Opens {file} (and dumps the window to {dump}); the file was accepted
    // when the transcript or the dump then holds `accepted`.
    std::vector<std::string> open;
    const char* accepted;
    const char* oldFixture;  // the file there before the first save
};

const View kViews[] = {
    {"AdvancedView",
     {"-demo"},
     {"@product AdvancedForm Wirelyn"},
     {"@hex AdvancedForm Color_Peak 5A", "@hex AdvancedForm Color_Peak 3C"},
     "@menu AdvancedForm/File/Save As",
     {},
     "@menu AdvancedForm/File/Quit",
     {"@menu AdvancedForm/File/Open", "{file}", "@dump AdvancedForm {dump}"},
     "Tindrel-Advanced View-{file}",
     "advanced_wirelyn.xml"},
    {"WirelynWizard",
     {"-demo", "-wWirelyn"},
     {"Gristan videoCage (0x32C3)", "@node WIRELYN_Wizard Source2", "@element WIRELYN_Wizard Color_Gain"},
     {"@value WIRELYN_Wizard 40", "@value WIRELYN_Wizard 41"},
     "@item WIRELYN_Wizard SaveAs",
     {"No"},
     "@item WIRELYN_Wizard Quit",
     {"Gristan videoCage (0x32C3)", "@item WIRELYN_Wizard Open", "{file}"},
     "Opened file: {file}",
     "wirelyn_wizard.xml"},
};

std::string Filled(std::string text, const fs::path& file, const fs::path& dump) {
    for (const auto& [key, value] : {std::pair{std::string("{file}"), file}, std::pair{std::string("{dump}"), dump}})
        if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value.string());
    return text;
}

std::vector<std::string> SaveAgainAndAgain(const View& v, const fs::path& target) {
    std::vector<std::string> script = v.start;
    for (int i = 0; i < kSavesPerRun; ++i) {
        script.push_back(v.values[i % 2]);
        script.push_back(v.saveAs);
        script.push_back(target.string());
        script.insert(script.end(), v.afterSave.begin(), v.afterSave.end());
    }
    script.push_back(v.quit);
    script.push_back("No");
    return script;
}

void PrintTo(const View& v, std::ostream* os) { *os << v.name; }

class SaveKill : public ::testing::TestWithParam<View> {};

TEST_P(SaveKill, EveryKillLeavesTheOldOrAWholeNewFileAndNothingElse) {
    const View& v = GetParam();
    TindrelRun run;
    run.CopyWizardResources();
    const fs::path folder = run.Root() / "saves";
    fs::create_directories(folder);
    // Unnamed files need a file system that makes them: the build's own disk,
    // where a save waits for the disk's flush, else a memory file system of
    // the test's own where the machine allows.
    std::optional<plat::testing::SmallFileSystem> memory;
    if (!plat::SupportsUnnamedFiles(folder)) memory.emplace(folder, 16 << 20);
    if (!plat::SupportsUnnamedFiles(folder))
        GTEST_SKIP() << "no file system that makes unnamed files: " << (memory ? memory->Reason() : "");
    const fs::path target = folder / "settings.xml";
    const std::string old = SavedFixture(v.oldFixture);
    const std::vector<std::string> script = SaveAgainAndAgain(v, target);

    // One run to the end: how long its saves take.
    const std::string mark = v.saveAs.substr(v.saveAs.find(' ') + 1);  // the first Save As in the transcript
    TindrelRun::WriteFile(target, old);
    run.KillAfter(mark, std::numeric_limits<int>::max());
    ASSERT_EQ(run.Run(v.args, script, 120000), 0) << run.Ending() << "\n" << run.TranscriptText() << run.Stderr();
    const auto span = run.SinceMark();
    const int saves = static_cast<int>(std::count_if(run.Transcript().begin(), run.Transcript().end(),
                                                     [](const TranscriptLine& l) { return l.kind == "save"; }));
    ASSERT_EQ(saves, kSavesPerRun) << run.TranscriptText();
    ASSERT_GT(span.count(), 0);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> moment(0, static_cast<int>(span.count()));
    std::set<std::string> seen;  // files (creation time aside) found after a kill
    int killed = 0;
    // A run that ends before its moment (the machine was quicker than in the
    // run above) does not count; its own time from the first save to the end
    // is then the span the next moments are drawn from, as the load on the
    // machine comes and goes.
    for (int k = 0; killed < kKillsPerView && k < 4 * kKillsPerView; ++k) {
        TindrelRun::WriteFile(target, old);
        const int delay = moment(random);
        run.KillAfter(mark, delay);
        const int code = run.Run(v.args, script, 120000);
        SCOPED_TRACE("run " + std::to_string(k) + ", killed " + std::to_string(delay) + " us after the first save");
        // Only the kill asked for counts; any other ending but a clean one
        // (an abort, a crash, a sanitizer's report, a hang) is the program's
        // own fault.
        ASSERT_TRUE(run.KilledAsAsked() || code == 0)
            << "the program " << run.Ending() << "\n" << run.TranscriptText() << run.Stderr();
        killed += run.KilledAsAsked();
        if (code == 0 && run.SinceMark().count() > 0)
            moment = std::uniform_int_distribution<int>(0, static_cast<int>(run.SinceMark().count()));
        // A kill between naming the save's file and the rename leaves that
        // file under its hidden temporary name, whole: it is opened below too.
        for (const std::string& name : FolderEntries(folder)) {
            if (name == "settings.xml") continue;
            EXPECT_EQ(name.rfind(".settings.xml.", 0), 0u) << name;
            seen.insert(WithoutCreationTime(TindrelRun::ReadFile(folder / name)));
            fs::remove(folder / name);  // each run is judged alone
        }
        const std::string now = TindrelRun::ReadFile(target);
        if (now != old) seen.insert(WithoutCreationTime(now));
    }
    EXPECT_EQ(killed, kKillsPerView);
    EXPECT_GE(seen.size(), 1u) << "no kill came after a save";

    // Each file a kill left is one the program opens.
    int n = 0;
    for (const std::string& file : seen) {
        SCOPED_TRACE("file " + std::to_string(n));
        const fs::path copy = run.Root() / ("left" + std::to_string(n) + ".xml");
        const fs::path dump = run.Root() / ("left" + std::to_string(n++) + ".json");
        TindrelRun::WriteFile(copy, file);
        std::vector<std::string> open;
        for (const std::string& line : v.open) open.push_back(Filled(line, copy, dump));
        open.push_back(v.quit);
        open.push_back("No");
        EXPECT_EQ(run.Run(v.args, open), 0) << run.TranscriptText() << run.Stderr();
        const std::string shown = run.TranscriptText() + (fs::exists(dump) ? TindrelRun::ReadFile(dump) : "");
        EXPECT_NE(shown.find(Filled(v.accepted, copy, dump)), std::string::npos) << shown;
        EXPECT_EQ(run.Find("msgbox", "nable to open"), nullptr) << run.TranscriptText();
        EXPECT_EQ(run.Find("msgbox", "Unexpected error"), nullptr) << run.TranscriptText();
    }
}

INSTANTIATE_TEST_SUITE_P(Views, SaveKill, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tdl::test
