/*
 * Builds request payloads and takes the matching replies apart, keeping nothing between calls. The
 * header from SigProcHeader and the payload from NodeStatePayload serve twice: they are sent, then
 * handed to the reply parser, which compares them byte for byte with the start of the answer, so
 * the caller must keep them unchanged until then. A parser checks length and echo before it
 * touches an output. The slot, node-list and node-state parsers then leave the entries to
 * ReadEntries, which bounds the announced count by the bytes received and by the caller's
 * capacity.
 */
#include "NodeRequestCoder.h"

#include "KynetBytes.h"
#include "stack/diag/ResultCode.h"

#include <cstring>

namespace ky {
namespace {

// Copies up to `announced` BE16 entries present from `at`, at most `capacity`.
uint32_t ReadEntries(const uint8_t* data, uint32_t length, uint32_t at, uint32_t announced, uint16_t* out,
                     uint32_t capacity, uint32_t& count) {
    // Comparing first keeps the unsigned subtraction from wrapping when the data ends at or before
    // `at`. An odd last byte is dropped: length 9 with `at` 4 leaves room for 2 entries.
    const uint32_t room = length > at ? (length - at) / 2 : 0;
    uint32_t n = announced < room ? announced : room;
    uint32_t result = rc::Success;
    if (out == nullptr) capacity = 0;
    // Overflow is judged on the entries present, not on those announced: 200 announced, 3 present
    // and a capacity of 4 gives success with count 3. A cut-off list is therefore visible only in
    // the count.
    if (n > capacity) {
        n = capacity;
        result = rc::PacketOverflow;
    }
    for (uint32_t i = 0; i < n; ++i) out[i] = bytes::Get16(data + at + 2 * i);
    count = n;
    return result;
}

}  // namespace

uint32_t NodeRequestCoder::CheckSigProc(uint8_t width, uint8_t count, bool isGet) {
    // The two limits are what WidthAndCount can pack into one byte: three bits of width and five
    // of count.
    if (width > 7 || count > 31) return rc::BadValue;
    const uint32_t bytes = static_cast<uint32_t>(width) * count;
    // The limits differ by direction: width 7 with count 9 is 63 bytes, which a set request
    // carries but a get reply, limited to 61, does not.
    return bytes > (isGet ? kMaxGetValueBytes : kMaxSetValueBytes) ? rc::BadValue : rc::Success;
}

void NodeRequestCoder::SigProcHeader(uint8_t out[kSigProcHeaderSize], uint8_t direction, uint16_t aspi,
                                     uint16_t sigProcID, uint16_t paramID, uint8_t width, uint8_t count) {
    out[0] = direction;
    bytes::Put16(out + 1, aspi);
    bytes::Put16(out + 3, sigProcID);
    bytes::Put16(out + 5, paramID);
    // Width 2 and count 3 pack to 0x43.
    out[7] = WidthAndCount(width, count);
}

uint32_t NodeRequestCoder::ParseSigProcReply(const uint8_t header[kSigProcHeaderSize], uint8_t width, uint8_t count,
                                             const uint8_t* data, uint32_t length, uint8_t* value) {
    const uint32_t bytes = static_cast<uint32_t>(width) * count;
    if (data == nullptr || length < kSigProcHeaderSize + bytes) return rc::UnexpectedValue;
    if (std::memcmp(data, header, kSigProcHeaderSize) != 0) return rc::UnexpectedValue;
    if (bytes > 0) {
        // A null value pointer is an error only when there are bytes to copy.
        if (value == nullptr) return rc::BadValue;
        std::memcpy(value, data + kSigProcHeaderSize, bytes);
    }
    return rc::Success;
}

uint16_t NodeRequestCoder::SlotIDsReplyCode(uint8_t kind) { return kind <= 2 ? static_cast<uint16_t>(10 + kind) : 0; }

uint32_t NodeRequestCoder::ParseSlotIDsReply(const uint8_t* data, uint32_t length, uint16_t* ids, uint32_t capacity,
                                             uint32_t& count) {
    if (data == nullptr || length < 2) return rc::UnexpectedValue;
    return ReadEntries(data, length, 2, data[1], ids, capacity, count);
}

uint32_t NodeRequestCoder::ParseNodeListReply(uint8_t kind, uint16_t start, const uint8_t* data, uint32_t length,
                                              uint16_t* list, uint32_t capacity, uint32_t& count) {
    if (data == nullptr || length < 4 || data[0] != kind || bytes::Get16(data + 2) != start)
        return rc::UnexpectedValue;
    return ReadEntries(data, length, 4, data[1], list, capacity, count);
}

void NodeRequestCoder::NodeStatePayload(uint8_t out[6], uint8_t a, uint8_t stage, uint16_t node, uint16_t d) {
    out[0] = a;
    out[1] = stage;
    bytes::Put16(out + 2, node);
    bytes::Put16(out + 4, d);
}

uint32_t NodeRequestCoder::ParseNodeStateReply(const uint8_t payload[6], const uint8_t* data, uint32_t length,
                                               uint16_t* list, uint32_t capacity, uint32_t& count) {
    if (data == nullptr || length < 7 || std::memcmp(data, payload, 6) != 0) return rc::UnexpectedValue;
    return ReadEntries(data, length, 7, data[6], list, capacity, count);
}

uint32_t NodeRequestCoder::ParseMetricsReply(uint8_t a, const uint8_t* data, uint32_t length, uint16_t values[5]) {
    if (data == nullptr || length < 11 || data[0] != a) return rc::UnexpectedValue;
    for (int i = 0; i < 5; ++i) values[i] = bytes::Get16(data + 1 + 2 * i);
    return rc::Success;
}

uint32_t NodeRequestCoder::ParseHeartbeatReply(const uint8_t* data, uint32_t length, uint16_t* ids, uint8_t* states,
                                               uint32_t capacity, uint32_t& count) {
    // Null data counts as an empty reply and succeeds with count 0, unlike in the other parsers,
    // which reject it.
    if (data == nullptr) length = 0;
    uint32_t n = length / 4;
    uint32_t result = rc::Success;
    if (ids == nullptr || states == nullptr) capacity = 0;
    if (n > capacity) {
        n = capacity;
        result = rc::PacketOverflow;
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Byte 0 of each entry is skipped: 00 01 02 05 gives ID 258 and state 5.
        ids[i] = bytes::Get16(data + 4 * i + 1);
        states[i] = data[4 * i + 3];
    }
    count = n;
    return result;
}

}  // namespace ky
