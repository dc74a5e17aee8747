#pragma once
// The "-ky_unit_test" start mode: writes the report file's header, runs the
// bit-set, parameter-packet and data-file tests in the report window with the
// report as their failure stream, and ends with the outcome line.
#include "selftest/UT_Test.h"

#include <memory>
#include <string>
#include <vector>

namespace tdl {

class UT_Output;

class UnitTestRunner {
public:
    // The three tests in the order they run.
    static std::vector<std::unique_ptr<UT_Test>> CreateTests(const std::string& programFolder = {});

    // Runs the tests with the report at reportPath ("c:\..." through the
    // drive root). The window gets the file link, the lines and the progress
    // range. Answers the total error count. A report that cannot be created
    // or put in place raises the file-access error (75).
    static int32_t Run(const std::string& reportPath, UT_Output& window,
                       std::vector<std::unique_ptr<UT_Test>> tests);

    // The start mode: a new report window, shown modeless and left open,
    // and the three tests.
    static void RunUnitTests(const std::string& reportPath);

    // Registers RunUnitTests as the program's self-test start mode.
    static void Register();
};

} // namespace tdl
