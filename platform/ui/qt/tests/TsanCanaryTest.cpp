// The ThreadSanitizer build must report our own races also where they run
// through Qt: the canary program (a race of ours between a thread Qt starts
// and a slot Qt's event loop calls) is run with the sanitizer options every
// test gets, and its report must come, naming both sides of the race.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

TEST(TsanCanaryTest, ARaceOfOursThroughAQtSlotIsReported) {
    const std::string command = std::string(TSAN_QT_CANARY) + " 2>&1";
    std::FILE* output = ::popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string report;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
        report.append(buffer, n);
    const int status = ::pclose(output);
    ASSERT_TRUE(WIFEXITED(status)) << report;
    EXPECT_NE(WEXITSTATUS(status), 0) << "the canary's race went unreported:\n" << report;
    EXPECT_NE(report.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << report;
    EXPECT_NE(report.find("CanaryWorkerWrites"), std::string::npos) << report;
    EXPECT_NE(report.find("CanarySlotReads"), std::string::npos) << report;
}
