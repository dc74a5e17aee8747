#pragma once
// The interface of every built-in unit test. The runner creates a test, hands
// it its outputs, runs it once and asks for its error count.
#include "selftest/IReportWindow.h"
#include "selftest/TextStream.h"

#include <cstdint>

namespace tdl {

class UT_Test {
public:
    virtual ~UT_Test() = default;
    // Keeps both for the run; the stream may be none (failures then go to the
    // failure list). Neither is owned.
    virtual void InitOutput(IReportWindow* window, TextStream* stream) = 0;
    // Runs every test procedure of the class and writes the summary line.
    virtual void Run() = 0;
    // Failed checks counted so far.
    virtual int32_t ErrorCount() const = 0;
    // The class's fixed number, added up by the runner for the progress range.
    virtual int32_t TestCount() const = 0;
};

} // namespace tdl
