/*
 * Encodes one definition payload and decodes reply payloads, working only on the arguments. The
 * parsers check the minimum length, and most also compare echoed request fields, before they write
 * any output; a mismatch gives UnexpectedValue. Counts found in a reply are cut to the bytes that
 * are really there. When the caller's room is too small, the preset parsers store what fits, while
 * the node parsers refuse and store nothing.
 */
#include "ModelRequestCoder.h"

#include "KynetBytes.h"
#include "stack/diag/ResultCode.h"

#include <cstring>

namespace ky {

using bytes::Get16;

void ModelRequestCoder::DefineVMPayload(uint8_t out[kDefineVMSize], uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                                        uint16_t e, uint16_t f, uint8_t flags, uint32_t id, const char* name) {
    // Clears the bytes no field covers, such as 10 to 13, and pads a short name with zeros.
    std::memset(out, 0, kDefineVMSize);
    bytes::Put16(out, a);
    bytes::Put16(out + 2, b);
    bytes::Put16(out + 4, c);
    bytes::Put16(out + 6, d);
    bytes::Put16(out + 8, e);
    bytes::Put16(out + 14, f);
    out[16] = flags;
    bytes::Put32(out + 17, id);
    // The name field is bytes 23 to 46. Up to 24 characters are copied, but byte 46 is then set to
    // 0, so at most 23 remain.
    if (name != nullptr) std::memcpy(out + 23, name, strnlen(name, 24));
    out[46] = 0;
}

// Copies the text from byte 5 up to a zero, the end of the reply or the end of the room. The
// closing zero is added only if room is left: 8 characters in a size of 8 have none.
uint32_t ModelRequestCoder::ParseNamespaceText(const uint8_t* data, uint32_t length, char* text, uint32_t size) {
    if (data == nullptr || length < 5) return rc::UnexpectedValue;
    if (size > 0 && text == nullptr) return rc::BadValue;
    const uint8_t* from = data + 5;
    uint32_t n = 0;
    while (n < length - 5 && n < size && from[n] != 0) ++n;
    if (n > 0) std::memcpy(text, from, n);
    if (n < size) text[n] = 0;
    return rc::Success;
}

// Both values and name may be null to skip them. The name is cut to capacity - 1 characters and
// always closed with a zero.
uint32_t ModelRequestCoder::ParseMatrixInfo(const uint8_t* data, uint32_t length, uint16_t values[5], uint8_t& flags,
                                            uint32_t& id, char* name, uint32_t capacity) {
    if (data == nullptr || length < 21) return rc::UnexpectedValue;
    static const int kAt[5] = {2, 4, 6, 8, 14};
    if (values != nullptr)
        for (int i = 0; i < 5; ++i) values[i] = Get16(data + kAt[i]);
    flags = data[16];
    id = bytes::Get32(data + 17);
    if (name != nullptr && capacity > 0) {
        uint32_t n = 0;
        while (21 + n < length && n + 1 < capacity && data[21 + n] != 0) ++n;
        if (n > 0) std::memcpy(name, data + 21, n);
        name[n] = 0;
    }
    return rc::Success;
}

// Returns Success only if the list fills the room exactly. With room 8 and 5 entries, count is 5
// and the result is BufferUnderflow; with room 3, count is 3 and the result is BufferOverflow.
uint32_t ModelRequestCoder::ParseGlobalPreset(uint16_t a, uint16_t b, const uint8_t* data, uint32_t length,
                                              uint16_t* list, uint32_t room, uint32_t& count) {
    if (data == nullptr || length < 6 || Get16(data) != a || Get16(data + 2) != b) return rc::UnexpectedValue;
    const uint32_t present = (length - 6) / 2;
    const uint32_t n = data[5] < present ? data[5] : present;
    if (list == nullptr) room = 0;
    const uint32_t take = n < room ? n : room;
    for (uint32_t i = 0; i < take; ++i) list[i] = Get16(data + 6 + 2 * i);
    count = take;
    if (n > room) return rc::BufferOverflow;
    return n < room ? rc::BufferUnderflow : rc::Success;
}

// The outputs are not in wire order: b is at byte 1 and a at byte 5.
uint32_t ModelRequestCoder::ParseLocalPresetInfo(uint8_t number, const uint8_t* data, uint32_t length, uint16_t& a,
                                                 uint16_t& b, uint8_t& c, uint8_t& d, uint32_t& e) {
    if (data == nullptr || length < 11 || data[0] != number) return rc::UnexpectedValue;
    a = Get16(data + 5);
    b = Get16(data + 1);
    c = data[3];
    d = data[4];
    e = bytes::Get32(data + 7);
    return rc::Success;
}

uint32_t ModelRequestCoder::ParseLocalPresetPart(uint16_t vm, uint16_t preset, const uint8_t* data, uint32_t length,
                                                 uint16_t* pairs, uint32_t roomPairs, uint32_t& written,
                                                 uint32_t& n) {
    if (data == nullptr || length < 9 || Get16(data) != vm || Get16(data + 2) != preset) return rc::UnexpectedValue;
    // A pair takes 4 bytes, so a reply of 21 bytes holds 3; if byte 6 claims 5, n is still 3.
    const uint32_t present = (length - 9) / 4;
    n = data[6] < present ? data[6] : present;
    if (pairs == nullptr) roomPairs = 0;
    const uint32_t take = n < roomPairs ? n : roomPairs;
    for (uint32_t i = 0; i < 2 * take; ++i) pairs[i] = Get16(data + 9 + 2 * i);
    written = take;
    return take < n ? rc::PacketOverflow : rc::Success;
}

// Byte 5 holds two fields: bit 0 must equal d and the upper seven bits become e. 0x0B matches d =
// 1 and gives e = 5.
uint32_t ModelRequestCoder::ParseNodeRecord(uint16_t a, uint8_t b, uint8_t d, const uint8_t* data, uint32_t length,
                                            uint8_t& e, uint32_t room, uint32_t& count, uint16_t& f, uint16_t& g,
                                            uint16_t& h, uint8_t* out) {
    if (data == nullptr || length < 13 || Get16(data) != a || data[2] != b || (data[5] & 1) != d)
        return rc::UnexpectedValue;
    const uint32_t n = data[6] < length - 13 ? data[6] : length - 13;
    if (out == nullptr) room = 0;
    // Tested before any output is set, so a record that is too long changes nothing.
    if (n > room) return rc::BufferOverflow;
    e = static_cast<uint8_t>(data[5] >> 1);
    f = Get16(data + 7);
    g = Get16(data + 9);
    h = Get16(data + 11);
    if (n > 0) std::memcpy(out, data + 13, n);
    count = n;
    return rc::Success;
}

uint32_t ModelRequestCoder::ParseNodeValue(uint8_t index, const uint8_t* data, uint32_t length, uint32_t& value) {
    if (data == nullptr || length < 6 || data[0] != 1 || data[1] != index) return rc::UnexpectedValue;
    value = bytes::Get32(data + 2);
    return rc::Success;
}

// The reply must repeat the four request bytes, followed by at least want bytes; out needs room
// for want.
uint32_t ModelRequestCoder::ParseNodeBlock(const uint8_t payload[4], const uint8_t* data, uint32_t length,
                                           uint8_t* out, uint32_t want) {
    if (data == nullptr || length < 4 + want || std::memcmp(data, payload, 4) != 0) return rc::UnexpectedValue;
    if (want > 0) std::memcpy(out, data + 4, want);
    return rc::Success;
}

uint32_t ModelRequestCoder::ParseNodeBytes(uint16_t a, const uint8_t* data, uint32_t length, uint8_t* out,
                                           uint32_t room, uint32_t& count) {
    if (data == nullptr || length < 3 || Get16(data) != a) return rc::UnexpectedValue;
    const uint32_t n = data[2] < length - 3 ? data[2] : length - 3;
    if (out == nullptr) room = 0;
    if (n > room) return rc::BufferOverflow;
    if (n > 0) std::memcpy(out, data + 3, n);
    count = n;
    return rc::Success;
}

// Hands out a pointer into the reply instead of a copy, so text is valid only as long as data is.
uint32_t ModelRequestCoder::ParseNodeTextPart(uint8_t a, uint8_t b, uint16_t c, const uint8_t* data, uint32_t length,
                                              uint16_t& index, uint16_t& total, const uint8_t*& text,
                                              uint32_t& textLength) {
    if (data == nullptr || length < 8 || data[0] != a || data[1] != b || Get16(data + 2) != c)
        return rc::UnexpectedValue;
    index = Get16(data + 4);
    total = Get16(data + 6);
    text = data + 8;
    // The last byte is not counted as text: a reply of 20 bytes gives 11, from byte 8 to 18.
    // Lengths 8 and 9 give 0.
    textLength = length > 9 ? length - 9 : 0;
    return rc::Success;
}

}  // namespace ky
