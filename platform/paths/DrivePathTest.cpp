#include "paths/DrivePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

class DrivePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    EXPECT_FALSE(fs::exists(dir_ / "c"));
    EXPECT_EQ(plat::DrivePath::DriveRoot(), dir_ / "c");
    EXPECT_TRUE(fs::is_directory(dir_ / "c"));
}
