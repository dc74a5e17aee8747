#pragma once
// Bytes of the element-property requests (command set 0): the reply of a
// property read and the typed values of tables 0 to 3. The parsers read only
// the bytes received (a reply carries at most 69 data bytes), write no more
// than the caller's room, and change no output when they fail.
//
// Results: 0xFF000000 success; 0xFF028004 a reply that does not echo the
// request or is too short for its fields; 0xFF020006 more entries than the
// room (the room is filled). Pure functions, any thread.
#include <cstdint>

namespace ky {

class ElementRequestCoder {
public:
    // What an extended request carries behind its 18-byte head.
    static constexpr uint32_t kMaxPayload = 89 - 18;
    // Behind the BE16 table and item.
    static constexpr uint32_t kMaxPropertyData = kMaxPayload - 4;
    // Values of a table-1 list that fit one packet (count byte, BE32 each).
    static constexpr uint32_t kMaxTable1Values = (kMaxPropertyData - 1) / 4;
    static constexpr uint32_t kResultSize = 69;
    static constexpr uint32_t kTable3ValueSize = 73;
    // A message text with its terminating zero must stay below 59 bytes.
    static constexpr uint32_t kMaxMessageText = 57;

    // Reply 26: BE16 table at 0, BE16 item at 2; the value is what follows.
    static uint32_t ParseElementReply(uint16_t table, uint16_t item, const uint8_t* data, uint32_t length,
                                      const uint8_t*& value, uint32_t& valueLength);
    // Table 0: byte 0 = flag, a = BE16 at 1, b = BE16 at 3, c = byte 5.
    static uint32_t ParseTable0Entry(uint8_t flag, const uint8_t* value, uint32_t length, uint16_t& a, uint8_t& c,
                                     uint16_t& b);
    // Table 1: n = byte 0, n BE32 values from 1.
    static uint32_t ParseTable1List(const uint8_t* value, uint32_t length, uint32_t* values, uint32_t room,
                                    uint32_t& n);
    // Table 2: a = BE16 at 0, b = byte 2.
    static uint32_t ParseTable2Entry(const uint8_t* value, uint32_t length, uint16_t& a, uint8_t& b);
    // Table 3: property = byte 0; the bytes after it go to `out` (73 bytes,
    // zero-filled) with the property's 16-bit fields in host order. A
    // property above 3: 0xFF028004, `out` still filled.
    static uint32_t ParseTable3Property(const uint8_t* value, uint32_t length, uint8_t& property,
                                       uint8_t out[kTable3ValueSize]);
};

}  // namespace ky
