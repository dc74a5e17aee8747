#pragma once
// Copies a text into a fixed field: at most size - 1 characters, always
// terminated; a null text gives an empty field.
#include <cstddef>
#include <cstring>

namespace ky {

inline void CopyField(char* field, size_t size, const char* text)
{
    if (field == nullptr || size == 0) return;
    size_t n = 0;
    if (text != nullptr)
        while (n + 1 < size && text[n] != 0) ++n;
    if (n != 0) std::memcpy(field, text, n);
    std::memset(field + n, 0, size - n);
}

template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
    CopyField(field, N, text);
}

} // namespace ky
