#pragma once
// The debug trace ("c:\kyDebug.txt") and the verbose log ("c:\kyVerbose.txt"),
// both mapped through the drive-root helper. Loading the library creates both
// files empty (OpenAtLoad from the library's load hook). The debug trace
// (Ky_Debug) writes nothing: the file holds only the few notices a client
// must be able to read (WriteDebugNotice), such as lost monitor updates. The
// verbose log writes one line per call, flushed; concurrent callers may
// interleave lines but never tear one (a lock guards the streams).
//
// The caller's format text never reaches printf as a format: VerboseFormat
// reads it itself, takes the typed arguments in order for the conversions
// %d %i %u %x %X %o %c %s %p %% (flags, width, precision and the length
// modifiers h, l, ll allowed), and writes a conversion whose argument is
// missing or of another kind as its own text.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ky {

// Silent trace: returns at once, looks at nothing.
void Ky_Debug(int level, const char* format, ...);

class DiagnosticLogs {
public:
    static constexpr const char* kDebugPath = "c:\\kyDebug.txt";
    static constexpr const char* kVerbosePath = "c:\\kyVerbose.txt";
    static constexpr size_t kLineLimit = 1023;

    using Argument = std::variant<int32_t, uint32_t, const char*>;

    // Creates (or empties) both files; closes them first when open.
    static void OpenAtLoad();
    static void CloseAtUnload();

    // Formats and appends one line (cut to 1023 characters) when the verbose
    // log is open; returns the number of characters written, or -1.
    static int WriteVerbose(const char* format, const std::vector<Argument>& arguments);

    // Appends one line (cut to 1023 characters) to the debug trace file,
    // flushed, when it is open. The text is taken as it stands.
    static void WriteDebugNotice(const std::string& line);

    // The formatting alone.
    static std::string VerboseFormat(std::string_view format, const std::vector<Argument>& arguments);
};

} // namespace ky
