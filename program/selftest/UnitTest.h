#pragma once
// The assertions of the built-in unit tests. A failed check writes one line:
// "FAIL: '<message>'" to the stream the runner handed over, or, without one,
// "FAIL: '<message>' @ <date and time>" appended to the failure list
// "c:\UT_Failures.txt". Each answers True when the check held.
#include "selftest/TextStream.h"

#include <string>

namespace tdl {

inline constexpr const char* kUnitTestFailureFile = "c:\\UT_Failures.txt";

// False condition: logged as a failure.
bool UT_AssertTrue(bool condition, const std::string& message, TextStream* stream);
// True condition: logged as a failure.
bool UT_AssertFalse(bool condition, const std::string& message, TextStream* stream);
// Flag True: nothing happens. Otherwise writes the failure line and answers
// False. A failure list that cannot be opened raises the file-access error (75).
bool UT_LogFailure(bool flag, const std::string& message, TextStream* stream);

// Writes a line as it stands to the stream, or appends it with " @ " and the
// date and time to the failure list (raises 75 when that cannot be opened).
void UT_WriteFailureLine(const std::string& line, TextStream* stream);

} // namespace tdl
