#pragma once
// The bodies of the core replies a session sends, as bytes, apart from the
// sending: the device-information body, and the splitting of publish and
// diagnostic texts into parts that each fit one packet.
#include <array>
#include <cstdint>
#include <vector>

namespace ky {

class CoreReplyCoder {
public:
    static constexpr uint32_t kDeviceInfoLength = 36;
    static constexpr uint32_t kDeviceNameChars = 22;
    // Data bytes of one reply: an 89-byte packet less 16 header and 4 status bytes.
    static constexpr uint32_t kMaxReplyData = 69;
    static constexpr uint32_t kDiagnosticHeader = 5;
    static constexpr uint32_t kDiagnosticPartChars = 63;
    static constexpr uint8_t kProtocols[5] = {0x02, 0x00, 0x40, 0x01, 0x20};

    // Three bytes, the address (big-endian), two zero bytes, three bytes, the
    // name cut to 22 characters and zero-filled to 24 bytes.
    static std::array<uint8_t, kDeviceInfoLength> DeviceInfo(const uint8_t first[3], uint32_t address,
                                                             const uint8_t second[3], const char* name);
    // The text with its terminating zero, cut into parts of 68 bytes while
    // more than 68 remain; each part followed by an added zero, so that no
    // part exceeds the 69 data bytes of a reply.
    static std::vector<std::vector<uint8_t>> PublishInfoParts(const char* text);
    // Parts of at most 63 characters: a 5-byte header (id, verbosity, index
    // from 1, count), the characters and a zero. Empty when the text would need
    // more than 255 parts.
    static std::vector<std::vector<uint8_t>> DiagnosticParts(uint16_t id, uint8_t verbosity, const char* text,
                                                             uint32_t length);
};

}  // namespace ky
