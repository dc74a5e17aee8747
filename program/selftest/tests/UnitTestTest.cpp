// The assertions of the unit-test interface: what they answer, what they
// write to a stream, and what they append to the failure list without one.
#include "selftest/UnitTest.h"

#include "TestOutputs.h"
#include "error/ProgramError.h"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

using Assertion = bool (*)(bool, const std::string&, TextStream*);

struct AssertCase {
    const char* name;
    Assertion assertion;
    bool argument;
    bool answer;     // also: nothing written when true
};

const AssertCase kAssertCases[] = {
    {"AssertTrue(true)", UT_AssertTrue, true, true},
    {"AssertTrue(false)", UT_AssertTrue, false, false},
    {"AssertFalse(false)", UT_AssertFalse, false, true},
    {"AssertFalse(true)", UT_AssertFalse, true, false},
    {"LogFailure(true)", UT_LogFailure, true, true},
    {"LogFailure(false)", UT_LogFailure, false, false},
};

TEST(UnitTestAssertions, AnswerAndLineToTheStream) {
    ScratchDrive drive;
    for (const AssertCase& c : kAssertCases) {
        SCOPED_TRACE(c.name);
        LineStream stream;
        EXPECT_EQ(c.assertion(c.argument, "the message", &stream), c.answer);
        if (c.answer)
            EXPECT_TRUE(stream.lines.empty());
        else
            EXPECT_EQ(stream.lines, std::vector<std::string>{"FAIL: 'the message'"});
    }
    // With a stream the failure list is never touched.
    EXPECT_FALSE(fs::exists(drive.C() / "UT_Failures.txt"));
}

TEST(UnitTestAssertions, WithoutAStreamFailuresAreAppendedWithDateAndTime) {
    ScratchDrive drive;
    const fs::path list = drive.C() / "UT_Failures.txt";
    std::ofstream(list, std::ios::binary) << "earlier line\r\n";
    for (const AssertCase& c : kAssertCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.assertion(c.argument, c.name, nullptr), c.answer);
    }
    const std::vector<std::string> lines = ReadLines(list);
    ASSERT_EQ(lines.size(), 4u) << ReadText(list);
    EXPECT_EQ(lines[0], "earlier line");
    const char* failed[] = {"AssertTrue(false)", "AssertFalse(true)", "LogFailure(false)"};
    for (int i = 0; i < 3; ++i) {
        const std::regex pattern(std::string("FAIL: '") + std::regex_replace(failed[i], std::regex(R"([()])"), R"(\$&)") +
                                 R"(' @ \d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2}:\d{2} [AP]M)");
        EXPECT_TRUE(std::regex_match(lines[static_cast<size_t>(i) + 1], pattern)) << lines[static_cast<size_t>(i) + 1];
    }
}

TEST(UnitTestAssertions, AFailureListThatCannotBeOpenedRaisesTheFileError) {
    ScratchDrive drive;
    fs::create_directories(drive.C() / "UT_Failures.txt");  // a folder where the file should be
    try {
        UT_AssertTrue(false, "lost", nullptr);
        FAIL() << "no error raised";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), 75);
    }
    // A check that holds writes nothing and so cannot fail.
    EXPECT_TRUE(UT_AssertTrue(true, "fine", nullptr));
}

} // namespace
} // namespace tdl::test
