#pragma once
// Bytes of the serial frame that carries one Kynet packet:
//   long form  (frame mode 0): AA 55 L S payload
//   short form (frame mode 1): FF L S payload
// L is the payload length (0 to 89), S the payload bytes added modulo 256.
// A lone 'x' (0x78) outside any frame refuses a frame whose sum was wrong.
#include <cstddef>
#include <cstdint>

namespace ky {

struct SerialFrameFormat {
    static constexpr uint8_t kSync = 0xAA;
    static constexpr uint8_t kSync2 = 0x55;
    static constexpr uint8_t kShortSync = 0xFF;
    static constexpr uint8_t kRefusal = 0x78; // 'x'
    static constexpr uint8_t kFill = 0xEE;
    static constexpr size_t kMaxPayload = 89;
    static constexpr size_t kMaxHeader = 4;
    static constexpr size_t kMaxFrame = kMaxHeader + kMaxPayload;

    // Frame mode 1 is the short form; every other value the long form.
    static bool IsShort(uint8_t frameMode) { return frameMode == 1; }
    static size_t HeaderLength(uint8_t frameMode) { return IsShort(frameMode) ? 3 : 4; }

    static uint8_t Sum(const uint8_t* bytes, size_t length)
    {
        uint8_t sum = 0;
        for (size_t i = 0; i < length; ++i)
            sum = static_cast<uint8_t>(sum + bytes[i]);
        return sum;
    }

    // Writes the header in front of the n payload bytes that already sit at
    // frame + HeaderLength(frameMode); n must not exceed kMaxPayload. Returns
    // the frame's length.
    static size_t WriteHeader(uint8_t frameMode, uint8_t* frame, size_t n)
    {
        const size_t h = HeaderLength(frameMode);
        size_t i = 0;
        if (IsShort(frameMode)) {
            frame[i++] = kShortSync;
        } else {
            frame[i++] = kSync;
            frame[i++] = kSync2;
        }
        frame[i++] = static_cast<uint8_t>(n);
        frame[i] = Sum(frame + h, n);
        return h + n;
    }
};

} // namespace ky
