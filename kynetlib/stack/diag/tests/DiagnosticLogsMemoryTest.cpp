// The debug trace's notices of lost updates are written when memory has run
// out: a notice allocates nothing, also when it is the first thing the
// process asks of the diagnostic logs (a program that links the layers
// without the shared library's load hook).
#include "stack/diag/DiagnosticLogs.h"

#include "ScarceMemory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ky {
namespace {

// In a process started afresh, so that nothing asked for the logs before:
// exits 0 once the notice returned.
void FirstNoticeWithNoMemory()
{
    bool written = true;
    {
        const test::ScarceMemory scarce(0);
        written = DiagnosticLogs::WriteDebugNotice("KynetLib: 1 updates lost (no memory to queue them)");
    }
    // No trace was opened: nothing to write to, and nothing ended the process.
    ::_exit(written ? 1 : 0);
}

TEST(DiagnosticLogsMemory, AFirstNoticeWithNoMemoryLeftReturnsAndEndsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstNoticeWithNoMemory(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace ky
