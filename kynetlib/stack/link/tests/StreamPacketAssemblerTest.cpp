// Cutting a byte stream into packets by their own length: bytes written out
// by hand, fed in every split and one byte at a time.
#include "stack/link/StreamPacketAssembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ky {
namespace {

using Bytes = std::vector<uint8_t>;

// type, source 0x00000105, destination 0x00FFDF00, class, service, kind, target 0x00FFDF01
Bytes Header(uint8_t protocolClass, uint8_t service, uint8_t kind, uint32_t destination = 0x00FFDF00)
{
    return {0x40, 0x00, 0x00, 0x01, 0x05, uint8_t(destination >> 24), uint8_t(destination >> 16),
            uint8_t(destination >> 8), uint8_t(destination), protocolClass, service, kind,
            0x00, 0xFF, 0xDF, 0x01};
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<Bytes> Cut(StreamPacketAssembler& assembler, const std::vector<Bytes>& reads)
{
    std::vector<Bytes> packets;
    for (const Bytes& read : reads)
        assembler.Feed(read.data(), read.size(),
                       [&](const uint8_t* p, size_t n) { packets.emplace_back(p, p + n); });
    return packets;
}

const Bytes kAck = Header(0, 0x40, 1);
const Bytes kReply3 = Cat({Header(0, 0x41, 2), {0x00, 0x00, 0x02, 0x03, 0x0A, 0x0B, 0x0C}});
const Bytes kStatusShort = Cat({Header(1, 0x21, 1), {0x00, 0x00, 0x10, 0x02, 0x01, 0x02}});
const Bytes kRequest = Cat({Header(1, 0x20, 0), {0x28, 0x01, 0x07, 0x08}});
const Bytes kGroupRequest = Cat({Header(1, 0x20, 0, 0x80000001), {0x0C}});
const Bytes kFullReply = Cat({Header(1, 0x24, 2), {0x00, 0x00, 0x24, 69}, Bytes(69, 0x11)});

TEST(StreamPacketAssembler, CutsReadsIntoPackets)
{
    struct Case {
        const char* what;
        std::vector<Bytes> reads;
        std::vector<Bytes> packets;
    } cases[] = {
        {"two acknowledgements in one read", {Cat({kAck, kAck})}, {kAck, kAck}},
        {"reply, status short message, acknowledgement", {Cat({kReply3, kStatusShort, kAck})},
         {kReply3, kStatusShort, kAck}},
        {"an 89-byte reply", {kFullReply}, {kFullReply}},
        {"noise before a packet is dropped", {Cat({{0x00, 0x13, 0xFF}, kAck})}, {kAck}},
        {"a kind above 2 cannot start a packet", {Cat({{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03}, kAck})},
         {kAck}},
        {"a class above 1 cannot start a packet", {Cat({{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x40, 0x01}, kAck})},
         {kAck}},
        {"a reply announcing more than 89 bytes is dropped",
         {Cat({Header(0, 0x41, 2), {0x00, 0x00, 0x01, 70}}), kAck}, {kAck}},
        {"a request ends with its read", {kRequest, kAck}, {kRequest, kAck}},
        {"a group request ends with its read", {kGroupRequest}, {kGroupRequest}},
        {"a request's header split over two reads", {Bytes(kRequest.begin(), kRequest.begin() + 10),
                                                      Bytes(kRequest.begin() + 10, kRequest.end())},
         {kRequest}},
        {"a request longer than 89 bytes is cut at 89", {Cat({kRequest, Bytes(80, 0x01)})},
         {Cat({kRequest, Bytes(69, 0x01)})}},
    };
    for (const Case& c : cases) {
        StreamPacketAssembler assembler;
        EXPECT_EQ(Cut(assembler, c.reads), c.packets) << c.what;
    }
}

TEST(StreamPacketAssembler, EverySplitOfTheStreamGivesTheSamePackets)
{
    const Bytes stream = Cat({kReply3, kAck, kFullReply, kStatusShort});
    const std::vector<Bytes> expected = {kReply3, kAck, kFullReply, kStatusShort};
    for (size_t split = 1; split < stream.size(); ++split) {
        StreamPacketAssembler assembler;
        const auto cut = Cut(assembler, {Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(split)),
                                         Bytes(stream.begin() + static_cast<std::ptrdiff_t>(split), stream.end())});
        EXPECT_EQ(cut, expected) << "split at " << split;
        EXPECT_EQ(assembler.Buffered(), 0u);
    }
    StreamPacketAssembler assembler;
    std::vector<Bytes> single;
    for (uint8_t b : stream)
        single.push_back({b});
    EXPECT_EQ(Cut(assembler, single), expected) << "one byte per read";
}

}  // namespace
}  // namespace ky
