/*
 * Feeds the serial frame receiver byte by byte, without a line or a thread, and checks which
 * payloads, bad sums and end states come out. Time is passed in with each byte, so pauses are
 * simulated instead of slept. The receiver keeps its state between calls, which lets a test cut a
 * frame in two or send further frames through the same object. Expected frames are either written
 * out by hand or built with the format's own header writer.
 */
#include "stack/link/SerialFrameFormat.h"
#include "stack/link/SerialFrameReceiver.h"

#include <gtest/gtest.h>

#include <vector>

using ky::SerialFrameFormat;
using ky::SerialFrameReceiver;
using Bytes = std::vector<uint8_t>;

namespace {

struct Outcome {
    std::vector<Bytes> packets;
    int badSums = 0;
};

// Every byte of one call carries the same time t, so a pause can only fall between two calls.
// Dropped bytes are not counted; they show only as missing packets or in the receiver's state.
Outcome FeedAll(SerialFrameReceiver& r, const Bytes& bytes, SerialFrameReceiver::Clock::time_point t = {})
{
    Outcome out;
    for (uint8_t b : bytes) {
        switch (r.Feed(b, t)) {
        case SerialFrameReceiver::Result::kPacket:
            // The payload is copied out before the next byte is fed, as the receiver may then
            // start filling in another frame.
            out.packets.emplace_back(r.Payload(), r.Payload() + r.PayloadLength());
            break;
        case SerialFrameReceiver::Result::kBadSum:
            ++out.badSums;
            break;
        default:
            break;
        }
    }
    return out;
}

// The payload must fit one frame, at most 89 bytes, since nothing here checks it against buf.
Bytes Frame(uint8_t mode, const Bytes& payload)
{
    uint8_t buf[SerialFrameFormat::kMaxFrame];
    const size_t h = SerialFrameFormat::HeaderLength(mode);
    std::copy(payload.begin(), payload.end(), buf + h);
    // Comes after the copy because the header holds the sum of the payload already in buf; the
    // result is the length of the whole frame.
    const size_t n = SerialFrameFormat::WriteHeader(mode, buf, payload.size());
    return Bytes(buf, buf + n);
}

} // namespace

TEST(SerialFrameReceiverTest, LongFormCases)
{
    struct Case {
        const char* name;
        Bytes in;
        std::vector<Bytes> packets;
        int badSums;
        SerialFrameReceiver::State end;
    };
    // A long-form frame is AA 55, length, sum, payload, the sum being the payload bytes added
    // modulo 256: 01 + 02 gives 03, so 04 is a bad sum. A length above 89 is dropped at once and
    // the hunt resumes with the next byte, which is why the frame after FF is found. The cut-short
    // case has one of its three payload bytes and so ends in kGathering.
    const Case cases[] = {
        {"noise then a frame", {0x00, 0xAA, 0x55, 0x02, 0x03, 0x01, 0x02}, {{0x01, 0x02}}, 0, SerialFrameReceiver::kHunting},
        {"wrong sum", {0xAA, 0x55, 0x02, 0x04, 0x01, 0x02}, {}, 1, SerialFrameReceiver::kHunting},
        {"failed second sync", {0xAA, 0x56, 0x55}, {}, 0, SerialFrameReceiver::kHunting},
        {"empty frame", {0xAA, 0x55, 0x00, 0x00}, {}, 0, SerialFrameReceiver::kHunting},
        {"empty frame then a frame", {0xAA, 0x55, 0x00, 0x00, 0xAA, 0x55, 0x01, 0x07, 0x07}, {{0x07}}, 0,
         SerialFrameReceiver::kHunting},
        {"repeated AA waits for 55", {0xAA, 0xAA, 0xAA, 0x55, 0x01, 0x09, 0x09}, {{0x09}}, 0,
         SerialFrameReceiver::kHunting},
        {"refusal byte is noise", {0x78, 0x78, 0xAA, 0x55, 0x01, 0x78, 0x78}, {{0x78}}, 0, SerialFrameReceiver::kHunting},
        {"length 90 dropped", {0xAA, 0x55, 90, 0x00, 0xAA, 0x55, 0x01, 0x05, 0x05}, {{0x05}}, 0,
         SerialFrameReceiver::kHunting},
        {"length 255 dropped", {0xAA, 0x55, 0xFF, 0xAA, 0x55, 0x01, 0x05, 0x05}, {{0x05}}, 0,
         SerialFrameReceiver::kHunting},
        {"frame cut short", {0xAA, 0x55, 0x03, 0x06, 0x01}, {}, 0, SerialFrameReceiver::kGathering},
        {"short-form sync is noise", {0xFF, 0x01, 0x05, 0x05}, {}, 0, SerialFrameReceiver::kHunting},
    };
    for (const Case& c : cases) {
        SerialFrameReceiver r(0);
        const Outcome out = FeedAll(r, c.in);
        EXPECT_EQ(out.packets, c.packets) << c.name;
        EXPECT_EQ(out.badSums, c.badSums) << c.name;
        EXPECT_EQ(r.GetState(), c.end) << c.name;
    }
}

TEST(SerialFrameReceiverTest, ShortForm)
{
    SerialFrameReceiver r(1);
    Bytes in = {0xAA, 0x55, 0x01, 0x01, 0x01}; // long-form bytes are noise here...
    const Bytes frame = Frame(1, {0x10, 0x20, 0x30});
    // Short form: one sync byte, the length, then the sum 0x10 + 0x20 + 0x30 = 0x60.
    EXPECT_EQ(frame, (Bytes {0xFF, 0x03, 0x60, 0x10, 0x20, 0x30}));
    in.insert(in.end(), frame.begin(), frame.end());
    const Outcome out = FeedAll(r, in);
    ASSERT_EQ(out.packets.size(), 1u);
    EXPECT_EQ(out.packets[0], (Bytes {0x10, 0x20, 0x30}));
}

TEST(SerialFrameReceiverTest, LargestFrameAndEverySumByte)
{
    // The values run from 0xF0 to 0xFF and on from 0x00 to 0x48, so both they and their sum wrap;
    // the sum byte comes to 0xBC.
    Bytes payload(89);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(0xF0 + i);
    const Bytes frame = Frame(0, payload);
    ASSERT_EQ(frame.size(), 93u);
    EXPECT_EQ(frame[2], 0x59);
    // This one receiver takes the good frame and then the 255 bad ones, so each refusal must leave
    // it ready for the next frame without a reset.
    SerialFrameReceiver r(0);
    Outcome out = FeedAll(r, frame);
    ASSERT_EQ(out.packets.size(), 1u);
    EXPECT_EQ(out.packets[0], payload);

    // Any other sum byte is refused, once.
    for (int s = 0; s < 256; ++s) {
        if (s == frame[3])
            continue;
        Bytes bad = frame;
        bad[3] = static_cast<uint8_t>(s);
        out = FeedAll(r, bad);
        EXPECT_TRUE(out.packets.empty());
        EXPECT_EQ(out.badSums, 1);
    }
}

TEST(SerialFrameReceiverTest, APauseInsideAFrameReturnsToHunting)
{
    using namespace std::chrono_literals;
    SerialFrameReceiver r(0);
    const auto t0 = SerialFrameReceiver::Clock::now();
    // Length 3 and sum 06, but only the first payload byte, so two more are awaited.
    const Bytes start = {0xAA, 0x55, 0x03, 0x06, 0x01};
    FeedAll(r, start, t0);
    ASSERT_EQ(r.GetState(), SerialFrameReceiver::kGathering);
    // The rest arrives late: it is not glued onto the old frame...
    EXPECT_EQ(r.Feed(0x02, t0 + 150ms), SerialFrameReceiver::Result::kDropped);
    EXPECT_EQ(r.GetState(), SerialFrameReceiver::kHunting);
    // ...and a fresh frame right behind it is taken.
    const Outcome out = FeedAll(r, {0x03, 0xAA, 0x55, 0x01, 0x04, 0x04}, t0 + 150ms);
    // The leading 03 is the rest of the abandoned frame and passes as noise.
    ASSERT_EQ(out.packets.size(), 1u);
    EXPECT_EQ(out.packets[0], (Bytes {0x04}));
    EXPECT_EQ(out.badSums, 0);

    // Bytes 90 ms apart keep the frame.
    SerialFrameReceiver slow(0);
    Outcome slowOut;
    auto t = t0;
    for (uint8_t b : Bytes {0xAA, 0x55, 0x02, 0x03, 0x01, 0x02}) {
        if (slow.Feed(b, t) == SerialFrameReceiver::Result::kPacket)
            slowOut.packets.emplace_back(slow.Payload(), slow.Payload() + slow.PayloadLength());
        // The six bytes span 450 ms in all, so the 100 ms limit must apply between neighbouring
        // bytes, not to the whole frame.
        t += 90ms;
    }
    EXPECT_EQ(slowOut.packets.size(), 1u);
}
