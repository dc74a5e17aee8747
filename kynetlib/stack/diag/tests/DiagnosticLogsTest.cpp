/*
 * Exercises the verbose log and the debug trace on real files, in a per-process temporary folder
 * that CORVANE_DRIVE_C names in place of the drive. Opening is done by hand: a test sets the
 * environment, calls OpenAtLoad, sends texts through the exported functions and reads the files
 * back from disk. The logs are shared by the whole process, so the fixture closes them after each
 * test, before it deletes the folder. The formatter's rules are checked separately, by calling
 * VerboseFormat directly.
 */
#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/KynetDiagExports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace ky;
namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string, just like an empty one, so a test that must tell the
// two apart asks fs::exists as well.
std::string Read(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DiagnosticLogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drive_ = fs::temp_directory_path() / ("kydiag_" + std::to_string(::getpid()));
        fs::remove_all(drive_);
        ::setenv("CORVANE_DRIVE_C", drive_.c_str(), 1);
    }
    void TearDown() override
    {
        DiagnosticLogs::Close();
        ::unsetenv("CORVANE_DRIVE_C");
        fs::remove_all(drive_);
    }
    fs::path drive_;
};

TEST_F(DiagnosticLogsTest, FilesAreCreatedEmptyAndTheTraceStaysSilent)
{
    fs::create_directories(drive_);
    std::ofstream(drive_ / "kyVerbose.txt") << "old content\n";
    DiagnosticLogs::OpenAtLoad();
    EXPECT_TRUE(fs::exists(drive_ / "kyDebug.txt"));
    EXPECT_EQ(Read(drive_ / "kyVerbose.txt"), "");  // emptied at load
    Ky_Debug(2, "TxHeartbeatRequest(address 0x%x) returned %s\n", 5, "Timeout");
    EXPECT_EQ(fs::file_size(drive_ / "kyDebug.txt"), 0u);

    OutputFormattedString_u("value %u", 7);
    OutputFormattedString_ss("%s and %s", "one", "two");
    OutputFormattedString_ii("%d/%i", -3, 4);
    OutputFormattedString_su("%s=%#x", "code", 255);
    OutputFormattedString_us("%u %s", 9, nullptr);
    OutputFormattedString("plain 100%% text");
    // The log is read while still open, so each text has to reach the file at once. These formats
    // carry no newline: the log adds one, whereas the Ky_Debug texts bring their own.
    EXPECT_EQ(Read(drive_ / "kyVerbose.txt"),
              "value 7\none and two\n-3/4\ncode=0xff\n9 (null)\nplain 100% text\n");
}

// The trace is on only with a level in the environment when the library
// loads: texts of that level and more important ones are written as
// formatted, the more detailed ones are not.
TEST_F(DiagnosticLogsTest, ATraceLevelWritesThatLevelAndTheMoreImportantOnes)
{
    // The values 0, 5 and 22 switch the trace off instead of being clamped, and "22" is not taken
    // as level 2.
    const struct {
        const char* level;  // null: not set
        const char* written;
    } cases[] = {
        {nullptr, ""},
        {"0", ""},
        {"5", ""},
        {"22", ""},
        {"1", "one 0x1f\n"},
        {"3", "one 0x1f\nthree text\n"},
        {"4", "one 0x1f\nthree text\nfour -4\n"},
    };
    for (const auto& c : cases) {
        if (c.level != nullptr)
            ::setenv(DiagnosticLogs::kDebugLevelVariable, c.level, 1);
        else
            ::unsetenv(DiagnosticLogs::kDebugLevelVariable);
        // Opening again must empty the trace: after level 3, the level 4 round expects just its
        // own three lines. OpenAtLoad also has to create the folder, which this test does not.
        DiagnosticLogs::OpenAtLoad();
        Ky_Debug(1, "one %#x\n", 31u);
        Ky_Debug(3, "three %s\n", "text");
        Ky_Debug(4, "four %d\n", -4);
        Ky_Debug(5, "never\n");
        DiagnosticLogs::Close();
        EXPECT_EQ(Read(drive_ / "kyDebug.txt"), c.written) << (c.level ? c.level : "unset");
    }
    ::unsetenv(DiagnosticLogs::kDebugLevelVariable);
}

TEST_F(DiagnosticLogsTest, ClosedLogWritesNothing)
{
    EXPECT_EQ(DiagnosticLogs::WriteVerbose("x", {}), -1);
    EXPECT_FALSE(fs::exists(drive_ / "kyVerbose.txt"));
}

TEST(VerboseFormat, CallerFormatIsNeverTrusted)
{
    using A = DiagnosticLogs::Argument;
    struct Case {
        const char* format;
        std::vector<A> arguments;
        const char* expected;
    };
    // A conversion that cannot be filled is copied as text and uses up no argument: in "%n%x" the
    // 255 is left for %x, which gives "%nff".
    const Case cases[] = {
        {"value %u", {A(uint32_t(7))}, "value 7"},
        {"%s %s", {A("a")}, "a %s"},                           // missing argument: the text as it stands
        {"%s", {A(uint32_t(7))}, "%s"},                        // wrong kind: never read as a pointer
        {"%d", {A("text")}, "%d"},
        {"%n%x", {A(uint32_t(255))}, "%nff"},                   // %n is never a conversion
        {"%*d", {A(int32_t(3))}, "%*d"},
        {"%5d|%-4u|%05x", {A(int32_t(42)), A(uint32_t(7)), A(uint32_t(0xAB))}, "   42|7   |000ab"},
        {"%lu %hd %lld", {A(uint32_t(1)), A(int32_t(-2)), A(int32_t(3))}, "1 -2 3"},
        {"%.3s", {A("abcdef")}, "abc"},
        {"trailing %", {}, "trailing %"},
        {"%c", {A(int32_t('Z'))}, "Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiagnosticLogs::VerboseFormat(c.format, c.arguments), c.expected) << c.format;

    // Widths are capped and the line is cut to 1023 characters.
    EXPECT_EQ(DiagnosticLogs::VerboseFormat("%999999999d", {A(int32_t(1))}).size(), 1023u);
    EXPECT_EQ(DiagnosticLogs::VerboseFormat(std::string(2000, 'y'), {}).size(), 1023u);
}

} // namespace
