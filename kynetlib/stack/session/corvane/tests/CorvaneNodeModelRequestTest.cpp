// The element, message, cache, block and model-definition requests to one
// node over the scripted link with an answering peer.
#include "ProductPackets.h"
#include "stack/core/KynetSocket.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ky::test {
namespace {

// The second kind of peer: the property and model writes tried on it give SocketMismatch, while
// the name space and matrix reads work but go out in a shorter form without the command set byte.
constexpr uint32_t kVm = 0x80000003;

using Session = KynetCorvaneSession;
using Requests = std::vector<Bytes>;

// Extended request body: command, command set, payload.
Bytes Ext(uint8_t command, uint8_t set, const Bytes& payload = {}) {
    // Without a payload the body is just the two bytes, so Ext(3, 1) stands for a request that
    // carries no arguments.
    Bytes b;
    b.reserve(2 + payload.size());
    b.push_back(command);
    b.push_back(set);
    for (uint8_t x : payload) b.push_back(x);
    return b;
}
// High byte first whatever the host's order: Be({1, 2, 16}) is 0, 1, 0, 2, 0, 16.
Bytes Be(std::initializer_list<uint16_t> values) {
    Bytes b;
    for (uint16_t v : values) b.insert(b.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    return b;
}
// The first argument is a copy, so the caller's bytes stay as they are and a growing body has to
// be assigned back, as in first = Cat(first, ...).
Bytes Cat(Bytes a, const Bytes& b) {
    a.reserve(a.size() + b.size());
    for (uint8_t x : b) a.push_back(x);
    return a;
}

// Adds nothing to the base fixture; it gives these tests their own suite name.
struct CorvaneNodeModelRequestTest : ProductRequestTest {};

// A row holds its name, the address, the peer's answer, the call, the expected result and the
// exact requests on the link; an empty list means that the call was refused before sending. The
// property bodies start with the table and the item as two bytes each, then the value. The item is
// the last argument for tables 0 to 2 but the first for table 3.
TEST_F(CorvaneNodeModelRequestTest, ElementPropertyLayouts) {
    const uint32_t seventeen[17] = {};
    // Only the first value is set, so the expected body is the count 16, then 0 0 0 1, then 15 * 4
    // = 60 zero bytes. With the table and the item that makes 4 + 1 + 64 = 69 bytes; a 17th value
    // would make 73.
    const uint32_t sixteen[16] = {1};
    Run({
        {"table 0 entry A", kNode, AckAll(), [](Session& s) { return s.TxSetTable0EntryARequest(1, 2, 3, 9); },
         rc::Success, Requests{Ext(0, 0, Cat(Be({0, 9}), {1, 0, 1, 0, 2, 3}))}},
        {"table 0 entry B", kNode, AckAll(), [](Session& s) { return s.TxSetTable0EntryBRequest(1, 2, 3, 9); },
         rc::Success, Requests{Ext(0, 0, Cat(Be({0, 9}), {0, 0, 1, 0, 2, 3}))}},
        {"table 1 of 16 values", kNode, AckAll(),
         [&](Session& s) { return s.TxSetTable1ListRequest(sixteen, 16, 2); }, rc::Success,
         Requests{Ext(0, 0, Cat(Cat(Be({1, 2}), {16, 0, 0, 0, 1}), Bytes(60, 0)))}},
        // What one packet cannot carry is refused whole, before the address check.
        {"table 1 of 17 values", kVm, AckAll(), [&](Session& s) { return s.TxSetTable1ListRequest(seventeen, 17, 2); },
         rc::BadValue, {}},
        {"table 2 entry", kNode, AckAll(), [](Session& s) { return s.TxSetTable2EntryRequest(0x0102, 3, 4); },
         rc::Success, Requests{Ext(0, 0, Cat(Be({2, 4}), {1, 2, 3}))}},
        {"table 3 property 1A", kNode, AckAll(),
         [](Session& s) { return s.TxSetTable3Property1ARequest(5, 0x0102, 0x0304, 6); }, rc::Success,
         Requests{Ext(0, 0, Cat(Be({3, 5}), {1, 1, 1, 2, 3, 4, 6}))}},
        {"table 3 property 1B", kNode, AckAll(),
         [](Session& s) { return s.TxSetTable3Property1BRequest(5, 0x0102, 0x0304, 6); }, rc::Success,
         Requests{Ext(0, 0, Cat(Be({3, 5}), {1, 0, 1, 2, 3, 4, 6}))}},
        {"table 3 property 2 puts c first", kNode, AckAll(),
         [](Session& s) { return s.TxSetTable3Property2Request(5, 0x0102, 0x0304); }, rc::Success,
         Requests{Ext(0, 0, Cat(Be({3, 5}), {2, 3, 4, 1, 2}))}},
        {"table 3 property 3", kNode, AckAll(), [](Session& s) { return s.TxSetTable3Property3Request(5, 0x0102); },
         rc::Success, Requests{Ext(0, 0, Cat(Be({3, 5}), {3, 1, 2}))}},
        {"table 3 property 0", kNode, AckAll(), [](Session& s) { return s.TxSetTable3Property0Request(5); },
         rc::Success, Requests{Ext(0, 0, Cat(Be({3, 5}), {0}))}},
        {"property on a VM session", kVm, AckAll(), [](Session& s) { return s.TxSetTable2EntryRequest(1, 1, 1); },
         rc::SocketMismatch, {}},
        {"property data too long", kNode, AckAll(),
         [](Session& s) {
             // The content does not matter, just the size: 68 bytes behind the 4 for table and
             // item would be 72. The array and the buffer over it both live until the call
             // returns.
             const uint8_t d[68] = {};
             PktBuffer data(d, sizeof d);
             return s.TxSetElementPropertyRequest(1, 1, &data);
         },
         rc::BadValue, {}},
        {"message text of 57", kNode, AckAll(),
         [](Session& s) { return s.TxSetMessageTextRequest(std::string(57, 'x').c_str(), 0, 0, 3, 4, 1); },
         rc::Success,
         Requests{Ext(2, 0, Cat(Cat({0, 0}, Be({3, 4, 1})), Cat(Bytes(57, 'x'), {0})))}},
        {"message text of 58", kNode, AckAll(),
         [](Session& s) { return s.TxSetMessageTextRequest(std::string(58, 'x').c_str(), 0, 0, 3, 4, 1); },
         rc::BadValue, {}},
        {"cache operation", kNode, AckAll(), [](Session& s) { return s.TxCacheOperationRequest(2, 0x0304); },
         rc::Success, Requests{Ext(3, 0, {2, 3, 4})}},
        {"block 64", kNode, AckAll(), [](Session& s) { return s.TxSetBlock64Request(1, 2, 3, 4); }, rc::Success,
         Requests{Ext(0, 64, Be({1, 2, 3, 4}))}},
        {"value 72", kNode, AckAll(), [](Session& s) { return s.TxSetValue72Request(9, 1, 2); }, rc::Success,
         Requests{Ext(0, 72, {9, 0, 1, 0, 2})}},
    });
}

// The rows write into variables shared by the whole test, which are checked after the last row has
// run. A row added here that succeeds with the same variable would change what those checks see.
TEST_F(CorvaneNodeModelRequestTest, ElementPropertyReplies) {
    uint16_t a = 0, b = 0;
    uint8_t c = 0;
    uint32_t list[4] = {};
    // Room on entry, number of values on return. The reply claims 200 values but carries 5, and 5
    // is still more than the room of 4: the call reports BufferOverflow, yet fills the four places
    // and leaves 4 here.
    uint8_t n = 4;
    uint8_t property = 0;
    // Receives what follows the property number, with the 16-bit fields turned into host order.
    // The reply 1, 1, 1, 2, 3, 4, 6 sets property to 1 and leaves 1, 0x0102, 0x0304 and 6 here, so
    // the 6 sits at index 5.
    uint8_t value[73];
    uint8_t result[69];
    uint16_t w = 0, x = 0, y = 0, z = 0, out72 = 0;
    Run({
        {"table 0 entry A", kNode, ReplyWith(26, Cat(Be({0, 9}), {1, 0, 1, 0, 2, 3})),
         [&](Session& s) { return s.TxGetTable0EntryARequest(9, a, c, b); }, rc::Success,
         Requests{Ext(1, 0, Cat(Be({0, 9}), {1}))}},
        {"table 0 entry B of flag 1", kNode, ReplyWith(26, Cat(Be({0, 9}), {1, 0, 1, 0, 2, 3})),
         [&](Session& s) { return s.TxGetTable0EntryBRequest(9, a, c, b); }, rc::UnexpectedValue,
         Requests{Ext(1, 0, Cat(Be({0, 9}), {0}))}},
        {"table 0 short value", kNode, ReplyWith(26, Cat(Be({0, 9}), {1, 0, 1})),
         [&](Session& s) { return s.TxGetTable0EntryARequest(9, a, c, b); }, rc::UnexpectedValue,
         Requests{Ext(1, 0, Cat(Be({0, 9}), {1}))}},
        {"another item", kNode, ReplyWith(26, Cat(Be({0, 8}), {1, 0, 1, 0, 2, 3})),
         [&](Session& s) { return s.TxGetTable0EntryARequest(9, a, c, b); }, rc::UnexpectedValue,
         Requests{Ext(1, 0, Cat(Be({0, 9}), {1}))}},
        // The count is bounded by the values present and by the room.
        {"table 1 over the room", kNode, ReplyWith(26, Cat(Be({1, 2}), {200, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                                                                        4, 0, 0, 0, 5})),
         [&](Session& s) { return s.TxGetTable1ListRequest(list, n, 2); }, rc::BufferOverflow,
         Requests{Ext(1, 0, Be({1, 2}))}},
        {"table 3 property 1", kNode, ReplyWith(26, Cat(Be({3, 5}), {1, 1, 0x01, 0x02, 0x03, 0x04, 6})),
         [&](Session& s) { return s.TxGetTable3PropertyRequest(5, property, value); }, rc::Success,
         Requests{Ext(1, 0, Be({3, 5}))}},
        {"element value", kNode, ReplyWith(26, Cat(Be({7, 8}), {0xAB, 0xCD})),
         [&](Session& s) { return s.TxGetElementPropertyRequest(7, 8, result, nullptr); }, rc::Success,
         Requests{Ext(1, 0, Be({7, 8}))}},
        {"block 64", kNode, ReplyWith(24, Be({1, 2, 3, 4})),
         [&](Session& s) { return s.TxGetBlock64Request(w, x, y, z); }, rc::Success, Requests{Ext(1, 64)}},
        {"value 72", kNode, ReplyWith(13, {9, 0, 1, 0x0A, 0x0B}),
         [&](Session& s) { return s.TxGetValue72Request(9, 1, out72); }, rc::Success,
         Requests{Ext(1, 72, {9, 0, 1})}},
        {"value 72 of another a", kNode, ReplyWith(13, {8, 0, 1, 0x0A, 0x0B}),
         [&](Session& s) { return s.TxGetValue72Request(9, 1, out72); }, rc::UnexpectedValue,
         Requests{Ext(1, 72, {9, 0, 1})}},
    });
    // The call takes its outputs in the order a, c, b, while the reply holds them as a, b, c after
    // the flag byte.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(list[3], 4u);
    EXPECT_EQ(property, 1);
    uint16_t host = 0;
    // Copied rather than read through a pointer, because value + 1 need not be aligned for a
    // 16-bit read.
    std::memcpy(&host, value + 1, 2);
    EXPECT_EQ(host, 0x0102);
    EXPECT_EQ(value[5], 6);
    EXPECT_EQ(result[1], 0xCD);
    // The reply had two value bytes and the array was given no initial values, so this zero has to
    // come from the call, which writes behind the data it copied.
    EXPECT_EQ(result[2], 0);
    EXPECT_EQ(z, 4);
    EXPECT_EQ(out72, 0x0A0B);

    // A property above 3 is refused, its value still copied.
    property = 0;
    Run({{"property 4", kNode, ReplyWith(26, Cat(Be({3, 5}), {4, 0x11})),
          [&](Session& s) { return s.TxGetTable3PropertyRequest(5, property, value); }, rc::UnexpectedValue,
          Requests{Ext(1, 0, Be({3, 5}))}}});
    // The variable was set back to 0 before the call, so the 4 can only come from this reply. A
    // caller must go by the result, not by the outputs having changed.
    EXPECT_EQ(property, 4);
    EXPECT_EQ(value[0], 0x11);
}

// The model writes use command set 1. Several operations send more than one request, so the
// expected lists also fix the order: the definition first, its name last, and nothing more once a
// part has failed.
TEST_F(CorvaneNodeModelRequestTest, ModelDefinitionLayouts) {
    // One value more than a single send list request carries: it goes out as 33 values from offset
    // 0, then 1 value from offset 33. Defining a list does not split in this way and refuses 33
    // values with PacketOverflow.
    const auto list34 = std::vector<uint16_t>(34, 7);
    // Two numbers make a pair, so 17 pairs use the first 34 entries. Each entry equals its own
    // index, which shows at once where a part starts.
    uint16_t pairs[40];
    for (int i = 0; i < 40; ++i) pairs[i] = static_cast<uint16_t>(i);
    // The two arguments of 0xFFFF stand between 5 and 6 and go out as four zero bytes, not as
    // 0xFFFF. The name fills a fixed field of 24 bytes, here 3 letters and 21 zeros.
    Bytes defineVM = Cat(Be({1, 2, 3, 4, 5}), {0, 0, 0, 0});
    defineVM = Cat(defineVM, Cat(Be({6}), {7, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0}));
    defineVM = Cat(defineVM, Cat(Bytes{'V', 'M', '1'}, Bytes(21, 0)));
    Bytes sendFirst = Cat({2, 33}, Be({0}));
    sendFirst = Cat(sendFirst, Bytes(66, 0));
    // The values start at byte 4 with the high byte first, so byte 5 + 2 * i is the low byte of
    // value i; the high bytes stay 0.
    for (int i = 0; i < 33; ++i) sendFirst[5 + 2 * i] = 7;
    Run({
        {"define VM", kNode, AckAll(),
         [](Session& s) { return s.TxDefineVMRequest(1, 2, 3, 4, 5, 0xFFFF, 0xFFFF, 6, 7, 0x0A0B0C0D, "VM1", 0); },
         rc::Success, Requests{Ext(0, 1, defineVM)}},
        {"define list 2 and its name", kNode, AckAll(),
         [](Session& s) {
             // The name travels in a second request, command 20, whose first byte tells what is
             // named: 1 for list 2, 0 for list 1 and 2 for a local preset.
             const uint16_t l[2] = {1, 2};
             return s.TxDefineList2Request(4, 5, 2, l, "In");
         },
         rc::Success,
         Requests{Ext(2, 1, Cat(Be({4, 5}), {0, 2, 0, 1, 0, 2})), Ext(20, 1, Cat(Cat({1}, Be({4, 5})), {'I', 'n', 0}))}},
        // Command 1 awaits the acknowledgement like any other send-form
        // request (its command byte equals the short message's kind).
        {"define list 1", kNode, AckAll(),
         [](Session& s) {
             // With so short a wait the row soon ends in a time-out if the acknowledgement is not
             // taken as the answer.
             s.SetReplyTimeout(60);
             const uint16_t l[1] = {1};
             return s.TxDefineList1Request(4, 5, 1, l, "In");
         },
         rc::Success,
         Requests{Ext(1, 1, Cat(Be({4, 5}), {0, 1, 0, 1})), Ext(20, 1, Cat(Cat({0}, Be({4, 5})), {'I', 'n', 0}))}},
        {"define list 2 without a name", kNode, AckAll(),
         [](Session& s) {
             const uint16_t l[1] = {1};
             // A null name leaves out the naming request altogether; it is not sent as an empty
             // name.
             return s.TxDefineList2Request(4, 5, 1, l, nullptr);
         },
         rc::Success, Requests{Ext(2, 1, Cat(Be({4, 5}), {0, 1, 0, 1}))}},
        {"define list of 33", kNode, AckAll(),
         [&](Session& s) { return s.TxDefineListRequest(1, 4, 5, 33, list34.data(), nullptr); }, rc::PacketOverflow,
         {}},
        {"define list command 3", kNode, AckAll(),
         [&](Session& s) { return s.TxDefineListRequest(3, 4, 5, 1, list34.data(), nullptr); }, rc::BadValue, {}},
        {"node command 4", kNode, AckAll(),
         [](Session& s) { return s.TxNodeCommand4Request(1, 0x0203, 0x0405, 6, 7, 0x08090A0B); }, rc::Success,
         Requests{Ext(4, 1, {1, 4, 5, 6, 7, 2, 3, 8, 9, 0xA, 0xB})}},
        {"node commands 3, 5, 6", kNode, AckAll(),
         [](Session& s) {
             const uint32_t r = s.TxNodeCommand3Request();
             // The comma drops the result of command 5, so a failure there shows only through the
             // expected requests. Commands 5 and 6 are not sent if command 3 fails.
             return r != rc::Success ? r : (s.TxNodeCommand5Request(), s.TxNodeCommand6Request());
         },
         rc::Success, Requests{Ext(3, 1), Ext(5, 1), Ext(6, 1)}},
        {"send list of 34", kNode, AckAll(), [&](Session& s) { return s.TxSendList2Request(34, list34.data()); },
         rc::Success, Requests{Ext(7, 1, sendFirst), Ext(7, 1, {2, 1, 0, 33, 0, 7})}},
        {"empty send list", kNode, AckAll(), [&](Session& s) { return s.TxSendList0Request(0, nullptr); },
         rc::Success, Requests{Ext(7, 1, {0, 0, 0, 0})}},
        {"local preset of 16 pairs", kNode, AckAll(),
         [&](Session& s) { return s.TxDefineLocalPresetRequest(1, 2, 16, pairs, nullptr); }, rc::Success,
         [&] {
             // The most that goes out whole: 6 bytes of header and 32 numbers of two bytes are 70
             // bytes. One more pair would make 74, and the next row shows the split.
             Bytes p = Be({1, 2, 16});
             for (int i = 0; i < 32; ++i) p = Cat(p, Be({static_cast<uint16_t>(i)}));
             return Requests{Ext(8, 1, p)};
         }()},
        {"local preset of 17 pairs in parts", kNode, AckAll(),
         [&](Session& s) { return s.TxDefineLocalPresetRequest(1, 2, 17, pairs, "P"); }, rc::Success,
         [&] {
             // A part repeats both identifiers and the total of 17, then gives its own number of
             // pairs and the index of its first pair. The first part has 15 pairs from 0, the
             // second 2 pairs from 15, which are the numbers 30 to 33.
             Bytes first = Cat(Be({1, 2, 17}), Cat({15}, Be({0})));
             for (int i = 0; i < 30; ++i) first = Cat(first, Be({static_cast<uint16_t>(i)}));
             Bytes second = Cat(Be({1, 2, 17}), Cat({2}, Be({15, 30, 31, 32, 33})));
             return Requests{Ext(19, 1, first), Ext(19, 1, second), Ext(20, 1, Cat(Cat({2}, Be({1, 2})), {'P', 0}))};
         }()},
        {"parts unknown to the node", kNode,
         [](const Bytes& r) { return std::vector<Bytes>{AnswerTo(r, 2, 4)}; },
         [&](Session& s) { return s.TxDefineLocalPresetRequest(1, 2, 17, pairs, "P"); }, rc::PacketOverflow,
         [&] {
             // The node answers the first part with error code 4. The call turns that into
             // PacketOverflow and stops, so neither the second part nor the name goes out.
             Bytes first = Cat(Be({1, 2, 17}), Cat({15}, Be({0})));
             for (int i = 0; i < 30; ++i) first = Cat(first, Be({static_cast<uint16_t>(i)}));
             return Requests{Ext(19, 1, first)};
         }()},
        {"node command 27", kNode, AckAll(),
         [](Session& s) {
             // The arguments 1 and 2 after the 3 share one byte, the first in the lowest bit and
             // the second above it: 2 * 2 + 1 = 5. The 2 that follows in the body is the number of
             // data bytes.
             const uint8_t d[2] = {0xA, 0xB};
             return s.TxNodeCommand27Request(0x0102, 3, 1, 2, 2, 4, 5, 6, d);
         },
         rc::Success, Requests{Ext(27, 1, Cat(Cat(Be({0x0102}), {3, 5, 2}), Cat(Be({4, 5, 6}), {0xA, 0xB})))}},
        {"node command 27 of 61 bytes", kNode, AckAll(),
         [](Session& s) {
             // The fixed fields take 11 bytes, so 61 data bytes would make a payload of 72. The
             // call refuses that instead of splitting it.
             const uint8_t d[61] = {};
             return s.TxNodeCommand27Request(1, 0, 0, 0, 61, 0, 0, 0, d);
         },
         rc::BadValue, {}},
        {"name space text of 66", kNode, AckAll(),
         [](Session& s) { return s.TxSetNamespaceElement1Request(1, 2, std::string(66, 'n').c_str()); },
         rc::BadValue, {}},
        {"node value", kNode, AckAll(), [](Session& s) { return s.TxSetNodeValueRequest(3, 0x01020304); },
         rc::Success, Requests{Ext(32, 1, {1, 3, 1, 2, 3, 4})}},
        {"node block of 68", kNode, AckAll(),
         [](Session& s) {
             const uint8_t d[68] = {};
             return s.TxSetNodeBlockRequest(1, 2, 68, d);
         },
         rc::BadValue, {}},
        {"model request on a VM", kVm, AckAll(), [](Session& s) { return s.TxClearAllNamespaceRequest(); },
         rc::SocketMismatch, {}},
    });
}

// The same read is asked of a node and of the VM address where both allow it: the answer has one
// layout, the request has two. On the VM address the matrix request is the single byte 6, so the
// matrix number 3 is not sent at all.
TEST_F(CorvaneNodeModelRequestTest, ModelReadReplies) {
    char text[8];
    uint16_t values[5] = {};
    uint8_t flags = 0;
    uint32_t id = 0;
    char name[8];
    uint16_t presets[4];
    // The room is four, but the reply brings two. That gives BufferUnderflow although both values
    // are copied and the count is set to 2, so here this result does not mean that the outputs are
    // useless.
    uint16_t presetCount = 4;
    // Eight 16-bit words, one flag byte and four bytes of id make 21 fixed bytes before the name,
    // which is why the reply of 20 bytes is refused. The last of the five places in values gets
    // the eighth word, so the words do not map one to one.
    Bytes matrix = Cat(Be({0, 1, 2, 3, 4, 0, 0, 5}), {6, 0, 0, 0, 7});
    matrix = Cat(matrix, {'M', 'a', 't', 'r', 'i', 'x', '-', 'N', 'a', 'm', 'e', 0});
    Run({
        {"name space on a node", kNode, ReplyWith(17, {0, 0, 1, 0, 2, 'A', 'B', 'C', 0}),
         [&](Session& s) { return s.TxGetNamespaceElement0Request(1, 2, text, 8); }, rc::Success,
         Requests{Ext(21, 1, {0, 0, 1, 0, 2})}},
        {"name space on a VM", kVm, ReplyWith(17, {1, 0, 1, 0, 2, 'A', 'B'}),
         [&](Session& s) { return s.TxGetNamespaceElement1Request(1, 2, text, 8); }, rc::Success,
         Requests{{15, 1, 0, 1, 0, 2}}},
        {"matrix info on a node", kNode, ReplyWith(6, matrix),
         [&](Session& s) { return s.TxGetMatrixInfoRequest(3, values, flags, id, name, sizeof name); },
         rc::Success, Requests{Ext(23, 1, {0, 3})}},
        {"matrix info on a VM", kVm, ReplyWith(6, matrix),
         [&](Session& s) { return s.TxGetMatrixInfoRequest(3, values, flags, id, name, sizeof name); },
         rc::Success, Requests{{6}}},
        {"matrix info short", kVm, ReplyWith(6, Bytes(20, 0)),
         [&](Session& s) { return s.TxGetMatrixInfoRequest(3, values, flags, id, name, sizeof name); },
         rc::UnexpectedValue, Requests{{6}}},
        {"global preset fewer than the room", kNode, ReplyWith(19, Cat(Be({1, 2}), {0, 2, 0, 5, 0, 6})),
         [&](Session& s) { return s.TxGetGlobalPreset0Request(1, 2, presetCount, presets); }, rc::BufferUnderflow,
         Requests{Ext(24, 1, {0, 0, 1, 0, 2, 0})}},
    });
    // Left by the VM row, which ran after the node row had put ABC here. Its reply has no zero at
    // the end, so the call itself must have ended the text after the B.
    EXPECT_EQ(std::string(text), "AB");
    EXPECT_EQ(values[4], 5);
    EXPECT_EQ(flags, 6);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(std::string(name), "Matrix-");  // cut to the room, terminated
    EXPECT_EQ(presetCount, 2);
    EXPECT_EQ(presets[1], 6);

    // A text that fills the buffer exactly is not terminated.
    char exact[3] = {'x', 'x', 'x'};
    Run({{"name space of the buffer's size", kNode, ReplyWith(17, {0, 0, 1, 0, 2, 'A', 'B', 'C', 0}),
          [&](Session& s) { return s.TxGetNamespaceElementRequest(0, 1, 2, exact, 3); }, rc::Success,
          Requests{Ext(21, 1, {0, 0, 1, 0, 2})}}});
    // The length is given because there is no zero to stop at; reading this buffer as a C string
    // would run past its end.
    EXPECT_EQ(std::string(exact, 3), "ABC");

    // Room for one value while the reply brings two: the call returns BufferOverflow and the count
    // stays at 1.
    presetCount = 1;
    uint32_t nodeValue = 0;
    uint8_t block[3] = {};
    uint8_t bytesCount = 2;
    uint8_t someBytes[2] = {};
    uint8_t command38 = 0;
    uint16_t a = 0, b = 0;
    uint8_t c = 0, d = 0;
    uint32_t e = 0;
    // Replies repeat the request's selectors before the value, such as 1, 3 for the node value.
    // The short block reply repeats 1, 0, 2, 3 correctly and promises 3 bytes but brings one, so
    // matching selectors alone do not make an answer fit.
    Run({
        {"global preset over the room", kNode, ReplyWith(20, Cat(Be({1, 2}), {0, 2, 0, 5, 0, 6})),
         [&](Session& s) { return s.TxGetGlobalPreset1Request(1, 2, presetCount, presets); }, rc::BufferOverflow,
         Requests{Ext(24, 1, {1, 0, 1, 0, 2, 0})}},
        {"local preset info", kNode, ReplyWith(21, {4, 0, 2, 3, 5, 0, 1, 0, 0, 0, 9}),
         [&](Session& s) { return s.TxGetLocalPresetInfoRequest(4, a, b, c, d, e); }, rc::Success,
         Requests{Ext(25, 1, {4})}},
        {"node value", kNode, ReplyWith(30, {1, 3, 1, 2, 3, 4}),
         [&](Session& s) { return s.TxGetNodeValueRequest(3, nodeValue); }, rc::Success,
         Requests{Ext(33, 1, {1, 3})}},
        {"node block", kNode, ReplyWith(31, {1, 0, 2, 3, 7, 8, 9}),
         [&](Session& s) { return s.TxGetNodeBlockRequest(1, 2, 3, block); }, rc::Success,
         Requests{Ext(35, 1, {1, 0, 2, 3})}},
        {"node block short", kNode, ReplyWith(31, {1, 0, 2, 3, 7}),
         [&](Session& s) { return s.TxGetNodeBlockRequest(1, 2, 3, block); }, rc::UnexpectedValue,
         Requests{Ext(35, 1, {1, 0, 2, 3})}},
        {"node bytes over the room", kNode, ReplyWith(35, {0, 5, 3, 1, 2, 3}),
         [&](Session& s) { return s.TxGetNodeBytesRequest(5, bytesCount, someBytes); }, rc::BufferOverflow,
         Requests{Ext(39, 1, {0, 5})}},
        {"node command 38", kNode, ReplyWith(33, {0x42}),
         [&](Session& s) { return s.TxNodeCommand38Request(command38); }, rc::Success, Requests{Ext(38, 1)}},
    });
    EXPECT_EQ(presetCount, 1);
    // The reply does not follow the order of the outputs: after the 4 that was asked for come b,
    // c, d, then a, and last the four bytes of e.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(e, 9u);
    EXPECT_EQ(nodeValue, 0x01020304u);
    // The short reply came after the good one and brought just a 7; the bytes 8 and 9 show that
    // the failed call did not clear the block.
    EXPECT_EQ(Bytes(block, block + 3), (Bytes{7, 8, 9}));
    EXPECT_EQ(bytesCount, 2);
    EXPECT_EQ(command38, 0x42);

    uint8_t e8 = 0, recordCount = 4;
    uint16_t f = 0, g = 0, h = 0;
    uint8_t record[4] = {};
    // The byte 0x0B packs two fields as in node command 27: the lowest bit is 1 and the rest is
    // 0x0B >> 1 = 5, which ends up in e8. Two bytes for a room of four is a plain success here,
    // unlike the global preset.
    Run({{"node record", kNode, ReplyWith(25, Cat(Cat(Be({1}), {2, 0, 0, 0x0B, 2}), Cat(Be({4, 5, 6}), {7, 8}))),
          [&](Session& s) { return s.TxGetNodeRecordRequest(1, 2, 3, 1, e8, recordCount, f, g, h, record); },
          rc::Success, Requests{Ext(28, 1, {0, 1, 2, 1, 0, 3})}}});
    EXPECT_EQ(e8, 5);
    EXPECT_EQ(recordCount, 2);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(record[1], 8);
}

TEST_F(CorvaneNodeModelRequestTest, MultiPartReads) {
    // Local preset: parts of 15 pairs from the asked index while below 20, then none.
    auto preset = [](const Bytes& r) {
        // The request's payload starts at byte 18 with two identifiers of two bytes each, so the
        // index of the first pair wanted is in bytes 22 and 23.
        const uint16_t from = static_cast<uint16_t>(r[22] << 8 | r[23]);
        const int n = from < 20 ? 15 : 0;
        Bytes d{r[18], r[19], r[20], r[21], 0, 0, static_cast<uint8_t>(n), 0, 0};
        // The numbers run on across the parts: the one from pair 15 starts at 30 and ends at 59. A
        // part stored at the wrong place would therefore show in the last entry.
        for (int i = 0; i < 2 * n; ++i) d.insert(d.end(), {0, static_cast<uint8_t>(from * 2 + i)});
        return std::vector<Bytes>{AnswerTo(r, 0, 23, d)};
    };
    uint16_t pairs[80];
    // Counted in pairs, so the array needs twice as many entries: 40 pairs fill all 80.
    uint16_t count = 40;
    // A part does not tell that it is the last. After 15 and 15 pairs the call has to ask once
    // more from 30, and the empty part ends the read with a count of 30.
    Run({{"local preset", kNode, preset, [&](Session& s) { return s.TxGetLocalPresetRequest(1, 2, count, pairs); },
          rc::Success, Requests{Ext(26, 1, Be({1, 2, 0})), Ext(26, 1, Be({1, 2, 15})), Ext(26, 1, Be({1, 2, 30}))}}});
    EXPECT_EQ(count, 30);
    EXPECT_EQ(pairs[59], 59);
    // The second part would bring the total to 30 pairs with room for 20. The call stops there
    // without a third request and leaves the count as it was.
    count = 20;
    Run({{"local preset over the room", kNode, preset,
          [&](Session& s) { return s.TxGetLocalPresetRequest(1, 2, count, pairs); }, rc::PacketOverflow,
          Requests{Ext(26, 1, Be({1, 2, 0})), Ext(26, 1, Be({1, 2, 15}))}}});
    EXPECT_EQ(count, 20);

    // Node text: three parts, all sent at once.
    auto text = [](const Bytes& r) {
        std::vector<Bytes> parts;
        const char* pieces[3] = {"Hello, ", "wide ", "world"};
        for (uint8_t i = 0; i < 3; ++i) {
            // After the echoed selectors come the index of this part and the total of 3, two bytes
            // each, which tell the reader how many more parts to wait for without asking again.
            Bytes d{r[18], r[19], r[20], r[21], 0, i, 0, 3};
            d.insert(d.end(), pieces[i], pieces[i] + std::strlen(pieces[i]));
            // Each piece ends in its own zero, which must not end up inside the joined text: the
            // characters alone are 7 + 5 + 5 = 17.
            d.push_back(0);
            parts.push_back(AnswerTo(r, 0, 39, d));
        }
        return parts;
    };
    char buffer[32];
    // Counts characters without the closing zero. The buffer is read as a C string after a size of
    // exactly 17, so the call also writes the byte behind it: a caller needs room for size + 1
    // bytes.
    uint16_t size = 17;
    Run({{"node text exactly", kNode, text, [&](Session& s) { return s.TxGetNodeTextRequest(1, 2, 3, buffer, size); },
          rc::Success, Requests{Ext(42, 1, {1, 2, 0, 3})}}});
    EXPECT_EQ(std::string(buffer), "Hello, wide world");
    // Asking for more than there is gives BufferUnderflow and sets size to the real length of 17.
    size = 30;
    Run({{"node text shorter", kNode, text, [&](Session& s) { return s.TxGetNodeTextRequest(1, 2, 3, buffer, size); },
          rc::BufferUnderflow, Requests{Ext(42, 1, {1, 2, 0, 3})}}});
    EXPECT_EQ(size, 17);
    // A text longer than the size is cut and still counts as a success. The zero now lies over the
    // comma that the earlier reads left at index 5.
    size = 5;
    Run({{"node text cut", kNode, text, [&](Session& s) { return s.TxGetNodeTextRequest(1, 2, 3, buffer, size); },
          rc::Success, Requests{Ext(42, 1, {1, 2, 0, 3})}}});
    EXPECT_EQ(std::string(buffer), "Hello");
}

// An answer that does not fit its request (too short, or the echo of
// another request, or an acknowledgement to a read) is of the wrong kind: the
// request's own answer may still come right behind it, so the session leaves
// its local address owed (until the node answers again, or the reply
// time-out), whichever coder found the misfit. An error answer is the
// request's own: the address owes nothing. Nor does it when its own answer
// already came right behind the misfit: the rows "... its own right behind"
// deliver both while the request goes out, so both are in before the
// request reads the first (the misfit is judged where the answer is taken,
// while the request still holds the one behind it).
TEST_F(CorvaneNodeModelRequestTest, AnAnswerThatDoesNotFitLeavesItsAddressOwed) {
    struct Case {
        const char* what;
        uint32_t address;
        Answers answer;
        std::function<uint32_t(Session&)> call;
        uint32_t result;
        bool owed;
    };
    // The rows judge the result and the owed address, so these outputs just have to exist; their
    // values are not looked at.
    uint16_t u16 = 0;
    uint8_t u8 = 0;
    uint32_t u32 = 0;
    uint8_t six[6] = {};
    const Answers core = [](const Bytes& r) {
        return std::vector<Bytes>{CoreReply(Target(r), 0, 2, {}, Destination(r))};
    };
    // The misfit, then the request's own answer, both in before the request takes one.
    const auto misfitThenOwn = [this](uint16_t code, Bytes misfit, Bytes own) -> Answers {
        // The codes and bytes are captured by value because the returned function runs long after
        // these parameters are gone.
        return [this, code, misfit, own](const Bytes& r) {
            // The order matters: the misfit has to be the first one the request takes. The empty
            // list returned below means that nothing more is to follow for this request.
            link.ReceiveNow(AnswerTo(r, 0, code, misfit));
            link.ReceiveNow(AnswerTo(r, 0, code, own));
            return std::vector<Bytes>{};
        };
    };
    // The misfits differ from the request in one point: index 9 instead of 1, item 6 instead of 5,
    // or no data where a value is due. The node error has severity 2 and code 4, which the session
    // returns as 0x01020004.
    const std::vector<Case> cases = {
        {"signal processing", kNode, ReplyWith(36, {}),
         [&](Session& s) { return s.TxGetSignalProcessingParameterRequest(0, 0, 1, 2, 1, 1, six); },
         rc::UnexpectedValue, true},
        {"node value of another index", kNode, ReplyWith(30, {1, 9, 0, 0, 0, 1}),
         [&](Session& s) { return s.TxGetNodeValueRequest(1, u32); }, rc::UnexpectedValue, true},
        {"element of another item", kNode, ReplyWith(26, {0, 2, 0, 6, 0, 1, 2}),
         [&](Session& s) { return s.TxGetTable2EntryRequest(u16, u8, 5); }, rc::UnexpectedValue, true},
        {"matrix status", kVm, ReplyWith(4, {1, 0, 11, 0}),
         [&](Session& s) { return s.TxStatusRequest(7, u16); }, rc::UnexpectedValue, true},
        {"core value", kNode, core, [&](Session& s) { return s.TxCoreRequest1(u16, six); }, rc::UnexpectedValue,
         true},
        // A read answered with an acknowledgement: a named code, not 0x01FFFFFF.
        {"value read answered with an acknowledgement", kNode, AckAll(),
         [&](Session& s) { return s.TxGetNodeValueRequest(1, u32); }, rc::UnexpectedValue, true},
        {"node value of another index, its own right behind", kNode,
         misfitThenOwn(30, {1, 9, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 1}),
         [&](Session& s) { return s.TxGetNodeValueRequest(1, u32); }, rc::UnexpectedValue, false},
        {"element of another item, its own right behind", kNode,
         misfitThenOwn(26, {0, 2, 0, 6, 0, 1, 2}, {0, 2, 0, 5, 0, 1, 2}),
         [&](Session& s) { return s.TxGetTable2EntryRequest(u16, u8, 5); }, rc::UnexpectedValue, false},
        {"node error", kNode, [](const Bytes& r) { return std::vector<Bytes>{AnswerTo(r, 2, 4)}; },
         [&](Session& s) { return s.TxGetNodeValueRequest(1, u32); }, 0x01020004u, false},
    };
    for (const Case& c : cases) {
        // Waits for the link to fall idle before the answer is exchanged, so that the row before
        // is not still being served by the new one.
        link.WaitIdle(500);
        link.SetResponder(c.answer);
        Session session(c.address, 0, &manager);
        // An owed address is released by the reply time-out, so the time must be long enough for
        // the check below to still find it owed.
        session.SetReplyTimeout(5000);
        EXPECT_EQ(c.call(session), c.result) << c.what;
        KynetSocket* socket = manager.FindSocket(c.address);
        // Ends the test here if there is no socket, as the next check goes through the pointer.
        ASSERT_NE(socket, nullptr) << c.what;
        // Must run while the session still exists, because the debt is looked up under its local
        // address.
        EXPECT_EQ(socket->OwesAnswer(session.GetLocalAddress()), c.owed) << c.what;
    }
    link.SetResponder(nullptr);
}

}  // namespace
}  // namespace ky::test
