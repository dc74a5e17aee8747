/*
 * Copies, clones and compares the asynchronous records. Assign and the equality operators treat
 * only the counted part of a list or message as content and clamp that count to the array, so
 * entries behind it are neither copied nor compared. CVAsyncDataClone instead duplicates whole
 * records through their copy constructors. Comparing envelopes checks the headers and dataType
 * first, because dataType decides which record the untyped payload pointer is cast to.
 */
#include "AsyncRecordOps.h"

#include "AsyncEnumNames.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Limits only how far an array is followed; the count field itself is copied as it stands. A count
// of 200 stays 200 in the target, but 128 entries are copied.
size_t Bounded(uint16_t count) { return std::min<size_t>(count, CVAsyncUpdate::kListSize); }
size_t BoundedMsg(uint16_t length) { return std::min<size_t>(length, CVAsyncError::kMsgSize); }

// Takes one count for both lists, so callers must have found the two counts equal first.
bool SameList(const uint16_t* a, const uint16_t* b, uint16_t count) {
    return std::equal(a, a + Bounded(count), b);
}

}  // namespace

namespace ky {

void Assign(CVAsyncUpdate& t, const CVAsyncUpdate& s) {
    if (&t == &s) return;
    t.to = s.to;
    t.from = s.from;
    t.msgClass = s.msgClass;
    t.version = s.version;
    t.updateType = s.updateType;
    t.vm = s.vm;
    t.gainType = s.gainType;
    t.gainSetting = s.gainSetting;
    t.inputCount = s.inputCount;
    t.outputCount = s.outputCount;
    t.presetCount = s.presetCount;
    // Target entries behind the copied count keep their old values.
    std::copy_n(s.inputs, Bounded(s.inputCount), t.inputs);
    std::copy_n(s.outputs, Bounded(s.outputCount), t.outputs);
    std::copy_n(s.presets, Bounded(s.presetCount), t.presets);
}

void Assign(CVAsyncError& t, const CVAsyncError& s) {
    // Besides saving work, this keeps memcpy from being called on overlapping memory.
    if (&t == &s) return;
    t.errorType = s.errorType;
    t.errRefinement = s.errRefinement;
    t.errClass = s.errClass;
    t.errCode = s.errCode;
    t.pduLength = s.pduLength;
    std::memcpy(t.errMsg, s.errMsg, BoundedMsg(s.pduLength));
    // A length of 5 puts the terminator at index 5. From 128 on the array is full and has no room
    // for one, so readers must bound their scan.
    if (s.pduLength > 0 && s.pduLength < CVAsyncError::kMsgSize) t.errMsg[s.pduLength] = 0;
}

CVAsyncData* CVAsyncDataClone(const CVAsyncData& data) {
    if (data.header == nullptr || data.data == nullptr) return nullptr;
    // The payload is an untyped pointer, so a type without a known record has to be refused before
    // the casts below.
    if (data.dataType != StatusUpdate && data.dataType != ErrorUpdate) return nullptr;
    // The payload is allocated last. If that fails, the two unique_ptrs free the header and
    // envelope; after it, nothing can throw, so the raw pointer needs no guard.
    auto header = std::make_unique<CVAsyncHeader>(*data.header);
    auto envelope = std::make_unique<CVAsyncData>();
    if (data.dataType == StatusUpdate)
        envelope->data = new CVAsyncUpdate(*static_cast<const CVAsyncUpdate*>(data.data));
    else
        envelope->data = new CVAsyncError(*static_cast<const CVAsyncError*>(data.data));
    envelope->header = header.release();
    envelope->dataType = data.dataType;
    return envelope.release();
}

}  // namespace ky

bool operator==(const CVAsyncUpdate& a, const CVAsyncUpdate& b) {
    // The counts are compared ahead of the lists, and && stops at the first difference, which
    // gives SameList the equal counts it needs.
    return a.to == b.to && a.from == b.from && a.msgClass == b.msgClass && a.version == b.version &&
           a.updateType == b.updateType && a.vm == b.vm && a.gainType == b.gainType &&
           a.gainSetting == b.gainSetting && a.inputCount == b.inputCount && a.outputCount == b.outputCount &&
           a.presetCount == b.presetCount && SameList(a.inputs, b.inputs, a.inputCount) &&
           SameList(a.outputs, b.outputs, a.outputCount) && SameList(a.presets, b.presets, a.presetCount);
}

bool operator!=(const CVAsyncUpdate& a, const CVAsyncUpdate& b) { return !(a == b); }

bool operator==(const CVAsyncError& a, const CVAsyncError& b) {
    return a.errRefinement == b.errRefinement && a.errClass == b.errClass && a.errCode == b.errCode &&
           a.pduLength == b.pduLength && a.errorType == b.errorType &&
           std::memcmp(a.errMsg, b.errMsg, BoundedMsg(a.pduLength)) == 0;
}

bool operator!=(const CVAsyncError& a, const CVAsyncError& b) { return !(a == b); }

bool operator==(const CVAsyncData& a, const CVAsyncData& b) {
    // An envelope lacking a header or payload equals nothing, not even itself.
    if (a.header == nullptr || b.header == nullptr || a.data == nullptr || b.data == nullptr) return false;
    if (a.header->from != b.header->from || a.header->to != b.header->to ||
        a.header->msgClass != b.header->msgClass || a.header->version != b.header->version ||
        a.dataType != b.dataType)
        return false;
    if (a.dataType == StatusUpdate)
        return *static_cast<const CVAsyncUpdate*>(a.data) == *static_cast<const CVAsyncUpdate*>(b.data);
    if (a.dataType == ErrorUpdate)
        return *static_cast<const CVAsyncError*>(a.data) == *static_cast<const CVAsyncError*>(b.data);
    return false;
}

bool operator!=(const CVAsyncData& a, const CVAsyncData& b) { return !(a == b); }
