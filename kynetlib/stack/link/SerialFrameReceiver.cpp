#include "SerialFrameReceiver.h"

namespace ky {

SerialFrameReceiver::Result SerialFrameReceiver::Feed(uint8_t b, Clock::time_point when)
{
    Result result = Result::kNone;
    // A frame that stalls is broken: the far end restarted or bytes were lost.
    // Hunt again rather than glue the next frame's bytes onto this one.
    if (state_ != kHunting && hasLast_ && when - last_ > kByteGap) {
        state_ = kHunting;
        result = Result::kDropped;
    }
    last_ = when;
    hasLast_ = true;

    const bool isShort = SerialFrameFormat::IsShort(frameMode_);
    switch (state_) {
    case kHunting:
        if (isShort && b == SerialFrameFormat::kShortSync)
            state_ = kExpectLength;
        else if (!isShort && b == SerialFrameFormat::kSync)
            state_ = kExpectSync2;
        break;
    case kExpectSync2:
        if (b == SerialFrameFormat::kSync2)
            state_ = kExpectLength;
        else if (b != SerialFrameFormat::kSync)
            state_ = kHunting; // a repeated AA may be the real frame start
        break;
    case kExpectLength:
        received_ = 0;
        if (b == 0) {
            expectedLength_ = 0;
            state_ = kDropSum;
        } else if (b > SerialFrameFormat::kMaxPayload) {
            expectedLength_ = 0;
            state_ = kHunting;
            result = Result::kDropped;
        } else {
            expectedLength_ = b;
            state_ = kExpectSum;
        }
        break;
    case kExpectSum:
        expectedSum_ = b;
        state_ = kGathering;
        break;
    case kGathering:
        buffer_[received_++] = b;
        if (received_ == expectedLength_) {
            state_ = kHunting;
            result = SerialFrameFormat::Sum(buffer_, received_) == expectedSum_ ? Result::kPacket : Result::kBadSum;
        }
        break;
    case kDropSum:
        state_ = kHunting;
        break;
    }
    return result;
}

} // namespace ky
