#pragma once
// The program's shared procedures: the one end-of-program routine, closing
// every window but one, the version text and comparison, the error log
// "TindrelError.log", and the program-wide values other parts share.
//
// The model knows no windows: the GUI shell installs the routine that closes
// windows (SetUnloadAllFormsHook) and the one that shows a message to the
// operator (SetMessageHook). Until then closing does nothing and messages go
// to standard error. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>

namespace tdl {

// Opaque identity of a window; nullptr means none.
using FormHandle = const void*;

// Always false in the delivered program.
bool InDevelopmentEnvironment();

// Closes every open window of the program except `keep` (all when null).
void UnloadAllForms(FormHandle keep = nullptr);
// Closes the windows (UnloadAllForms), lets the libraries loaded run their
// clean-up (ProgramEndHandlers) and ends the process with the code; nothing
// after it runs.
[[noreturn]] void EndProgram(int32_t exitCode, FormHandle keep = nullptr);

// "v" + major.minor.revision of the program.
std::string AppVersionString();
// True when `version` is the same as or later than `minimum` (three dotted
// numbers, major first). A malformed version answers false; a malformed
// minimum raises the conversion (13), subscript (9) or overflow (6) error.
bool VersionAtLeast(const std::string& version, const std::string& minimum);

// Appends a blank line, "<number> raised from <source>" and the description
// to "TindrelError.log" in the current folder.
void LogError(const std::string& description, int32_t number, const std::string& source);
// LogError for the exception being handled; call it inside a catch block.
void LogCurrentError();
// For a failure that ends the program: "Tindrel: " + the description on
// standard error, then LogError; a log that cannot be written is passed
// over (standard error has told it). Never raises.
void LogEndingError(const std::string& description, int32_t number, const std::string& source);

// The folder of the running program (where its init file lies).
std::string AppPath();

// The minimum data-file version of the chosen product: "2.4.0" at start-up.
const std::string& MinimumDataFileVersion();
void MinimumDataFileVersion(const std::string& version);

// Hooks the GUI shell installs.
void SetUnloadAllFormsHook(std::function<void(FormHandle keep)> hook);
void SetMessageHook(std::function<void(const std::string& text)> hook);
// Shows a message with an OK button.
void ShowMessage(const std::string& text);

} // namespace tdl
