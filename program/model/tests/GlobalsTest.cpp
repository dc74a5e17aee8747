/*
 * Checks the program-wide helpers: version comparison, the shared version values, the error log
 * and the end of the program. The minimum data file version and the working directory belong to
 * the whole process, so the tests that change them put them back before they finish. The two death
 * tests run EndProgram in a child process, which also keeps the hooks they install there away from
 * the tests that follow.
 */
#include "model/Globals.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

using namespace tdl;
using tdl::test::ErrorOf;
namespace fs = std::filesystem;

TEST(GlobalsTest, VersionAtLeastComparesNumbers)
{
    struct Case { const char* version; const char* minimum; bool result; };
    // Parts compare as numbers: as text, 2.4.10 would sort below 2.4.9. A version with two parts,
    // none, a letter or a part as large as 40000 gives false and raises nothing, so even 2.4 fails
    // against 2.0.0. A fourth part does no harm.
    const Case cases[] = {
        {"2.4.10", "2.4.9", true}, {"2.4", "2.0.0", false}, {"2.4.0.7", "2.4.0", true},
        {"3.0.0", "2.9.9", true}, {"2.3.99", "2.4.0", false}, {"2.4.0", "2.4.0", true},
        {"", "2.4.0", false}, {"2.x.0", "2.4.0", false}, {"2.40000.0", "2.4.0", false},
        {"10.0.0", "9.99.99", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionAtLeast(c.version, c.minimum), c.result) << c.version << " vs " << c.minimum;
    // A malformed minimum raises, unlike a malformed version.
    EXPECT_EQ(ErrorOf([] { VersionAtLeast("2.4.0", "2.4"); }).Number(), 9);
    EXPECT_EQ(ErrorOf([] { VersionAtLeast("2.4.0", "2.a.0"); }).Number(), 13);
}

TEST(GlobalsTest, AppVersionAndProgramWideValues)
{
    EXPECT_EQ(AppVersionString(), "v2.5.0");
    EXPECT_FALSE(InDevelopmentEnvironment());
    EXPECT_EQ(MinimumDataFileVersion(), "2.4.0");
    MinimumDataFileVersion("2.5.0");
    EXPECT_EQ(MinimumDataFileVersion(), "2.5.0");
    MinimumDataFileVersion("2.4.0");
    EXPECT_TRUE(fs::is_directory(AppPath()));
}

TEST(GlobalsTest, LogErrorAppendsThreeLines)
{
    fs::path dir = fs::temp_directory_path() / ("globals_log_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path old = fs::current_path();
    // LogError takes no path and writes to the current folder, so the switch must come before the
    // first call.
    fs::current_path(dir);
    LogError("first problem", 42, "Wizard::Step");
    try {
        throw plat::ProgramError(-2147221504, "RegisterObject::LetValue", "second problem");
    } catch (...) {
        // Called inside the handler because it takes no argument and works on the exception being
        // handled.
        LogCurrentError();
    }
    fs::current_path(old);
    std::ifstream in(dir / "TindrelError.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "\n42 raised from Wizard::Step\nfirst problem\n"
                    "\n-2147221504 raised from RegisterObject::LetValue\nsecond problem\n");
    fs::remove_all(dir);
}

TEST(GlobalsDeathTest, EndProgramClosesTheWindowsAndExitsWithTheCode)
{
    // Static, so that the hook can name it without a capture.
    static int window = 0;
    EXPECT_EXIT(
        {
            SetUnloadAllFormsHook([](FormHandle keep) {
                // Written to stderr, where EXPECT_EXIT looks for its pattern.
                std::cerr << (keep == &window ? "closing all but the kept window" : "wrong window");
            });
            EndProgram(7, &window);
        },
        ::testing::ExitedWithCode(7), "closing all but the kept window");
    EXPECT_EXIT(EndProgram(0), ::testing::ExitedWithCode(0), "");
}

TEST(GlobalsDeathTest, AWindowThatEndsTheProgramWhileClosingKeepsTheFirstCode)
{
    // Closing a wizard window ends the program with 0; the end that closed it wanted 7.
    EXPECT_EXIT(
        {
            SetUnloadAllFormsHook([](FormHandle) { EndProgram(0); });
            EndProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
}
