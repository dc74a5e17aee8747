// The unit-test start mode in process: the report file, the window's lines
// and progress, a failing run, and a report that cannot be written.
#include "selftest/UnitTestRunner.h"
#include "selftest/UT_Output.h"
#include "selftest/UT_TestCase.h"

#include "CorvaneRegistration.h"
#include "GuiTestApp.h"
#include "TestOutputs.h"
#include "error/ProgramError.h"

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

QApplication* App() { return GuiTestApp(); }

class UnitTestRunnerTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The matching teardown takes both class names out of the
    // registry again, because the registry is one shared instance that later suites in the same
    // process would also see.
    static void SetUpTestSuite() { corvane::RegisterCorvaneClasses(); }
    static void TearDownTestSuite() {
        plat::ClassRegistry::Instance().Unregister(corvane::kSystemClassName);
        plat::ClassRegistry::Instance().Unregister(corvane::kUtilitiesClassName);
    }
    void SetUp() override { App(); }
    // Lies beside the folder "c", not inside it, so the copied init file does not turn up when a
    // test lists the contents of drive C.
    fs::path Folder() const { return drive_.Root() / "prog"; }
    std::vector<std::string> Lines(const UT_Output& window) const {
        std::vector<std::string> lines;
        for (int i = 0; i < window.LST_Output->count(); ++i) lines.push_back(window.LST_Output->item(i)->text().toStdString());
        return lines;
    }

    ScratchDrive drive_;
};

TEST_F(UnitTestRunnerTest, APassingRunWritesTheHeaderAndEndsWithNoFailures) {
    CopyInitFile(Folder());
    UT_Output window;
    EXPECT_EQ(UnitTestRunner::Run("c:\\Tindrel_UT.txt", window, UnitTestRunner::CreateTests(Folder().string())), 0);
    const std::vector<std::string> report = ReadLines(drive_.C() / "Tindrel_UT.txt");
    // ReadLines drops the piece after the last CR LF. A file holding header, CR LF, CR LF
    // therefore gives two entries, the header and "", which means one blank line follows the
    // header.
    ASSERT_EQ(report.size(), 2u);
    EXPECT_TRUE(std::regex_match(report[0], std::regex(R"(c:\\Tindrel_UT\.txt \d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2}:\d{2} [AP]M)")))
        << report[0];
    EXPECT_EQ(report[1], "");

    const std::vector<std::string> lines = Lines(window);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Beginning Unit tests");
    EXPECT_EQ(lines[1], " ");
    // The packet test runs first, then bit sets, then the data file.
    EXPECT_EQ(lines[2], "I2CPacket Unit Test");
    // Gives the index of the first exact match, or lines.size() when there is none. Since no index
    // is greater than that, each check below also fails when its left-hand line is missing.
    const auto at = [&lines](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
    EXPECT_LT(at("I2CPacket Unit Test SUCCESS!"), at("Bitset Unit Test"));
    EXPECT_LT(at("Bitset Unit Test SUCCESS!"), at("TindrelData Unit Test"));
    EXPECT_LT(at("TindrelData Unit Test SUCCESS!"), static_cast<long>(lines.size()));
    EXPECT_EQ(lines[lines.size() - 2], " ");
    EXPECT_EQ(lines.back(), "Unit Test Complete, no failures");
    // Range: the 12 test counts + 2; the run reports more lines than that.
    EXPECT_EQ(window.ProgressBar1->maximum(), 14);
    EXPECT_EQ(window.ProgressBar1->value(), 14);
    EXPECT_EQ(window.FileLink(), "c:\\Tindrel_UT.txt");
    EXPECT_FALSE(fs::exists(drive_.C() / "UT_Failures.txt"));
}

TEST_F(UnitTestRunnerTest, AFailingRunPointsAtTheReportThatHoldsItsFailures) {
    // Taking out this one element makes one product lookup fail. CopyInitFile throws when the text
    // is not found, so the test cannot go on with an unchanged init file.
    CopyInitFile(Folder(), "<BoardID>C4B1</BoardID>");
    UT_Output window;
    EXPECT_EQ(UnitTestRunner::Run("c:\\Tindrel_UT.txt", window, UnitTestRunner::CreateTests(Folder().string())), 1);
    const std::vector<std::string> report = ReadLines(drive_.C() / "Tindrel_UT.txt");
    // Header, blank line, then one line for the single failure.
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[2], "FAIL: 'failed to get Wirelyn product(0xC4B1)'");
    const std::vector<std::string> lines = Lines(window);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TindrelData Unit Test FAILURES: 1"), lines.end());
    EXPECT_EQ(lines.back(), "!!!!!! Unit Test FAILURES, see c:\\Tindrel_UT.txt for results");
}

TEST_F(UnitTestRunnerTest, AReportThatCannotBeWrittenRaisesTheFileErrorAndLeavesNothingBehind) {
    CopyInitFile(Folder());
    std::ofstream(drive_.C() / "blocked", std::ios::binary) << "a file, not a folder";
    fs::create_directories(drive_.C() / "Tindrel_UT.txt");  // a folder where the report should go
    struct Case {
        const char* path;
        bool windowShown;  // the report could be opened; putting it in place failed
    };
    // The first path has a plain file as its parent folder, so the report cannot be opened. The
    // second names an existing folder, so the error comes only at the final step. Both must raise
    // the same error number.
    for (const Case c : {Case{"c:\\blocked\\Tindrel_UT.txt", false}, Case{"c:\\Tindrel_UT.txt", true}}) {
        SCOPED_TRACE(c.path);
        // A new window per case, so that one shown in an earlier case cannot affect the visibility
        // check.
        UT_Output window;
        try {
            UnitTestRunner::Run(c.path, window, UnitTestRunner::CreateTests(Folder().string()));
            ADD_FAILURE() << "no error raised";
        } catch (const plat::ProgramError& e) {
            EXPECT_EQ(e.Number(), 75);
            EXPECT_EQ(e.Description(), "Path/File access error");
        }
        EXPECT_EQ(window.isVisible(), c.windowShown);
    }
    // No temporary report is left in the folder.
    std::vector<std::string> names;
    // Directory order is unspecified, hence the sort. It compares bytes, which puts the capital T
    // before the small b.
    for (const auto& entry : fs::directory_iterator(drive_.C())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Tindrel_UT.txt", "blocked"}));
}

// A test whose Run itself breaks off.
struct Broken_UT : UT_Test {
    void InitOutput(IReportWindow*, TextStream*) override {}
    void Run() override { throw std::runtime_error("broken run"); }
    // Claims no errors although Run throws, so the one failure expected below can come only from
    // the runner's own handling of the exception.
    int32_t ErrorCount() const override { return 0; }
    int32_t TestCount() const override { return 1; }
};

TEST_F(UnitTestRunnerTest, ATestThatBreaksOffCountsAsAFailureAndTheOthersRun) {
    CopyInitFile(Folder());
    std::vector<std::unique_ptr<UT_Test>> tests;
    // Placed first, so that a success line from a later test proves the run went on after the
    // exception.
    tests.push_back(std::make_unique<Broken_UT>());
    for (auto& t : UnitTestRunner::CreateTests(Folder().string())) tests.push_back(std::move(t));
    UT_Output window;
    EXPECT_EQ(UnitTestRunner::Run("c:\\Tindrel_UT.txt", window, std::move(tests)), 1);
    const std::vector<std::string> lines = Lines(window);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TindrelData Unit Test SUCCESS!"), lines.end());
    EXPECT_EQ(lines.back(), "!!!!!! Unit Test FAILURES, see c:\\Tindrel_UT.txt for results");
    EXPECT_EQ(ReadLines(drive_.C() / "Tindrel_UT.txt").back(), "FAIL: unexpected error caught. broken run");
}

} // namespace
} // namespace tdl::test
