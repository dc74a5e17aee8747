/*
 * Byte swapping, bounded string copying and the release of string arrays, each independent of the
 * others.
 */
#include "stack/diag/StringUtils.h"

#include <cstring>

namespace ky {

void SwapWords(uint16_t* destination, const uint16_t* source, size_t count)
{
    if (destination == nullptr || source == nullptr)
        return;
    for (size_t i = 0; i < count; ++i) {
        // Read before the write, so swapping in place works: 0x1234 becomes 0x3412.
        const uint16_t word = source[i];
        destination[i] = uint16_t((word << 8) | (word >> 8));
    }
}

char* SafeStrncpy(char* destination, const char* source, size_t length)
{
    if (destination == nullptr || length == 0)
        return nullptr;
    if (source == nullptr) {
        destination[0] = '\0';
        return destination;
    }
    std::strncpy(destination, source, length);
    // strncpy adds no zero when the source fills the length: "abcd" with length 4 ends as "abc".
    destination[length - 1] = '\0';
    return destination;
}

void FreeStringArrays(uint16_t count1, char** array1, uint16_t count2, char** array2, char* block)
{
    if (array1 != nullptr) {
        for (uint16_t i = 0; i < count1; ++i)
            delete[] array1[i];
    }
    if (array2 != nullptr) {
        for (uint16_t i = 0; i < count2; ++i)
            delete[] array2[i];
    }
    // The strings go first, since their pointers live in these arrays; delete[] on null does
    // nothing.
    delete[] array1;
    delete[] array2;
    delete[] block;
}

} // namespace ky
