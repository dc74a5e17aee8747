#pragma once
// C exports of the diagnostic layer (CVTranslateReturnType and the
// OutputFormattedString family). The public header declares them too, as
// its clients see them; the C interface compiles both declarations together
// (LibraryInfo.cpp), so that they cannot differ. Never throw. "unsigned
// long" of the C interface is uint32_t here.
#include <cstdint>

#define KY_DIAG_EXPORT extern "C" __attribute__((visibility("default")))

KY_DIAG_EXPORT void CVTranslateReturnType(uint32_t code, char* buffer, uint16_t length);
KY_DIAG_EXPORT int OutputFormattedString(const char* format);
KY_DIAG_EXPORT int OutputFormattedString_s(const char* format, const char* text);
KY_DIAG_EXPORT int OutputFormattedString_u(const char* format, uint32_t value);
KY_DIAG_EXPORT int OutputFormattedString_ss(const char* format, const char* text1, const char* text2);
KY_DIAG_EXPORT int OutputFormattedString_ii(const char* format, int32_t value1, int32_t value2);
KY_DIAG_EXPORT int OutputFormattedString_su(const char* format, const char* text, uint32_t value);
KY_DIAG_EXPORT int OutputFormattedString_us(const char* format, uint32_t value, const char* text);
