#pragma once
// What every built-in test class shares: the outputs, the error count and the
// run of its procedures in order, each announced in the report window.
// A procedure that throws is counted as one failure, its line goes to the
// failure stream, and the run goes on with the next procedure.
#include "selftest/UT_Test.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tdl {

class UT_TestCase : public UT_Test {
public:
    void InitOutput(IReportWindow* window, TextStream* stream) override;
    void Run() override;
    int32_t ErrorCount() const override { return errorCount_; }
    int32_t TestCount() const override { return testCount_; }

protected:
    // name: "Bitset" for the class Bitset_UT.
    UT_TestCase(std::string name, int32_t testCount);

    // Procedures run in the order they are added.
    void AddProcedure(std::string name, std::function<void()> procedure);

    // Overflow (6) past the largest Long.
    void IncrementErrorCount();
    // Counts a failed check; answers the check.
    bool Count(bool held);

    bool AssertTrue(bool condition, const std::string& message);
    bool AssertFalse(bool condition, const std::string& message);
    bool LogFailure(bool flag, const std::string& message);

    // Runs body; an error it raises is counted and written as
    // failureText + the error's description ("FAIL: ..." as it stands).
    void Trapped(const std::string& failureText, const std::function<void()>& body);
    // As Trapped, but the text goes through UT_LogFailure ("FAIL: '...'").
    void TrappedLogged(const std::string& failureText, const std::function<void()>& body);

    TextStream* Stream() const { return stream_; }
    void AddReportLine(const std::string& line);

private:
    std::string name_;
    int32_t testCount_;
    IReportWindow* window_ = nullptr;
    TextStream* stream_ = nullptr;
    int32_t errorCount_ = 0;
    std::vector<std::pair<std::string, std::function<void()>>> procedures_;
};

// The description of the exception being handled (call inside a catch block).
std::string CurrentErrorDescription();

} // namespace tdl
