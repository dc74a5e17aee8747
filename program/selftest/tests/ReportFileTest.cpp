// The report file against a disk that fails: each failing file call leaves
// the previous report whole and raises the file-access error.
#include "selftest/ReportFile.h"

#include "error/ProgramError.h"

#include "WriteFailureTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>
#include <string>

namespace fs = std::filesystem;

namespace tdl {
namespace {

TEST(ReportFileTest, AFailedWriteKeepsThePreviousReportAndRaises75) {
    std::string pattern = (fs::temp_directory_path() / "report_file_XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const fs::path target = folder / "Tindrel_UT.txt";
    plat::ExpectOldFileKeptOnWriteFailures("self-test report", target, [&](std::string& reason) {
        try {
            ReportFile report;
            report.Open(target.string());
            // More than one write: a short write is followed by another.
            for (int i = 0; i < 200; ++i) report.WriteLine("PASS: line " + std::to_string(i));
            report.Close();
            return true;
        } catch (const plat::ProgramError& e) {
            EXPECT_EQ(e.Number(), 75);
            reason = std::to_string(e.Number()) + " " + e.Description();
            return false;
        }
    });
    ReportFile report;
    report.Open(target.string());
    report.WriteLine("c:\\Tindrel_UT.txt");
    report.WriteLine("");
    report.Close();
    EXPECT_EQ(plat::ReadAllBytes(target), "c:\\Tindrel_UT.txt\r\n\r\n");
    fs::remove_all(folder);
}

} // namespace
} // namespace tdl
