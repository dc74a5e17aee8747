#include "shell/TempCopies.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>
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

// Copies of a run whose process has ended go; those of runs still running,
// this one's and files of other names stay.
TEST(TempCopies, AStartRemovesOnlyTheCopiesOfEndedRuns) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string endedRun = ".tindrel-" + std::to_string(ended) + ".xml";
    const std::string running = ".tindrel-" + std::to_string(::getppid()) + ".xml";
    const fs::path folder = TempCopies::TempFolder();
    const std::vector<std::string> kept{"Tindrel77_Ab12Cd" + running, "notes" + endedRun, "notes_Ab12Cd.xml"};
    const std::vector<std::string> removed{"Tindrel77_Ab12Cd" + endedRun, "settings_x9Y8z7" + endedRun};
    for (const auto& names : {kept, removed})
        for (const std::string& name : names) std::ofstream(folder / name) << "<TindrelData/>";
    TempCopies copies;
    const fs::path own = copies.Make(folder / kept[0], "");
    TempCopies::RemoveLeftByEndedRuns();
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
    for (const std::string& name : removed) EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::exists(own));
    for (const std::string& name : kept) fs::remove(folder / name);
}

TEST(TempCopies, MissingSourceGivesAnUnreadableTarget) {
    TempCopies copies;
    const fs::path t = copies.Make("/nonexistent/Tindrel.xml", "9");
    EXPECT_EQ(Read(t), "");
}

} // namespace
} // namespace tdl
