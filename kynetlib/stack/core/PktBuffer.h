#pragma once
// One segment of a packet in memory. A packet is the chain that starts at its
// first segment, so a header, a fixed body and caller data can be sent
// without copying them together. Segments own nothing: the bytes belong to
// whoever built the segment (for a send, usually the sender's stack, valid
// for the duration of the call).
#include <cstddef>
#include <cstdint>

namespace ky {

class PktBuffer {
public:
    PktBuffer() = default;
    explicit PktBuffer(const uint8_t* data) : data_(data) {}
    PktBuffer(const uint8_t* data, uint32_t length) : data_(data), length_(length) {}
    PktBuffer(const uint8_t* data, PktBuffer* next) : data_(data), next_(next) {}
    PktBuffer(const uint8_t* data, uint32_t length, PktBuffer* next)
        : data_(data), length_(length), next_(next) {}

    const uint8_t* GetData() const { return data_; }
    void SetData(const uint8_t* data) { data_ = data; }
    uint32_t GetLength() const { return length_; }
    void SetLength(uint32_t length) { length_ = length; }
    PktBuffer* GetNext() const { return next_; }
    void SetNext(PktBuffer* next) { next_ = next; }

    // Sum of the lengths of this segment and every following one.
    uint64_t TotalLength() const;
    // Copies the chain's bytes in order, at most capacity bytes; returns the
    // number copied. Segments with a null data pointer count as empty.
    size_t CopyOut(uint8_t* destination, size_t capacity) const;

private:
    const uint8_t* data_ = nullptr;
    uint32_t length_ = 0;
    PktBuffer* next_ = nullptr;
};

} // namespace ky
