// The virtual-matrix requests over the scripted link with an answering peer:
// the bytes each puts on the link, the replies it takes apart, and the
// requests refused before anything goes out.
#include "ProductPackets.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

namespace ky::test {
namespace {

// Table-driven checks: a row gives Run a name, a target address, a function that plays the peer,
// the call to make, the result code it must return and the request bodies that must have gone out,
// in order. An empty body list means the call was refused before sending. Bodies are written from
// the command byte on, while the peer functions see the whole request, where the command byte is
// at index 16. Several rows write their output into variables captured by reference, so the checks
// after a Run depend on the order of its rows and on failed calls leaving earlier results alone.
constexpr uint32_t kVm = 0x80000003;
// A target besides kVm that the execute-global-preset request accepts; the same request on kNode
// is refused with SocketMismatch.
constexpr uint32_t kAll = 0x00FFFFFF;

using Session = KynetCorvaneSession;
using Requests = std::vector<Bytes>;

// Returns n consecutive numbers starting at from, so Range(100, 31) ends at 130. The sum is
// computed as int, hence the cast back to 16 bits.
std::vector<uint16_t> Range(uint16_t from, uint16_t n) {
    std::vector<uint16_t> v;
    for (uint16_t i = 0; i < n; ++i) v.push_back(static_cast<uint16_t>(from + i));
    return v;
}

// Count-header list: command, BE16 inputs, BE16 outputs, the entries.
Bytes CountList(uint8_t command, const std::vector<uint16_t>& in, const std::vector<uint16_t>& out) {
    // The high bytes of both counts are fixed at 0, so a list must stay below 256 entries; the
    // longest expected here has 34. CountList(0, {1, 2}, {3}) gives 0, 0 2, 0 1, 0 1, 0 2, 0 3:
    // the counts 2 and 1, then the inputs, then the output.
    Bytes b{command, 0, static_cast<uint8_t>(in.size()), 0, static_cast<uint8_t>(out.size())};
    // Inputs go before outputs, high byte first. With both counts in front, the receiver can tell
    // where one list ends and the other begins.
    for (uint16_t v : in) b.insert(b.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    for (uint16_t v : out) b.insert(b.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    return b;
}

// Adds nothing to the shared fixture; a type of its own gives these tests their own suite name in
// googletest.
struct CorvaneVmRequestTest : ProductRequestTest {};

// Rows with a null peer get no answer, which tells the two kinds of request apart: a global preset
// still returns Success, while disconnect-all returns Timeout although its body went out. A node
// error comes back inside the result code: AnswerTo(r, 2, 4) becomes 0x01020004, with the 2 in the
// third byte and the 4 in the lowest. Preset 63 is accepted and 64 is refused as BadValue.
TEST_F(CorvaneVmRequestTest, SwitchingAndPresetLayouts) {
    // Longer than any list accepted here. Rows pass a smaller count to use only its front, such as
    // 1 input and 32 outputs for the 33 entries a switch refuses.
    const auto many = Range(1, 40);
    // 34 entries are the longest disconnect list shown to fit: 5 header bytes and 68 bytes of
    // entries. A switch already refuses 33, so the limit belongs to the request type and can't be
    // carried from one to another.
    const auto fits = Range(1, 34);
    Run({
        {"switch", kVm, AckAll(),
         [](Session& s) {
             const uint16_t in[2] = {1, 2}, out[1] = {3};
             return s.TxSwitchRequest(in, 2, out, 1);
         },
         rc::Success, Requests{CountList(0, {1, 2}, {3})}},
        {"switch of 33 entries", kVm, AckAll(),
         [&](Session& s) { return s.TxSwitchRequest(many.data(), 1, many.data(), 32); }, rc::PacketOverflow, {}},
        {"switch on a node session", kNode, AckAll(),
         [](Session& s) {
             // A valid list, so that the node target is the only reason left for the refusal.
             const uint16_t in[1] = {1};
             return s.TxSwitchRequest(in, 1, in, 1);
         },
         rc::SocketMismatch, {}},
        {"source disconnect", kVm, AckAll(),
         [](Session& s) {
             const uint16_t in[2] = {4, 5};
             return s.TxSourceDisconnectRequest(in, 2);
         },
         rc::Success, Requests{CountList(2, {4, 5}, {})}},
        {"destination disconnect", kVm, AckAll(),
         [](Session& s) {
             // The same command 2 as the source disconnect; only the side of the count list that
             // is filled differs.
             const uint16_t out[1] = {6};
             return s.TxDestinationDisconnectRequest(out, 1);
         },
         rc::Success, Requests{CountList(2, {}, {6})}},
        {"disconnect of a full packet", kVm, AckAll(),
         [&](Session& s) { return s.TxSourceDisconnectRequest(fits.data(), 34); }, rc::Success,
         Requests{CountList(2, fits, {})}},
        // Never cut: a list longer than one packet is refused whole.
        {"disconnect of 40", kVm, AckAll(), [&](Session& s) { return s.TxSourceDisconnectRequest(many.data(), 40); },
         rc::PacketOverflow, {}},
        {"local presets", kVm, AckAll(),
         [](Session& s) {
             // Local presets travel in the output half of the count list, with an input count of
             // 0.
             const uint16_t p[2] = {1, 2};
             return s.TxExecuteLocalPresetsRequest(p, 2);
         },
         rc::Success, Requests{CountList(4, {}, {1, 2})}},
        {"local presets of 35", kVm, AckAll(),
         [&](Session& s) { return s.TxExecuteLocalPresetsRequest(many.data(), 35); }, rc::PacketOverflow, {}},
        // Not awaited: success once handed on, even from a silent peer.
        {"global preset", kVm, nullptr, [](Session& s) { return s.TxExecuteGlobalPresetRequest(5); }, rc::Success,
         Requests{{3, 0, 5}}},
        {"global preset to all", kAll, nullptr, [](Session& s) { return s.TxExecuteGlobalPresetRequest(63); },
         rc::Success, Requests{{3, 0, 63}}},
        {"global preset 64", kVm, nullptr, [](Session& s) { return s.TxExecuteGlobalPresetRequest(64); },
         rc::BadValue, {}},
        {"global preset on a node", kNode, nullptr, [](Session& s) { return s.TxExecuteGlobalPresetRequest(1); },
         rc::SocketMismatch, {}},
        {"define global preset", kVm, nullptr, [](Session& s) { return s.TxDefineGlobalPresetRequest(7); },
         rc::Success, Requests{{18, 0, 7}}},
        {"define global preset 64", kAll, nullptr, [](Session& s) { return s.TxDefineGlobalPresetRequest(64); },
         rc::BadValue, {}},
        {"disconnect all", kVm, AckAll(), [](Session& s) { return s.TxDisconnectAllRequest(); }, rc::Success,
         Requests{{8}}},
        {"one to all", kVm, AckAll(), [](Session& s) { return s.TxOneToAllRequest(9); }, rc::Success,
         Requests{CountList(14, {9}, {})}},
        {"node error", kVm,
         [](const Bytes& r) { return std::vector<Bytes>{AnswerTo(r, 2, 4)}; },
         [](Session& s) { return s.TxDisconnectAllRequest(); }, 0x01020004u, Requests{{8}}},
        {"silence", kVm, nullptr, [](Session& s) { return s.TxDisconnectAllRequest(); }, rc::Timeout,
         Requests{{8}}},
        {"reserved A", kVm, AckAll(), [](Session& s) { return s.TxReservedRequestA(); }, rc::UnsupportedOperation,
         {}},
        {"reserved B", kVm, AckAll(), [](Session& s) { return s.TxReservedRequestB(); }, rc::UnsupportedOperation,
         {}},
    });
}

// One input is sent to many outputs, 31 per request, which with the input makes 32 entries, one
// below the 33 that a plain switch refuses. 62 outputs become 100 to 130 and 131 to 161. Exactly
// 31 must give one request and no empty one after it.
TEST_F(CorvaneVmRequestTest, ExecuteSwitchGoesOutInBlocksOf31) {
    const auto outputs = Range(100, 62);
    // 65 outputs would need blocks of 31, 31 and 3. The peer refuses the first, so one request is
    // expected and the node's error is returned; the other blocks must not go out.
    const auto three = Range(1, 65);
    Run({
        {"62 outputs", kVm, AckAll(), [&](Session& s) { return s.TxExecuteSwitchRequest(7, outputs.data(), 62); },
         rc::Success,
         Requests{CountList(0, {7}, Range(100, 31)), CountList(0, {7}, Range(131, 31))}},
        {"31 outputs", kVm, AckAll(), [&](Session& s) { return s.TxExecuteSwitchRequest(7, outputs.data(), 31); },
         rc::Success, Requests{CountList(0, {7}, Range(100, 31))}},
        {"stops at the first failure", kVm,
         [](const Bytes& r) { return std::vector<Bytes>{AnswerTo(r, 2, 2)}; },
         [&](Session& s) { return s.TxExecuteSwitchRequest(1, three.data(), 65); }, 0x01020002u,
         Requests{CountList(0, {1}, Range(1, 31))}},
    });
}

TEST_F(CorvaneVmRequestTest, StatusGainAndValueReplies) {
    // Filler that none of the replies below carries, so a call that stores nothing can't pass the
    // checks after Run.
    uint16_t input = 0xEEEE, value = 0xEEEE;
    Run({
        {"status", kVm, ReplyWith(4, {1, 0, 9, 0, 7}), [&](Session& s) { return s.TxStatusRequest(7, input); },
         rc::Success, Requests{CountList(1, {}, {7})}},
        // The output echoed low byte first, as some peers do, is taken too.
        {"status echoed low byte first", kVm, ReplyWith(4, {1, 0, 10, 7, 0}),
         [&](Session& s) { return s.TxStatusRequest(7, input); }, rc::Success, Requests{CountList(1, {}, {7})}},
        {"status of another output", kVm, ReplyWith(4, {1, 0, 11, 0, 8}),
         [&](Session& s) { return s.TxStatusRequest(7, input); }, rc::UnexpectedValue,
         Requests{CountList(1, {}, {7})}},
        {"status short", kVm, ReplyWith(4, {1, 0, 11, 0}), [&](Session& s) { return s.TxStatusRequest(7, input); },
         rc::UnexpectedValue, Requests{CountList(1, {}, {7})}},
        {"status of another code", kVm, ReplyWith(5, {1, 0, 11, 0, 7}),
         [&](Session& s) { return s.TxStatusRequest(7, input); }, 0x01000005u, Requests{CountList(1, {}, {7})}},
    });
    // The second row stored 10. The three refused replies after it carry 11, so 10 here shows that
    // a wrong output, a short reply or another reply code leaves the caller's value untouched.
    EXPECT_EQ(input, 10);

    Run({
        {"get gain", kVm, ReplyWith(18, {0, 0, 3, 0xFF, 0xFA}),
         [&](Session& s) { return s.TxGetGainRequest(3, 0, value); }, rc::Success, Requests{{13, 0, 0, 3}}},
        {"gain of another channel", kVm, ReplyWith(18, {0, 0, 4, 0, 1}),
         [&](Session& s) { return s.TxGetGainRequest(3, 0, value); }, rc::UnexpectedValue, Requests{{13, 0, 0, 3}}},
        {"gain", kVm, AckAll(),
         [](Session& s) {
             // The gain goes out once, ahead of the channel count, and applies to the whole list:
             // -6 is sent as 0xFF 0xFA, then 2, then channels 1 and 2.
             const uint16_t ch[2] = {1, 2};
             return s.TxGainRequest(ch, 2, 1, 1, -6);
         },
         rc::Success, Requests{{12, 1, 1, 0xFF, 0xFA, 2, 0, 1, 0, 2}}},
        {"gain of 34 channels", kVm, AckAll(),
         [](Session& s) {
             // 34 channels would need 6 + 68 = 74 bytes, so the request is refused whole.
             const auto ch = Range(0, 34);
             return s.TxGainRequest(ch.data(), 34, 0, 0, 0);
         },
         rc::PacketOverflow, {}},
    });
    // The gain is returned as raw 16 bits, so -6 reads as 0xFFFA and a caller must cast it to a
    // signed type. The 1 in the reply for channel 4 must not have replaced it.
    EXPECT_EQ(value, 0xFFFA);

    uint16_t attributes[4] = {};
    // Room of the array on entry, number of values received on return.
    uint8_t attributeCount = 4;
    uint16_t vmValue = 0;
    Run({
        {"system attribute", kVm, ReplyWith(32, {0, 0, 2, 2, 0, 7, 0, 8}),
         [&](Session& s) { return s.TxGetSystemAttributeRequest(2, attributes, attributeCount); }, rc::Success,
         Requests{{21, 0, 0, 2}}},
        {"system attribute kind 2 of another start", kVm, ReplyWith(32, {2, 0, 3, 0}),
         [&](Session& s) { return s.TxGetSystemAttributeKind2Request(2, attributes, attributeCount); },
         rc::UnexpectedValue, Requests{{21, 2, 0, 2}}},
        {"vm value", kVm, ReplyWith(40, {0x12, 0x34}),
         [&](Session& s) { return s.TxGetVMValueRequest(1, 2, 3, 4, vmValue); }, rc::Success,
         Requests{{28, 0, 1, 0, 2, 0, 3, 0, 4}}},
    });
    // The first reply lowered the count from 4 to 2. The second names start 3 instead of the
    // requested 2 and carries a count of 0, which must not be stored.
    EXPECT_EQ(attributeCount, 2);
    EXPECT_EQ(attributes[1], 8);
    EXPECT_EQ(vmValue, 0x1234);
}

// EQ and tone share commands 24 and 25 and differ in the third byte, 1 for EQ and 0 for tone.
// Bands are sent as one run and the values as another, not in pairs. A get reply repeats the
// request's fields and bands before the values, and one that ends before the last value is
// refused.
TEST_F(CorvaneVmRequestTest, ToneAndBalance) {
    uint16_t values[2] = {};
    uint8_t balance[2] = {};
    uint8_t balanceLength = 2;
    const uint8_t bands[2] = {9, 8};
    Run({
        {"set EQ", kVm, AckAll(),
         [&](Session& s) {
             const int16_t v[2] = {-1, 2};
             return s.TxSetEQValuesRequest(1, 0x0203, 2, bands, v);
         },
         rc::Success, Requests{{24, 1, 1, 2, 3, 2, 9, 8, 0xFF, 0xFF, 0, 2}}},
        {"set tone", kVm, AckAll(),
         [&](Session& s) {
             // With a count of 1 only the first band, 9, is sent, although bands holds two.
             const int16_t v[1] = {5};
             return s.TxSetToneValuesRequest(1, 4, 1, bands, v);
         },
         rc::Success, Requests{{24, 1, 0, 0, 4, 1, 9, 0, 5}}},
        {"set tone of 22 values", kVm, AckAll(),
         [&](Session& s) {
             // 6 bytes in front and 3 for each band with its value make 72 bytes for 22 values,
             // which this request refuses.
             const uint8_t d[22] = {};
             const int16_t v[22] = {};
             return s.TxSetToneRequest(0, 0, 0, 22, d, v);
         },
         rc::PacketOverflow, {}},
        {"get EQ", kVm, ReplyWith(37, {1, 1, 0, 4, 2, 9, 8, 0, 7, 0xFF, 0xFE}),
         [&](Session& s) { return s.TxGetEQValuesRequest(1, 4, 2, bands, values); }, rc::Success,
         Requests{{25, 1, 1, 0, 4, 2, 9, 8}}},
        {"get tone: values missing", kVm, ReplyWith(37, {1, 0, 0, 4, 2, 9, 8, 0, 7}),
         [&](Session& s) { return s.TxGetToneValuesRequest(1, 4, 2, bands, values); }, rc::UnexpectedValue,
         Requests{{25, 1, 0, 0, 4, 2, 9, 8}}},
        {"set balance", kVm, AckAll(),
         [](Session& s) {
             const uint8_t d[2] = {5, 6};
             return s.TxSetBalanceRequest(1, 0, 0x0102, 2, d);
         },
         rc::Success, Requests{{26, 1, 0, 1, 2, 2, 5, 6}}},
        {"set balance of 68 bytes", kVm, AckAll(),
         [](Session& s) {
             const uint8_t d[68] = {};
             return s.TxSetBalanceRequest(1, 0, 0, 68, d);
         },
         rc::PacketOverflow, {}},
        {"get balance over the room", kVm, ReplyWith(38, {1, 0, 2, 3, 0xA, 0xB, 0xC}),
         [&](Session& s) { return s.TxGetBalanceRequest(1, 2, balanceLength, balance); }, rc::PacketOverflow,
         Requests{{27, 1, 0, 2}}},
    });
    // A tone value is signed on setting but read back as raw bits, so the reply's 0xFF 0xFE stays
    // 0xFFFE.
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 0xFFFE);
    // The reply held 3 bytes for a room of 2. The call reports PacketOverflow but still fills the
    // array with the first two, unlike an overlong request, which is never cut.
    EXPECT_EQ(balanceLength, 2);
    EXPECT_EQ(Bytes(balance, balance + 2), (Bytes{0xA, 0xB}));
}

// Multi-part reads: the node's parts in turn, the room of the caller's array.
TEST_F(CorvaneVmRequestTest, SwitchListAndAvailablePresetsInParts) {
    // Part from `start`: 33 entries (start+1 .. start+33) while below 60, then 2.
    auto switchList = [](const Bytes& r) {
        // The body is 10, the output in two bytes, then the start in two bytes; with the command
        // at index 16, the start is at 19 and 20.
        const uint16_t start = static_cast<uint16_t>(r[19] << 8 | r[20]);
        const int n = start < 60 ? 33 : 2;
        // Repeats the requested output from the request, then gives the number of entries in this
        // part.
        Bytes d{r[17], r[18], static_cast<uint8_t>(n)};
        // The high byte can stay 0 because the entries used here end at 70.
        for (int i = 1; i <= n; ++i) d.insert(d.end(), {0, static_cast<uint8_t>(start + i)});
        return std::vector<Bytes>{AnswerTo(r, 0, 8, d)};
    };
    uint16_t list[80] = {};
    uint16_t count = 80;
    Run({{"whole list", kVm, switchList, [&](Session& s) { return s.TxGetSwitchListRequest(5, list, count); },
          rc::Success, Requests{{10, 0, 5, 0, 0}, {10, 0, 5, 0, 34}, {10, 0, 5, 0, 68}}}});
    // The next start is the last entry plus one: 1 to 33 leads to 34, 35 to 67 leads to 68, and
    // the part of 2 ends the read. That makes 33 + 33 + 2 = 68 entries. Numbers 34 and 68 are
    // never listed, so the last entry is 70.
    EXPECT_EQ(count, 68);
    EXPECT_EQ(list[67], 70);
    count = 40;
    Run({{"list over the room", kVm, switchList,
          [&](Session& s) { return s.TxGetSwitchListRequest(5, list, count); }, rc::BufferOverflow,
          Requests{{10, 0, 5, 0, 0}, {10, 0, 5, 0, 34}}}});
    // Two parts make 66 entries for a room of 40, so the read stops without a third request and
    // the count stays at the room.
    EXPECT_EQ(count, 40);
    // Start of the wanted part on entry; on return, the start to pass for the following one, here
    // 67 + 1 = 68.
    uint16_t next = 34;
    count = 80;
    Run({{"one part", kVm, switchList,
          [&](Session& s) { return s.TxGetSwitchListPartRequest(5, list, count, next); }, rc::Success,
          Requests{{10, 0, 5, 0, 34}}}});
    EXPECT_EQ(count, 33);
    EXPECT_EQ(next, 68);

    // Presets: two parts of 3, then an empty one.
    auto presets = [](const Bytes& r) {
        // The body is 16, one selector byte, then the start in two bytes, so the start is one
        // index earlier than in the switch list request.
        const uint16_t from = static_cast<uint16_t>(r[18] << 8 | r[19]);
        // The selector is repeated first, and the fourth byte is the number of presets. From 6 on
        // it is 0, the empty part that ends the read.
        Bytes d{r[17], 0, 0, static_cast<uint8_t>(from < 6 ? 3 : 0)};
        for (int i = 0; i < (from < 6 ? 3 : 0); ++i) d.insert(d.end(), {0, static_cast<uint8_t>(from + i)});
        return std::vector<Bytes>{AnswerTo(r, 0, 22, d)};
    };
    uint16_t numbers[8] = {};
    uint16_t numberCount = 8;
    Run({{"available presets", kVm, presets,
          [&](Session& s) { return s.TxGetAvailablePresetsRequest(2, numberCount, numbers); }, rc::Success,
          Requests{{16, 2, 0, 0}, {16, 2, 0, 3}, {16, 2, 0, 6}}}});
    // Parts 0 to 2 and 3 to 5 are joined, and the empty part adds nothing.
    EXPECT_EQ(numberCount, 6);
    EXPECT_EQ(numbers[5], 5);
    numberCount = 4;
    Run({{"presets over the room", kVm, presets,
          [&](Session& s) { return s.TxGetAvailablePresetsRequest(2, numberCount, numbers); }, rc::BufferOverflow,
          Requests{{16, 2, 0, 0}, {16, 2, 0, 3}}}});
    // The second part would bring the total to 6 for a room of 4, so the read ends there and the
    // empty part is never requested.
    EXPECT_EQ(numberCount, 4);
    numberCount = 8;
    Run({{"vm 1 answers in one part", kVm, presets,
          [&](Session& s) { return s.TxGetAvailablePresetsRequest(1, numberCount, numbers); }, rc::Success,
          Requests{{16, 1, 0, 0}}}});
    // This peer would offer 3 to 5 as well, but with selector 1 the read ends after the first
    // part, even though that part isn't empty.
    EXPECT_EQ(numberCount, 3);
}

}  // namespace
}  // namespace ky::test
