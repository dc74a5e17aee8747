/*
 * Writes the two-count list payload and reads the replies of the virtual-matrix requests, without
 * state of its own. Most parsers match the echoed request fields first, then read values at fixed
 * offsets or a list whose announced count Present cuts to the bytes received. The two part parsers
 * report the entries a part holds apart from the entries written, so a caller gathering several
 * parts can tell a full buffer from a short part. What happens when the room is too small differs
 * by parser: some fill it, ParseSystemAttributeReply writes nothing.
 */
#include "VmRequestCoder.h"

#include "KynetBytes.h"
#include "stack/diag/ResultCode.h"

#include <cstring>

namespace ky {
namespace {

using bytes::Get16;

// Entries announced at `at`-1 ... : the BE16 entries present from `at`.
uint32_t Present(uint32_t announced, uint32_t length, uint32_t at) {
    // Without the comparison a length below `at` would wrap to a huge room. With length 8, `at` 3
    // and 40 announced, the result is 2 and the odd byte is left out.
    const uint32_t room = length > at ? (length - at) / 2 : 0;
    return announced < room ? announced : room;
}

}  // namespace

// Has no size argument: `out` must hold 4 + 2 x (inputs + outputs) bytes, so 2 inputs and 1 output
// take 10. Keeping the sum within kMaxListEntries (34) is up to the caller.
uint32_t VmRequestCoder::CountHeaderList(uint8_t* out, const uint16_t* inputs, uint16_t inputCount,
                                         const uint16_t* outputs, uint16_t outputCount) {
    bytes::Put16(out, inputCount);
    bytes::Put16(out + 2, outputCount);
    uint32_t at = 4;
    for (uint16_t i = 0; i < inputCount; ++i, at += 2) bytes::Put16(out + at, inputs[i]);
    for (uint16_t i = 0; i < outputCount; ++i, at += 2) bytes::Put16(out + at, outputs[i]);
    return at;
}

uint32_t VmRequestCoder::ParseStatusReply(uint16_t output, const uint8_t* data, uint32_t length, uint16_t& input) {
    if (data == nullptr || length < 5 || data[0] != 1) return rc::UnexpectedValue;
    // The protocol writes the output big-endian; peers that echo it low byte
    // first are accepted too.
    const uint16_t echoed = Get16(data + 3);
    // For output 0x0102 both 01 02 and 02 01 at bytes 3-4 match.
    const uint16_t swapped = static_cast<uint16_t>(data[4] << 8 | data[3]);
    if (echoed != output && swapped != output) return rc::UnexpectedValue;
    input = Get16(data + 1);
    return rc::Success;
}

uint32_t VmRequestCoder::ParseSwitchListPart(uint16_t input, const uint8_t* data, uint32_t length, uint16_t* list,
                                             uint32_t room, uint32_t& written, uint32_t& n, uint16_t& last) {
    if (data == nullptr || length < 3 || Get16(data) != input) return rc::UnexpectedValue;
    n = Present(data[2], length, 3);
    // A null list means no room, so a call can still learn `n` and `last`, though it returns
    // BufferOverflow if the part holds entries.
    if (list == nullptr) room = 0;
    const uint32_t take = n < room ? n : room;
    for (uint32_t i = 0; i < take; ++i) list[i] = Get16(data + 3 + 2 * i);
    written = take;
    // Taken from the part itself, not from `list`, so it is the final entry even when the room was
    // too small to store it. An empty part leaves the caller's earlier value in place.
    if (n > 0) last = Get16(data + 3 + 2 * (n - 1));
    return take < n ? rc::BufferOverflow : rc::Success;
}

uint32_t VmRequestCoder::ParseGainReply(uint8_t channelType, uint16_t channel, const uint8_t* data, uint32_t length,
                                        uint16_t& value) {
    if (data == nullptr || length < 5 || data[0] != channelType || Get16(data + 1) != channel)
        return rc::UnexpectedValue;
    value = Get16(data + 3);
    return rc::Success;
}

uint32_t VmRequestCoder::ParseAvailablePresetsPart(uint8_t vm, const uint8_t* data, uint32_t length,
                                                   uint16_t* presets, uint32_t room, uint32_t& written,
                                                   uint32_t& n) {
    if (data == nullptr || length < 4 || data[0] != vm) return rc::UnexpectedValue;
    // Only byte 0 is matched; bytes 1 and 2 are passed over without a check.
    n = Present(data[3], length, 4);
    if (presets == nullptr) room = 0;
    const uint32_t take = n < room ? n : room;
    for (uint32_t i = 0; i < take; ++i) presets[i] = Get16(data + 4 + 2 * i);
    written = take;
    return take < n ? rc::BufferOverflow : rc::Success;
}

uint32_t VmRequestCoder::ParseSystemAttributeReply(uint8_t kind, uint16_t a, const uint8_t* data, uint32_t length,
                                                   uint16_t* list, uint32_t room, uint32_t& count) {
    if (data == nullptr || length < 4 || data[0] != kind || Get16(data + 1) != a) return rc::UnexpectedValue;
    const uint32_t n = Present(data[3], length, 4);
    if (list == nullptr) room = 0;
    // Tested before the first write, so an overflow leaves both `list` and `count` as they were.
    if (n > room) return rc::BufferOverflow;
    for (uint32_t i = 0; i < n; ++i) list[i] = Get16(data + 4 + 2 * i);
    count = n;
    return rc::Success;
}

uint32_t VmRequestCoder::ParseToneReply(uint8_t a, uint8_t kind, uint16_t b, uint8_t count, const uint8_t* data,
                                        uint32_t length, uint16_t* values) {
    // The values start behind one extra byte per value, which is skipped: with count 3 they begin
    // at 8 and the reply needs at least 14 bytes.
    const uint32_t at = 5u + count;
    if (data == nullptr || length < at + 2u * count) return rc::UnexpectedValue;
    if (data[0] != a || data[1] != kind || Get16(data + 2) != b || data[4] != count) return rc::UnexpectedValue;
    if (count > 0 && values == nullptr) return rc::BadValue;
    for (uint32_t i = 0; i < count; ++i) values[i] = Get16(data + at + 2 * i);
    return rc::Success;
}

uint32_t VmRequestCoder::ParseBalanceReply(uint8_t a, uint16_t b, const uint8_t* data, uint32_t length,
                                           uint8_t* out, uint32_t room, uint32_t& n) {
    if (data == nullptr || length < 4 || data[0] != a || Get16(data + 1) != b) return rc::UnexpectedValue;
    // Cannot wrap, since the length was checked to be at least 4. Entries are single bytes here,
    // so the halving done in Present does not apply.
    uint32_t present = length - 4;
    if (data[3] < present) present = data[3];
    if (out == nullptr) room = 0;
    const uint32_t take = present < room ? present : room;
    if (take > 0) std::memcpy(out, data + 4, take);
    n = take;
    // Overflow has its own code here, PacketOverflow, where the other list parsers return
    // BufferOverflow; `n` is the number of bytes copied.
    return take < present ? rc::PacketOverflow : rc::Success;
}

// The reply carries no echo to compare, so a wrong reply of two or more bytes cannot be told from
// the right one; matching it to the request is the caller's task.
uint32_t VmRequestCoder::ParseVMValueReply(const uint8_t* data, uint32_t length, uint16_t& value) {
    if (data == nullptr || length < 2) return rc::UnexpectedValue;
    value = Get16(data);
    return rc::Success;
}

}  // namespace ky
