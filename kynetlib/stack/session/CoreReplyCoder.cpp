/*
 * Lays out reply bodies in fresh containers and keeps no state between calls, so a caller has the
 * complete set of parts before it sends the first. An empty or null text still yields one part; an
 * empty result from the diagnostic splitter means the text cannot be numbered in parts.
 */
#include "CoreReplyCoder.h"

#include "KynetBytes.h"

#include <cstring>

namespace ky {

std::array<uint8_t, CoreReplyCoder::kDeviceInfoLength> CoreReplyCoder::DeviceInfo(const uint8_t first[3],
                                                                                  uint32_t address,
                                                                                  const uint8_t second[3],
                                                                                  const char* name) {
    std::array<uint8_t, kDeviceInfoLength> body{};
    std::memcpy(body.data(), first, 3);
    bytes::Put32(body.data() + 3, address);
    std::memcpy(body.data() + 9, second, 3);
    // The copy stops at 22 characters, so it ends at byte 34 at the latest and the last two of the
    // 36 bytes keep the zeros set at initialisation.
    if (name != nullptr) std::memcpy(body.data() + 12, name, strnlen(name, kDeviceNameChars));
    return body;
}

std::vector<std::vector<uint8_t>> CoreReplyCoder::PublishInfoParts(const char* text) {
    constexpr size_t kPart = kMaxReplyData - 1;
    const char* p = text != nullptr ? text : "";
    size_t remaining = std::strlen(p) + 1;  // with the terminating zero
    std::vector<std::vector<uint8_t>> parts;
    while (remaining > 0) {
        const size_t n = remaining > kPart ? kPart : remaining;
        // A 68-character text counts 69 bytes with its zero and gives two parts: the characters
        // plus an added zero, then the text's own zero plus another.
        std::vector<uint8_t> part(p, p + n);
        part.push_back(0);
        parts.push_back(std::move(part));
        p += n;
        remaining -= n;
    }
    return parts;
}

std::vector<std::vector<uint8_t>> CoreReplyCoder::DiagnosticParts(uint16_t id, uint8_t verbosity, const char* text,
                                                                  uint32_t length) {
    if (text == nullptr) length = 0;
    // Rounds up: 64 characters give (64 + 62) / 63 = 2 parts.
    uint32_t count = (length + kDiagnosticPartChars - 1) / kDiagnosticPartChars;
    if (count == 0) count = 1;
    std::vector<std::vector<uint8_t>> parts;
    // Index and count travel in one byte each, so 255 is the highest that fits.
    if (count > 255) return parts;
    for (uint32_t index = 1; index <= count; ++index) {
        const uint32_t offset = (index - 1) * kDiagnosticPartChars;
        const uint32_t n = length - offset < kDiagnosticPartChars ? length - offset : kDiagnosticPartChars;
        std::vector<uint8_t> part(kDiagnosticHeader);
        bytes::Put16(part.data(), id);
        part[2] = verbosity;
        part[3] = static_cast<uint8_t>(index);
        part[4] = static_cast<uint8_t>(count);
        if (n > 0) part.insert(part.end(), text + offset, text + offset + n);
        part.push_back(0);
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace ky
