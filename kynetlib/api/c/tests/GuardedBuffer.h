#pragma once
// A caller's buffer with guard bytes on both sides, to show that a function
// writes nothing before or after the room it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace client {

class GuardedBuffer {
public:
    static constexpr size_t kGuard = 32;
    static constexpr uint8_t kGuardByte = 0xA5;
    static constexpr uint8_t kFillByte = 0x5A;

    explicit GuardedBuffer(size_t size) : bytes_(size + 2 * kGuard, kGuardByte)
    {
        std::memset(bytes_.data() + kGuard, kFillByte, size);
    }

    uint8_t* data() { return bytes_.data() + kGuard; }
    char* text() { return reinterpret_cast<char*>(data()); }
    template <typename T>
    T* as() { return reinterpret_cast<T*>(data()); }
    size_t size() const { return bytes_.size() - 2 * kGuard; }

    bool GuardsIntact() const
    {
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes_[i] != kGuardByte || bytes_[bytes_.size() - 1 - i] != kGuardByte) return false;
        return true;
    }
    // True when no byte of the room was written.
    bool Untouched() const
    {
        for (size_t i = kGuard; i < bytes_.size() - kGuard; ++i)
            if (bytes_[i] != kFillByte) return false;
        return true;
    }
    // Bytes of the room from `from` on that were not written.
    bool UntouchedFrom(size_t from) const
    {
        for (size_t i = kGuard + from; i < bytes_.size() - kGuard; ++i)
            if (bytes_[i] != kFillByte) return false;
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace client
