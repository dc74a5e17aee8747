#include "shell/TempCopies.h"

#include "KillChild.h"
#include "FailingFileOps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace tdl {
namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TempCopies, CopiesUnderUniqueNamesAndDeletesOnlyItsOwn) {
    // The operator's file lies in the temporary folder itself.
    const fs::path original = TempCopies::TempFolder() / ("operator_" + std::to_string(::getpid()) + ".xml");
    { std::ofstream(original) << "<TindrelData/>"; }
    fs::permissions(original, fs::perms::owner_read, fs::perm_options::replace);
    fs::path a, b;
    {
        TempCopies copies;
        a = copies.Make(original, "");
        b = copies.Make(original, "123_TempSave_");
        EXPECT_NE(a, original);
        EXPECT_NE(a, b);
        EXPECT_EQ(a.parent_path(), TempCopies::TempFolder());
        EXPECT_EQ(a.extension(), ".xml");
        EXPECT_EQ(b.filename().string().rfind("operator_" + std::to_string(::getpid()) + "123_TempSave_", 0), 0u);
        EXPECT_EQ(Read(a), "<TindrelData/>");
        // A copy of a read-only file can be written.
        EXPECT_TRUE((fs::status(a).permissions() & fs::perms::owner_write) != fs::perms::none);
        EXPECT_FALSE(copies.Remove(original));
        EXPECT_TRUE(copies.Remove(a));
        EXPECT_FALSE(fs::exists(a));
    }
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(Read(original), "<TindrelData/>");
    fs::permissions(original, fs::perms::owner_all, fs::perm_options::replace);
    fs::remove(original);
}

// A run in a process of its own that makes a copy of source, tells its
// path and waits to be killed.
class CopyingRun {
public:
    explicit CopyingRun(const fs::path& source) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            TempCopies copies;
            const std::string path = copies.Make(source, "").string() + "\n";
            (void)!::write(ready[1], path.data(), path.size());
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') copy_ += c;
        ::close(ready[0]);
    }
    ~CopyingRun() { Kill(); }
    const fs::path& Copy() const { return copy_; }
    // Ends the run as a kill does: nothing of it cleans up. True when it died of the kill.
    bool Kill() {
        const bool killed = plat::testing::KillChild(pid_);
        pid_ = -1;
        return killed;
    }

private:
    pid_t pid_ = -1;
    fs::path copy_;
};

// The copies of a killed run go; those of a run still running, this one's
// and files of other names (an older version's copies among them) stay.
TEST(TempCopies, AStartRemovesOnlyTheCopiesNoRunningProgramHolds) {
    const fs::path folder = TempCopies::TempFolder();
    const fs::path source = folder / ("Tindrel_" + std::to_string(::getpid()) + ".xml");
    std::ofstream(source) << "<TindrelData/>";
    CopyingRun killed(source);
    CopyingRun running(source);
    ASSERT_TRUE(fs::exists(killed.Copy())) << killed.Copy();
    ASSERT_TRUE(fs::exists(running.Copy())) << running.Copy();
    ASSERT_TRUE(killed.Kill());
    const std::vector<std::string> others{"notes_Ab12Cd.xml", "notes.tindrel.xml", "notes_Ab-2Cd.tindrel.xml",
                                          "Tindrel77_Ab12Cd.tindrel-999999.xml"};
    for (const std::string& name : others) std::ofstream(folder / name) << "<TindrelData/>";
    const fs::path otherFolder = folder / "settings_Ab12Cd.tindrel.xml";
    fs::create_directory(otherFolder);
    TempCopies copies;
    const fs::path own = copies.Make(source, "");

    TempCopies::RemoveLeftByEndedRuns();
    EXPECT_FALSE(fs::exists(killed.Copy()));
    EXPECT_TRUE(fs::exists(running.Copy()));
    EXPECT_TRUE(fs::exists(own));
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(otherFolder));

    // Once the running one is killed too, its copy goes at the next start.
    ASSERT_TRUE(running.Kill());
    TempCopies::RemoveLeftByEndedRuns();
    EXPECT_FALSE(fs::exists(running.Copy()));
    EXPECT_TRUE(fs::exists(own));
    for (const std::string& name : others) fs::remove(folder / name);
    fs::remove(otherFolder);
    fs::remove(source);
}

// A source that cannot be read gives no copy: the answer is no path, and
// the failure names the source with the system's reason. (A folder that
// refuses the copy: WorkingCopiesE2ETest.)
TEST(TempCopies, ACopyThatCannotBeMadeIsReportedAndNotKept) {
    TempCopies copies;
    std::string failure;
    EXPECT_EQ(copies.Make("/nonexistent/Tindrel.xml", "9", &failure), fs::path());
    EXPECT_EQ(failure, "Unable to read /nonexistent/Tindrel.xml: No such file or directory");
}

// A folder that stops taking bytes without an error (a write that makes no
// progress) is full: the copy is reported with that reason and removed, and
// the start goes on instead of writing for ever.
TEST(TempCopies, ACopyWhoseWritesMakeNoProgressIsReportedAndNotKept) {
    const std::string base = "noprogress_" + std::to_string(::getpid());
    const fs::path source = TempCopies::TempFolder() / (base + ".xml");
    { std::ofstream(source) << "<TindrelData/>"; }
    TempCopies copies;
    std::string failure;
    fs::path copy;
    {
        plat::FailingFileOps stalled(plat::FailingFileOps::Call::StalledWrite);
        copy = copies.Make(source, "", &failure);
        EXPECT_LT(stalled.Failures(), plat::FailingFileOps::kNoProgressBound) << "the copy went on writing";
    }
    EXPECT_EQ(copy, fs::path());
    EXPECT_EQ(failure, "Unable to make a working copy of " + source.string() + " in the temporary folder " +
                           TempCopies::TempFolder().string() + ": No space left on device");
    for (const auto& entry : fs::directory_iterator(TempCopies::TempFolder()))
        EXPECT_NE(entry.path().filename().string().rfind(base + "_", 0), 0u) << entry.path() << " was kept";
    fs::remove(source);
}

} // namespace
} // namespace tdl
