// The Ethernet frame's bytes: what a packet becomes on the wire, with and
// without LLC/SNAP, and which received frames give up a packet.
#include "LinkTestSupport.h"
#include "stack/link/KyEthernetFrame.h"

#include <gtest/gtest.h>

#include <numeric>

using ky::KyEthernetFrame;
using ky::test::Bytes;

namespace {

// Encode passes this as the sender's address, so bytes 6 to 11 of each frame it builds are known.
const uint8_t kSource[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

// The bytes count up from 0x40, so a payload that is shifted or cut no longer compares equal.
Bytes Packet(size_t n)
{
    Bytes p(n);
    std::iota(p.begin(), p.end(), uint8_t(0x40));
    return p;
}

// A refused packet gives n = 0 and so an empty result. The buffer has room to spare: a 90-byte
// packet would need 22 + 90 = 112 of its 256 bytes, so its refusal comes from the packet limit and
// not from lack of space.
Bytes Encode(const Bytes& packet, bool llcSnap)
{
    uint8_t frame[256];
    const size_t n = KyEthernetFrame::Encode(packet.data(), packet.size(), llcSnap, kSource, frame, sizeof frame);
    return Bytes(frame, frame + n);
}

// The packet Decode finds, or "dropped".
std::string Decoded(const Bytes& frame, bool llcSnap)
{
    const uint8_t* packet = nullptr;
    size_t length = 0;
    if (!KyEthernetFrame::Decode(frame.data(), frame.size(), llcSnap, packet, length))
        return "dropped";
    // Decode points into the received frame itself, so the difference is the packet's offset:
    // "22+16" means 16 bytes starting at offset 22.
    return std::to_string(packet - frame.data()) + "+" + std::to_string(length);
}

} // namespace

TEST(EthernetFrameTest, APacketGoesOutIn8023WithLlcSnap)
{
    const Bytes packet = Packet(16);
    const Bytes frame = Encode(packet, true);
    ASSERT_EQ(frame.size(), 38u);
    const Bytes header(frame.begin(), frame.begin() + 22);
    // The length field counts what follows the 14-byte header: 8 bytes of LLC/SNAP and 16 of
    // packet make 24, or 0x18. Without LLC/SNAP it is the packet's 16 alone, 0x10.
    EXPECT_EQ(header, (Bytes {0x03, 0x7A, 0x3C, 0x00, 0x00, 0x00,        // destination
                              0x02, 0x11, 0x22, 0x33, 0x44, 0x55,        // source
                              0x00, 0x18,                                // length
                              0xAA, 0xAA, 0x03, 0x02, 0x7A, 0x3C, 0x00, 0x00}));
    EXPECT_EQ(Bytes(frame.begin() + 22, frame.end()), packet);

    const Bytes plain = Encode(packet, false);
    ASSERT_EQ(plain.size(), 30u);
    EXPECT_EQ(plain[12], 0x00);
    EXPECT_EQ(plain[13], 0x10);
    EXPECT_EQ(Bytes(plain.begin() + 14, plain.end()), packet);

    EXPECT_EQ(Encode(Packet(89), true).size(), 111u) << "the largest frame";
    EXPECT_TRUE(Encode(Packet(90), true).empty()) << "a packet longer than 89 bytes is refused";
}

TEST(EthernetFrameTest, ReceivedFramesGiveUpTheirPacketOnlyWhenWhole)
{
    const Bytes good = Encode(Packet(16), true);
    // The frame is taken by value, so each case alters its own copy and "good" stays intact for
    // the next.
    auto with = [&](Bytes f, size_t at, uint8_t value) { f.at(at) = value; return f; };
    Bytes padded = Encode(Packet(16), false);
    // The length field still says 16, so Decode has to go by it and not by the 46 bytes after the
    // header.
    padded.resize(60, 0); // an Ethernet minimum frame, padded by the sender
    Bytes cut = good;
    // The field still claims 24 bytes, but only 30 - 14 = 16 are left.
    cut.resize(30);

    struct Case {
        const char* what;
        Bytes frame;
        bool llcSnap;
        std::string expected;
    } cases[] = {
        {"well formed", good, true, "22+16"},
        {"without LLC/SNAP", Encode(Packet(16), false), false, "14+16"},
        {"OUI differs", with(good, 18, 0x7B), true, "dropped"},
        {"bytes after the OUI not zero", with(good, 21, 0x01), true, "dropped"},
        {"DSAP, SSAP and control are not looked at", with(with(good, 14, 0x42), 16, 0x00), true, "22+16"},
        {"pad bytes stay behind", padded, false, "14+16"},
        {"length field claims more than arrived", cut, true, "dropped"},
        {"an EtherType instead of a length", with(with(good, 12, 0x08), 13, 0x00), true, "dropped"},
        {"shorter than the header", Bytes(13, 0), false, "dropped"},
        {"no room for LLC/SNAP", with(Bytes(20, 0), 13, 6), true, "dropped"},
        {"header only", with(Bytes(14, 0), 13, 0), false, "14+0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoded(c.frame, c.llcSnap), c.expected) << c.what;
}
