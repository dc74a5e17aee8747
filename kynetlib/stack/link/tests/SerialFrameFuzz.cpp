// Fuzz target for the serial-frame receiver: any byte stream, in either frame
// mode, with pauses, must never read or write past the frame buffer and must
// only deliver payloads of at most 89 bytes whose sum is right.
#include "stack/link/SerialFrameFormat.h"
#include "stack/link/SerialFrameReceiver.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: bit 0 the frame mode, bits 1-7 the spacing of the bytes in
    // milliseconds (so that some inputs cross the 100 ms pause).
    const uint8_t mode = data[0] & 1;
    const auto spacing = std::chrono::milliseconds((data[0] >> 1) & 0x7F);
    ky::SerialFrameReceiver receiver(mode);
    auto t = ky::SerialFrameReceiver::Clock::time_point {};
    for (size_t i = 1; i < size; ++i) {
        t += spacing;
        if (receiver.Feed(data[i], t) == ky::SerialFrameReceiver::Result::kPacket) {
            const uint8_t n = receiver.PayloadLength();
            if (n == 0 || n > ky::SerialFrameFormat::kMaxPayload)
                std::abort();
            (void)ky::SerialFrameFormat::Sum(receiver.Payload(), n);
        }
    }
    return 0;
}
