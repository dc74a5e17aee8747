#pragma once
// Where a unit test writes its progress lines: the report window (UT_Output)
// in the program, a plain list in tests and benchmarks. GUI thread only.
#include <string>

namespace tdl {

class IReportWindow {
public:
    virtual ~IReportWindow() = default;
    virtual void AddReportLine(const std::string& line) = 0;
};

} // namespace tdl
