#pragma once
// Bytes of the virtual-matrix requests (basic commands): the count-header
// lists and the reply parsers. The parsers read only the `length` bytes they
// are given, write no more entries than the caller's room, and change no
// output when they fail.
//
// Results: 0xFF000000 success; 0xFF028004 a reply that does not echo the
// request or is too short for its fixed fields; the overflow code named at
// each parser when the reply holds more than the room. Pure functions, any thread.
#include <cstdint>

namespace ky {

class VmRequestCoder {
public:
    // What a basic request carries behind its 17-byte head (89 bytes at most).
    static constexpr uint32_t kMaxPayload = 89 - 17;
    // Entries of a count-header list that fit one packet (4-byte header).
    static constexpr uint32_t kMaxListEntries = (kMaxPayload - 4) / 2;
    // Channels of a gain request that fit (5-byte header).
    static constexpr uint32_t kMaxGainChannels = (kMaxPayload - 5) / 2;
    static constexpr uint32_t kMaxSwitchEntries = 32;
    static constexpr uint32_t kSwitchBlock = 31;
    static constexpr uint32_t kMaxToneValues = 21;
    static constexpr uint32_t kMaxBalanceBytes = kMaxPayload - 5;
    static constexpr uint32_t kSwitchListPart = 33;
    static constexpr uint16_t kMaxGlobalPreset = 63;

    // Count header (BE16 inputs, BE16 outputs), the inputs, the outputs; returns its length.
    static uint32_t CountHeaderList(uint8_t* out, const uint16_t* inputs, uint16_t inputCount,
                                    const uint16_t* outputs, uint16_t outputCount);

    // Reply 4: byte 0 = 1, the output echoed at 3-4 (either byte order), input = BE16 at 1.
    static uint32_t ParseStatusReply(uint16_t output, const uint8_t* data, uint32_t length, uint16_t& input);
    // Reply 8: BE16 at 0 = input, n = byte 2, entries from 3. Writes at most
    // `room` entries; n = the entries the part holds (present bytes only).
    static uint32_t ParseSwitchListPart(uint16_t input, const uint8_t* data, uint32_t length, uint16_t* list,
                                        uint32_t room, uint32_t& written, uint32_t& n, uint16_t& last);
    // Reply 18: byte 0 = channel type, BE16 at 1 = channel, value = BE16 at 3.
    static uint32_t ParseGainReply(uint8_t channelType, uint16_t channel, const uint8_t* data, uint32_t length,
                                   uint16_t& value);
    // Reply 22: byte 0 = vm, n = byte 3, presets from 4 (as the switch-list part).
    static uint32_t ParseAvailablePresetsPart(uint8_t vm, const uint8_t* data, uint32_t length, uint16_t* presets,
                                              uint32_t room, uint32_t& written, uint32_t& n);
    // Reply 32: byte 0 = kind, BE16 at 1 = a, count = byte 3, entries from 4;
    // more than the room: 0xFF020006 and nothing written.
    static uint32_t ParseSystemAttributeReply(uint8_t kind, uint16_t a, const uint8_t* data, uint32_t length,
                                              uint16_t* list, uint32_t room, uint32_t& count);
    // Reply 37: a, kind, BE16 b, count echoed at 0-4; count values BE16 from 5 + count.
    static uint32_t ParseToneReply(uint8_t a, uint8_t kind, uint16_t b, uint8_t count, const uint8_t* data,
                                   uint32_t length, uint16_t* values);
    // Reply 38: byte 0 = a, BE16 at 1 = b, n = byte 3, bytes from 4; more than
    // the room: the room is filled, 0xFF028003.
    static uint32_t ParseBalanceReply(uint8_t a, uint16_t b, const uint8_t* data, uint32_t length, uint8_t* out,
                                      uint32_t room, uint32_t& n);
    // Reply 40: value = BE16 at 0.
    static uint32_t ParseVMValueReply(const uint8_t* data, uint32_t length, uint16_t& value);
};

}  // namespace ky
