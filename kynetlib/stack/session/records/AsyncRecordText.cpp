/*
 * Writes the asynchronous records as key and value text and reads such text back. Writing builds
 * the whole text in a std::string and only then cuts it to the caller's buffer in Deliver. Parsing
 * finds keys by their first occurrence, reads values at fixed widths into a local record and hands
 * that over with Assign. The helpers may throw; the public functions turn this into 0 or false.
 * Writer and reader depend on the same field order and widths, so a change to one needs the
 * matching change in the other.
 */
#include "AsyncRecordText.h"

#include "AsyncEnumNames.h"
#include "AsyncRecordOps.h"
#include "stack/diag/HexText.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ky {
namespace {

// Fixed-width hexadecimal fields, by the library's hex text rules; a text
// those rules refuse is a parse failure, never an exception out of here.
template <typename T>
std::string Hex(T value) {
    return HexString(value);
}

template <typename T>
bool ParseHex(std::string_view text, T& value) {
    try {
        FromHexString(text, value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

constexpr size_t kListSize = CVAsyncUpdate::kListSize;
constexpr size_t kTextBytes = sizeof(CVAsyncUpdate::inputs);  // diagnostic text held in `inputs`

// Thrown by CheckCount and caught in ToString, which then delivers an empty buffer and 0.
struct Refused : std::runtime_error {
    Refused() : std::runtime_error("record cannot be written") {}
};

// Copies what fits and returns the full size, so a result above length tells the caller that the
// text was cut. With length 8, a text of 8 characters is stored as 7 and a terminator, and 9 is
// returned. Even 128 heartbeat entries of 34 characters stay far below 65535, so the cast keeps
// the value.
uint16_t Deliver(const std::string& text, char* buffer, uint16_t length) {
    if (buffer != nullptr && length > 0) {
        if (text.size() < length) {
            std::memcpy(buffer, text.data(), text.size());
            buffer[text.size()] = 0;
        } else {
            std::memcpy(buffer, text.data(), length - 1u);
            buffer[length - 1] = 0;
        }
    }
    return static_cast<uint16_t>(text.size() + 1);
}

// The 0 cannot be confused with a written text, since Deliver returns at least 1.
uint16_t Empty(char* buffer, uint16_t length) {
    if (buffer != nullptr && length > 0) buffer[0] = 0;
    return 0;
}

// A count of 128 passes and 129 is refused. Where Assign clamps, writing gives up rather than drop
// entries silently.
void CheckCount(uint16_t count) {
    if (count > kListSize) throw Refused();
}

// Follows count without a check of its own, so Payload must have run CheckCount first.
std::string List(const uint16_t* values, uint16_t count) {
    std::string out;
    for (uint16_t i = 0; i < count; ++i) {
        if (i > 0) out += ",";
        out += Hex(values[i]);
    }
    return out;
}

// Diagnostic characters are packed into the bytes of inputs, two to an entry. The scan ends at the
// first zero byte or at the end of the array, so a text that fills the array needs no terminator.
std::string DiagnosticText(const CVAsyncUpdate& u) {
    const char* bytes = reinterpret_cast<const char*>(u.inputs);
    return std::string(bytes, strnlen(bytes, kTextBytes));
}

// Builds the part behind "PDU_". An empty result means that the type has no payload form or that
// its counts are 0.
std::string Payload(const CVAsyncUpdate& u) {
    // All three counts are checked whatever the type, before any loop below uses one as an index
    // limit.
    CheckCount(u.inputCount);
    CheckCount(u.outputCount);
    CheckCount(u.presetCount);
    std::string out;
    switch (u.updateType) {
        case UpdateChange:
        case UpdateStatus:
            if (u.inputCount > 0) {
                out = "IOPairs";
                // inputCount alone drives the loop; outputs is read at the same index.
                for (uint16_t i = 0; i < u.inputCount; ++i) {
                    if (i > 0) out += ",";
                    out += Hex(u.inputs[i]) + "->>>" + Hex(u.outputs[i]);
                }
            }
            break;
        case UpdateChangeToAll:
            if (u.inputCount >= 1) out = "Input_" + Hex(u.inputs[0]);
            break;
        case UpdateGainSet: {
            const uint16_t* list = nullptr;
            uint16_t count = 0;
            // Inputs take precedence: when both lists have entries, only the inputs are written.
            if (u.inputCount > 0) {
                out = "SetInputGain";
                list = u.inputs;
                count = u.inputCount;
            } else if (u.outputCount > 0) {
                out = "SetVolume";
                list = u.outputs;
                count = u.outputCount;
            }
            if (list != nullptr) out += "@" + Hex(u.gainSetting) + "_on_" + List(list, count);
            break;
        }
        case UpdateLocalPreset:
            if (u.presetCount > 0) out = "LocalPresets" + List(u.presets, u.presetCount);
            break;
        case UpdateVMHeartbeat:
            for (uint16_t i = 0; i < u.inputCount; ++i) {
                if (i > 0) out += ",";
                out += "VM_" + Hex(u.inputs[i]) + ",MP_" + Hex(u.outputs[i]) + ",Source_" + Hex(u.presets[i]);
            }
            break;
        case UpdatePublishDiagnostic:
            // For this type inputCount is a text length in bytes, not a number of entries. The
            // outputs hold packed bytes: 0x0203 in outputs[1] is written as verbosity 2 and packet
            // 3, and the high byte of outputs[2] is the packet total.
            if (u.inputCount > 0 && u.outputCount > 0) {
                out = "pid_" + Hex(u.outputs[0]) + ",verbosity_" + Hex(static_cast<uint8_t>(u.outputs[1] >> 8)) +
                      ",pkt_" + Hex(static_cast<uint8_t>(u.outputs[1] & 0xFF)) + "_of_" +
                      Hex(static_cast<uint8_t>(u.outputs[2] >> 8)) + ",length_" + Hex(u.inputCount) + "__" +
                      DiagnosticText(u);
            }
            break;
        default:
            break;
    }
    return out;
}

// The header's "VM_" has to stay ahead of "PDU_": the reader takes the first one it finds, and a
// heartbeat payload contains more of them. A gain or update type without a name throws here.
std::string UpdateText(const CVAsyncUpdate& u) {
    return "To_" + Hex(u.to) + ":From_" + Hex(u.from) + ":Class_" + Hex(u.msgClass) + ":Version_" +
           Hex(u.version) + ":VM_" + Hex(u.vm) + ":Gain_Type_" + CVGainType2String(u.gainType) +
           ":Gain_Setting_" + Hex(u.gainSetting) + ":UpdateType_" + CVAsyncUpdateType2String(u.updateType) +
           ":PDU_" + Payload(u) + ":";
}

// Addresses, class and version come from the header, and the error type's name stands under
// "UpdateType_". An errorType of 0, which the constructor sets, has no name, so a new record
// cannot be written until its type is set. The message scan is bounded because Assign can leave a
// full array unterminated.
std::string ErrorText(const CVAsyncError& e, const CVAsyncHeader& h) {
    const std::string message(e.errMsg, strnlen(e.errMsg, sizeof e.errMsg));
    return "DataType_ErrorUpdate:To_" + Hex(h.to) + ":From_" + Hex(h.from) + ":Class_" + Hex(h.msgClass) +
           ":Version_" + Hex(h.version) + ":UpdateType_" + CVAsyncErrorType2String(e.errorType) +
           ":ErrRefinement_" + Hex(e.errRefinement) + ":ErrClass_" + Hex(e.errClass) + ":ErrCode_" +
           Hex(e.errCode) + ":PDU_length_" + Hex(e.pduLength) + ",ErrMsg_" + message + ":";
}

// ---- parsing ---------------------------------------------------------------

// A fixed-width value at `pos`; a field cut short by the end of the text is refused.
template <typename T>
bool Fixed(std::string_view text, size_t pos, size_t width, T& value) {
    // The position is tested first, because the unsigned subtraction would wrap around for a
    // position past the end.
    return pos <= text.size() && text.size() - pos >= width && ParseHex(text.substr(pos, width), value);
}

// A fixed-width value right behind the first occurrence of a key.
template <typename T>
bool Field(std::string_view text, std::string_view key, size_t width, T& value) {
    const size_t at = text.find(key);
    return at != std::string_view::npos && Fixed(text, at + key.size(), width, value);
}

// A name right behind the first occurrence of a key, up to the next ":".
bool Name(std::string_view text, std::string_view key, std::string& name) {
    const size_t at = text.find(key);
    if (at == std::string_view::npos) return false;
    const size_t start = at + key.size();
    const size_t end = text.find(':', start);
    if (end == std::string_view::npos) return false;
    name.assign(text.substr(start, end - start));
    return true;
}

// On a mismatch pos stays where it was, which lets ReadGain try a second word at the same place.
bool Skip(std::string_view text, size_t& pos, std::string_view word) {
    if (text.substr(pos, word.size()) != word) return false;
    pos += word.size();
    return true;
}

// After an entry that ends at `end`: true and `more` set when a "," follows,
// true with `more` clear at the end of the text or a ":".
bool NextEntry(std::string_view text, size_t end, bool& more) {
    more = false;
    if (end >= text.size() || text[end] == ':') return true;
    if (text[end] != ',') return false;
    more = true;
    return true;
}

// Entries of a 6-character value each, separated by ",".
bool ReadList(std::string_view text, size_t pos, uint16_t* list, uint16_t& count) {
    // The count restarts at 0 and at least one entry is required. The capacity test comes before
    // the write, so a 129th entry is refused instead of landing behind the array.
    count = 0;
    for (bool more = true; more;) {
        if (count >= kListSize || !Fixed(text, pos, 6, list[count])) return false;
        ++count;
        if (!NextEntry(text, pos + 6, more)) return false;
        pos += 7;
    }
    return true;
}

// A pair takes 16 characters: a value at 0, the arrow at 6 and a value at 10. With the comma at
// 16, the next pair starts at 17. If the text ends before the arrow's position, substr throws and
// FromString returns false.
bool ReadPairs(std::string_view text, size_t pos, CVAsyncUpdate& u) {
    uint16_t count = 0;
    for (bool more = true; more;) {
        if (count >= kListSize || text.substr(pos + 6, 4) != "->>>" ||
            !Fixed(text, pos, 6, u.inputs[count]) ||
            !Fixed(text, pos + 10, 6, u.outputs[count]))
            return false;
        ++count;
        if (!NextEntry(text, pos + 16, more)) return false;
        pos += 17;
    }
    // Both counts are set only after the last pair has been read, and they are equal by
    // construction.
    u.inputCount = u.outputCount = count;
    return true;
}

// An entry takes 33 characters: "VM_" and its value fill 0 to 8, ",MP_" and its value 9 to 18,
// ",Source_" and its value 19 to 32. A comma at 33 puts the next entry at 34. The three lists are
// filled in step and share one count.
bool ReadHeartbeats(std::string_view text, size_t pos, CVAsyncUpdate& u) {
    uint16_t count = 0;
    for (bool more = true; more;) {
        if (count >= kListSize || text.substr(pos, 3) != "VM_" || text.substr(pos + 9, 4) != ",MP_" ||
            text.substr(pos + 19, 8) != ",Source_" || !Fixed(text, pos + 3, 6, u.inputs[count]) ||
            !Fixed(text, pos + 13, 6, u.outputs[count]) ||
            !Fixed(text, pos + 27, 6, u.presets[count]))
            return false;
        ++count;
        if (!NextEntry(text, pos + 33, more)) return false;
        pos += 34;
    }
    u.inputCount = u.outputCount = u.presetCount = count;
    return true;
}

// The leading word selects the list to fill, inputs or outputs. One 7-character gain setting
// applies to all entries of that list.
bool ReadGain(std::string_view text, size_t pos, CVAsyncUpdate& u) {
    const bool inputs = Skip(text, pos, "SetInputGain");
    if (!inputs && !Skip(text, pos, "SetVolume")) return false;
    if (!Skip(text, pos, "@") || !Fixed(text, pos, 7, u.gainSetting)) return false;
    pos += 7;
    if (!Skip(text, pos, "_on_")) return false;
    return inputs ? ReadList(text, pos, u.inputs, u.inputCount) : ReadList(text, pos, u.outputs, u.outputCount);
}

bool ReadDiagnostic(std::string_view text, size_t pos, CVAsyncUpdate& u) {
    uint8_t verbosity = 0, packet = 0, packets = 0;
    uint16_t length = 0;
    // Searching only from the payload on keeps header text from matching these keys.
    const std::string_view rest = text.substr(pos);
    if (!Field(rest, "pid_", 6, u.outputs[0]) || !Field(rest, "verbosity_", 4, verbosity) ||
        !Field(rest, "pkt_", 4, packet) || !Field(rest, "_of_", 4, packets) || !Field(rest, "length_", 6, length))
        return false;
    // Field has already found this key, so find cannot fail here. The 7 is the length of
    // "length_", and the value behind it takes 6 more characters.
    const size_t lengthAt = rest.find("length_") + 7;
    size_t textAt = lengthAt + 6;
    // The length must fit both the bytes of inputs and the remaining text before memcpy uses it.
    // As the text is taken by length, it may contain ":" or "," itself.
    if (!Skip(rest, textAt, "__") || length > kTextBytes || textAt + length > rest.size()) return false;
    // Packs the bytes the way Payload takes them apart: verbosity 2 and packet 3 give 0x0203. The
    // low byte of outputs[2] is not part of the text and becomes 0.
    u.outputs[1] = static_cast<uint16_t>(verbosity << 8 | packet);
    u.outputs[2] = static_cast<uint16_t>(packets << 8);
    u.outputCount = 5;
    u.inputCount = length;
    std::memcpy(reinterpret_cast<char*>(u.inputs), rest.data() + textAt, length);
    return true;
}

// Serves both kinds of text. In an error's text "Class_" also occurs inside "ErrClass_", so the
// header fields must come first for the search to find the right one.
bool ReadHeader(std::string_view text, CVAsyncHeader& h) {
    return Field(text, "To_", 10, h.to) && Field(text, "From_", 10, h.from) && Field(text, "Class_", 4, h.msgClass) &&
           Field(text, "Version_", 4, h.version);
}

// Works on a local record, so a payload that fails halfway leaves no partly filled lists in
// target.
bool ParseUpdate(std::string_view text, CVAsyncUpdate& target) {
    CVAsyncUpdate u;
    CVAsyncHeader h;
    std::string gainName, typeName;
    if (!ReadHeader(text, h) || !Field(text, "VM_", 10, u.vm) || !Name(text, "Gain_Type_", gainName) ||
        !Field(text, "Gain_Setting_", 7, u.gainSetting) || !Name(text, "UpdateType_", typeName))
        return false;
    u.to = h.to;
    u.from = h.from;
    u.msgClass = h.msgClass;
    u.version = h.version;
    // An unknown name throws from these converters, before target has been touched; FromString
    // reports it as false.
    u.gainType = String2CVGainType(gainName);
    u.updateType = String2CVAsyncUpdateType(typeName);

    const size_t pdu = text.find("PDU_");
    if (pdu == std::string_view::npos) return false;
    size_t pos = pdu + 4;
    // The end is tested before text[pos] is read, since "PDU_" may be the last thing in the text.
    if (pos >= text.size() || text[pos] == ':') {
        const uint32_t t = u.updateType;
        Assign(target, u);
        return t == UpdateUnspecified || t == UpdateDisconnectAll || t == UpdateStatusInvalid || t == UpdateDSPSet;
    }
    bool ok = true;
    switch (u.updateType) {
        case UpdateChange:
        case UpdateStatus:
            ok = Skip(text, pos, "IOPairs") && ReadPairs(text, pos, u);
            break;
        case UpdateChangeToAll:
            ok = Skip(text, pos, "Input_") && Fixed(text, pos, 6, u.inputs[0]);
            // Set even when the read failed, which does no harm because the local record is then
            // dropped.
            u.inputCount = 1;
            break;
        case UpdateGainSet:
            ok = ReadGain(text, pos, u);
            break;
        case UpdateLocalPreset:
            ok = Skip(text, pos, "LocalPresets") && ReadList(text, pos, u.presets, u.presetCount);
            break;
        case UpdateVMHeartbeat:
            ok = ReadHeartbeats(text, pos, u);
            break;
        case UpdatePublishDiagnostic:
            ok = ReadDiagnostic(text, pos, u);
            break;
        default:
            break;
    }
    if (ok) Assign(target, u);
    return ok;
}

// Reads only the error's own fields; the addresses are left to the envelope's FromString, which
// calls ReadHeader.
bool ParseError(std::string_view text, CVAsyncError& target) {
    CVAsyncError e;
    std::string typeName;
    if (!Field(text, "ErrRefinement_", 10, e.errRefinement) || !Field(text, "ErrClass_", 10, e.errClass) ||
        !Field(text, "ErrCode_", 10, e.errCode) || !Name(text, "UpdateType_", typeName))
        return false;
    e.errorType = String2CVAsyncErrorType(typeName);
    const size_t pdu = text.find("PDU_");
    if (pdu == std::string_view::npos || text.substr(pdu + 4, 7) != "length_") return false;
    // Skips "PDU_" and "length_", 4 and 7 characters.
    const size_t valueAt = pdu + 11;
    if (!Fixed(text, valueAt, 6, e.pduLength)) return false;
    if (e.pduLength != 0) {
        // The message holds 127 characters and its terminator; a longer one is refused.
        const size_t messageAt = valueAt + 14;
        // The message starts 14 characters behind the length value's start: 6 for the value and 8
        // for ",ErrMsg_". It is taken by length, so a ":" inside it does not end it.
        if (e.pduLength >= CVAsyncError::kMsgSize || text.substr(valueAt + 6, 8) != ",ErrMsg_" ||
            messageAt + e.pduLength > text.size())
            return false;
        std::memcpy(e.errMsg, text.data() + messageAt, e.pduLength);
        e.errMsg[e.pduLength] = 0;
    }
    Assign(target, e);
    return true;
}

}  // namespace

uint16_t ToString(const CVAsyncUpdate& update, char* buffer, uint16_t length) {
    // Building the text allocates and may throw, so the catch covers allocation failures as well
    // as refused records.
    try {
        return Deliver(UpdateText(update), buffer, length);
    } catch (...) {
        return Empty(buffer, length);
    }
}

uint16_t ToString(const CVAsyncError& error, const CVAsyncHeader& header, char* buffer, uint16_t length) {
    try {
        return Deliver(ErrorText(error, header), buffer, length);
    } catch (...) {
        return Empty(buffer, length);
    }
}

uint16_t ToString(const CVAsyncData& data, char* buffer, uint16_t length) {
    if (data.data == nullptr) return 0;
    // The payload pointer carries no type of its own; dataType must match the record it points at.
    if (data.dataType == StatusUpdate) return ToString(*static_cast<const CVAsyncUpdate*>(data.data), buffer, length);
    if (data.dataType == ErrorUpdate && data.header != nullptr)
        return ToString(*static_cast<const CVAsyncError*>(data.data), *data.header, buffer, length);
    return 0;
}

bool FromString(const char* text, CVAsyncUpdate& update) {
    if (text == nullptr) return false;
    try {
        return ParseUpdate(text, update);
    } catch (...) {
        return false;
    }
}

bool FromString(const char* text, CVAsyncError& error) {
    if (text == nullptr) return false;
    try {
        return ParseError(text, error);
    } catch (...) {
        return false;
    }
}

bool FromString(const char* text, CVAsyncData& data) {
    if (text == nullptr) return false;
    try {
        const std::string_view view(text);
        auto header = std::make_unique<CVAsyncHeader>();
        // Until the assignments at the end, the header belongs to the unique_ptr, so an early
        // return or an unknown type name frees it and leaves data untouched.
        if (!ReadHeader(view, *header)) return false;
        // An update's text has no "DataType_" key, so its absence means an update.
        uint32_t type = StatusUpdate;
        std::string typeName;
        if (view.find("DataType_") != std::string_view::npos) {
            if (!Name(view, "DataType_", typeName)) return false;
            type = String2CVAsyncDataType(typeName);
        }
        bool ok = false;
        void* payload = nullptr;
        if (type == ErrorUpdate) {
            auto error = std::make_unique<CVAsyncError>();
            // This overload catches its own exceptions, so a failed parse still arrives here as
            // false and the payload is handed over.
            ok = FromString(text, *error);
            payload = error.release();
        } else {
            auto update = std::make_unique<CVAsyncUpdate>();
            ok = FromString(text, *update);
            payload = update.release();
        }
        // Nothing from here on can throw, so both raw pointers reach the caller. Pointers that
        // data held before are overwritten, not deleted.
        data.header = header.release();
        data.data = payload;
        data.dataType = type;
        return ok;
    } catch (...) {
        return false;
    }
}

}  // namespace ky
