/*
 * Checks the packet format from both sides. Raw bytes from PacketBuilder go through
 * KynetPacket::Parse, and the fields it fills are compared; in the other direction a KynetSocket
 * sends into a ScriptedLink, and the bytes that arrive there are compared. The lengths follow from
 * a 16-byte header, a fixed part that depends on the kind, and a limit of 89 bytes for the whole
 * packet.
 */
#include "stack/core/KynetPacket.h"
#include "stack/core/KynetSocket.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/tests/PacketBuilder.h"
#include "stack/core/tests/ScriptedLink.h"

#include <gtest/gtest.h>

using namespace ky;
using ky::test::Bytes;
using ky::test::PacketBuilder;

// The second segment is built first because the first one points to it. CopyOut crosses the border
// between them and stops when the target is full: of 3 + 2 bytes, a 4-byte target gets 1 to 4, and
// the result is the number copied.
TEST(PktBuffer, ChainLengthAndCopyOut)
{
    const uint8_t a[] = {1, 2, 3};
    const uint8_t b[] = {4, 5};
    PktBuffer second(b, 2);
    PktBuffer first(a, 3, &second);
    EXPECT_EQ(first.TotalLength(), 5u);
    uint8_t out[8] = {};
    EXPECT_EQ(first.CopyOut(out, sizeof out), 5u);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{1, 2, 3, 4, 5}));
    uint8_t shortOut[4] = {};
    EXPECT_EQ(first.CopyOut(shortOut, sizeof shortOut), 4u);
    EXPECT_EQ(Bytes(shortOut, shortOut + 4), (Bytes{1, 2, 3, 4}));
}

// The accepted values share the top three bits 010 and differ in the lower five; 0x60, 0x00 and
// 0x20 each have other top bits.
TEST(KynetPacket, TypeByte)
{
    for (auto [type, accepted] : {std::pair{0x40, true}, {0x5F, true}, {0x41, true}, {0x60, false},
                                  {0x00, false}, {0x20, false}}) {
        // The packet is valid apart from its first byte, so a refusal can only come from the type.
        auto p = PacketBuilder::Short(1, 2, 0, 0x40, 3);
        p[0] = uint8_t(type);
        KynetPacket packet;
        EXPECT_EQ(packet.Parse(p.data(), p.size()), accepted) << type;
    }
}

// The same four body bytes are read in two ways. With the top bit of the destination set, only
// 0x07 is taken off as the command and 0x40 is already data; with it clear, 0x40 is the command
// set and the data starts at 0xAA.
TEST(KynetPacket, RequestBodySplitByDestination)
{
    const Bytes body = {0x07, 0x40, 0xAA, 0xBB};
    KynetPacket group;
    auto p = PacketBuilder::Request(0x105, 0x80000005, 1, 0x20, 9, body);
    ASSERT_TRUE(group.Parse(p.data(), p.size()));
    EXPECT_EQ(group.dispatch, KynetPacket::Dispatch::GroupRequest);
    EXPECT_EQ(group.command, 0x07);
    EXPECT_EQ(Bytes(group.data, group.data + group.dataLength), (Bytes{0x40, 0xAA, 0xBB}));

    KynetPacket single;
    p = PacketBuilder::Request(0x105, 0x00000005, 1, 0x20, 9, body);
    ASSERT_TRUE(single.Parse(p.data(), p.size()));
    EXPECT_EQ(single.dispatch, KynetPacket::Dispatch::Request);
    EXPECT_EQ(single.command, 0x07);
    EXPECT_EQ(single.commandSet, 0x40);
    EXPECT_EQ(Bytes(single.data, single.data + single.dataLength), (Bytes{0xAA, 0xBB}));
}

// The body 02 01 02 01 77 is read as severity 2, code 0x0102, length 1 and one data byte for class
// 1 with service 0x21 or 0x30. For service 0x20, or for class 0, the same bytes leave the status
// fields zero and the data pointer null.
TEST(KynetPacket, ShortMessageStatusOnlyForProductReplies)
{
    struct Case {
        uint8_t protocolClass, service;
        bool status;
    };
    for (Case c : {Case{1, 0x21, true}, Case{1, 0x30, true}, Case{1, 0x20, false}, Case{0, 0x21, false}}) {
        auto p = PacketBuilder::Short(0x105, 0x00FFDFFA, c.protocolClass, c.service, 9, {0x02, 0x01, 0x02, 1, 0x77});
        KynetPacket packet;
        ASSERT_TRUE(packet.Parse(p.data(), p.size()));
        EXPECT_EQ(packet.dispatch, KynetPacket::Dispatch::ShortMessage);
        if (c.status) {
            EXPECT_EQ(packet.severity, 2);
            EXPECT_EQ(packet.code, 0x0102);
            ASSERT_EQ(packet.dataLength, 1);
            EXPECT_EQ(packet.data[0], 0x77);
        } else {
            EXPECT_EQ(packet.severity, 0);
            EXPECT_EQ(packet.code, 0);
            EXPECT_EQ(packet.dataLength, 0);
            EXPECT_EQ(packet.data, nullptr);
        }
    }
}

TEST(KynetPacket, OnlyTheFirst89BytesCount)
{
    Bytes data(100, 0x11);
    auto p = PacketBuilder::Reply(0x105, 0x00FFDFFA, 1, 0x21, 9, 0, 4, {});
    // Reply() wrote 0 here because it was given no data, and the 100 bytes are appended by hand.
    // 69 is what 89 leaves after the 20 fixed bytes.
    p[19] = 69;
    p.insert(p.end(), data.begin(), data.end());  // 120 bytes
    KynetPacket packet;
    ASSERT_TRUE(packet.Parse(p.data(), p.size()));
    EXPECT_EQ(packet.dataLength, 69);
}

TEST(KynetPacket, ReplyDataIsTheSmallestOfLengthByteBytesPresentAnd89)
{
    // A reply of 120 bytes whose data bytes count up from 1 (the 89-byte
    // limit leaves 69 data bytes).
    Bytes full = PacketBuilder::Reply(0x105, 0x00FFDFFA, 1, 0x21, 9, 0, 4, {});
    // Data byte number k holds the value k, so one look at the last byte shows both where the data
    // starts and how far it reaches.
    for (int i = 1; i <= 100; ++i)
        full.push_back(uint8_t(i));
    struct Case {
        uint8_t lengthByte;
        size_t bytesGiven;
        uint8_t expected;
    };
    // The expected length is the smaller of the length byte and min(bytesGiven, 89) - 20. For {3,
    // 22} that is min(3, 2) = 2, for {200, 89} min(200, 69) = 69.
    const Case cases[] = {
        {3, 23, 3},     // as announced
        {3, 22, 2},     // one byte short: what arrived
        {0, 30, 0},     // nothing announced
        {200, 89, 69},  // cut to 89 by the peer, longer length byte kept
        {70, 120, 69},  // only the first 89 bytes count
        {5, 20, 0},     // header only
    };
    for (const Case& c : cases) {
        Bytes p(full.begin(), full.begin() + long(c.bytesGiven));
        p[19] = c.lengthByte;
        KynetPacket packet;
        ASSERT_TRUE(packet.Parse(p.data(), p.size())) << int(c.lengthByte) << "/" << c.bytesGiven;
        EXPECT_EQ(packet.dataLength, c.expected) << int(c.lengthByte) << "/" << c.bytesGiven;
        if (c.expected != 0)
            EXPECT_EQ(packet.data[c.expected - 1], c.expected) << "data starts at byte 20";
        else
            EXPECT_EQ(packet.data, nullptr);
    }
}

// The fixed part is 20 bytes for a reply, 17 for a group request (header and command), 18 for a
// request to a single node (command set as well) and 16 for a short message. Parse gets the length
// as its own argument, so the same buffer serves for each truncation.
TEST(KynetPacket, RefusesWhatIsShorterThanItsFixedPart)
{
    // A reply: every truncation below 20 bytes is refused.
    auto reply = PacketBuilder::Reply(0x105, 0x00FFDFFA, 1, 0x21, 9, 0, 4, {1, 2, 3});
    KynetPacket packet;
    for (size_t n = 0; n < 20; ++n)
        EXPECT_FALSE(packet.Parse(reply.data(), n)) << n;
    EXPECT_TRUE(packet.Parse(reply.data(), 20 + 3));
    auto group = PacketBuilder::Request(1, 0x80000001, 1, 0x20, 9, {4});
    EXPECT_FALSE(packet.Parse(group.data(), 16));
    EXPECT_TRUE(packet.Parse(group.data(), 17));
    auto single = PacketBuilder::Request(1, 0x00000001, 1, 0x20, 9, {4, 0});
    EXPECT_FALSE(packet.Parse(single.data(), 17));
    EXPECT_TRUE(packet.Parse(single.data(), 18));
    auto ack = PacketBuilder::Short(1, 2, 0, 0x40, 9);
    EXPECT_TRUE(packet.Parse(ack.data(), 16));  // a plain short message is just a header
}

// Sends through a socket whose lower neighbour is the scripted link.
class SocketSendTest : public ::testing::Test {
protected:
    void SetUp() override { socket.SetLower(&link); }
    void TearDown() override { socket.ClearLower(); }
    Bytes Last() { return link.Transmitted().back(); }

    // Declared before the socket so that it is destroyed after it, since the socket holds a plain
    // pointer to it.
    ky::test::ScriptedLink link;
    KynetSocket socket{0x80000001, 0x00FFDFFA};
};

// Numbers go out high byte first: the target 0x1234 fills bytes 12 to 15 as 00 00 12 34. SendReply
// and SendShortMessage take an address first; 0 keeps the socket's own 0x80000001 in bytes 5 to 8,
// while 0x105 replaces it for that one packet.
TEST_F(SocketSendTest, ByteLayouts)
{
    EXPECT_EQ(socket.SendBasicRequest(1, 0x20, 4, 0x1234, nullptr), pkt::TxPass);
    EXPECT_EQ(Last(), (Bytes{0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x80, 0x00, 0x00, 0x01, 0x01, 0x20, 0x00, 0x00, 0x00,
                             0x12, 0x34, 0x04}));

    const uint8_t payload[] = {0xAA, 0xBB};
    PktBuffer data(payload, 2);
    socket.SendExtendedRequest(0, 0x40, 15, 0, 0xFFDFFA07, nullptr);
    EXPECT_EQ(Last().size(), 18u);
    socket.SendExtendedRequest(0, 0x40, 15, 3, 0xFFDFFA07, &data);
    EXPECT_EQ(Last(), (Bytes{0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x80, 0x00, 0x00, 0x01, 0x00, 0x40, 0x00, 0xFF, 0xDF,
                             0xFA, 0x07, 15, 3, 0xAA, 0xBB}));

    socket.SendReply(0, 1, 0x21, 2, 0x0102, 0x77, nullptr);
    EXPECT_EQ(Last(), (Bytes{0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x80, 0x00, 0x00, 0x01, 0x01, 0x21, 0x02, 0x00, 0x00,
                             0x00, 0x77, 0x02, 0x01, 0x02, 0x00}));
    socket.SendReply(0x105, 1, 0x21, 0, 1, 0x77, &data);
    const Bytes reply = Last();
    EXPECT_EQ(KynetPacket::ReadU32(reply.data() + 5), 0x105u);
    EXPECT_EQ(reply[19], 2);
    EXPECT_EQ(reply.size(), 22u);

    socket.SendShortMessage(0, 0, 0x40, 0x99, &data);
    EXPECT_EQ(Last(), (Bytes{0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x80, 0x00, 0x00, 0x01, 0x00, 0x40, 0x01, 0x00, 0x00,
                             0x00, 0x99, 0xAA, 0xBB}));
}

// The room for data is 89 - 18 = 71 bytes in an extended request and 89 - 20 = 69 in a reply. A
// longer packet is refused before it reaches the link, so only the two that fit are counted there.
TEST_F(SocketSendTest, RefusesPacketsLongerThan89Bytes)
{
    Bytes big(73, 0x55);
    PktBuffer data(big.data(), uint32_t(big.size()));
    EXPECT_EQ(socket.SendExtendedRequest(1, 0x20, 1, 0, 0, &data), KynetSocket::kBadValue);  // 18 + 73 = 91
    EXPECT_EQ(socket.SendReply(0, 1, 0x21, 0, 1, 0, &data), KynetSocket::kBadValue);
    data.SetLength(71);
    EXPECT_EQ(socket.SendExtendedRequest(1, 0x20, 1, 0, 0, &data), pkt::TxPass);  // exactly 89
    data.SetLength(70);
    EXPECT_EQ(socket.SendReply(0, 1, 0x21, 0, 1, 0, &data), KynetSocket::kBadValue);
    data.SetLength(69);
    EXPECT_EQ(socket.SendReply(0, 1, 0x21, 0, 1, 0, &data), pkt::TxPass);
    EXPECT_EQ(link.TransmittedCount(), 2u);
    EXPECT_EQ(link.Transmitted().front().size(), 89u);
}

// Does without the fixture, whose SetUp would put a link below the socket.
TEST(KynetSocketAlone, NoLinkBelowReportsBottom)
{
    KynetSocket socket(5, 0x00FFDFFA);
    EXPECT_EQ(socket.SendBasicRequest(1, 0x20, 4, 0, nullptr), pkt::TxBottom);
}
