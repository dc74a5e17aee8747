// The reply parsers of the virtual-matrix, element and model requests with
// replies too short for their fields, counts that announce more than the
// data hold, and more entries than the caller's room.
#include "ElementRequestCoder.h"
#include "ModelRequestCoder.h"
#include "VmRequestCoder.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ky {
namespace {

using Bytes = std::vector<uint8_t>;
using V = VmRequestCoder;
using M = ModelRequestCoder;
using E = ElementRequestCoder;

// One row of the table: the reply bytes, the room offered to the parser, and the result and count
// expected back.
struct ParseCase {
    const char* what;
    Bytes reply;
    uint32_t room;
    // Runs the parser into a 40-entry list; returns the result and the count.
    std::function<uint32_t(const Bytes&, uint16_t*, uint32_t, uint32_t&)> parse;
    uint32_t result;
    uint32_t count;
};

// The lambdas give parsers of differing signatures one shape and fix the echoed arguments, such as
// input 5 or matrix 2. Extra outputs like n and last are taken but not checked.
TEST(ReplyCoderTest, CountsAreBoundedByTheBytesAndTheRoom) {
    auto switchList = [](const Bytes& r, uint16_t* list, uint32_t room, uint32_t& count) {
        uint32_t n = 0;
        uint16_t last = 0;
        return V::ParseSwitchListPart(5, r.data(), static_cast<uint32_t>(r.size()), list, room, count, n, last);
    };
    auto presets = [](const Bytes& r, uint16_t* list, uint32_t room, uint32_t& count) {
        uint32_t n = 0;
        return V::ParseAvailablePresetsPart(2, r.data(), static_cast<uint32_t>(r.size()), list, room, count, n);
    };
    auto attribute = [](const Bytes& r, uint16_t* list, uint32_t room, uint32_t& count) {
        return V::ParseSystemAttributeReply(0, 1, r.data(), static_cast<uint32_t>(r.size()), list, room, count);
    };
    auto global = [](const Bytes& r, uint16_t* list, uint32_t room, uint32_t& count) {
        return M::ParseGlobalPreset(1, 2, r.data(), static_cast<uint32_t>(r.size()), list, room, count);
    };
    auto localPreset = [](const Bytes& r, uint16_t* list, uint32_t room, uint32_t& count) {
        uint32_t n = 0;
        return M::ParseLocalPresetPart(1, 2, r.data(), static_cast<uint32_t>(r.size()), list, room, count, n);
    };
    // Parsers differ in what they do with a wrong count, and the table pins each one. Announcing
    // more than is present is Success for switch lists and presets but BufferUnderflow for a
    // global preset, which still returns its one entry. Too little room leaves two entries in a
    // switch list but a count of 0 for an attribute. Local presets count pairs: after a nine-byte
    // head, three bytes hold no whole four-byte pair, so the count is 0.
    const std::vector<ParseCase> cases = {
        {"switch list announcing 200", {0, 5, 200, 0, 1, 0, 2}, 40, switchList, rc::Success, 2},
        {"switch list over the room", {0, 5, 3, 0, 1, 0, 2, 0, 3}, 2, switchList, rc::BufferOverflow, 2},
        {"switch list of another input", {0, 6, 1, 0, 1}, 40, switchList, rc::UnexpectedValue, 0},
        {"switch list too short", {0, 5}, 40, switchList, rc::UnexpectedValue, 0},
        {"presets announcing 99", {2, 0, 0, 99, 0, 1}, 40, presets, rc::Success, 1},
        {"presets of another vm", {3, 0, 0, 1, 0, 1}, 40, presets, rc::UnexpectedValue, 0},
        {"attribute odd byte ignored", {0, 0, 1, 2, 0, 1, 0}, 40, attribute, rc::Success, 1},
        {"attribute over the room", {0, 0, 1, 2, 0, 1, 0, 2}, 1, attribute, rc::BufferOverflow, 0},
        {"global preset announcing 50", {0, 1, 0, 2, 0, 50, 0, 9}, 40, global, rc::BufferUnderflow, 1},
        {"global preset exactly", {0, 1, 0, 2, 0, 1, 0, 9}, 1, global, rc::Success, 1},
        {"global preset short", {0, 1, 0, 2, 0}, 1, global, rc::UnexpectedValue, 0},
        {"local preset half a pair", {0, 1, 0, 2, 0, 0, 5, 0, 0, 0, 1, 0}, 40, localPreset, rc::Success, 0},
        {"local preset over the room", {0, 1, 0, 2, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4}, 1, localPreset,
         rc::PacketOverflow, 1},
    };
    for (const ParseCase& c : cases) {
        // A fresh list and count for each row, so nothing carries over from the one before; 40
        // entries cover the largest room in the table.
        uint16_t list[40] = {};
        uint32_t count = 0;
        EXPECT_EQ(c.parse(c.reply, list, c.room, count), c.result) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
}

// Fixed fields must be wholly present or the reply is refused, while a variable tail may be
// shorter than announced where the parser allows it.
TEST(ReplyCoderTest, FixedFieldsNeedTheirBytes) {
    // A filler value that both refused replies below must leave as it is.
    uint16_t value = 0xEEEE;
    // The 16-bit gain sits at bytes 3 and 4, so four bytes cut it in half.
    EXPECT_EQ(V::ParseGainReply(0, 3, Bytes{0, 0, 3, 1}.data(), 4, value), rc::UnexpectedValue);
    EXPECT_EQ(V::ParseVMValueReply(Bytes{1}.data(), 1, value), rc::UnexpectedValue);
    EXPECT_EQ(value, 0xEEEE);
    // An over-long reply keeps its fields where they are.
    const Bytes gain{0, 0, 3, 0x12, 0x34, 9, 9, 9};
    EXPECT_EQ(V::ParseGainReply(0, 3, gain.data(), static_cast<uint32_t>(gain.size()), value), rc::Success);
    EXPECT_EQ(value, 0x1234);

    uint16_t values[2] = {};
    // Two values after a seven-byte head need 11 bytes and only 10 are here, so the parser refuses
    // the reply instead of returning the first value.
    const Bytes tone{1, 0, 0, 2, 2, 7, 7, 0, 1, 0};  // second value cut
    EXPECT_EQ(V::ParseToneReply(1, 0, 2, 2, tone.data(), static_cast<uint32_t>(tone.size()), values),
              rc::UnexpectedValue);

    uint8_t balance[4] = {};
    uint32_t n = 0;
    // Unlike the tone reply, this list is cut to the bytes present, and the result is still
    // Success.
    const Bytes lying{1, 0, 2, 60, 5, 6};  // announces 60 bytes, holds 2
    EXPECT_EQ(V::ParseBalanceReply(1, 2, lying.data(), static_cast<uint32_t>(lying.size()), balance, 4, n),
              rc::Success);
    EXPECT_EQ(n, 2u);

    // Filled with 'x' so that the string comparison passes only if the parser writes the
    // terminator itself.
    char name[4] = {'x', 'x', 'x', 'x'};
    uint16_t five[5];
    uint8_t flags;
    uint32_t id;
    // The name starts after 21 fixed bytes.
    Bytes matrix(21, 0);
    matrix.insert(matrix.end(), {'A', 'B'});  // no terminator in the data
    EXPECT_EQ(M::ParseMatrixInfo(matrix.data(), static_cast<uint32_t>(matrix.size()), five, flags, id, name, 4),
              rc::Success);
    EXPECT_STREQ(name, "AB");

    uint8_t record[2];
    uint32_t count = 0;
    uint8_t e;
    uint16_t f, g, h;
    // Thirteen fixed bytes come first. The three record bytes present exceed the two of room,
    // hence BufferOverflow; a length of 12 cuts the fixed part and gives UnexpectedValue.
    const Bytes node{0, 1, 2, 0, 0, 1, 9, 0, 0, 0, 0, 0, 0, 1, 2, 3};  // count 9, 3 present
    EXPECT_EQ(M::ParseNodeRecord(1, 2, 1, node.data(), static_cast<uint32_t>(node.size()), e, 2, count, f, g, h,
                                 record),
              rc::BufferOverflow);
    EXPECT_EQ(M::ParseNodeRecord(1, 2, 1, node.data(), 12, e, 2, count, f, g, h, record), rc::UnexpectedValue);

    const uint8_t* text = nullptr;
    uint32_t textLength = 0;
    uint16_t index, total;
    // The eight bytes are all head, so an empty text is valid. The reply is a temporary that is
    // gone after this statement, so text must not be read later.
    EXPECT_EQ(M::ParseNodeTextPart(1, 2, 3, Bytes{1, 2, 0, 3, 0, 0, 0, 1}.data(), 8, index, total, text, textLength),
              rc::Success);
    EXPECT_EQ(textLength, 0u);

    // Keeps its filler when the three-byte reply is refused.
    uint8_t property = 0xEE;
    uint8_t out[73];
    EXPECT_EQ(E::ParseTable3Property(Bytes{1, 0, 1}.data(), 3, property, out), rc::UnexpectedValue);
    EXPECT_EQ(property, 0xEE);
    uint32_t table1[20];
    // After the count byte, ten bytes hold two four-byte values and two spare bytes, which are
    // ignored.
    const Bytes list{17, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0};  // announces 17, holds 2 whole values
    EXPECT_EQ(E::ParseTable1List(list.data(), static_cast<uint32_t>(list.size()), table1, 20, n), rc::Success);
    EXPECT_EQ(n, 2u);
}

}  // namespace
}  // namespace ky
