#pragma once
// The debug trace ("c:\kyDebug.txt") and the verbose log ("c:\kyVerbose.txt"),
// both mapped through the drive-root helper. Loading the library creates both
// files empty (OpenAtLoad from the library's load hook). The debug trace
// (Ky_Debug) writes nothing unless the environment variable KYNET_DEBUG_LEVEL
// (read at load) names a level from 1 (most important) to 4 (most detailed):
// Ky_Debug then writes each text of that level or a more important one, as
// formatted and flushed. Whatever the level, the file holds the few notices a
// client must be able to read (WriteDebugNotice), such as lost monitor
// updates. The verbose log writes one line per call, flushed; concurrent
// callers may interleave lines but never tear one (a lock guards the streams).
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

// The debug trace: returns at once, looking at nothing, unless the trace is
// on for `level`. The format texts are the library's own (never a caller's).
void Ky_Debug(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

class DiagnosticLogs {
public:
    static constexpr const char* kDebugPath = "c:\\kyDebug.txt";
    static constexpr const char* kVerbosePath = "c:\\kyVerbose.txt";
    static constexpr size_t kLineLimit = 1023;
    static constexpr const char* kDebugLevelVariable = "KYNET_DEBUG_LEVEL";

    using Argument = std::variant<int32_t, uint32_t, const char*>;

    // Creates (or empties) both files; closes them first when open. Reads the
    // debug trace's level.
    static void OpenAtLoad();
    // The level up to which Ky_Debug writes (0: the trace is off).
    static int DebugLevel();
    // Closes both files (tests, between cases). The library never closes
    // them: each line is flushed as it is written and the files stay open
    // until the process ends, so that no ending, also not that of a child
    // forked while another thread wrote a line, waits for their lock.
    static void Close();

    // Formats and appends one line (cut to 1023 characters) when the verbose
    // log is open; returns the number of characters written, or -1.
    static int WriteVerbose(const char* format, const std::vector<Argument>& arguments);

    // Appends one line (cut to 1023 characters) to the debug trace file,
    // flushed, when it is open. The text is taken as it stands. Allocates
    // nothing (it tells of memory that ran out); false when the line could
    // not be written whole.
    static bool WriteDebugNotice(std::string_view line) noexcept;

    // The formatting alone.
    static std::string VerboseFormat(std::string_view format, const std::vector<Argument>& arguments);
};

} // namespace ky
