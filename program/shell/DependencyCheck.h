#pragma once
// The start-up check of the two outside components the program cannot run
// without: the XML component (version 5.0.1 or later) and the System class of
// the automation library (MinimumVersion 1.1.11). Both are created by class
// name through the class factory and asked by name, late bound. On failure
// the operator is told why (one message box) and the check answers false.
#include <string>

namespace tdl {

class DependencyCheck {
public:
    static constexpr const char* kXmlClass = "ChilkatXml.Xml";
    static constexpr const char* kSystemClass = "Corvane.System";
    static constexpr const char* kXmlMinimum = "5.0.1";
    static constexpr const char* kCorvaneMinimum = "1.1.11";

    // hint: appended to the failure text of a creation error other than 53.
    explicit DependencyCheck(std::string hint) : hint_(std::move(hint)) {}

    // The hint for a program folder.
    static std::string HintFor(const std::string& programFolder);

    bool Run();

    // The message of the last failure (empty when the check passed).
    const std::string& FailureText() const { return failure_; }

private:
    std::string FailureForError(const std::string& component, int32_t number, const std::string& description) const;
    bool Fail(std::string text);

    std::string hint_;
    std::string failure_;
};

} // namespace tdl
