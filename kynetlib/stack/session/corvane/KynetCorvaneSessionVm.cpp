// The virtual-matrix requests of KynetCorvaneSession: switching, status,
// presets, gain, tone, balance (basic product commands).
#include "KynetBytes.h"
#include "KynetCorvaneSession.h"
#include "VmRequestCoder.h"
#include "stack/diag/ResultCode.h"

#include <cstring>

namespace ky {
namespace {

using V = VmRequestCoder;

// These numbers go to Exchange next to kBasic as the command of each request. They belong to the
// protocol, so a changed value asks the node for something else although the payload stays the
// same.
constexpr uint8_t kSwitch = 0;
constexpr uint8_t kStatus = 1;
constexpr uint8_t kDisconnect = 2;
constexpr uint8_t kGlobalPreset = 3;
constexpr uint8_t kLocalPresets = 4;
constexpr uint8_t kDisconnectAll = 8;
constexpr uint8_t kSwitchList = 10;
constexpr uint8_t kGain = 12;
constexpr uint8_t kGetGain = 13;
constexpr uint8_t kOneToAll = 14;
constexpr uint8_t kAvailablePresets = 16;
constexpr uint8_t kDefineGlobalPreset = 18;
constexpr uint8_t kSystemAttribute = 21;
constexpr uint8_t kSetTone = 24;
constexpr uint8_t kGetTone = 25;
constexpr uint8_t kSetBalance = 26;
constexpr uint8_t kGetBalance = 27;
constexpr uint8_t kVMValue = 28;

}  // namespace

// Sends one switch packet holding both lists and waits for the acknowledgement. Longer lists are
// not split here; TxExecuteSwitchRequest does that for one input with many outputs.
uint32_t KynetCorvaneSession::TxSwitchRequest(const uint16_t* inputs, uint16_t inputCount, const uint16_t* outputs,
                                              uint16_t outputCount) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    // Inputs and outputs share one limit, so their sum counts: 20 inputs with 13 outputs make 33
    // entries and are refused under the limit of 32. The test has to come before the lists are
    // written into the fixed payload buffer.
    if (static_cast<uint32_t>(inputCount) + outputCount > V::kMaxSwitchEntries) return rc::PacketOverflow;
    // A null list is accepted as long as its count is 0, which lets callers leave one side out.
    if ((inputCount > 0 && inputs == nullptr) || (outputCount > 0 && outputs == nullptr)) return rc::BadValue;
    uint8_t payload[V::kMaxPayload];
    const uint32_t length = V::CountHeaderList(payload, inputs, inputCount, outputs, outputCount);
    return Exchange(Addressed::Vm, kBasic, kSwitch, payload, length, kAck);
}

// Connects one input to any number of outputs by sending blocks through TxSwitchRequest, one
// acknowledged packet after another. The blocks are not atomic: when one fails, its result is
// returned at once and the outputs of earlier blocks stay requested.
uint32_t KynetCorvaneSession::TxExecuteSwitchRequest(uint16_t input, const uint16_t* outputs, uint16_t count) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    if (count > 0 && outputs == nullptr) return rc::BadValue;
    // The one input takes a slot of the 32-entry limit: blocks of 31 outputs.
    uint32_t done = 0;
    // The test stands at the end so that a count of 0 still sends one request, with the input and
    // no outputs.
    do {
        const uint32_t left = count - done;
        // With 70 outputs the blocks are 31, 31 and 8. The remainder is compared in 32 bits, and
        // the cast loses nothing because n never exceeds kSwitchBlock.
        const uint16_t n = static_cast<uint16_t>(left < V::kSwitchBlock ? left : V::kSwitchBlock);
        // A null outputs pointer can only get here with count 0, so the offset is applied only to
        // a real list.
        const uint32_t r = TxSwitchRequest(&input, 1, outputs != nullptr ? outputs + done : nullptr, n);
        if (r != rc::Success) return r;
        done += n;
    } while (done < count);
    return rc::Success;
}

// Asks which input one output is connected to. The output goes out as a list of one entry with no
// inputs, and it is given to the parser again so that the reply can be held against the question.
uint32_t KynetCorvaneSession::TxStatusRequest(uint16_t output, uint16_t& input) {
    uint8_t payload[6];
    const uint32_t length = V::CountHeaderList(payload, nullptr, 0, &output, 1);
    // The parser lambda holds output and input by reference, so Exchange must run it before this
    // method returns. The same is true of the other reply parsers in this class.
    return Exchange(Addressed::Vm, kBasic, kStatus, payload, length, 4, [&](const MessageRecord& reply) {
        return V::ParseStatusReply(output, reply.data, reply.dataLength, input);
    });
}

// Sends one status request per output and waits for each reply, so the time grows with count. On a
// failure the entries before the failing one are already filled and the later ones are left as
// they were; the caller is not told the index.
uint32_t KynetCorvaneSession::TxMultiStatusRequest(const uint16_t* outputs, uint16_t count, uint16_t* inputs) {
    if (count > 0 && (outputs == nullptr || inputs == nullptr)) return rc::BadValue;
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t r = TxStatusRequest(outputs[i], inputs[i]);
        if (r != rc::Success) return r;
    }
    return rc::Success;
}

// Works like TxMultiStatusRequest, but the outputs are the numbers 0 to count - 1, so inputs[i]
// belongs to output i. A count of 0 succeeds without sending.
uint32_t KynetCorvaneSession::TxOutputStatusRangeRequest(uint16_t* inputs, uint16_t count) {
    if (count > 0 && inputs == nullptr) return rc::BadValue;
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t r = TxStatusRequest(i, inputs[i]);
        if (r != rc::Success) return r;
    }
    return rc::Success;
}

// Shared body of the three system attribute requests. On entry count is the room in list; on
// success it becomes the number of entries, and on a parse failure it keeps the room, so it must
// not be read as a result then.
uint32_t KynetCorvaneSession::SystemAttributeRequest(uint8_t kind, uint16_t a, uint16_t* list, uint8_t& count) {
    uint8_t payload[3] = {kind};
    bytes::Put16(payload + 1, a);
    return Exchange(Addressed::Vm, kBasic, kSystemAttribute, payload, sizeof payload, 32, [&](const MessageRecord& reply) {
        // The parser reports the number through n because count is still needed as the room while
        // it runs.
        uint32_t n = 0;
        const uint32_t parsed = V::ParseSystemAttributeReply(kind, a, reply.data, reply.dataLength, list, count, n);
        if (parsed == rc::Success) count = static_cast<uint8_t>(n);
        return parsed;
    });
}

// The three public forms differ only in the kind byte, 0, 1 or 2, which leads the payload and is
// also handed to the reply parser.
uint32_t KynetCorvaneSession::TxGetSystemAttributeRequest(uint16_t a, uint16_t* list, uint8_t& count) {
    return SystemAttributeRequest(0, a, list, count);
}
uint32_t KynetCorvaneSession::TxGetSystemAttributeKind1Request(uint16_t a, uint16_t* list, uint8_t& count) {
    return SystemAttributeRequest(1, a, list, count);
}
uint32_t KynetCorvaneSession::TxGetSystemAttributeKind2Request(uint16_t a, uint16_t* list, uint8_t& count) {
    return SystemAttributeRequest(2, a, list, count);
}

// Shared body for commands whose payload is a counted input list and a counted output list. It
// checks as TxSwitchRequest does, but against kMaxListEntries, and the caller chooses the command.
uint32_t KynetCorvaneSession::SendCountList(uint8_t command, const uint16_t* inputs, uint16_t inputCount,
                                            const uint16_t* outputs, uint16_t outputCount) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    // Never cut: a list longer than one packet carries is refused whole.
    if (static_cast<uint32_t>(inputCount) + outputCount > V::kMaxListEntries) return rc::PacketOverflow;
    if ((inputCount > 0 && inputs == nullptr) || (outputCount > 0 && outputs == nullptr)) return rc::BadValue;
    uint8_t payload[V::kMaxPayload];
    const uint32_t length = V::CountHeaderList(payload, inputs, inputCount, outputs, outputCount);
    return Exchange(Addressed::Vm, kBasic, command, payload, length, kAck);
}

// Source and destination disconnect use the same command; only the side of the list that is filled
// tells them apart. Swapping the two pairs of arguments would disconnect the other side.
uint32_t KynetCorvaneSession::TxSourceDisconnectRequest(const uint16_t* inputs, uint16_t count) {
    return SendCountList(kDisconnect, inputs, count, nullptr, 0);
}

uint32_t KynetCorvaneSession::TxDestinationDisconnectRequest(const uint16_t* outputs, uint16_t count) {
    return SendCountList(kDisconnect, nullptr, 0, outputs, count);
}

// The preset numbers travel in the output half of the list, with an input count of 0.
uint32_t KynetCorvaneSession::TxExecuteLocalPresetsRequest(const uint16_t* presets, uint16_t count) {
    return SendCountList(kLocalPresets, nullptr, 0, presets, count);
}

// Unlike the switch requests, this one also accepts the address 0x00FFFFFF, to match the VmOrAll
// addressing given to Exchange. It passes kNoWait instead of kAck, so Success does not show that a
// node carried out the preset.
uint32_t KynetCorvaneSession::TxExecuteGlobalPresetRequest(uint16_t preset) {
    if (!IsGroupSession() && GetAddress() != 0x00FFFFFFu) return rc::SocketMismatch;
    if (preset > V::kMaxGlobalPreset) return rc::BadValue;
    uint8_t payload[2];
    bytes::Put16(payload, preset);
    return Exchange(Addressed::VmOrAll, kBasic, kGlobalPreset, payload, sizeof payload, kNoWait);
}

// Has the same address rule, preset limit and two-byte payload as TxExecuteGlobalPresetRequest;
// only the command differs. A mix-up of the two constants would define a preset where one should
// be executed.
uint32_t KynetCorvaneSession::TxDefineGlobalPresetRequest(uint16_t preset) {
    if (!IsGroupSession() && GetAddress() != 0x00FFFFFFu) return rc::SocketMismatch;
    if (preset > V::kMaxGlobalPreset) return rc::BadValue;
    uint8_t payload[2];
    bytes::Put16(payload, preset);
    return Exchange(Addressed::VmOrAll, kBasic, kDefineGlobalPreset, payload, sizeof payload, kNoWait);
}

// Needs no payload, so a null pointer with length 0 is passed.
uint32_t KynetCorvaneSession::TxDisconnectAllRequest() {
    return Exchange(Addressed::Vm, kBasic, kDisconnectAll, nullptr, 0, kAck);
}

// Sends the input as a list of one entry with an output count of 0; the command itself stands for
// the outputs.
uint32_t KynetCorvaneSession::TxOneToAllRequest(uint16_t input) {
    uint8_t payload[6];
    const uint32_t length = V::CountHeaderList(payload, &input, 1, nullptr, 0);
    return Exchange(Addressed::Vm, kBasic, kOneToAll, payload, length, kAck);
}

// Fetches one part of the outputs connected to an input. On entry count is the room and next the
// output number to start from; afterwards count is the number written and next the place to go on
// from.
uint32_t KynetCorvaneSession::TxGetSwitchListPartRequest(uint16_t input, uint16_t* list, uint16_t& count,
                                                         uint16_t& next) {
    if (count > 0 && list == nullptr) return rc::BadValue;
    uint8_t payload[4];
    bytes::Put16(payload, input);
    bytes::Put16(payload + 2, next);
    return Exchange(Addressed::Vm, kBasic, kSwitchList, payload, sizeof payload, 8, [&](const MessageRecord& reply) {
        uint32_t written = 0, n = 0;
        // Starts at next so that last has a defined value even if the parser finds no entry to
        // report.
        uint16_t last = next;
        const uint32_t parsed =
            V::ParseSwitchListPart(input, reply.data, reply.dataLength, list, count, written, n, last);
        // A reply that does not fit the question leaves count and next untouched. Other results,
        // including a list cut for lack of room, still report what was written.
        if (parsed == rc::UnexpectedValue) return parsed;
        count = static_cast<uint16_t>(written);
        // The next part starts one behind the last entry: after output 41 it is 42. An empty part
        // leaves next alone, and after 65535 the cast wraps it to 0, which TxGetSwitchListRequest
        // uses as a sign to stop.
        if (n > 0) next = static_cast<uint16_t>(last + 1);
        return parsed;
    });
}

// Collects the whole list by calling TxGetSwitchListPartRequest until a part is not full. On entry
// count is the room in list; on every exit after the first part was asked for, it is the number of
// entries stored.
uint32_t KynetCorvaneSession::TxGetSwitchListRequest(uint16_t input, uint16_t* list, uint16_t& count) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    if (count > 0 && list == nullptr) return rc::BadValue;
    const uint32_t room = count;
    uint32_t total = 0;
    uint16_t next = 0;
    for (;;) {
        // Each part lands in a local buffer first, so a part larger than the remaining room can be
        // cut without writing past list.
        uint16_t part[V::kSwitchListPart];
        uint16_t n = V::kSwitchListPart;
        const uint16_t from = next;
        const uint32_t r = TxGetSwitchListPartRequest(input, part, n, next);
        if (r != rc::Success) {
            count = static_cast<uint16_t>(total);  // what arrived before the failure
            return r;
        }
        // total never exceeds room, so the subtraction cannot wrap. With room 10 and 8 stored, a
        // part of 5 gives take 2, count becomes 10 and BufferOverflow is returned.
        const uint32_t take = n < room - total ? n : room - total;
        if (take > 0) std::memcpy(list + total, part, take * sizeof part[0]);
        total += take;
        count = static_cast<uint16_t>(total);
        if (take < n) return rc::BufferOverflow;
        // A full part asks for the next, from the last entry + 1; a list
        // that does not move on (or runs past the last number) ends here.
        if (n != V::kSwitchListPart || next <= from) return rc::Success;
    }
}

// Sets one gain value for a list of channels. The payload is mode, channel type, value, count and
// then the channels from byte 5, so 3 channels make 5 + 6 = 11 bytes.
uint32_t KynetCorvaneSession::TxGainRequest(const uint16_t* channels, uint8_t count, uint8_t mode,
                                            uint8_t channelType, int16_t value) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    if (count > V::kMaxGainChannels) return rc::PacketOverflow;
    if (count > 0 && channels == nullptr) return rc::BadValue;
    uint8_t payload[V::kMaxPayload] = {mode, channelType};
    // The cast keeps the two's complement bits, so -60 is sent as 0xFFC4.
    bytes::Put16(payload + 2, static_cast<uint16_t>(value));
    payload[4] = count;
    for (uint8_t i = 0; i < count; ++i) bytes::Put16(payload + 5 + 2 * i, channels[i]);
    return Exchange(Addressed::Vm, kBasic, kGain, payload, 5u + 2u * count, kAck);
}

// Reads the gain of one channel. The value comes back as uint16_t although TxGainRequest takes
// int16_t, so a caller that wants the sign has to convert it.
uint32_t KynetCorvaneSession::TxGetGainRequest(uint16_t channel, uint8_t channelType, uint16_t& value) {
    uint8_t payload[3] = {channelType};
    bytes::Put16(payload + 1, channel);
    return Exchange(Addressed::Vm, kBasic, kGetGain, payload, sizeof payload, 18, [&](const MessageRecord& reply) {
        return V::ParseGainReply(channelType, channel, reply.data, reply.dataLength, value);
    });
}

// Reads the preset list part by part, using the number already stored as the start index of the
// next part. On entry count is the room in presets.
uint32_t KynetCorvaneSession::TxGetAvailablePresetsRequest(uint8_t vm, uint16_t& count, uint16_t* presets) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    if (count > 0 && presets == nullptr) return rc::BadValue;
    const uint32_t room = count;
    uint32_t total = 0;
    for (;;) {
        uint8_t payload[3] = {vm};
        // With 40 presets stored, the next request asks from index 40. The index field has 16
        // bits, which is why the loop stops once total reaches 0xFFFF.
        bytes::Put16(payload + 1, static_cast<uint16_t>(total));
        uint32_t written = 0, n = 0;
        const uint32_t r = Exchange(Addressed::Vm, kBasic, kAvailablePresets, payload, sizeof payload, 22,
                                    [&](const MessageRecord& reply) {
                                        return V::ParseAvailablePresetsPart(vm, reply.data, reply.dataLength,
                                                                            presets + total, room - total, written, n);
                                    });
        // Entries written before a room failure or in a good part count; a reply that did not fit
        // adds nothing.
        if (r != rc::UnexpectedValue) total += written;
        count = static_cast<uint16_t>(total);  // what arrived, also before a failure
        if (r != rc::Success) return r;  // more than the room: count = room
        // vm 1 answers in one part; others until a part holds none (the index
        // cannot pass 16 bits).
        if (n == 0 || vm == 1 || total >= 0xFFFF) return rc::Success;
    }
}

// Writes count selector bytes and then count 16-bit values as two separate blocks, not as pairs.
// With count 2 the bytes are at 5 and 6, the values at 7 and 9, and the length is 5 + 3 * 2 = 11.
uint32_t KynetCorvaneSession::TxSetToneRequest(uint8_t a, uint8_t kind, uint16_t b, uint8_t count,
                                               const uint8_t* data, const int16_t* values) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    if (count > V::kMaxToneValues) return rc::PacketOverflow;
    if (count > 0 && (data == nullptr || values == nullptr)) return rc::BadValue;
    uint8_t payload[V::kMaxPayload] = {a, kind};
    bytes::Put16(payload + 2, b);
    payload[4] = count;
    if (count > 0) std::memcpy(payload + 5, data, count);
    for (uint8_t i = 0; i < count; ++i) bytes::Put16(payload + 5 + count + 2 * i, static_cast<uint16_t>(values[i]));
    return Exchange(Addressed::Vm, kBasic, kSetTone, payload, 5u + 3u * count, kAck);
}

// Sends the same head and selector bytes as TxSetToneRequest but no values. The parser gets all
// request fields to compare, and values must have room for count entries.
uint32_t KynetCorvaneSession::TxGetToneRequest(uint8_t a, uint8_t kind, uint16_t b, uint8_t count,
                                               const uint8_t* data, uint16_t* values) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    if (count > V::kMaxToneValues) return rc::PacketOverflow;
    if (count > 0 && (data == nullptr || values == nullptr)) return rc::BadValue;
    uint8_t payload[V::kMaxPayload] = {a, kind};
    bytes::Put16(payload + 2, b);
    payload[4] = count;
    if (count > 0) std::memcpy(payload + 5, data, count);
    return Exchange(Addressed::Vm, kBasic, kGetTone, payload, 5u + count, 37, [&](const MessageRecord& reply) {
        return V::ParseToneReply(a, kind, b, count, reply.data, reply.dataLength, values);
    });
}

// The EQ forms pass kind 1 and the tone forms kind 0; apart from that they share the same set and
// get requests.
uint32_t KynetCorvaneSession::TxSetEQValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data,
                                                   const int16_t* values) {
    return TxSetToneRequest(a, 1, b, count, data, values);
}
uint32_t KynetCorvaneSession::TxSetToneValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data,
                                                     const int16_t* values) {
    return TxSetToneRequest(a, 0, b, count, data, values);
}
uint32_t KynetCorvaneSession::TxGetEQValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data,
                                                   uint16_t* values) {
    return TxGetToneRequest(a, 1, b, count, data, values);
}
uint32_t KynetCorvaneSession::TxGetToneValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data,
                                                     uint16_t* values) {
    return TxGetToneRequest(a, 0, b, count, data, values);
}

// The data is copied unchanged behind a five-byte head, and its length goes into byte 4. The limit
// is checked first because payload has a fixed size.
uint32_t KynetCorvaneSession::TxSetBalanceRequest(uint8_t a, uint8_t b, uint16_t c, uint8_t length,
                                                  const uint8_t* data) {
    if (!IsGroupSession()) return rc::SocketMismatch;
    if (length > V::kMaxBalanceBytes) return rc::PacketOverflow;
    if (length > 0 && data == nullptr) return rc::BadValue;
    uint8_t payload[V::kMaxPayload] = {a, b};
    bytes::Put16(payload + 2, c);
    payload[4] = length;
    if (length > 0) std::memcpy(payload + 5, data, length);
    return Exchange(Addressed::Vm, kBasic, kSetBalance, payload, 5u + length, kAck);
}

// On entry length is the room in data; afterwards it is the number the parser reported.
uint32_t KynetCorvaneSession::TxGetBalanceRequest(uint8_t a, uint16_t b, uint8_t& length, uint8_t* data) {
    if (length > 0 && data == nullptr) return rc::BadValue;
    uint8_t payload[3] = {a};
    bytes::Put16(payload + 1, b);
    return Exchange(Addressed::Vm, kBasic, kGetBalance, payload, sizeof payload, 38, [&](const MessageRecord& reply) {
        uint32_t n = 0;
        const uint32_t parsed = V::ParseBalanceReply(a, b, reply.data, reply.dataLength, data, length, n);
        // Length changes for any parse result but UnexpectedValue, so it can also change when the
        // call fails.
        if (parsed != rc::UnexpectedValue) length = static_cast<uint8_t>(n);
        return parsed;
    });
}

// Sends four 16-bit numbers in argument order, at bytes 0, 2, 4 and 6. The parser gets none of
// them back, so it cannot compare the reply with the question.
uint32_t KynetCorvaneSession::TxGetVMValueRequest(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t& value) {
    uint8_t payload[8];
    bytes::Put16(payload, a);
    bytes::Put16(payload + 2, b);
    bytes::Put16(payload + 4, c);
    bytes::Put16(payload + 6, d);
    return Exchange(Addressed::Vm, kBasic, kVMValue, payload, sizeof payload, 40, [&](const MessageRecord& reply) {
        return V::ParseVMValueReply(reply.data, reply.dataLength, value);
    });
}

uint32_t KynetCorvaneSession::TxReservedRequestA() { return rc::UnsupportedOperation; }
uint32_t KynetCorvaneSession::TxReservedRequestB() { return rc::UnsupportedOperation; }

}  // namespace ky
