#pragma once
// Bytes of the node requests for model definition, name space, presets and
// node values (command set 1): the fixed payloads and the reply parsers. The
// parsers read only the bytes received (at most 69), write no more than the
// caller's room, and change no output when they fail.
//
// Results: 0xFF000000 success; 0xFF028004 a reply that does not echo the
// request or is too short for its fixed fields; the overflow codes named at
// each parser. Pure functions, any thread.
#include <cstdint>

namespace ky {

class ModelRequestCoder {
public:
    static constexpr uint32_t kMaxPayload = 89 - 18;
    static constexpr uint32_t kDefineVMSize = 47;
    static constexpr uint32_t kMaxDefineListEntries = (kMaxPayload - 6) / 2;
    static constexpr uint32_t kSendListPart = 33;
    static constexpr uint32_t kMaxPresetPairs = 16;
    static constexpr uint32_t kPresetPartPairs = 15;
    // A name-space text with its zero behind the 5-byte head.
    static constexpr uint32_t kMaxNamespaceText = kMaxPayload - 5 - 1;
    static constexpr uint32_t kMaxCommand27Data = kMaxPayload - 11;
    static constexpr uint32_t kMaxNodeBlock = kMaxPayload - 4;
    // What a reply brings back behind a 4-byte echo.
    static constexpr uint32_t kMaxNodeBlockRead = 69 - 4;
    static constexpr uint32_t kMaxTextParts = 255;

    // The 47 bytes of command 0.
    static void DefineVMPayload(uint8_t out[kDefineVMSize], uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                                uint16_t e, uint16_t f, uint8_t flags, uint32_t id, const char* name);

    // Reply 17: the text from offset 5, up to its zero or the end of the
    // data, at most `size` bytes; terminated when shorter than `size`.
    static uint32_t ParseNamespaceText(const uint8_t* data, uint32_t length, char* text, uint32_t size);
    // Reply 6: BE16 at 2, 4, 6, 8, 14; byte 16; BE32 at 17; the name from 21
    // (up to its zero or the data's end, cut to capacity - 1, terminated).
    static uint32_t ParseMatrixInfo(const uint8_t* data, uint32_t length, uint16_t values[5], uint8_t& flags,
                                    uint32_t& id, char* name, uint32_t capacity);
    // Reply 19/20: BE16 at 0 = a, at 2 = b, count = byte 5, entries from 6.
    // More than the room: the room is filled, 0xFF020006; fewer: 0xFF020007.
    static uint32_t ParseGlobalPreset(uint16_t a, uint16_t b, const uint8_t* data, uint32_t length, uint16_t* list,
                                      uint32_t room, uint32_t& count);
    // Reply 21: byte 0 = number; a = BE16 at 5, b = BE16 at 1, c = byte 3,
    // d = byte 4, e = BE32 at 7.
    static uint32_t ParseLocalPresetInfo(uint8_t number, const uint8_t* data, uint32_t length, uint16_t& a,
                                         uint16_t& b, uint8_t& c, uint8_t& d, uint32_t& e);
    // Reply 23: vm and preset echoed at 0 and 2, n = byte 6 pairs, values
    // from 9. Writes at most roomPairs pairs; n = the pairs the part holds.
    static uint32_t ParseLocalPresetPart(uint16_t vm, uint16_t preset, const uint8_t* data, uint32_t length,
                                         uint16_t* pairs, uint32_t roomPairs, uint32_t& written, uint32_t& n);
    // Reply 25: BE16 at 0 = a, byte 2 = b, low bit of byte 5 = d; e = byte 5
    // >> 1; count = byte 6 (more than the room: 0xFF020006); f, g, h = BE16
    // at 7, 9, 11; count bytes from 13.
    static uint32_t ParseNodeRecord(uint16_t a, uint8_t b, uint8_t d, const uint8_t* data, uint32_t length,
                                    uint8_t& e, uint32_t room, uint32_t& count, uint16_t& f, uint16_t& g,
                                    uint16_t& h, uint8_t* out);
    // Reply 30: byte 0 = 1, byte 1 = index, value = BE32 at 2.
    static uint32_t ParseNodeValue(uint8_t index, const uint8_t* data, uint32_t length, uint32_t& value);
    // Reply 31: the 4 payload bytes echoed, then `want` bytes.
    static uint32_t ParseNodeBlock(const uint8_t payload[4], const uint8_t* data, uint32_t length, uint8_t* out,
                                   uint32_t want);
    // Reply 35: BE16 at 0 = a, count = byte 2, count bytes from 3 (more than
    // the room: 0xFF020006, nothing written).
    static uint32_t ParseNodeBytes(uint16_t a, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t room,
                                   uint32_t& count);
    // One part of reply 39: a, b, BE16 c echoed at 0-3, BE16 index at 4, BE16
    // total at 6, the text from 8 without the part's last byte (its zero).
    static uint32_t ParseNodeTextPart(uint8_t a, uint8_t b, uint16_t c, const uint8_t* data, uint32_t length,
                                      uint16_t& index, uint16_t& total, const uint8_t*& text, uint32_t& textLength);
};

}  // namespace ky
