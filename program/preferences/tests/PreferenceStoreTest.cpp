#include "preferences/PreferenceStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tdl {
namespace {

class PreferenceStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must be set before the first settings object exists in this process.
        dir_ = fs::temp_directory_path() / ("tdl_prefs_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static fs::path dir_;
};
fs::path PreferenceStoreTest::dir_;

TEST_F(PreferenceStoreTest, SavesTextsUnderTheConfigFolderAndReadsThemBack) {
    PreferenceStore store("TindrelPrefsTest");
    EXPECT_EQ(store.Load(), UserPreferences{});
    EXPECT_EQ(fs::path(store.FilePath()).parent_path(), dir_);

    UserPreferences p;
    p.autoLoadFileOpen = true;
    p.lastKynetID = "0x1F";
    p.comPort = 3;
    ASSERT_TRUE(store.Save(p));
    EXPECT_EQ(store.Load(), p);

    std::ifstream in(store.FilePath());
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find("[UserPreferences]"), std::string::npos);
    EXPECT_NE(all.find("AutoLoadFileOpen=True"), std::string::npos);
    EXPECT_NE(all.find("KeepLinkOpen=True"), std::string::npos);
    EXPECT_NE(all.find("COM_Port=3"), std::string::npos);
}

TEST_F(PreferenceStoreTest, DamagedFileFallsBackToDefaults) {
    PreferenceStore store("TindrelPrefsDamaged");
    {
        std::ofstream out(store.FilePath());
        out << "[UserPreferences]\nBaud=a,b\nCOM_Port=x\nAutoConnect=True\n\x01\x02garbage\n";
    }
    const UserPreferences p = store.Load();
    EXPECT_EQ(p.baud, 9600);
    EXPECT_EQ(p.comPort, 1);
    EXPECT_TRUE(p.autoConnect);
}

// The lock files a program killed while taking the settings lock leaves: the
// lock created but killed before it wrote its process into it (empty), or
// killed while it removed a stale lock (its own lock for that empty, the
// stale lock naming a process that is gone). Qt waits for such an empty
// file until it is 30 s old; the settings are written long before that.
TEST_F(PreferenceStoreTest, LockFilesOfAKilledProgramDoNotHoldUpTheSave) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    char host[256] = "";
    ::gethostname(host, sizeof host - 1);
    const std::string namesGone = std::to_string(gone) + "\nTindrelPrefsTest\n" + host + "\n";

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> left;  // suffix to the settings file, content
    };
    const Case cases[] = {
        {"lock never written", {{".lock", ""}}},
        {"killed removing a stale lock", {{".lock", namesGone}, {".lock.rmlock", ""}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore store("TindrelPrefsLeft" + std::to_string(n++));
        for (const auto& [suffix, content] : c.left) std::ofstream(store.FilePath() + suffix) << content;
        UserPreferences p;
        p.lastChannel = "5";
        auto saved = std::async(std::launch::async, [&] { return store.Save(p); });
        // Qt's own wait would end after 30 s; a loaded machine needs far less.
        ASSERT_EQ(saved.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_TRUE(saved.get());
        EXPECT_EQ(store.Load(), p);
        for (const auto& [suffix, content] : c.left) EXPECT_FALSE(fs::exists(store.FilePath() + suffix)) << suffix;
    }
}

// A lock file another process holds (locked, not yet written) is no leftover:
// the save waits for its holder and does not take the lock from it.
TEST_F(PreferenceStoreTest, HeldLockIsWaitedFor) {
    PreferenceStore store("TindrelPrefsHeld");
    // Asked before the save starts: while one settings object writes, Qt
    // makes every other one of the process wait.
    const std::string file = store.FilePath();
    const std::string lock = file + ".lock";
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // Old enough to pass for a leftover but for the lock on it.
    const auto past = fs::file_time_type::clock::now() - std::chrono::seconds(10);
    fs::last_write_time(lock, past);

    UserPreferences p;
    p.lastChannel = "6";
    auto saved = std::async(std::launch::async, [&] { return store.Save(p); });
    EXPECT_EQ(saved.wait_for(std::chrono::seconds(3)), std::future_status::timeout);
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_FALSE(fs::exists(file));
    // The holder is done: its lock goes, and the save goes on.
    ::unlink(lock.c_str());
    ::close(held);
    ASSERT_EQ(saved.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(saved.get());
    EXPECT_EQ(store.Load(), p);
}

} // namespace
} // namespace tdl
