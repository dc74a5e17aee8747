#pragma once
// C exports of the diagnostic layer. Never throw. "unsigned long" of the C
// interface is uint32_t here.
#include <cstdint>

#ifndef KYNET_EXPORT
#define KYNET_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Writes the name of a return code into buffer (at most length - 1
// characters and a terminating 0; length 0 leaves it untouched).
KYNET_EXPORT void CVTranslateReturnType(uint32_t code, char* buffer, uint16_t length);

// One formatted line to the verbose log ("c:\kyVerbose.txt"). The overloads
// of the interface get distinct names by their argument kinds
// (s text, u unsigned, i int). The result carries no defined value.
KYNET_EXPORT int OutputFormattedString(const char* format);
KYNET_EXPORT int OutputFormattedString_s(const char* format, const char* text);
KYNET_EXPORT int OutputFormattedString_u(const char* format, uint32_t value);
KYNET_EXPORT int OutputFormattedString_ss(const char* format, const char* text1, const char* text2);
KYNET_EXPORT int OutputFormattedString_ii(const char* format, int32_t value1, int32_t value2);
KYNET_EXPORT int OutputFormattedString_su(const char* format, const char* text, uint32_t value);
KYNET_EXPORT int OutputFormattedString_us(const char* format, uint32_t value, const char* text);
