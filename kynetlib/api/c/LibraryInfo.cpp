#include "LibraryInfo.h"

#include <cstring>

namespace {

constexpr uint32_t kSuccess = 0xFF000000u;
constexpr uint32_t kBadValue = 0xFF020002u;
constexpr uint32_t kBufferOverflow = 0xFF020006u;
constexpr uint32_t kCommunicationFailure = 0xFD0D0001u;

// Appends text with its terminator at offset; the callers' size checks
// guarantee that it fits.
size_t Append(char* buffer, size_t offset, const char* text) {
    const size_t length = std::strlen(text);
    std::memcpy(buffer + offset, text, length + 1);
    return offset + length;
}

} // namespace

KYNET_EXPORT uint32_t CVGetLibraryVersion(char* buffer, uint16_t size) {
    try {
        if (size < 3) return kBufferOverflow;
        if (buffer == nullptr) return kBadValue;
        size_t end = Append(buffer, 0, "1");
        if (size > 6) end = Append(buffer, end, ".5");
        if (size > 8) Append(buffer, end, ".19");
        return kSuccess;
    } catch (...) {
        return kCommunicationFailure;
    }
}
