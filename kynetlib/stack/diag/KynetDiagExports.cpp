/*
 * Gives C callers the code translation and the verbose log as plain functions. The logging
 * functions pack their parameters, in order, into an argument list and share one helper, which
 * returns the log's own result, or -1 when the log call throws.
 */
#include "stack/diag/KynetDiagExports.h"

#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/ResultCodeNames.h"

using ky::DiagnosticLogs;

extern "C" {

void CVTranslateReturnType(uint32_t code, char* buffer, uint16_t length)
{
    try {
        ky::ResultCodeNames::Translate(code, buffer, length);
    } catch (...) {
        // A translation that throws leaves an empty text, so the caller can still read the buffer
        // as a string; with length 0 there is no byte to write to.
        if (buffer != nullptr && length != 0)
            buffer[0] = '\0';
    }
}

namespace {
int Write(const char* format, std::vector<DiagnosticLogs::Argument> arguments)
{
    try {
        return DiagnosticLogs::WriteVerbose(format, arguments);
    } catch (...) {
        return -1;
    }
}
} // namespace

int OutputFormattedString(const char* format)
{
    return Write(format, {});
}

int OutputFormattedString_s(const char* format, const char* text)
{
    return Write(format, {text});
}

int OutputFormattedString_u(const char* format, uint32_t value)
{
    return Write(format, {value});
}

int OutputFormattedString_ss(const char* format, const char* text1, const char* text2)
{
    return Write(format, {text1, text2});
}

int OutputFormattedString_ii(const char* format, int32_t value1, int32_t value2)
{
    return Write(format, {value1, value2});
}

int OutputFormattedString_su(const char* format, const char* text, uint32_t value)
{
    return Write(format, {text, value});
}

int OutputFormattedString_us(const char* format, uint32_t value, const char* text)
{
    return Write(format, {value, text});
}

} // extern "C"
