/*
 * Decodes one protocol packet into at most one heap record, reading big-endian fields at fixed
 * offsets. Decode takes the 16-byte header, branches on the kind byte to a receive operation, and
 * returns whatever that operation left in current_. Replies split by severity and protocol class
 * into product, publish and error records. Group requests that ask for a change wait in pending_
 * under their target address until a short packet with the same target releases them. shortPacket_
 * and bytesToEnd_ describe the packet in hand to the deeper methods, so those depend on Decode
 * having set them first.
 */
#include "model/monitor/AsyncRecordDecoder.h"

#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ky {
namespace {

constexpr uint8_t kCoreClass = 0;
constexpr uint8_t kProductClass = 1;
// The top bit of a destination marks a group address; a request without it goes to OnRequest,
// which yields no record.
constexpr uint32_t kGroupBit = 0x80000000u;
constexpr size_t kHeaderSize = 16;
// A reply has its severity at byte 16, its code at 17 and 18 and its data length at 19, so its
// data starts here.
constexpr size_t kReplyBodyStart = 20;
constexpr size_t kList = CVAsyncUpdate::kListSize;

// Core information codes.
constexpr uint16_t Ky_INFO_PUBLISH = 7;
constexpr uint16_t Ky_INFO_PUBLISH_DIAGNOSTIC = 11;
// Product information codes.
constexpr uint16_t CV_INFO_VM_HEARTBEAT = 2;
constexpr uint16_t CV_INFO_MASTER_STATUS = 4;
constexpr uint16_t CV_INFO_MASTER_INPUT_STATUS = 8;
constexpr uint16_t CV_INFO_GAIN_STATUS = 18;
constexpr uint16_t CV_INFO_DISCONNECT_ALL = 27;
constexpr uint16_t CV_INFO_CHANGE_TO_ALL = 28;
constexpr uint16_t CV_INFO_GAIN_STATUS_X = 29;
constexpr uint16_t CV_INFO_SYSTEM_ATTRIBUTE = 32;

// CVAsyncUpdateType
enum : uint32_t {
    Unspecified = 0, Change = 1, ChangeToAll = 2, DisconnectAll = 3, GainSet = 4, LocalPreset = 5,
    StatusInvalid = 6, VMHeartbeat = 7, GainDump = 8, Status = 9, PublishDiagnostic = 13
};

// The casts come before the shifts because a byte of 0x80 or more, promoted to a signed int, would
// not fit after a shift by 24.
uint32_t U32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t U16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Entries of `width` bytes that fit in `length` bytes from `offset`.
size_t Carried(size_t length, size_t offset, size_t width)
{
    // The comparison keeps the unsigned subtraction from wrapping when the data ends before the
    // offset. A partial entry is dropped: length 12, offset 1 and width 4 give 2.
    return length > offset ? (length - offset) / width : 0;
}

// The claimed count is the sender's word: a claim of 200 with 10 entries carried gives 10. Loops
// bounded by the result stay inside both the packet and the record's lists.
size_t Bounded(size_t claimed, size_t carried) { return std::min({claimed, carried, kList}); }

// Only for records made with data type 0: the cast is unchecked, and an error record has a
// CVAsyncError behind the same pointer.
CVAsyncUpdate& Update(const AsyncRecordPtr& record) { return *static_cast<CVAsyncUpdate*>(record->data); }

const char* PowerSupplyText(uint8_t supply)
{
    switch (supply) {
    case 0: return "AC power status: ";
    case 1: return "DC power status: ";
    case 2: return "DC Manager power status: ";
    default: return "Unknown power status: ";
    }
}

const char* PowerStateText(uint8_t state)
{
    static const char* const kStates[] = {"EMPTY",      "ON",           "OFF",           "GENERAL FAULT",
                                          "TEMPERATURE FAULT", "VOLTAGE FAULT", "CURRENT FAULT", "AC FAULT",
                                          "COMM FAULT", "FAN FAULT"};
    // The bound follows the table's own size, so states 0 to 9 have a name and a name added at the
    // end needs no other change.
    return state < sizeof kStates / sizeof kStates[0] ? kStates[state] : "UNKNOWN ";
}

} // namespace

// True does not promise a record. A 16-byte packet of kind 2 passes here, while Decode needs 20
// bytes before it reads a reply.
bool AsyncRecordDecoder::MayCarryUpdate(const uint8_t* packet, size_t length)
{
    if (!packet || length < kHeaderSize) return false;
    const uint8_t kind = packet[11];
    return kind == 1 || kind == 2 || (kind == 0 && (U32(packet + 5) & kGroupBit) != 0);
}

// Null also comes back for a group request that was stored; its record leaves through a later
// call, the one that decodes the matching short packet.
AsyncRecordPtr AsyncRecordDecoder::Decode(const uint8_t* packet, size_t length)
{
    current_.reset();
    shortPacket_ = false;
    bytesToEnd_ = 0;
    if (!packet) return nullptr;
    // With at most 89 bytes a reply has up to 69 data bytes and a group request up to 72, so the
    // uint8_t casts below lose nothing. Raising kMaxPacket far enough would break that.
    length = std::min(length, kMaxPacket);
    if (length < kHeaderSize) return nullptr;

    // The 32-bit fields start at odd offsets, so they are put together byte by byte instead of
    // being read through a wider pointer.
    const uint32_t source = U32(packet + 1);
    const uint32_t destination = U32(packet + 5);
    const uint8_t protocolClass = packet[9];
    const uint8_t service = packet[10];
    const uint8_t kind = packet[11];
    const uint32_t target = U32(packet + 12);

    auto reply = [&] {
        if (length < kReplyBodyStart) return;
        // Kept apart from the cut length because CorePublish reads to the end of the packet. If 30
        // bytes arrived and the length byte says 4, bytesToEnd_ is 10 and dataLength is 4; if it
        // says 40, both are 10.
        bytesToEnd_ = length - kReplyBodyStart;
        // The length byte never reaches past what arrived.
        const uint8_t dataLength = uint8_t(std::min<size_t>(packet[19], bytesToEnd_));
        OnReply(source, destination, protocolClass, service, target, packet[16], U16(packet + 17), dataLength,
                dataLength ? packet + kReplyBodyStart : nullptr);
    };

    switch (kind) {
    case 0:
        if (length <= kHeaderSize) break;  // no command byte
        if (destination & kGroupBit) {
            const size_t dataLength = length - 17;
            OnGroupRequest(source, destination, protocolClass, service, target, packet[16], uint8_t(dataLength),
                           dataLength ? packet + 17 : nullptr);
        } else {
            // A request to one node has a second byte after the command, so its data starts at 18,
            // not at 17 as in a group request.
            const size_t dataLength = length > 18 ? length - 18 : 0;
            OnRequest(source, destination, protocolClass, service, target, packet[16],
                      length > 17 ? packet[17] : 0, uint8_t(dataLength), dataLength ? packet + 18 : nullptr);
        }
        break;
    case 1:
        // A held request is looked up first. Only if none matches is the packet read as a reply,
        // and shortPacket_ must be set by then, because it makes the two master status codes
        // report Change instead of Status.
        OnShortMessage(source, destination, protocolClass, service, target, 0, 0, 0, nullptr);
        shortPacket_ = true;
        if (!current_) reply();
        break;
    case 2:
        reply();
        break;
    default:
        break;
    }
    // A member is not moved implicitly on return. The move leaves current_ null, and the caller
    // becomes the sole owner of the record.
    return std::move(current_);
}

// Matches on the target address alone once the class is the product protocol; source and service
// are not compared. The entry is erased, so a second short packet for that target finds nothing
// and is read as a reply.
void AsyncRecordDecoder::OnShortMessage(uint32_t, uint32_t, uint8_t protocolClass, uint8_t, uint32_t target,
                                        uint8_t, uint16_t, uint8_t, const uint8_t*)
{
    if (protocolClass != kProductClass) return;
    auto it = pending_.find(target);
    if (it == pending_.end()) return;
    current_ = std::move(it->second);
    pending_.erase(it);
}

void AsyncRecordDecoder::OnRequest(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint8_t, uint8_t,
                                   const uint8_t*)
{
    // A request to one node announces nothing.
}

void AsyncRecordDecoder::OnReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                 uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength,
                                 const uint8_t* data)
{
    // Severity 0 is information, routed by protocol class. Severities 1 to 4 become error records,
    // but only with a zero target; other replies leave current_ null.
    if (severity == 0) {
        if (protocolClass == kProductClass)
            ProductInformation(source, destination, service, code, dataLength, data);
        else if (protocolClass == kCoreClass)
            CorePublish(source, destination, service, code, data);
    } else if (severity <= 4 && target == 0) {
        ErrorRecord(source, destination, protocolClass, service, severity, code, dataLength, data);
    }
}

// Cases with fixed fields check the length before they make a record, so data that is too short
// leaves current_ null. The record is filled locally and moved to current_ last.
void AsyncRecordDecoder::ProductInformation(uint32_t source, uint32_t destination, uint8_t service,
                                            uint16_t code, uint8_t length, const uint8_t* data)
{
    // The low 16 bits of the destination: 0x80000003 gives 3.
    const uint32_t vm = destination & 0xFFFF;
    auto record = [&] { return NewAsyncRecord(0, destination, source, kProductClass, service); };

    switch (code) {
    case CV_INFO_VM_HEARTBEAT: {
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.updateType = VMHeartbeat;
        // There is no count field, so the length alone decides: 10 bytes give two entries and the
        // last two bytes are ignored.
        const size_t n = Bounded(length / 4, Carried(length, 0, 4));
        for (size_t i = 0; i < n; ++i) {
            const uint32_t e = U32(data + 4 * i);
            // Only the low two bytes of an entry are used: 0x00000305 gives input 3 and output 5.
            // The preset slot takes the low byte of the source address.
            u.inputs[i] = uint16_t((e >> 8) & 0xFF);
            u.outputs[i] = uint16_t(e & 0xFF);
            u.presets[i] = uint16_t(source & 0xFF);
        }
        u.inputCount = u.outputCount = u.presetCount = uint16_t(n);
        current_ = std::move(r);
        break;
    }
    case CV_INFO_MASTER_STATUS: {
        if (length < 1) return;
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.updateType = shortPacket_ ? Change : Status;
        u.vm = vm;
        // Byte 0 claims the count, then come pairs of input and output. The bytes 02 0001 0002
        // 0003 0004 give inputs 1, 3 and outputs 2, 4.
        const size_t k = Bounded(data[0], Carried(length, 1, 4));
        for (size_t j = 0; j < k; ++j) {
            u.inputs[j] = U16(data + 1 + 4 * j);
            u.outputs[j] = U16(data + 3 + 4 * j);
        }
        u.inputCount = u.outputCount = uint16_t(k);
        current_ = std::move(r);
        break;
    }
    case CV_INFO_MASTER_INPUT_STATUS: {
        if (length < 3) return;
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.updateType = shortPacket_ ? Change : Status;
        u.vm = vm;
        const size_t n = Bounded(data[2], Carried(length, 3, 2));
        const uint16_t input = U16(data);
        for (size_t j = 0; j < n; ++j) {
            // One input is reported with several outputs, so it is repeated to keep the two lists
            // parallel. The bytes 0007 02 0001 0002 give inputs 7, 7 and outputs 1, 2.
            u.inputs[j] = input;
            u.outputs[j] = U16(data + 3 + 2 * j);
        }
        u.inputCount = u.outputCount = uint16_t(n);
        current_ = std::move(r);
        break;
    }
    case CV_INFO_GAIN_STATUS: {
        if (length < 5) return;
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.updateType = GainSet;
        u.gainType = 0;  // Set
        u.vm = vm;
        if (data[0] == 0) {
            u.inputCount = 1;
            u.inputs[0] = U16(data + 1);
        } else {
            u.outputCount = 1;
            u.outputs[0] = U16(data + 1);
        }
        // The cast restores the sign: 0xFFF6 becomes -10.
        u.gainSetting = int16_t(U16(data + 3));
        current_ = std::move(r);
        break;
    }
    case CV_INFO_DISCONNECT_ALL: {
        AsyncRecordPtr r = record();
        Update(r).updateType = DisconnectAll;
        Update(r).vm = vm;
        current_ = std::move(r);
        break;
    }
    case CV_INFO_CHANGE_TO_ALL: {
        if (length < 2) return;
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.updateType = ChangeToAll;
        u.vm = vm;
        u.inputCount = 1;
        u.inputs[0] = U16(data);
        current_ = std::move(r);
        break;
    }
    case CV_INFO_GAIN_STATUS_X: {
        if (length < 2) return;
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.updateType = GainDump;
        u.vm = vm;
        const size_t n = Bounded(data[1], Carried(length, 2, 4));
        // Byte 0 picks the list for the numbers, and the gains go to the same positions in
        // presets. The bytes 00 02 0005 000A 0006 0014 give inputs 5, 6 and presets 10, 20.
        uint16_t* list = data[0] == 0 ? u.inputs : u.outputs;
        for (size_t j = 0; j < n; ++j) {
            list[j] = U16(data + 2 + 4 * j);
            u.presets[j] = U16(data + 4 + 4 * j);
        }
        (data[0] == 0 ? u.inputCount : u.outputCount) = uint16_t(n);
        u.presetCount = uint16_t(n);
        current_ = std::move(r);
        break;
    }
    case CV_INFO_SYSTEM_ATTRIBUTE: {
        if (!(destination & kGroupBit) || length < 4) return;
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.vm = vm;
        // The numbers are not sent one by one but run upward from this one: a first of 10 with
        // three values describes 10, 11 and 12. Byte 0 decides whether they are outputs or inputs
        // and where the values go.
        const uint16_t first = U16(data + 1);
        const size_t n = Bounded(data[3], Carried(length, 4, 2));
        auto value = [&](size_t j) { return U16(data + 4 + 2 * j); };
        switch (data[0]) {
        case 0:
            u.updateType = Status;
            for (size_t j = 0; j < n; ++j) {
                u.outputs[j] = uint16_t(first + j);
                u.inputs[j] = value(j);
            }
            u.inputCount = u.outputCount = uint16_t(n);
            break;
        case 1:
            u.updateType = GainDump;
            for (size_t j = 0; j < n; ++j) {
                u.outputs[j] = uint16_t(first + j);
                u.presets[j] = value(j);
            }
            u.outputCount = u.presetCount = uint16_t(n);
            break;
        case 2:
            u.updateType = GainDump;
            for (size_t j = 0; j < n; ++j) {
                u.inputs[j] = uint16_t(first + j);
                u.presets[j] = value(j);
            }
            u.inputCount = u.presetCount = uint16_t(n);
            break;
        default:
            break;  // stays Unspecified
        }
        current_ = std::move(r);
        break;
    }
    default:
        break;
    }
}

// Uses two lists of the update as byte buffers: the text goes into inputs and the first five data
// bytes into outputs. Both counts are therefore in bytes, not in 16-bit entries.
void AsyncRecordDecoder::CorePublish(uint32_t source, uint32_t destination, uint8_t service, uint16_t code,
                                     const uint8_t* data)
{
    if (code != Ky_INFO_PUBLISH && code != Ky_INFO_PUBLISH_DIAGNOSTIC) return;
    AsyncRecordPtr r = NewAsyncRecord(0, destination, source, kCoreClass, service);
    CVAsyncUpdate& u = Update(r);
    u.updateType = PublishDiagnostic;
    // The text runs to its first zero byte or to the end of the packet (not
    // the length byte).
    const size_t present = bytesToEnd_;
    const uint8_t* packetData = present ? data : nullptr;
    // For the diagnostic code five bytes precede the text. For the other code the text starts at
    // once, so its first bytes appear in outputs as well.
    const size_t textStart = code == Ky_INFO_PUBLISH ? 0 : 5;
    size_t textLength = 0;
    if (packetData && present > textStart) {
        const uint8_t* text = packetData + textStart;
        // The check above keeps this subtraction from wrapping, and the size of inputs in bytes
        // caps the copy.
        const size_t room = std::min(present - textStart, sizeof u.inputs);
        while (textLength < room && text[textLength] != 0) ++textLength;
        std::memcpy(u.inputs, text, textLength);
    }
    u.inputCount = uint16_t(textLength);
    if (packetData) std::memcpy(u.outputs, packetData, std::min<size_t>(present, 5));
    u.outputCount = 5;
    current_ = std::move(r);
}

// Reached only for severities 1 to 4. Codes 4 and 5 with at least four data bytes are worded as a
// power supply message; otherwise the data itself is taken as text.
void AsyncRecordDecoder::ErrorRecord(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                     uint8_t service, uint8_t severity, uint16_t code, uint8_t length,
                                     const uint8_t* data)
{
    AsyncRecordPtr r = NewAsyncRecord(1, destination, source, protocolClass, service);
    CVAsyncError& e = *static_cast<CVAsyncError*>(r->data);
    e.errorType = severity;
    e.errRefinement = protocolClass;
    e.errClass = severity;
    e.errCode = code;
    std::memset(e.errMsg, 0, sizeof e.errMsg);

    size_t count = 0;
    if ((code == 4 || code == 5) && length >= 4) {
        // The bytes 00 01 0005 give "AC power status: ON on ID 5".
        const std::string text = std::string(PowerSupplyText(data[0])) + PowerStateText(data[1]) + " on ID " +
                                 std::to_string(U16(data + 2));
        count = std::min(text.size(), sizeof e.errMsg);
        std::memcpy(e.errMsg, text.data(), count);
    } else {
        const size_t limit = std::min<size_t>(length, sizeof e.errMsg);
        for (size_t i = 0; i < limit && data[i] != 0; ++i) e.errMsg[i] = char(data[i]);
        // The copy stops at a zero byte, but count stays at the data length, so pduLength can be
        // larger than the visible text.
        count = limit;
    }
    // A message that fills errMsg gives up its last character for the terminator, and pduLength
    // shrinks with it.
    if (count >= sizeof e.errMsg) {
        count = sizeof e.errMsg - 1;
        e.errMsg[count] = 0;
    }
    e.pduLength = uint16_t(count);
    current_ = std::move(r);
}

// Commands 2, 4 and 12 go to Hold, so the Decode call that reads them returns null. Command 3 sets
// current_ and is returned at once.
void AsyncRecordDecoder::OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                        uint8_t service, uint32_t target, uint8_t command, uint8_t dataLength,
                                        const uint8_t* data)
{
    if (protocolClass != kProductClass) return;
    const size_t length = dataLength;
    const uint32_t vm = destination & 0xFFFF;
    auto record = [&] { return NewAsyncRecord(0, destination, source, kProductClass, service); };

    switch (command) {
    case 2: {
        if (length < 4) return;
        const size_t count = Bounded(U16(data + 2), Carried(length, 4, 2));
        // An empty output list stores nothing, so a request already waiting for this target stays
        // in place.
        if (count == 0) return;
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.updateType = Change;
        u.vm = vm;
        for (size_t i = 0; i < count; ++i) {
            // No input is read from this request; 0xFFFF fills the slot so that inputs and outputs
            // keep equal counts.
            u.inputs[i] = 0xFFFF;
            u.outputs[i] = U16(data + 4 + 2 * i);
        }
        u.inputCount = u.outputCount = uint16_t(count);
        Hold(target, std::move(r));
        break;
    }
    case 3: {
        AsyncRecordPtr r = record();
        Update(r).updateType = StatusInvalid;
        current_ = std::move(r);
        break;
    }
    case 4: {
        if (length < 4) return;
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.updateType = LocalPreset;
        u.vm = vm;
        // Unlike command 2, an empty list is still held, with a presetCount of 0.
        const size_t count = Bounded(U16(data + 2), Carried(length, 4, 2));
        for (size_t i = 0; i < count; ++i) u.presets[i] = U16(data + 4 + 2 * i);
        u.presetCount = uint16_t(count);
        Hold(target, std::move(r));
        break;
    }
    case 12: {
        if (length < 2) return;
        const bool inputs = data[1] == 0;
        const bool outputs = data[1] == 1;
        // Five fixed bytes are needed only if byte 1 selects inputs (0) or outputs (1). With
        // another value two bytes suffice, and the held record gets no gain and no list.
        if ((inputs || outputs) && length < 5) return;
        AsyncRecordPtr r = record();
        CVAsyncUpdate& u = Update(r);
        u.updateType = GainSet;
        u.vm = vm;
        if (inputs || outputs) {
            u.gainType = data[0];
            u.gainSetting = int16_t(U16(data + 2));
            // The bytes 00 01 FFF6 02 0003 0004 give gain type 0, a setting of -10 and outputs 3,
            // 4.
            const size_t count = Bounded(data[4], Carried(length, 5, 2));
            uint16_t* list = inputs ? u.inputs : u.outputs;
            for (size_t i = 0; i < count; ++i) list[i] = U16(data + 5 + 2 * i);
            (inputs ? u.inputCount : u.outputCount) = uint16_t(count);
        }
        Hold(target, std::move(r));
        break;
    }
    default:
        if (command >= 28) Ky_Debug(1, "Unexpected multicast request detected: %d", int(command));
        break;
    }
}

// Takes ownership of the record. If the map cannot grow, the record is destroyed with the
// parameter and the entries already held are untouched.
void AsyncRecordDecoder::Hold(uint32_t target, AsyncRecordPtr record)
{
    // An earlier request for the same target is released whole.
    pending_[target] = std::move(record);
}

} // namespace ky
