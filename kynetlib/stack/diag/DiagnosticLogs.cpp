/*
 * Keeps two log streams, one for debug text and one for verbose lines, behind a single mutex, and
 * formats the verbose lines from typed arguments. OpenAtLoad has to run before anything can be
 * written, since both stream pointers start as null and the writers give up on null. Ky_Debug
 * tests an atomic level first, while WriteDebugNotice writes to the same stream whatever the
 * level. WriteVerbose gets its line from VerboseFormat, where ParseConversion takes a conversion
 * apart and ConversionText builds the one that snprintf sees.
 */
#include "stack/diag/DiagnosticLogs.h"

#include "paths/DrivePath.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

namespace ky {

namespace {

// Both pointers are read and changed only with the mutex held; null means the log is closed or
// could not be created.
struct Files {
    std::mutex mutex;
    std::FILE* debug = nullptr;
    std::FILE* verbose = nullptr;
};

Files& TheFiles()
{
    // Never destroyed (writers may run until exit), and made without
    // allocating: a notice of memory that ran out may be the first to ask.
    alignas(Files) static unsigned char storage[sizeof(Files)];
    // A local static is initialised once even when several threads arrive together, and placement
    // new builds the object in the storage above.
    static Files* files = new (storage) Files;
    return *files;
}

std::atomic<int> debugLevel{0};

// Takes exactly one digit: "3" gives 3, while "5", "12" and an empty text give 0. The second
// character is read only when the first is a digit from 1 to 4.
int LevelFromEnvironment()
{
    const char* text = std::getenv(DiagnosticLogs::kDebugLevelVariable);
    if (text == nullptr || text[0] < '1' || text[0] > '4' || text[1] != '\0')
        return 0;
    return text[0] - '0';
}

} // namespace

void Ky_Debug(int level, const char* format, ...)
{
    // Relaxed order is enough because the level only decides whether to go on; the stream is
    // checked again under the mutex, as Close may come in between.
    if (level < 1 || level > debugLevel.load(std::memory_order_relaxed) || format == nullptr)
        return;
    char text[DiagnosticLogs::kLineLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 1023 characters. No newline is added, so the format has to bring its
    // own.
    const int n = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (n < 0)
        return;
    Files& files = TheFiles();
    std::lock_guard<std::mutex> guard(files.mutex);
    if (files.debug == nullptr)
        return;
    std::fputs(text, files.debug);
    std::fflush(files.debug);
}

int DiagnosticLogs::DebugLevel()
{
    return debugLevel.load();
}

namespace {

std::FILE* Create(const char* path)
{
    try {
        return std::fopen(plat::DrivePath::Map(path).c_str(), "w");
    } catch (...) {
        return nullptr;  // the drive root could not be made: the log stays off
    }
}

constexpr size_t kFieldLimit = DiagnosticLogs::kLineLimit;

// One conversion of the caller's format, taken apart so that only a
// conversion text built here ever reaches snprintf.
struct Conversion {
    std::string flags;
    size_t width = 0;
    bool hasWidth = false;
    size_t precision = 0;
    bool hasPrecision = false;
    char type = 0;
    size_t end = 0;  // index after the conversion in the format
};

// Reads the conversion whose '%' stands at start. Returns false when the format ends too early or
// the type is not in the list, as with "%*d", where '*' lands in the type's place.
bool ParseConversion(std::string_view format, size_t start, Conversion& c)
{
    size_t i = start + 1;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
        c.flags += format[i++];
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        c.hasWidth = true;
        c.width = c.width * 10 + size_t(format[i++] - '0');
        // Cutting back after each digit keeps a long run of digits from overflowing: the number
        // never passes 1023 * 10 + 9.
        if (c.width > kFieldLimit)
            c.width = kFieldLimit;
    }
    if (i < format.size() && format[i] == '.') {
        ++i;
        c.hasPrecision = true;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            c.precision = c.precision * 10 + size_t(format[i++] - '0');
            if (c.precision > kFieldLimit)
                c.precision = kFieldLimit;
        }
    }
    while (i < format.size() && (format[i] == 'h' || format[i] == 'l'))
        ++i;  // every integer argument of the interface is 32 bits
    if (i >= format.size())
        return false;
    c.type = format[i];
    c.end = i + 1;
    return std::string_view("diuxXocsp%").find(c.type) != std::string_view::npos;
}

// The length modifiers skipped by ParseConversion do not come back: "%-8.3lx" becomes "%-8.3x",
// which suits the 32-bit value passed.
std::string ConversionText(const Conversion& c, const char* length)
{
    std::string spec = "%";
    spec += c.flags;
    if (c.hasWidth)
        spec += std::to_string(c.width);
    if (c.hasPrecision) {
        spec += '.';
        spec += std::to_string(c.precision);
    }
    spec += length;
    spec += c.type;
    return spec;
}

} // namespace

void DiagnosticLogs::OpenAtLoad()
{
    Files& files = TheFiles();
    std::lock_guard<std::mutex> guard(files.mutex);
    if (files.debug != nullptr)
        std::fclose(files.debug);
    if (files.verbose != nullptr)
        std::fclose(files.verbose);
    files.debug = Create(kDebugPath);
    files.verbose = Create(kVerbosePath);
    debugLevel = LevelFromEnvironment();
}

void DiagnosticLogs::Close()
{
    Files& files = TheFiles();
    std::lock_guard<std::mutex> guard(files.mutex);
    if (files.debug != nullptr)
        std::fclose(files.debug);
    if (files.verbose != nullptr)
        std::fclose(files.verbose);
    // The null pointers prevent a second fclose of the same stream, and level 0 turns Ky_Debug
    // away before it formats anything.
    files.debug = files.verbose = nullptr;
    debugLevel = 0;
}

std::string DiagnosticLogs::VerboseFormat(std::string_view format, const std::vector<Argument>& arguments)
{
    std::string out;
    size_t next = 0;
    size_t i = 0;
    char buffer[kLineLimit + 1];
    while (i < format.size() && out.size() < kLineLimit) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        Conversion c;
        if (!ParseConversion(format, i, c)) {
            out += format[i++];  // not a conversion we take: the text as it stands
            continue;
        }
        const std::string_view original = format.substr(i, c.end - i);
        if (c.type == '%') {
            out += '%';
            i = c.end;
            continue;
        }
        if (next >= arguments.size()) {
            out += original;
            i = c.end;
            continue;
        }
        // next moves on only after a successful write, so an argument of the wrong kind stays for
        // the following conversion: "%s %d" with the single argument 5 gives "%s 5".
        const Argument& argument = arguments[next];
        int written = -1;
        switch (c.type) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c':
            if (const auto* v = std::get_if<int32_t>(&argument))
                written = std::snprintf(buffer, sizeof buffer, ConversionText(c, "").c_str(), *v);
            else if (const auto* u = std::get_if<uint32_t>(&argument))
                written = std::snprintf(buffer, sizeof buffer, ConversionText(c, "").c_str(), *u);
            break;
        case 's':
            if (const auto* s = std::get_if<const char*>(&argument))
                written = std::snprintf(buffer, sizeof buffer, ConversionText(c, "").c_str(),
                                        *s != nullptr ? *s : "(null)");
            break;
        case 'p':
            if (const auto* s = std::get_if<const char*>(&argument))
                written = std::snprintf(buffer, sizeof buffer, ConversionText(c, "").c_str(),
                                        static_cast<const void*>(*s));
            break;
        default:
            break;
        }
        if (written < 0) {
            out += original;  // argument of another kind: the conversion as text
        } else {
            // snprintf returns the length the full text would have had, so 1024 or more is brought
            // down to the 1023 characters the buffer holds.
            out.append(buffer, size_t(written) < sizeof buffer ? size_t(written) : sizeof buffer - 1);
            ++next;
        }
        i = c.end;
    }
    // The loop tests the length only between steps, so one conversion can add 1023 characters to a
    // line that already has 1022.
    if (out.size() > kLineLimit)
        out.resize(kLineLimit);
    return out;
}

bool DiagnosticLogs::WriteDebugNotice(std::string_view line) noexcept
{
    Files& files = TheFiles();
    std::lock_guard<std::mutex> guard(files.mutex);
    if (files.debug == nullptr)
        return false;
    const size_t length = std::min(line.size(), kLineLimit);
    // The newline is tried only after the whole text was accepted. The flush stands first in the
    // return so that it runs even when a write failed.
    const bool written = std::fwrite(line.data(), 1, length, files.debug) == length &&
                         std::fputc('\n', files.debug) != EOF;
    return std::fflush(files.debug) == 0 && written;
}

int DiagnosticLogs::WriteVerbose(const char* format, const std::vector<Argument>& arguments)
{
    // The line is formatted before the lock is taken, so other writers do not wait for it; a null
    // format gives an empty line.
    const std::string line = VerboseFormat(format != nullptr ? format : "", arguments);
    Files& files = TheFiles();
    std::lock_guard<std::mutex> guard(files.mutex);
    if (files.verbose == nullptr)
        return -1;
    std::fputs(line.c_str(), files.verbose);
    std::fputc('\n', files.verbose);
    std::fflush(files.verbose);
    return int(line.size());
}

} // namespace ky
