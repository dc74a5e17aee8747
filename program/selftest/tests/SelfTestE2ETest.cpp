// "Tindrel -ky_unit_test" as a process with a scripted UI: the report window
// opens, the report file is written, and closing the window ends the program.
#include "FolderWatch.h"
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

std::vector<std::string> ReportLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::string text = TindrelRun::ReadFile(path);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

TEST(SelfTestE2E, AllTestsPassTheReportHoldsOnlyItsHeaderAndClosingEndsWithZero) {
    TindrelRun run;
    // A report of an earlier run is replaced once, by a rename, and no other
    // file is made beside it.
    TindrelRun::WriteFile(run.DriveC() / "Tindrel_UT.txt", "earlier report\r\n");
    FolderWatch watch(run.DriveC());
    ASSERT_TRUE(watch.Watching());
    const int code = run.Run({"-ky_unit_test"}, {"@press UT_Output BTN_OpenFile", "@close UT_Output"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    const std::vector<std::string> report = ReportLines(run.DriveC() / "Tindrel_UT.txt");
    ASSERT_EQ(report.size(), 2u) << TindrelRun::ReadFile(run.DriveC() / "Tindrel_UT.txt");
    EXPECT_TRUE(std::regex_match(report[0], std::regex(R"(c:\\Tindrel_UT\.txt \d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2}:\d{2} [AP]M)")))
        << report[0];
    EXPECT_EQ(report[1], "");
    EXPECT_EQ(watch.About("Tindrel_UT.txt"), std::vector<std::string>{"rename onto"});
    // The failures went to the report, so there is no failure list; no
    // message box either, and the editor was asked for the report.
    EXPECT_FALSE(fs::exists(run.DriveC() / "UT_Failures.txt"));
    EXPECT_EQ(run.Find("msgbox", ""), nullptr) << run.TranscriptText();
    EXPECT_NE(run.Find("shell", "notepad c:\\Tindrel_UT.txt"), nullptr) << run.TranscriptText();
    // The data-file test's own file is not left in the program folder.
    EXPECT_FALSE(fs::exists(run.ProgramDir() / "TindrelData_UT_data.xml"));
}

TEST(SelfTestE2E, AMissingBoardOfTheInitFileIsAFailureInTheReport) {
    TindrelRun run;
    const fs::path init = run.ProgramDir() / "Tindrel.xml";
    std::string text = TindrelRun::ReadFile(init);
    const std::string board = "<BoardID>C0A0</BoardID>";
    ASSERT_NE(text.find(board), std::string::npos);
    text.erase(text.find(board), board.size());
    TindrelRun::WriteFile(init, text);
    // An earlier failure list is kept as it is.
    TindrelRun::WriteFile(run.DriveC() / "UT_Failures.txt", "earlier\r\n");

    const fs::path shot = run.Root() / "ut.png";
    const int code = run.Run({"-ky_unit_test"}, {"@shot UT_Output " + shot.string(), "@close UT_Output"});
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    const std::vector<std::string> report = ReportLines(run.DriveC() / "Tindrel_UT.txt");
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[2], "FAIL: 'failed to get Tarn_HD15 product(0xC0A0)'");
    EXPECT_EQ(TindrelRun::ReadFile(run.DriveC() / "UT_Failures.txt"), "earlier\r\n");
    EXPECT_TRUE(fs::exists(shot));
}

TEST(SelfTestE2E, AReportThatCannotBeCreatedEndsTheStartWithItsError) {
    TindrelRun run;
    // A folder where the report file should be.
    fs::create_directories(run.DriveC() / "Tindrel_UT.txt");
    const int code = run.Run({"-ky_unit_test"}, {"OK"});
    EXPECT_EQ(code, 4) << run.TranscriptText() << run.Stderr();
    EXPECT_NE(run.Find("msgbox", "Path/File access error"), nullptr) << run.TranscriptText();
}

} // namespace
} // namespace tdl::test
