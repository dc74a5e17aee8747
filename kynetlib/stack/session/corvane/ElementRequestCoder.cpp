/*
 * Takes element-property replies apart in two steps. ParseElementReply checks that the reply
 * echoes the requested table and item and yields the bytes behind them; the parser for that table
 * then reads its fields from those bytes. The value is a pointer into the reply, not a copy, so
 * the reply buffer must outlive the second step.
 */
#include "ElementRequestCoder.h"

#include "KynetBytes.h"
#include "stack/diag/ResultCode.h"

#include <cstring>

namespace ky {

using bytes::Get16;

uint32_t ElementRequestCoder::ParseElementReply(uint16_t table, uint16_t item, const uint8_t* data, uint32_t length,
                                                const uint8_t*& value, uint32_t& valueLength) {
    // The length test must come before the Get16 calls. A reply of exactly 4 bytes succeeds with
    // an empty value, which the table parsers then refuse.
    if (data == nullptr || length < 4 || Get16(data) != table || Get16(data + 2) != item) return rc::UnexpectedValue;
    value = data + 4;
    valueLength = length - 4;
    return rc::Success;
}

uint32_t ElementRequestCoder::ParseTable0Entry(uint8_t flag, const uint8_t* value, uint32_t length, uint16_t& a,
                                               uint8_t& c, uint16_t& b) {
    if (value == nullptr || length < 6 || value[0] != flag) return rc::UnexpectedValue;
    a = Get16(value + 1);
    b = Get16(value + 3);
    c = value[5];
    return rc::Success;
}

uint32_t ElementRequestCoder::ParseTable1List(const uint8_t* value, uint32_t length, uint32_t* values, uint32_t room,
                                              uint32_t& n) {
    if (value == nullptr || length < 1) return rc::UnexpectedValue;
    const uint32_t present = (length - 1) / 4;
    // Only a lack of room counts as overflow, not a list cut by the packet: with 5 announced in 13
    // bytes, 3 are present; room for 3 gives success, room for 2 gives BufferOverflow with n = 2.
    const uint32_t announced = value[0] < present ? value[0] : present;
    if (values == nullptr) room = 0;
    const uint32_t take = announced < room ? announced : room;
    for (uint32_t i = 0; i < take; ++i) values[i] = bytes::Get32(value + 1 + 4 * i);
    n = take;
    return take < announced ? rc::BufferOverflow : rc::Success;
}

uint32_t ElementRequestCoder::ParseTable2Entry(const uint8_t* value, uint32_t length, uint16_t& a, uint8_t& b) {
    if (value == nullptr || length < 3) return rc::UnexpectedValue;
    a = Get16(value);
    b = value[2];
    return rc::Success;
}

uint32_t ElementRequestCoder::ParseTable3Property(const uint8_t* value, uint32_t length, uint8_t& property,
                                                  uint8_t out[kTable3ValueSize]) {
    if (value == nullptr || length < 1) return rc::UnexpectedValue;
    const uint8_t p = value[0];
    // The 16-bit fields of each property, counted from the byte after it.
    static const int kFields[4][2] = {{-1, -1}, {1, 3}, {0, 2}, {0, -1}};
    // Property 1 has a field at 3, so it needs 5 bytes behind the property byte; property 0 has
    // none and may be empty.
    if (p <= 3) {
        for (int at : kFields[p])
            if (at >= 0 && static_cast<uint32_t>(at) + 2 > length - 1) return rc::UnexpectedValue;
    }
    uint8_t copy[kTable3ValueSize] = {};
    uint32_t n = length - 1;
    if (n > kTable3ValueSize) n = kTable3ValueSize;
    std::memcpy(copy, value + 1, n);
    if (p <= 3) {
        for (int at : kFields[p]) {
            if (at < 0) continue;
            // Copied by memcpy because a field can start at an odd offset.
            const uint16_t host = Get16(copy + at);
            std::memcpy(copy + at, &host, sizeof host);
        }
    }
    std::memcpy(out, copy, kTable3ValueSize);
    property = p;
    // For a property above 3, `property` is set too, although the result is an error.
    return p <= 3 ? rc::Success : rc::UnexpectedValue;
}

}  // namespace ky
