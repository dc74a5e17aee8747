#pragma once
// Small string and word helpers. Re-entrant.
#include <cstddef>
#include <cstdint>

namespace ky {

// destination[i] = source[i] with its bytes exchanged, i < count; the two
// arrays may be the same.
void SwapWords(uint16_t* destination, const uint16_t* source, size_t count);

// Copies at most length characters and always terminates within length
// bytes. Null destination (or length 0): null. Null source: empty text.
char* SafeStrncpy(char* destination, const char* source, size_t length);

// Frees the first count1 strings of array1 and count2 of array2, then the two
// arrays and block; everything allocated with new[].
void FreeStringArrays(uint16_t count1, char** array1, uint16_t count2, char** array2, char* block);

} // namespace ky
