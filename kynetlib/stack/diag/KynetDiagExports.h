/*
 * C exports of the diagnostic layer, part of the public header (installed
 * beside it; C99 and C++). Never throw; no lock. "unsigned long" of the C
 * interface is uint32_t here.
 */
#ifndef KYNETLIB_KYNETDIAGEXPORTS_H
#define KYNETLIB_KYNETDIAGEXPORTS_H

#include <stdint.h>

#ifdef __cplusplus
#define KY_DIAG_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define KY_DIAG_EXPORT __attribute__((visibility("default")))
#endif

/* Writes the name of code into buffer (at most length - 1 characters and a
 * 0), as VBI_TranslateReturnType does, without a result. */
KY_DIAG_EXPORT void CVTranslateReturnType(uint32_t code, char* buffer, uint16_t length);

/* One formatted line to the verbose log; the overloads get distinct names by
 * their argument kinds (s text, u unsigned, i int). */
KY_DIAG_EXPORT int OutputFormattedString(const char* format);
KY_DIAG_EXPORT int OutputFormattedString_s(const char* format, const char* text);
KY_DIAG_EXPORT int OutputFormattedString_u(const char* format, uint32_t value);
KY_DIAG_EXPORT int OutputFormattedString_ss(const char* format, const char* text1, const char* text2);
KY_DIAG_EXPORT int OutputFormattedString_ii(const char* format, int32_t value1, int32_t value2);
KY_DIAG_EXPORT int OutputFormattedString_su(const char* format, const char* text, uint32_t value);
KY_DIAG_EXPORT int OutputFormattedString_us(const char* format, uint32_t value, const char* text);

#endif
