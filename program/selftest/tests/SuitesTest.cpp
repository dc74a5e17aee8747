// The three unit-test classes against the real model classes, and how a run
// records failures: in the stream, in the failure list, and when a procedure
// throws.
#include "selftest/Bitset_UT.h"
#include "selftest/I2CPacket_UT.h"
#include "selftest/TindrelData_UT.h"

#include "CorvaneRegistration.h"
#include "TestOutputs.h"
#include "error/ProgramError.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// GoogleTest builds a new fixture for each test, so each has its own drive_ object. The Corvane
// classes are registered once for the whole suite and taken out of the shared registry afterwards,
// so that they do not linger for other suites in the same process.
class SuitesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { corvane::RegisterCorvaneClasses(); }
    static void TearDownTestSuite() {
        plat::ClassRegistry::Instance().Unregister(corvane::kSystemClassName);
        plat::ClassRegistry::Instance().Unregister(corvane::kUtilitiesClassName);
    }
    fs::path Folder() const { return drive_.Root() / "prog"; }

    ScratchDrive drive_;
};

// Builds the window lines of a complete run: the title, one line per procedure in order, and the
// summary. Two procedures give four lines. The texts must match those in UT_TestCase::Run exactly,
// including the five leading spaces.
std::vector<std::string> RunLines(const std::string& name, const std::vector<std::string>& procedures,
                                  const std::string& summary) {
    std::vector<std::string> lines{name + " Unit Test"};
    for (const auto& p : procedures) lines.push_back("     running: " + p);
    lines.push_back(summary);
    return lines;
}

TEST_F(SuitesTest, EverySuitePassesAgainstTheModelClasses) {
    CopyInitFile(Folder());
    struct Suite {
        std::unique_ptr<UT_TestCase> test;
        int32_t testCount;
        std::vector<std::string> expected;
    };
    Suite suites[3];
    // The declared count need not equal the number of procedures: Bitset declares 3 and runs 2.
    suites[0] = {std::make_unique<Bitset_UT>(), 3,
                 RunLines("Bitset", {"TestConstructors", "TestBitstrings"}, "Bitset Unit Test SUCCESS!")};
    suites[1] = {std::make_unique<I2CPacket_UT>(), 4,
                 RunLines("I2CPacket", {"TestConstructors", "TestSigProcRange", "TestParamIDRange", "TestWidthAndLength"},
                          "I2CPacket Unit Test SUCCESS!")};
    suites[2] = {std::make_unique<TindrelData_UT>(Folder().string()), 5,
                 RunLines("TindrelData",
                          {"TestReadConstructor", "TestWriteConstructor", "TestProductList", "TestGetSupportedCommList",
                           "TestGetProductByBoardID"},
                          "TindrelData Unit Test SUCCESS!")};
    for (Suite& s : suites) {
        SCOPED_TRACE(s.expected.front());
        // New outputs for each suite, so that the exact comparison below sees the lines of this
        // suite alone.
        LineWindow window;
        LineStream stream;
        s.test->InitOutput(&window, &stream);
        EXPECT_EQ(s.test->TestCount(), s.testCount);
        s.test->Run();
        EXPECT_EQ(s.test->ErrorCount(), 0);
        EXPECT_EQ(window.lines, s.expected);
        // GoogleTest evaluates the streamed message only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(stream.lines.empty()) << stream.lines.front();
    }
    // The write test starts its data file in memory and leaves no file.
    EXPECT_FALSE(fs::exists(Folder() / "TindrelData_UT_data.xml"));
    // Each suite had a stream, and UT_WriteFailureLine turns to the failure list only without one.
    EXPECT_FALSE(fs::exists(drive_.C() / "UT_Failures.txt"));
}

// Runs the same failing lookup twice, with a stream and without, to cover both branches of
// UT_WriteFailureLine. Each run uses a new test object because the error count carries over within
// one.
TEST_F(SuitesTest, AMissingBoardIsReportedToTheStreamAndToTheFailureList) {
    CopyInitFile(Folder(), "<BoardID>C0A0</BoardID>");
    const std::string failure = "FAIL: 'failed to get Tarn_HD15 product(0xC0A0)'";
    {
        TindrelData_UT test(Folder().string());
        LineWindow window;
        LineStream stream;
        test.InitOutput(&window, &stream);
        test.Run();
        EXPECT_EQ(test.ErrorCount(), 1);
        EXPECT_EQ(stream.lines, std::vector<std::string>{failure});
        EXPECT_EQ(window.lines.back(), "TindrelData Unit Test FAILURES: 1");
    }
    {
        TindrelData_UT test(Folder().string());
        LineWindow window;
        test.InitOutput(&window, nullptr);
        test.Run();
        EXPECT_EQ(test.ErrorCount(), 1);
        const std::vector<std::string> lines = ReadLines(drive_.C() / "UT_Failures.txt");
        ASSERT_EQ(lines.size(), 1u);
        // A search from the end limited to position 0 is a test for a prefix. The time after " @ "
        // changes with each run, so only the text before it is compared.
        EXPECT_EQ(lines[0].rfind(failure + " @ ", 0), 0u) << lines[0];
    }
}

TEST_F(SuitesTest, WithoutAnInitFileEveryProcedureRecordsTheOpenFailure) {
    // The folder is made but no init file is put in it, so the missing file alone causes the
    // failures.
    fs::create_directories(Folder());
    TindrelData_UT test(Folder().string());
    LineWindow window;
    LineStream stream;
    test.InitOutput(&window, &stream);
    test.Run();
    // One line per procedure, in running order. The second belongs to TestWriteConstructor and has
    // its own wording; the other four share one text. Together they give the count of 5 checked
    // below.
    const std::vector<std::string> expected{
        "FAIL: 'failed to open Tindrel.xml for read product Wirelyn'", "FAIL: 'init file could not be initialized'",
        "FAIL: 'failed to open Tindrel.xml for read product Wirelyn'",
        "FAIL: 'failed to open Tindrel.xml for read product Wirelyn'",
        "FAIL: 'failed to open Tindrel.xml for read product Wirelyn'"};
    EXPECT_EQ(stream.lines, expected);
    EXPECT_EQ(test.ErrorCount(), 5);
    EXPECT_EQ(window.lines.back(), "TindrelData Unit Test FAILURES: 5");
}

// A test class whose procedures fail in the ways a run has to survive.
class Throwing_UT : public UT_TestCase {
public:
    // The declared 2 only feeds TestCount(); Run goes through all three procedures whatever it
    // says.
    Throwing_UT() : UT_TestCase("Throwing", 2) {
        // Nothing inside the procedure catches this, so it reaches the handler in Run.
        AddProcedure("Raises", [] { throw plat::ProgramError(13, "Throwing_UT::Raises", "Type mismatch"); });
        AddProcedure("Handled", [this] {
            // Caught within the procedure, so Trapped writes the line and counts it, and Run sees
            // a normal return.
            Trapped("FAIL: Throwing_UT::Handled unexpected error caught. ",
                    [] { throw std::runtime_error("broken"); });
        });
        // An ordinary failed check, placed last so that its line proves the run went on after the
        // earlier errors.
        AddProcedure("Checks", [this] { AssertTrue(false, "Throwing_UT::Checks still runs"); });
    }
};

TEST_F(SuitesTest, AProcedureThatThrowsIsOneFailureAndTheRunGoesOn) {
    Throwing_UT test;
    LineWindow window;
    LineStream stream;
    test.InitOutput(&window, &stream);
    test.Run();
    // Each procedure adds one failure by a different route: Run's handler, Trapped and Count. Only
    // the last line has its message in quotes, because the first two do not pass through
    // UT_LogFailure.
    EXPECT_EQ(test.ErrorCount(), 3);
    EXPECT_EQ(stream.lines, (std::vector<std::string>{"FAIL: Throwing_UT::Raises unexpected error caught. Type mismatch",
                                                      "FAIL: Throwing_UT::Handled unexpected error caught. broken",
                                                      "FAIL: 'Throwing_UT::Checks still runs'"}));
    EXPECT_EQ(window.lines, RunLines("Throwing", {"Raises", "Handled", "Checks"}, "Throwing Unit Test FAILURES: 3"));
}

TEST_F(SuitesTest, AnUnwritableFailureListStillShowsTheFailuresInTheWindow) {
    // A folder in the file's place cannot be opened for writing, whatever rights the test runs
    // with, so each attempt to append raises the file-access error.
    fs::create_directories(drive_.C() / "UT_Failures.txt");
    Throwing_UT test;
    LineWindow window;
    test.InitOutput(&window, nullptr);
    test.Run();
    // Still 3 and not more: in Handled and Checks the write throws before the count goes up, so
    // Run counts each of them once.
    EXPECT_EQ(test.ErrorCount(), 3);
    const auto shown = [&window](const std::string& fragment) {
        return std::any_of(window.lines.begin(), window.lines.end(),
                           [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    };
    // Run builds its line before trying to write it, so the original "Type mismatch" survives and
    // goes to the window.
    EXPECT_TRUE(shown("FAIL: Throwing_UT::Raises unexpected error caught. Type mismatch"));
    // Here the write error has replaced the failed check, so the line names the procedure and the
    // file error, not the message given to AssertTrue.
    EXPECT_TRUE(shown("FAIL: Throwing_UT::Checks unexpected error caught. Path/File access error"));
    EXPECT_EQ(window.lines.back(), "Throwing Unit Test FAILURES: 3");
}

} // namespace
} // namespace tdl::test
