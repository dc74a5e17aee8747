/*
 * Checks that preferences survive a save and load through a settings file in a temporary config
 * folder shared by the suite, and that unusable values give way to defaults one by one.
 */
#include "shell/PreferenceStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tdl {
namespace {

class PreferenceStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must be set before the first settings object exists in this process.
        dir_ = fs::temp_directory_path() / ("tdl_prefs_" + std::to_string(::getpid()));
        // The damaged-file test writes here with ofstream, which creates no folders.
        fs::create_directories(dir_);
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static fs::path dir_;
};
fs::path PreferenceStoreTest::dir_;

TEST_F(PreferenceStoreTest, SavesTextsUnderTheConfigFolderAndReadsThemBack) {
    // A store name no other test uses, so the first Load finds nothing saved.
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
    // Not set above: Save writes untouched defaults too.
    EXPECT_NE(all.find("KeepLinkOpen=True"), std::string::npos);
    EXPECT_NE(all.find("COM_Port=3"), std::string::npos);
}

TEST_F(PreferenceStoreTest, DamagedFileFallsBackToDefaults) {
    PreferenceStore store("TindrelPrefsDamaged");
    {
        // The inner scope closes the stream, flushing the text before Load reads it.
        std::ofstream out(store.FilePath());
        out << "[UserPreferences]\nBaud=a,b\nCOM_Port=x\nAutoConnect=True\n\x01\x02garbage\n";
    }
    const UserPreferences p = store.Load();
    // "a,b" and "x" are not numbers, so these two fields fall back, while AutoConnect=True from
    // the same file still counts.
    EXPECT_EQ(p.baud, 9600);
    EXPECT_EQ(p.comPort, 1);
    EXPECT_TRUE(p.autoConnect);
}

} // namespace
} // namespace tdl
