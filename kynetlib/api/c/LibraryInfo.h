#pragma once
// Library information exports of KynetLib (C interface).
//
// Threads: may be called from any thread at any time, also before any zone
// exists; no lock is taken and nothing blocks, so there is no time-out.
// Never throws: every failure is a return code.
#include <cstdint>

#ifndef KYNET_EXPORT
#define KYNET_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The library's version text ("1.5.19") into buffer, terminated by a zero
// byte; nothing is written at or beyond buffer[size]. A small buffer gets a
// shorter form: size 3 to 6 "1", 7 or 8 "1.5", 9 and more "1.5.19".
// Returns 0xFF000000 (success), 0xFF020006 when size < 3 (buffer untouched),
// 0xFF020002 when buffer is null.
KYNET_EXPORT uint32_t CVGetLibraryVersion(char* buffer, uint16_t size);
