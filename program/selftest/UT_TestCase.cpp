/*
 * Runs the procedures of a test class and turns failed checks and thrown errors into failure lines
 * and a count. A check goes through the UnitTest functions, which write the line, and then through
 * Count. Exceptions are met at two levels: by Trapped or TrappedLogged inside a procedure, and by
 * Run around it. InitOutput belongs before Run: without a window the report lines are dropped, and
 * without a stream the failures go to the failure list.
 */
#include "selftest/UT_TestCase.h"

#include "selftest/UnitTest.h"

#include "error/ProgramError.h"
#include "model/RuntimeError.h"

#include <exception>
#include <limits>

namespace tdl {

std::string CurrentErrorDescription() {
    try {
        // Rethrows the exception being handled so that its type is sorted out in one place. With
        // none being handled, a bare throw ends the program. ProgramError is tried first so that
        // its Description() is preferred to what().
        throw;
    } catch (const plat::ProgramError& e) {
        return e.Description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

UT_TestCase::UT_TestCase(std::string name, int32_t testCount) : name_(std::move(name)), testCount_(testCount) {}

void UT_TestCase::InitOutput(IReportWindow* window, TextStream* stream) {
    window_ = window;
    stream_ = stream;
}

void UT_TestCase::AddProcedure(std::string name, std::function<void()> procedure) {
    procedures_.emplace_back(std::move(name), std::move(procedure));
}

void UT_TestCase::AddReportLine(const std::string& line) {
    if (window_) window_->AddReportLine(line);
}

// The error count is not reset here, so a second run of the same object would add to the first.
void UT_TestCase::Run() {
    AddReportLine(name_ + " Unit Test");
    for (const auto& [procedure, body] : procedures_) {
        AddReportLine("     running: " + procedure);
        try {
            body();
        } catch (...) {
            // Raised past the procedure's own handler (a failure list that
            // cannot be written, an overflowing count): one more failure, shown
            // where it can still be seen.
            const std::string line =
                "FAIL: " + name_ + "_UT::" + procedure + " unexpected error caught. " + CurrentErrorDescription();
            // Stops at the limit instead of calling IncrementErrorCount, whose overflow error
            // would escape this handler and skip the remaining procedures.
            if (errorCount_ < std::numeric_limits<int32_t>::max()) ++errorCount_;
            try {
                UT_WriteFailureLine(line, stream_);
            } catch (...) {
                AddReportLine(line);
            }
        }
    }
    if (errorCount_ == 0)
        AddReportLine(name_ + " Unit Test SUCCESS!");
    else
        AddReportLine(name_ + " Unit Test FAILURES: " + std::to_string(errorCount_));
}

void UT_TestCase::IncrementErrorCount() {
    if (errorCount_ == std::numeric_limits<int32_t>::max()) throw RuntimeError(plat::kErrOverflow);
    ++errorCount_;
}

bool UT_TestCase::Count(bool held) {
    if (!held) IncrementErrorCount();
    return held;
}

bool UT_TestCase::AssertTrue(bool condition, const std::string& message) {
    // The line is written before Count is called. If the writing throws, the count is untouched
    // and the rest of the procedure is skipped; Run then counts that one failure.
    return Count(UT_AssertTrue(condition, message, stream_));
}

bool UT_TestCase::AssertFalse(bool condition, const std::string& message) {
    return Count(UT_AssertFalse(condition, message, stream_));
}

bool UT_TestCase::LogFailure(bool flag, const std::string& message) {
    return Count(UT_LogFailure(flag, message, stream_));
}

void UT_TestCase::Trapped(const std::string& failureText, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        // Written first: a line that cannot be written is counted once, by Run.
        UT_WriteFailureLine(failureText + CurrentErrorDescription(), stream_);
        IncrementErrorCount();
    }
}

void UT_TestCase::TrappedLogged(const std::string& failureText, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        // LogFailure both writes the line and counts it, so no increment follows.
        LogFailure(false, failureText + CurrentErrorDescription());
    }
}

} // namespace tdl
