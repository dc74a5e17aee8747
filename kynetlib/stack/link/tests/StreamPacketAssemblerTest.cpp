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
    // Sixteen bytes, multi-byte fields high byte first: destination in bytes 5 to 8, class in byte
    // 9, service in 10, kind in 11. The default destination becomes 00 FF DF 00; the group
    // requests' 0x80000001 becomes 80 00 00 01.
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

// Each element of reads gets its own Feed call, because the end of a read can itself end a packet.
// Packets are copied inside the callback, so the result does not depend on how long the
// assembler's pointer stays valid.
std::vector<Bytes> Cut(StreamPacketAssembler& assembler, const std::vector<Bytes>& reads)
{
    std::vector<Bytes> packets;
    for (const Bytes& read : reads)
        assembler.Feed(read.data(), read.size(),
                       [&](const uint8_t* p, size_t n) { packets.emplace_back(p, p + n); });
    return packets;
}

std::vector<Bytes> SplitBytes(const Bytes& stream)
{
    std::vector<Bytes> reads;
    // The braces make a vector holding the one byte b; parentheses would make one of b zero bytes.
    for (uint8_t b : stream)
        reads.push_back({b});
    return reads;
}

const Bytes kAck = Header(0, 0x40, 1);
// Byte 19 gives the number of data bytes after the first 20: 3 here, so the packet is 23 bytes
// long.
const Bytes kReply3 = Cat({Header(0, 0x41, 2), {0x00, 0x00, 0x02, 0x03, 0x0A, 0x0B, 0x0C}});
// Kind 1 like kAck, but class 1 with service 0x21 has the length byte too: 20 + 2 = 22 bytes,
// where kAck ends at 16.
const Bytes kStatusShort = Cat({Header(1, 0x21, 1), {0x00, 0x00, 0x10, 0x02, 0x01, 0x02}});
// Requests whose commands have no known length: an element-property write
// (its data run to the end) and an unknown group command.
const Bytes kRequest = Cat({Header(1, 0x20, 0), {0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x07, 0x08}});
const Bytes kGroupRequest = Cat({Header(1, 0x20, 0, 0x80000001), {0x05}});
// Requests whose commands' layouts give their lengths: a core resource-ID
// request (lease, byte: 21 bytes), a switch of one input to two outputs to a
// group (count header and lists: 27 bytes), a core text request ended by its
// zero byte.
const Bytes kResourceRequest = Cat({Header(0, 0x40, 0), {18, 0x00, 0x12, 0x34, 0x07}});
// After the command byte come the two counts, 1 and 2, as 16-bit values, then input 3 and outputs
// 4 and 5: 16 + 1 + 4 + 6 = 27.
const Bytes kSwitchRequest = Cat({Header(1, 0x20, 0, 0x80000001), {0x00, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5}});
const Bytes kTextRequest = Cat({Header(0, 0x40, 0), {14, 0x00, 'a', 'b', 'c', 0}});
// 20 + 69 = 89 bytes, exactly the limit; the dropped reply below announces 70 and would need 90.
const Bytes kFullReply = Cat({Header(1, 0x24, 2), {0x00, 0x00, 0x24, 69}, Bytes(69, 0x11)});

// Worked sizes: kRequest is 24 bytes, so 65 of the 80 bytes added to it fit below the limit and
// the other 15 must yield no packet. The switch with counts 30 and 20 would need 16 + 5 + 2 * 50 =
// 121 bytes.
TEST(StreamPacketAssembler, CutsReadsIntoPackets)
{
    // In the class case the bad header's service byte is 0x40, itself a type byte. A scan that
    // tries a packet there finds 0xDF, from kAck's destination, in the class position and has to
    // move on to reach the real kAck.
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
         {Cat({kRequest, Bytes(65, 0x01)})}},
        {"a request of known length one byte per read", SplitBytes(kResourceRequest), {kResourceRequest}},
        {"a request and a reply in one read", {Cat({kResourceRequest, kReply3})}, {kResourceRequest, kReply3}},
        {"a group switch and an acknowledgement in one read", {Cat({kSwitchRequest, kAck})},
         {kSwitchRequest, kAck}},
        {"a text request ends with its zero byte", {Cat({kTextRequest, kAck})}, {kTextRequest, kAck}},
        {"a switch whose counts claim more than 89 bytes is dropped",
         {Cat({Header(1, 0x20, 0, 0x80000001), {0x00, 0, 30, 0, 20}}), kAck}, {kAck}},
    };
    for (const Case& c : cases) {
        // A new assembler for each case, so bytes left over from one cannot start a packet in the
        // next.
        StreamPacketAssembler assembler;
        EXPECT_EQ(Cut(assembler, c.reads), c.packets) << c.what;
    }
}

TEST(StreamPacketAssembler, EverySplitOfTheStreamGivesTheSamePackets)
{
    // Only packets whose own bytes give their length belong here. kRequest and kGroupRequest end
    // with their read, so a split inside them would change the result.
    const Bytes stream = Cat({kReply3, kAck, kResourceRequest, kFullReply, kSwitchRequest, kStatusShort, kTextRequest});
    const std::vector<Bytes> expected = {kReply3,     kAck,           kResourceRequest, kFullReply,
                                         kSwitchRequest, kStatusShort, kTextRequest};
    // The stream is 220 bytes long, which makes 219 splits with neither read empty.
    for (size_t split = 1; split < stream.size(); ++split) {
        StreamPacketAssembler assembler;
        const auto cut = Cut(assembler, {Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(split)),
                                         Bytes(stream.begin() + static_cast<std::ptrdiff_t>(split), stream.end())});
        EXPECT_EQ(cut, expected) << "split at " << split;
        // The stream ends on the last byte of a packet, so nothing may be held back.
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
