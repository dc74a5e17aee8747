#pragma once
#include <cstdint>

namespace ky {

// The last request a session sent and the last reply it took.
struct MessageRecord {
    static constexpr uint32_t kDataSize = 73;
    // What an 89-byte packet holds after its 16-byte header and 4 status bytes.
    static constexpr uint32_t kMaxReplyData = 69;

    uint8_t protocolClass = 0xF0;
    uint32_t target = 0;
    uint8_t severity = 0xFF;
    uint16_t code = 0xFFFF;
    uint8_t kind = 0xFF;
    uint8_t command = 0xFF;
    uint8_t commandSet = 0xFF;
    uint8_t service = 0xFF;
    uint32_t source = 0;
    uint32_t destination = 0;
    uint8_t data[kDataSize] = {};
    uint8_t dataLength = 0;
};

}  // namespace ky
