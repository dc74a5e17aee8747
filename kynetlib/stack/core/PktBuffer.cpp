/*
 * Walks a packet's chain from this segment to its end, to add up its length or to gather its bytes
 * in one buffer.
 */
#include "stack/core/PktBuffer.h"

#include <cstring>

namespace ky {

uint64_t PktBuffer::TotalLength() const
{
    uint64_t total = 0;
    for (const PktBuffer* segment = this; segment != nullptr; segment = segment->next_)
        total += segment->length_;
    return total;
}

size_t PktBuffer::CopyOut(uint8_t* destination, size_t capacity) const
{
    size_t copied = 0;
    for (const PktBuffer* segment = this; segment != nullptr && copied < capacity; segment = segment->next_) {
        // TotalLength still counts the length of a segment with null data, so it can exceed what
        // is copied here.
        if (segment->data_ == nullptr || segment->length_ == 0)
            continue;
        size_t part = segment->length_;
        // With room for 89 bytes and 80 copied, a 20-byte segment gives only its first 9.
        if (part > capacity - copied)
            part = capacity - copied;
        std::memcpy(destination + copied, segment->data_, part);
        copied += part;
    }
    return copied;
}

} // namespace ky
