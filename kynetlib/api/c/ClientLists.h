#pragma once
// What the list exports of the C interface share: the caller's room against
// the n entries found decides the code, and record texts go into the
// caller's fixed-width rows without writing past them.
//
// Threads: none of its own; plain functions of the caller's thread.
#include "stack/diag/ResultCode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ky {

class ClientLists {
public:
    // room < found: overflow; room > found: underflow; else success.
    static uint32_t SizeCode(size_t room, size_t found)
    {
        if (room < found) return rc::BufferOverflow;
        return room > found ? rc::BufferUnderflow : rc::Success;
    }

    // The first min(room, found) entries into `out`, and SizeCode's code.
    template <typename T>
    static uint32_t CopyIntoRoom(T* out, size_t room, const std::vector<T>& found)
    {
        const size_t n = std::min(room, found.size());
        if (n > 0) std::memcpy(out, found.data(), n * sizeof(T));
        return SizeCode(room, found.size());
    }

    // The first min(room, length) bytes of a text of `length` characters,
    // terminated when it is shorter than the room. Room 0 (a length query,
    // the buffer may be null) writes nothing.
    static void PrefixCopy(char* to, size_t room, const char* text, size_t length)
    {
        if (room == 0) return;
        std::memcpy(to, text, std::min(room, length));
        if (length < room) to[length] = '\0';
    }

    // At most room bytes; no terminator is added when the text fills the
    // room. Returns the bytes copied.
    static size_t BoundedCopy(char* to, const char* from, size_t room)
    {
        if (room == 0) return 0;
        const size_t n = strnlen(from, room);
        std::memcpy(to, from, n);
        if (n < room) to[n] = '\0';
        return n;
    }
};

} // namespace ky
