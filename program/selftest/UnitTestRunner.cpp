/*
 * Runs a list of unit tests against one report file and one window and adds up their errors. Run
 * opens the report, gives both outputs to each test, sizes the progress bar from the declared
 * counts and only then starts the first test. Failures go to the report, progress and the outcome
 * to the window. RunUnitTests supplies the window and the standard tests, and Register makes it
 * reachable from the program's start.
 */
#include "selftest/UnitTestRunner.h"

#include "selftest/Bitset_UT.h"
#include "selftest/I2CPacket_UT.h"
#include "selftest/ReportFile.h"
#include "selftest/TindrelData_UT.h"
#include "selftest/UT_Output.h"
#include "selftest/UT_TestCase.h"

#include "devices/packetlog/PacketLogging.h"
#include "shell/StartupSeams.h"

#include <algorithm>
#include <limits>

namespace tdl {

std::vector<std::unique_ptr<UT_Test>> UnitTestRunner::CreateTests(const std::string& programFolder) {
    std::vector<std::unique_ptr<UT_Test>> tests;
    tests.push_back(std::make_unique<I2CPacket_UT>());
    tests.push_back(std::make_unique<Bitset_UT>());
    tests.push_back(std::make_unique<TindrelData_UT>(programFolder));
    return tests;
}

int32_t UnitTestRunner::Run(const std::string& reportPath, UT_Output& window,
                            std::vector<std::unique_ptr<UT_Test>> tests) {
    ReportFile report;
    // Comes before any use of the window, so an error raised here leaves the window unshown.
    report.Open(reportPath);
    report.WriteLine(reportPath + " " + PacketLogging::NowText());
    report.WriteLine("");

    window.SetFileLink(reportPath);
    window.AddReportLine("Beginning Unit tests");
    window.AddReportLine(" ");
    window.show();

    int64_t total = 0;
    for (const auto& test : tests) {
        test->InitOutput(&window, &report);
        // Summed in 64 bits and limited only when handed to the window. The standard tests declare
        // 4, 3 and 5, which with the 2 added below makes a maximum of 14.
        total += test->TestCount();
    }
    window.SetProgressRange(static_cast<int32_t>(std::min<int64_t>(total + 2, std::numeric_limits<int32_t>::max())),
                            0);

    int64_t errors = 0;
    for (const auto& test : tests) {
        try {
            test->Run();
            errors += test->ErrorCount();
        } catch (...) {
            // A test that breaks off is one failure; the others still run.
            const std::string line = "FAIL: unexpected error caught. " + CurrentErrorDescription();
            window.AddReportLine(line);
            report.WriteLine(line);
            // The test may have broken off before counting anything. Taking at least 1 keeps the
            // closing line from announcing success; a test that had already counted 3 adds 3.
            errors += std::max<int32_t>(test->ErrorCount(), 1);
        }
    }

    window.AddReportLine(" ");
    if (errors < 1)
        window.AddReportLine("Unit Test Complete, no failures");
    else
        window.AddReportLine("!!!!!! Unit Test FAILURES, see " + reportPath + " for results");
    report.Close();
    return static_cast<int32_t>(std::min<int64_t>(errors, std::numeric_limits<int32_t>::max()));
}

void UnitTestRunner::RunUnitTests(const std::string& reportPath) {
    auto* window = new UT_Output;
    // The window outlives this function and no pointer to it is kept, so Qt deletes it when it is
    // closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    Run(reportPath, *window, CreateTests());
}

void UnitTestRunner::Register() {
    StartupSeams::Instance().RegisterSelfTests([](const std::string& reportPath) { RunUnitTests(reportPath); });
}

} // namespace tdl
