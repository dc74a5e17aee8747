/*
 * Runs Map and DriveRoot against a scratch folder, reached through CORVANE_DRIVE_C, which
 * DriveRoot reads at each call. The fixture sets that variable before each test, and afterwards
 * unsets it and deletes the folder. The tests compare the mapped paths and also look at the disk,
 * because mapping creates folders as a side effect.
 */
#include "paths/DrivePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

class DrivePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart.
        dir_ = fs::temp_directory_path() / ("drivepath_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        ::setenv("CORVANE_DRIVE_C", (dir_ / "c").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("CORVANE_DRIVE_C");
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(DrivePathTest, MapsBothSeparatorsAndEitherCase)
{
    struct Case { const char* in; fs::path out; };
    const Case cases[] = {
        {"c:\\kyDebug.txt", dir_ / "c" / "kyDebug.txt"},
        {"C:/kynet_log.acp", dir_ / "c" / "kynet_log.acp"},
        {"c:\\logs/sub\\a.txt", dir_ / "c" / "logs" / "sub" / "a.txt"},
        {"relative\\name.txt", fs::path("relative/name.txt")},
        {"/abs/path.txt", fs::path("/abs/path.txt")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::DrivePath::Map(c.in), c.out) << c.in;
    EXPECT_TRUE(fs::is_directory(dir_ / "c" / "logs" / "sub"));
}

TEST_F(DrivePathTest, DriveRootIsCreatedOnDemand)
{
    // Has to come before DriveRoot, whose call creates the folder; SetUp only names it.
    EXPECT_FALSE(fs::exists(dir_ / "c"));
    EXPECT_EQ(plat::DrivePath::DriveRoot(), dir_ / "c");
    EXPECT_TRUE(fs::is_directory(dir_ / "c"));
}

// ".." stops at the drive root as on Windows: nothing is mapped, or created,
// above it.
TEST_F(DrivePathTest, DotDotStopsAtTheDriveRoot)
{
    // Three levels below dir_, so that a path climbing out by up to three steps would still land
    // inside the scratch folder, where it can be seen and is deleted.
    const fs::path root = dir_ / "a" / "b" / "c";
    ::setenv("CORVANE_DRIVE_C", root.c_str(), 1);
    struct Case { const char* in; fs::path out; };
    const Case cases[] = {
        {"c:\\..\\..\\outside\\KynetLib.acp", root / "outside" / "KynetLib.acp"},
        {"C:/../../../../x.acp", root / "x.acp"},
        {"c:\\logs\\..\\..\\up.txt", root / "up.txt"},
        {"c:\\logs\\.\\deep\\..\\in.txt", root / "logs" / "in.txt"},
        {"c:..\\drive-relative.txt", root / "drive-relative.txt"},
        {"c:\\..\\folder\\", root / "folder" / ""},
        {"c:\\..", root},
        {"d:\\..\\..\\other.txt", dir_ / "a" / "b" / "d" / "other.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::DrivePath::Map(c.in), c.out) << c.in;
    EXPECT_TRUE(fs::is_directory(root / "outside"));
    // Comes from the in.txt row alone: in the up.txt row, .. removes logs from the parts before
    // any folder is made.
    EXPECT_TRUE(fs::is_directory(root / "logs"));
    for (const fs::path& above : {dir_ / "outside", dir_ / "a" / "outside", dir_ / "a" / "b" / "outside",
                                  dir_ / "x.acp", dir_ / "a" / "up.txt", dir_ / "a" / "b" / "folder"})
        EXPECT_FALSE(fs::exists(above)) << above;
}
