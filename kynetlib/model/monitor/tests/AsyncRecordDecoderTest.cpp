/*
 * Feeds hand-built packets to AsyncRecordDecoder and checks the records that come out, field by
 * field or through their text form. Replies and events are decoded at once, while most group
 * requests tested here give nothing until a short packet with the same session value acknowledges
 * them; PendingCount shows what is held back meanwhile. A decoder therefore carries state from
 * packet to packet: the acknowledgement tests rely on one decoder throughout, and the table tests
 * build a new one per case. Multi-byte values in the packets are big-endian.
 */
#include "model/monitor/tests/DecodeHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ky;
using namespace ky::test;

namespace {

TEST(AsyncRecordDecoder, MasterStatusIsStatusOnReplyAndChangeOnShortPacket)
{
    AsyncRecordDecoder decoder;
    // A count of 2, then input and output alternating as 16-bit values: (1, 5) and (2, 6). The
    // decoder splits them into parallel lists, inputs {1, 2} and outputs {5, 6}.
    const Bytes data = {0x02, 0x00, 0x01, 0x00, 0x05, 0x00, 0x02, 0x00, 0x06};
    for (uint8_t kind : {2, 1}) {
        AsyncRecordPtr r = DecodeOne(decoder, ProductEvent(4, data, kGroup3, kind));
        ASSERT_TRUE(r);
        const CVAsyncUpdate& u = UpdateOf(r);
        // The bytes are the same in both rounds; only the packet kind decides between a status (9)
        // and a change (1).
        EXPECT_EQ(u.updateType, kind == 2 ? 9u : 1u);
        EXPECT_EQ(u.vm, 3u);
        ASSERT_EQ(u.inputCount, 2);
        ASSERT_EQ(u.outputCount, 2);
        EXPECT_EQ(u.inputs[0], 1);
        EXPECT_EQ(u.inputs[1], 2);
        EXPECT_EQ(u.outputs[0], 5);
        EXPECT_EQ(u.outputs[1], 6);
        EXPECT_EQ(r->header->to, kGroup3);
        EXPECT_EQ(r->header->from, kNode);
        EXPECT_EQ(r->header->msgClass, 1);
        EXPECT_EQ(r->header->version, 0x21);
    }
}

TEST(AsyncRecordDecoder, GroupRequestWaitsForItsAcknowledgement)
{
    AsyncRecordDecoder decoder;
    const uint32_t group1 = 0x80000001;
    // command 2, data: 2 bytes, count 2, outputs 7 and 8
    const Bytes request = PacketBuilder::Request(0x00FFDFFA, group1, 1, 0x21, kLibrarySession,
                                                 {2, 0, 0, 0, 2, 0, 7, 0, 8});
    // A request alone yields no record, since nothing shows yet that it was carried out; the
    // decoder keeps it and counts it as pending.
    EXPECT_FALSE(DecodeOne(decoder, request));
    EXPECT_EQ(decoder.PendingCount(), 1u);
    // An acknowledgement for another target, or of the core class, releases nothing.
    EXPECT_FALSE(DecodeOne(decoder, PacketBuilder::Short(kNode, 0x00FFDFFA, 1, 0x21, kLibrarySession + 1)));
    EXPECT_FALSE(DecodeOne(decoder, PacketBuilder::Short(kNode, 0x00FFDFFA, 0, 0x21, kLibrarySession)));
    // The acknowledgement comes from a node, not from the group the request was sent to, so the
    // sender's address cannot make the match. The session value and the class do: the two packets
    // before this one each had one of them wrong.
    AsyncRecordPtr r = DecodeOne(decoder, PacketBuilder::Short(kNode, 0x00FFDFFA, 1, 0x21, kLibrarySession));
    ASSERT_TRUE(r);
    const CVAsyncUpdate& u = UpdateOf(r);
    EXPECT_EQ(u.updateType, 1u);
    // Taken from the request's group address, 0x80000001, as the acknowledgement names no group.
    EXPECT_EQ(u.vm, 1u);
    ASSERT_EQ(u.inputCount, 2);
    // The request lists outputs only, so each one is paired with the filler 0xFFFF to keep both
    // lists the same length.
    EXPECT_EQ(u.inputs[0], 0xFFFF);
    EXPECT_EQ(u.inputs[1], 0xFFFF);
    EXPECT_EQ(u.outputs[0], 7);
    EXPECT_EQ(u.outputs[1], 8);
    EXPECT_EQ(decoder.PendingCount(), 0u);
    // The first acknowledgement used up the held request, so a repeated one must not report the
    // change a second time.
    EXPECT_FALSE(DecodeOne(decoder, PacketBuilder::Short(kNode, 0x00FFDFFA, 1, 0x21, kLibrarySession)));
}

TEST(AsyncRecordDecoder, SecondGroupRequestForOneTargetReplacesTheFirst)
{
    AsyncRecordDecoder decoder;
    // Command 4 with a count of 1 and preset 9; the next request differs only in its preset, 4, so
    // the preset in the record tells which of the two survived.
    DecodeOne(decoder, PacketBuilder::Request(0x00FFDFFA, kGroup3, 1, 0x21, kLibrarySession, {4, 0, 0, 0, 1, 0, 9}));
    DecodeOne(decoder, PacketBuilder::Request(0x00FFDFFA, kGroup3, 1, 0x21, kLibrarySession, {4, 0, 0, 0, 1, 0, 4}));
    // Still 1 after two requests: the later one took the slot of the earlier, and the
    // acknowledgement below releases preset 4.
    EXPECT_EQ(decoder.PendingCount(), 1u);
    AsyncRecordPtr r = DecodeOne(decoder, PacketBuilder::Short(kNode, 0x00FFDFFA, 1, 0x21, kLibrarySession));
    ASSERT_TRUE(r);
    EXPECT_EQ(UpdateOf(r).updateType, 5u);
    ASSERT_EQ(UpdateOf(r).presetCount, 1);
    EXPECT_EQ(UpdateOf(r).presets[0], 4);
}

TEST(AsyncRecordDecoder, ErrorRecordsAndTheirMessages)
{
    AsyncRecordDecoder decoder;
    // Power status: supply 0, state 1, node 12.
    AsyncRecordPtr power =
        DecodeOne(decoder, PacketBuilder::Reply(kNode, 0x00FFDFFA, 1, 0x21, 0, 3, 4, {0, 1, 0, 12}));
    ASSERT_TRUE(power);
    EXPECT_EQ(power->dataType, 1u);
    EXPECT_STREQ(ErrorOf(power).errMsg, "AC power status: ON on ID 12");
    // The length of the composed message without its terminating zero, not of the 4 data bytes
    // that came in.
    EXPECT_EQ(ErrorOf(power).pduLength, 28);
    EXPECT_EQ(ErrorOf(power).errorType, 3u);
    EXPECT_EQ(ErrorOf(power).errClass, 3u);
    EXPECT_EQ(ErrorOf(power).errRefinement, 1u);
    EXPECT_EQ(ErrorOf(power).errCode, 4u);

    AsyncRecordPtr unknown =
        DecodeOne(decoder, PacketBuilder::Reply(kNode, 0x00FFDFFA, 0, 0x21, 0, 1, 5, {7, 42, 0x01, 0x00}));
    ASSERT_TRUE(unknown);
    // Supply 7 and state 42 have no name, so fallback words stand in for them, with two spaces
    // after UNKNOWN as part of the expected text. The ID is two bytes: 0x01, 0x00 gives 256.
    EXPECT_STREQ(ErrorOf(unknown).errMsg, "Unknown power status: UNKNOWN  on ID 256");

    // A length byte of 150 in a full packet: the text is cut to the 69 bytes
    // that arrived, never read beyond them.
    Bytes full = PacketBuilder::Reply(kNode, 0x00FFDFFA, 1, 0x21, 0, 2, 9, Bytes(69, 'x'));
    // Byte 19 is the length byte the decoder reads. Overwriting it after the packet is built makes
    // the claim, 150, disagree with the 69 bytes really there.
    full[19] = 150;
    AsyncRecordPtr cut = DecodeOne(decoder, full);
    ASSERT_TRUE(cut);
    EXPECT_EQ(ErrorOf(cut).pduLength, 69);
    // Comparing as a C string also proves that a terminating zero follows the cut text, although
    // the packet held none.
    EXPECT_EQ(std::string(ErrorOf(cut).errMsg), std::string(69, 'x'));

    // Severity with a non-zero target, or above 4: nothing.
    EXPECT_FALSE(DecodeOne(decoder, PacketBuilder::Reply(kNode, 0x00FFDFFA, 1, 0x21, 5, 2, 9, {'a', 0})));
    EXPECT_FALSE(DecodeOne(decoder, PacketBuilder::Reply(kNode, 0x00FFDFFA, 1, 0x21, 0, 5, 9, {'a', 0})));
}

TEST(AsyncRecordDecoder, PublishDiagnosticCarriesItsTextAndHeader)
{
    AsyncRecordDecoder decoder;
    // Five leading bytes, then the text. It ends at the zero, so the trailing 'z' must not show up
    // in the record.
    const Bytes data = {0x00, 0x05, 0x02, 0x01, 0x03, 'h', 'e', 'l', 'l', 'o', 0, 'z'};
    AsyncRecordPtr r = DecodeOne(decoder, PacketBuilder::Reply(kNode, 0x00FFDFFA, 0, 1, 0, 0, 11, data));
    ASSERT_TRUE(r);
    const CVAsyncUpdate& u = UpdateOf(r);
    EXPECT_EQ(u.updateType, 13u);
    // For this update type the count is in characters, not list entries: the text is packed
    // bytewise into the inputs array, hence the cast below. The five leading bytes lie raw in
    // outputs in the same way.
    EXPECT_EQ(u.inputCount, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(u.inputs), 5), "hello");
    EXPECT_EQ(u.outputCount, 5);
    EXPECT_EQ(std::memcmp(u.outputs, data.data(), 5), 0);
}

// Packets that must give nothing.
TEST(AsyncRecordDecoder, PacketsThatYieldNothing)
{
    // Several of these resemble packets that do decode: product code 32 gives a record when sent
    // to a group, and command 3 does with class 1 instead of 0. The two cut-short entries probe
    // either side of the header: 15 bytes are too few for one, and a whole header lacks the body
    // its kind calls for.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"system attribute to a node", ProductEvent(32, {0, 0, 1, 1, 0, 5}, kNode)},
        {"request to a node", PacketBuilder::Request(0x00FFDFFA, kNode, 1, 0x21, 1, {2, 0, 0, 0, 1, 0, 1})},
        {"group command 20", PacketBuilder::Request(0x00FFDFFA, kGroup3, 1, 0x21, 1, {20, 0, 0})},
        {"group command 30", PacketBuilder::Request(0x00FFDFFA, kGroup3, 1, 0x21, 1, {30, 0, 0})},
        {"group command of the core class", PacketBuilder::Request(0x00FFDFFA, kGroup3, 0, 0x21, 1, {3})},
        {"count 0", PacketBuilder::Request(0x00FFDFFA, kGroup3, 1, 0x21, 1, {2, 0, 0, 0})},
        {"unknown product code", ProductEvent(99, {1, 2, 3})},
        {"other core code", PacketBuilder::Reply(kNode, 0x00FFDFFA, 0, 1, 0, 0, 8, {'a', 0})},
        {"unknown kind", PacketBuilder::Header(kNode, kGroup3, 1, 0x21, 3, 0)},
        {"header cut short", Bytes(15, 0x40)},
        {"gain status without its fields", ProductEvent(18, {0, 0, 1})},
        {"reply without its body", PacketBuilder::Header(kNode, kGroup3, 1, 0x21, 2, 0)},
    };
    for (const auto& [name, packet] : cases) {
        AsyncRecordDecoder decoder;
        EXPECT_FALSE(DecodeOne(decoder, packet)) << name;
        // Needed besides the empty result: a valid group request also returns nothing at first, so
        // only the pending count shows that these were refused and not held back.
        EXPECT_EQ(decoder.PendingCount(), 0u) << name;
    }
}

// Every product event as its text form, the form clients log and parse.
TEST(AsyncRecordDecoder, ProductEventsAsText)
{
    struct Case {
        const char* name;
        Bytes packet;
        const char* text;
    };
    // Some rows traced. Heartbeat entries take 4 bytes, so {0, 0, 3, 1} is VM 3, MP 1, and Source
    // 0x56 is the low byte of the sender 0x00123456. Input status {0, 9, 2, 0, 4, 0, 5} is input
    // 9, count 2, outputs 4 and 5. A gain of 0xFF, 0xF6 is signed, -10, written -0x000a. System
    // attribute {0, 0, 4, 2, 0, 1, 0, 2} gives a first output, 4, and a count, 2; inputs 1 and 2
    // go to outputs 4 and 5 in turn.
    const std::vector<Case> cases = {
        {"heartbeat", ProductEvent(2, {0, 0, 3, 1, 0, 0, 4, 2}), "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x0000ffff:Gain_Type_Noop:Gain_Setting_+0x0000:UpdateType_VMHeartbeat:"
         "PDU_VM_0x0003,MP_0x0001,Source_0x0056,VM_0x0004,MP_0x0002,Source_0x0056:"},
        {"input status", ProductEvent(8, {0, 9, 2, 0, 4, 0, 5}), "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x00000003:Gain_Type_Noop:Gain_Setting_+0x0000:UpdateType_Status:"
         "PDU_IOPairs0x0009->>>0x0004,0x0009->>>0x0005:"},
        {"gain status input", ProductEvent(18, {0, 0, 6, 0xFF, 0xF6}), "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x00000003:Gain_Type_Set:Gain_Setting_-0x000a:UpdateType_GainSet:"
         "PDU_SetInputGain@-0x000a_on_0x0006:"},
        {"gain status output", ProductEvent(18, {1, 0, 6, 0, 10}), "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x00000003:Gain_Type_Set:Gain_Setting_+0x000a:UpdateType_GainSet:"
         "PDU_SetVolume@+0x000a_on_0x0006:"},
        {"disconnect all", ProductEvent(27, {}), "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x00000003:Gain_Type_Noop:Gain_Setting_+0x0000:UpdateType_DisconnectAll:PDU_:"},
        {"change to all", ProductEvent(28, {0, 11}), "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x00000003:Gain_Type_Noop:Gain_Setting_+0x0000:UpdateType_ChangeToAll:"
         "PDU_Input_0x000b:"},
        {"gain dump outputs", ProductEvent(29, {1, 2, 0, 1, 0, 20, 0, 2, 0, 21}), "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x00000003:Gain_Type_Noop:Gain_Setting_+0x0000:UpdateType_GainDump:PDU_:"},
        {"system attribute status", ProductEvent(32, {0, 0, 4, 2, 0, 1, 0, 2}), "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x00000003:Gain_Type_Noop:Gain_Setting_+0x0000:UpdateType_Status:"
         "PDU_IOPairs0x0001->>>0x0004,0x0002->>>0x0005:"},
        {"system attribute gains", ProductEvent(32, {2, 0, 4, 1, 0, 30}), "To_0x80000003:From_0x00123456:Class_0x01:Version_0x21:VM_0x00000003:Gain_Type_Noop:Gain_Setting_+0x0000:UpdateType_GainDump:PDU_:"},
        {"status invalid", PacketBuilder::Request(0x00FFDFFA, kGroup3, 1, 0x21, 1, {3}), "To_0x80000003:From_0x00ffdffa:Class_0x01:Version_0x21:VM_0x0000ffff:Gain_Type_Noop:"
         "Gain_Setting_+0x0000:UpdateType_StatusInvalid:PDU_:"},
    };
    for (const auto& c : cases) {
        AsyncRecordDecoder decoder;
        AsyncRecordPtr r = DecodeOne(decoder, c.packet);
        // An EXPECT, so one differing text does not keep the remaining cases from running; the
        // case name tells which one it was.
        EXPECT_EQ(Text(r.get()), c.text) << c.name;
    }
}

TEST(AsyncRecordDecoder, CountsAreLimitedToWhatThePacketCarries)
{
    AsyncRecordDecoder decoder;
    // 200 pairs claimed, 2 present (and an odd byte).
    AsyncRecordPtr r = DecodeOne(decoder, ProductEvent(4, {200, 0, 1, 0, 2, 0, 3, 0, 4, 9}));
    ASSERT_TRUE(r);
    // Nine bytes follow the count and a pair takes four, so two pairs fit and the last byte is
    // left over.
    EXPECT_EQ(UpdateOf(r).inputCount, 2);
    // Length byte claims more than arrived: heartbeat entries only for the bytes there.
    Bytes hb = ProductEvent(2, {0, 0, 1, 2});
    hb[19] = 200;
    r = DecodeOne(decoder, hb);
    ASSERT_TRUE(r);
    // The 4 data bytes make exactly one heartbeat entry, whatever the length byte says.
    EXPECT_EQ(UpdateOf(r).inputCount, 1);
    // A group gain request claiming 255 inputs with 3 present.
    EXPECT_FALSE(DecodeOne(decoder, PacketBuilder::Request(0x00FFDFFA, kGroup3, 1, 0x21, 9,
                                                           {12, 0, 0, 0, 5, 255, 0, 1, 0, 2, 0, 3})));
    // The request was held under session 9. Its gain is the 16-bit 5 ahead of the count, and of
    // the 255 inputs claimed only 1, 2 and 3 come out.
    r = DecodeOne(decoder, PacketBuilder::Short(kNode, 0x00FFDFFA, 1, 0x21, 9));
    ASSERT_TRUE(r);
    EXPECT_EQ(UpdateOf(r).updateType, 4u);
    EXPECT_EQ(UpdateOf(r).gainSetting, 5);
    EXPECT_EQ(UpdateOf(r).inputCount, 3);
    EXPECT_EQ(UpdateOf(r).inputs[2], 3);
}

// The gain dumps, whose lists the text form leaves out.
TEST(AsyncRecordDecoder, GainDumpLists)
{
    AsyncRecordDecoder decoder;
    // Selector 1 means outputs; then a count of 2 and the pairs (1, 20) and (2, 21). The numbers
    // go to outputs and the gains to presets, so presets does not hold preset numbers here.
    AsyncRecordPtr r = DecodeOne(decoder, ProductEvent(29, {1, 2, 0, 1, 0, 20, 0, 2, 0, 21}));
    ASSERT_TRUE(r);
    EXPECT_EQ(UpdateOf(r).inputCount, 0);
    ASSERT_EQ(UpdateOf(r).outputCount, 2);
    ASSERT_EQ(UpdateOf(r).presetCount, 2);
    EXPECT_EQ(UpdateOf(r).outputs[1], 2);
    EXPECT_EQ(UpdateOf(r).presets[1], 21);
    // Selector 2 means input gains: first input 4, count 1, gain 30. This time inputs is filled
    // and outputs stays empty, while the gain again lands in presets.
    r = DecodeOne(decoder, ProductEvent(32, {2, 0, 4, 1, 0, 30}));
    ASSERT_TRUE(r);
    ASSERT_EQ(UpdateOf(r).inputCount, 1);
    EXPECT_EQ(UpdateOf(r).inputs[0], 4);
    EXPECT_EQ(UpdateOf(r).presets[0], 30);
    EXPECT_EQ(UpdateOf(r).outputCount, 0);
}

} // namespace
