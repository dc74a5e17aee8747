#pragma once
// One command of the command language as the parser reads it: its kind, its
// gain mode and its number lists (levels, inputs, outputs, values), numbers
// as written on the line (1-based). Each list has a fixed capacity; the
// parser never grows a list past it, and marks the command as overflowed
// when the text holds more numbers than the room: such a command is refused
// whole, never carried out with a cut or wrapped list.
#include <cstdint>
#include <vector>

namespace ky {

struct ParlList {
    explicit ParlList(uint16_t capacityIn = 0) : capacity(capacityIn), entries(capacityIn ? capacityIn : 1, 0) {}
    uint16_t count = 0;
    uint16_t capacity = 0;
    std::vector<uint16_t> entries; // always at least one slot, so a cursor is always valid
};

class ParlCommand {
public:
    static constexpr uint8_t kNoKind = 255;
    enum Kind : uint8_t {
        kConnect = 0, kStatus = 1, kDisconnect = 2, kPreset = 3, kLocalPreset = 4, kDisconnectAll = 8,
        kQuery = 9, kGainSet = 12, kGainStatus = 13, kOneToAll = 14,
    };

    ParlCommand(uint16_t levelCapacity, uint16_t inputCapacity, uint16_t outputCapacity, uint16_t valueCapacity)
        : levels(levelCapacity), inputs(inputCapacity), outputs(outputCapacity), values(valueCapacity)
    {
    }

    // The value entries are signed.
    int16_t Value(uint16_t index) const { return static_cast<int16_t>(values.entries[index]); }
    // A list of the command held more numbers than its capacity.
    bool Overflowed() const { return overflow; }

    uint8_t kind = kNoKind;
    uint8_t gainMode = 0; // 0 absolute, 1 relative, 2 step up, 3 step down, 4 mute, 5 unmute
    ParlList b {1};       // the B value with its one-entry count
    ParlList levels;
    ParlList inputs;
    ParlList outputs;
    ParlList values;
    uint8_t defaultVerb = 0; // 0 "C", 2 "D", any other "S"
    uint16_t defaultLevel = 0;
    uint16_t defaultB = 0;
    uint32_t settingValue = 0;
    bool overflow = false;
};

} // namespace ky
