/*
 * Packs status updates and error records into a CompactRecord, expands them again and compares the
 * result with the original, field by field and entry by entry. Tests fill a Made and hand it to
 * ExpectRoundTrip, which dirties the target buffer first, so an entry that the expansion leaves
 * unwritten shows up as a difference. Hand-picked extremes come first, then 20000 pseudo-random
 * records, and last the records that Keeps refuses, for which Expand gives null.
 */
#include "model/monitor/CompactRecord.h"

#include "AsyncEnumNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <type_traits>

using namespace ky;

namespace {

constexpr size_t kList = CVAsyncUpdate::kListSize;
constexpr size_t kMessage = CVAsyncError::kMsgSize;

// A record built in place, as a decoder or the model makes one.
struct Made {
    CVAsyncHeader header;
    CVAsyncUpdate update;
    CVAsyncError error;
    CVAsyncData data;
    explicit Made(uint32_t type)
    {
        // The pointers lead to members of this same object, so a copied Made would still point
        // into the one it was copied from.
        data.header = &header;
        data.dataType = type;
        data.data = type == StatusUpdate ? static_cast<void*>(&update) : static_cast<void*>(&error);
    }
};

// Every field and every entry of the lists and the message, counts or not.
void ExpectSame(const CVAsyncData& want, const CVAsyncData& got)
{
    // A failed ASSERT leaves the function at once: the header is not dereferenced when null, and
    // the payload is not cast by a type that does not match.
    ASSERT_EQ(got.dataType, want.dataType);
    ASSERT_NE(got.header, nullptr);
    EXPECT_EQ(got.header->to, want.header->to);
    EXPECT_EQ(got.header->from, want.header->from);
    EXPECT_EQ(got.header->msgClass, want.header->msgClass);
    EXPECT_EQ(got.header->version, want.header->version);
    if (want.dataType == StatusUpdate) {
        const auto& a = *static_cast<const CVAsyncUpdate*>(want.data);
        const auto& b = *static_cast<const CVAsyncUpdate*>(got.data);
        EXPECT_EQ(b.to, a.to);
        EXPECT_EQ(b.from, a.from);
        EXPECT_EQ(b.msgClass, a.msgClass);
        EXPECT_EQ(b.version, a.version);
        EXPECT_EQ(b.updateType, a.updateType);
        EXPECT_EQ(b.vm, a.vm);
        EXPECT_EQ(b.gainType, a.gainType);
        EXPECT_EQ(b.gainSetting, a.gainSetting);
        EXPECT_EQ(b.inputCount, a.inputCount);
        EXPECT_EQ(b.outputCount, a.outputCount);
        EXPECT_EQ(b.presetCount, a.presetCount);
        EXPECT_TRUE(std::equal(a.inputs, a.inputs + kList, b.inputs));
        EXPECT_TRUE(std::equal(a.outputs, a.outputs + kList, b.outputs));
        EXPECT_TRUE(std::equal(a.presets, a.presets + kList, b.presets));
    } else {
        const auto& a = *static_cast<const CVAsyncError*>(want.data);
        const auto& b = *static_cast<const CVAsyncError*>(got.data);
        EXPECT_EQ(b.errorType, a.errorType);
        EXPECT_EQ(b.errRefinement, a.errRefinement);
        EXPECT_EQ(b.errClass, a.errClass);
        EXPECT_EQ(b.errCode, a.errCode);
        EXPECT_EQ(b.pduLength, a.pduLength);
        // Compared as raw bytes because the message may hold zeros in the middle; a string
        // comparison would stop at the first one and miss what follows.
        EXPECT_EQ(std::memcmp(a.errMsg, b.errMsg, kMessage), 0);
    }
}

// The buffer a consumer expands into holds what the record before left.
void Dirty(CompactRecord::Expanded& into)
{
    // The filler is not zero, so an entry that should come back as zero is told apart from one
    // that was not written.
    std::fill(into.update.inputs, into.update.inputs + kList, uint16_t(0xBEEF));
    std::fill(into.update.outputs, into.update.outputs + kList, uint16_t(0xBEEF));
    std::fill(into.update.presets, into.update.presets + kList, uint16_t(0xBEEF));
    std::fill(into.error.errMsg, into.error.errMsg + kMessage, char(0x5A));
}

void ExpectRoundTrip(const CVAsyncData& record)
{
    const CompactRecord compact(record);
    CompactRecord::Expanded into;
    Dirty(into);
    const CVAsyncData* back = compact.Expand(into);
    ASSERT_NE(back, nullptr);
    ExpectSame(record, *back);
}

// Every field the record can hold comes back, with lists full, empty, with
// zeros inside, past their counts (a publish text counts bytes, a
// heartbeat's lists hold numbers) and at the extremes of every value; the
// message with bytes after its terminator and no terminator at all.
TEST(CompactRecord, EveryFieldAndEveryEntryComesBack)
{
    {
        Made m(StatusUpdate);
        m.header = {0xFFFFFFFF, 0x80000003, 0xFF, 0x7F};
        m.update.to = 0xFFFFFFFF;
        m.update.from = 1;
        m.update.msgClass = 0x80;
        m.update.version = 0xFF;
        m.update.updateType = 0xFFFFFFFF;
        m.update.vm = 0xFFFF;
        m.update.gainType = 255;
        m.update.gainSetting = -32768;
        // The counts are at the top of their 16 bits while no list entry below is zero: inputs run
        // down from 65535, outputs run up from 1 and presets are all 0x8000.
        m.update.inputCount = m.update.outputCount = m.update.presetCount = 0xFFFF;
        for (size_t i = 0; i < kList; ++i) {
            m.update.inputs[i] = uint16_t(0xFFFF - i);
            m.update.outputs[i] = uint16_t(i + 1);
            m.update.presets[i] = 0x8000;
        }
        SCOPED_TRACE("full lists");
        ExpectRoundTrip(m.data);
    }
    {
        Made m(StatusUpdate);
        m.update.updateType = 13;  // a publish text: its count in bytes, outputs[0..2] past outputCount
        m.update.inputCount = 5;
        // Five bytes cover two and a half 16-bit entries, so inputCount is 5 although only
        // inputs[0..2] are touched.
        std::memcpy(m.update.inputs, "hello", 5);
        // outputs[1] keeps its default between two set entries, so a record cut off at the first
        // zero would lose outputs[2].
        m.update.outputs[0] = 0x0102;
        m.update.outputs[2] = 0x0304;
        SCOPED_TRACE("entries past the counts, zeros inside");
        ExpectRoundTrip(m.data);
    }
    {
        Made m(StatusUpdate);
        SCOPED_TRACE("nothing but defaults");
        ExpectRoundTrip(m.data);
    }
    for (const uint16_t pdu : {uint16_t(0), uint16_t(1), uint16_t(127), uint16_t(128), uint16_t(0xFFFF)}) {
        Made m(ErrorUpdate);
        m.error.errorType = 4;
        m.error.errRefinement = 0xFFFFFFFF;
        m.error.errClass = 7;
        m.error.errCode = 0x80000000;
        m.error.pduLength = pdu;
        std::memset(m.error.errMsg, 0, kMessage);
        // Ten bytes are four of "lost", the zero and five of "after"; the literal's own terminator
        // is not copied, and the bytes behind come from the memset.
        std::memcpy(m.error.errMsg, "lost\0after", 10);
        m.error.errMsg[kMessage - 1] = 'z';  // no terminator at the end
        SCOPED_TRACE("error record, pduLength " + std::to_string(pdu));
        ExpectRoundTrip(m.data);
    }
}

// Records of random fields whose lists and message hold random runs of
// zeros and values, every length from empty to full.
TEST(CompactRecord, RandomRecordsComeBackWhole)
{
    // The seed is fixed and the generator's sequence is laid down by the standard, so the record
    // number in a failure's trace leads to the same record on the next run.
    std::mt19937 random(20261215);
    // Gives 0 to bound - 1, so value(256) covers a whole byte; the bound must not be 0.
    const auto value = [&](uint32_t bound) { return uint32_t(random() % bound); };
    const auto fill = [&](auto* entries, size_t capacity, uint32_t bound) {
        using Entry = std::remove_reference_t<decltype(*entries)>;
        // The + 1 lets the used part reach the full capacity as well as 0.
        const size_t used = value(uint32_t(capacity) + 1);
        // Inside the used part about one entry in three is forced to zero, which makes gaps;
        // behind it everything is zero.
        for (size_t i = 0; i < capacity; ++i) entries[i] = i < used && value(3) != 0 ? Entry(value(bound)) : Entry{};
    };
    for (int n = 0; n < 20000; ++n) {
        // Both payloads are filled below whichever type is drawn, but the record points to just
        // one of them.
        Made m(value(2) == 0 ? StatusUpdate : ErrorUpdate);
        // Braces evaluate their items from left to right, which keeps the order of the draws, and
        // so the records, fixed.
        m.header = {uint32_t(random()), uint32_t(random()), uint8_t(value(256)), uint8_t(value(256))};
        m.update.to = uint32_t(random());
        m.update.from = uint32_t(random());
        m.update.msgClass = uint8_t(value(256));
        m.update.version = uint8_t(value(256));
        m.update.updateType = value(14);
        m.update.vm = value(0x10000);
        m.update.gainType = value(256);
        // The upper half of the range turns negative in the cast: 65535 becomes -1.
        m.update.gainSetting = int16_t(value(0x10000));
        // Reaches kList + 1, so a count may also be one more than the list can hold.
        m.update.inputCount = uint16_t(value(kList + 2));
        m.update.outputCount = uint16_t(value(kList + 2));
        m.update.presetCount = uint16_t(value(kList + 2));
        fill(m.update.inputs, kList, 0x10000);
        fill(m.update.outputs, kList, 0x10000);
        fill(m.update.presets, kList, 0x10000);
        m.error.errorType = value(5);
        m.error.errRefinement = uint32_t(random());
        m.error.errClass = uint32_t(random());
        m.error.errCode = uint32_t(random());
        m.error.pduLength = uint16_t(value(0x10000));
        fill(m.error.errMsg, kMessage, 256);
        SCOPED_TRACE("record " + std::to_string(n));
        ExpectRoundTrip(m.data);
        // Stops at the first record that differs instead of reporting thousands that fail for the
        // same reason.
        if (HasFailure()) break;
    }
}

// Keeps and Expand have to agree. A record without a header, without a payload or of another type
// may still be given to the constructor, and it then expands to null, not to a half-filled record.
TEST(CompactRecord, OnlyRecordsAConsumerCanBeGivenAreKept)
{
    CVAsyncHeader header;
    CVAsyncUpdate update;
    const struct {
        const char* what;
        CVAsyncData record;
        bool kept;
    } cases[] = {
        {"update", {&header, &update, StatusUpdate}, true},
        {"error", {&header, &update, ErrorUpdate}, true},
        {"no header", {nullptr, &update, StatusUpdate}, false},
        {"no payload", {&header, nullptr, StatusUpdate}, false},
        {"unknown data type", {&header, &update, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CompactRecord::Keeps(c.record), c.kept);
        const CompactRecord compact(c.record);
        CompactRecord::Expanded into;
        EXPECT_EQ(compact.Expand(into) != nullptr, c.kept);
    }
}

} // namespace
