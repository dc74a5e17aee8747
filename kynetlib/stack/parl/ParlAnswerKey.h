#pragma once
// What identifies one command on a command-language line: its kind, gain
// mode and number lists as written (1-based). A system echoes each command
// it executes, so the echo of a command has the key of the command sent,
// however its numbers were written (a range and its list read alike).
#include "ParlCommand.h"

#include <cstdint>
#include <vector>

namespace ky {

struct ParlAnswerKey {
    ParlAnswerKey() = default;
    explicit ParlAnswerKey(const ParlCommand& command)
        : kind(command.kind), gainMode(command.gainMode), levels(Entries(command.levels)),
          inputs(Entries(command.inputs)), outputs(Entries(command.outputs)), values(Entries(command.values))
    {
    }

    bool operator==(const ParlAnswerKey&) const = default;

    uint8_t kind = ParlCommand::kNoKind;
    uint8_t gainMode = 0;
    std::vector<uint16_t> levels;
    std::vector<uint16_t> inputs;
    std::vector<uint16_t> outputs;
    std::vector<uint16_t> values;

private:
    static std::vector<uint16_t> Entries(const ParlList& list)
    {
        return std::vector<uint16_t>(list.entries.begin(), list.entries.begin() + list.count);
    }
};

} // namespace ky
