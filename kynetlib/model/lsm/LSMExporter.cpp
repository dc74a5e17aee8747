/*
 * Turns visits of the model into lines whose meaning depends on their position, so most of the
 * work is keeping count. VisitVM writes the header and loads three counters with the announced
 * inputs, outputs and presets; each channel or preset written then passes through EndOfGroup,
 * which counts down and closes the block at zero. The visits must bring inputs, then outputs, then
 * presets, with channels in rising number order. Gaps become empty lines, and items beyond the
 * announced count are dropped.
 */
#include "LSMExporter.h"

#include "ChannelComponent.h"
#include "PresetComponent.h"
#include "VMComponent.h"

#include "stack/diag/HexText.h"

#include <stdexcept>

namespace ky {

namespace {
constexpr char kDelimiter = '|';

std::string Field16(uint32_t value)
{
    return HexString(static_cast<uint16_t>(value)) + kDelimiter;
}

// Channel numbers start at 1 in the model and at 0 in the file: channel 5 is written as 4, and a
// missing side as 0xFFFF.
std::string SwitchSide(const LSMComponent* side)
{
    return side == nullptr ? Field16(0xFFFF) : Field16(side->GetNumber() - 1);
}
} // namespace

LSMExporter::LSMExporter(std::ostream& out) : out_(out)
{
    if (!out_)
        throw std::runtime_error("Failed stream passed to LSMExporter constructor.");
    out_ << "Version" << kDelimiter << 0 << '.' << 0 << '.' << 1 << "\n\n";
}

void LSMExporter::VisitParticipants(std::vector<uint32_t> participants)
{
    out_ << "Participants" << kDelimiter;
    for (uint32_t address : participants)
        out_ << HexString(address) << kDelimiter;
    out_ << "\n\n";
}

void LSMExporter::VisitVM(VMComponent& vm)
{
    // Pads what the previous VM left open; before the first VM the counters are -1 and nothing is
    // written.
    Finish();
    out_ << "VM" << kDelimiter << HexString(vm.GetAddress()) << kDelimiter << Field16(vm.NumInputs())
         << Field16(vm.NumOutputs()) << Field16(vm.NumPresets()) << Field16(vm.GetFlags()) << "\n\n";
    inputsLeft_ = static_cast<int32_t>(vm.NumInputs());
    outputsLeft_ = static_cast<int32_t>(vm.NumOutputs());
    presetsLeft_ = static_cast<int32_t>(vm.NumPresets());
    nextInput_ = nextOutput_ = 1;
    // A block with no lines never reaches EndOfGroup by itself, so its closing empty line is
    // written here; when there are inputs but no outputs, EndOfGroup writes it after the last
    // input.
    if (inputsLeft_ == 0)
        out_ << '\n';
    if (inputsLeft_ == 0 && outputsLeft_ == 0)
        out_ << '\n';
}

void LSMExporter::VisitChannel(ChannelComponent& channel)
{
    const bool input = channel.GetKind() == lsmkind::Input;
    if (!input)
        CloseInputs();
    uint32_t& next = input ? nextInput_ : nextOutput_;
    int32_t& left = input ? inputsLeft_ : outputsLeft_;
    // Fills the gap before this channel: with next at 1 and channel 3 arriving, two empty lines
    // stand for 1 and 2. EndOfGroup lowers the counter that left refers to, which also ends the
    // loop.
    while (next < channel.GetNumber() && left > 0) {
        out_ << '\n';
        ++next;
        EndOfGroup(channel.GetKind());
    }
    if (left <= 0)
        return;
    for (uint32_t aspi : channel.Aspis())
        out_ << HexString(aspi) << kDelimiter;
    out_ << '\n';
    next = channel.GetNumber() + 1;
    EndOfGroup(channel.GetKind());
}

void LSMExporter::VisitPreset(PresetComponent& preset)
{
    CloseInputs();
    CloseOutputs();
    if (presetsLeft_ <= 0)
        return;
    out_ << Field16(preset.GetNumber()) << Field16(static_cast<uint32_t>(preset.Switches().size())) << '\n';
    for (const auto& [in, outSide] : preset.Switches())
        out_ << SwitchSide(in) << SwitchSide(outSide) << '\n';
    out_ << '\n';
    EndOfGroup(lsmkind::LocalPreset);
}

void LSMExporter::CloseInputs()
{
    while (inputsLeft_ > 0) {
        out_ << '\n';
        EndOfGroup(lsmkind::Input);
    }
}

void LSMExporter::CloseOutputs()
{
    while (outputsLeft_ > 0) {
        out_ << '\n';
        EndOfGroup(lsmkind::Output);
    }
}

void LSMExporter::Finish()
{
    CloseInputs();
    CloseOutputs();
    // -1 means no open block, so a second call writes nothing.
    inputsLeft_ = outputsLeft_ = presetsLeft_ = -1;
}

void LSMExporter::EndOfGroup(uint32_t kind)
{
    int32_t* counter = nullptr;
    if (kind == lsmkind::LocalPreset)
        counter = &presetsLeft_;
    else if (kind == lsmkind::Input)
        counter = &inputsLeft_;
    else if (kind == lsmkind::Output)
        counter = &outputsLeft_;
    if (counter == nullptr)
        return;
    --*counter;
    if (*counter == 0) {
        out_ << '\n';
        // An empty output block after the inputs still gets its empty line.
        if (kind == lsmkind::Input && outputsLeft_ == 0)
            out_ << '\n';
    }
}

void LSMExporter::WriteTable(uint8_t index, const LSMStateTable& table)
{
    out_ << HexString(index) << kDelimiter << Field16(static_cast<uint32_t>(table.size())) << '\n';
    size_t onLine = 0;
    for (const auto& [aspi, value] : table) {
        // Checked before an entry is added, so a line can pass 80 characters by at most one entry
        // and an entry is never split.
        if (onLine > 80) {
            out_ << '\n';
            onLine = 0;
        }
        const std::string entry = HexString(aspi) + "=" + HexString(value.GetValue()) + kDelimiter;
        out_ << entry;
        onLine += entry.size();
    }
}

void LSMExporter::VisitGlobal(uint8_t index, const LSMStateTableList& tables)
{
    out_ << "Global" << kDelimiter << HexString(index) << kDelimiter << '\n';
    // Only the first table is written, under index 0, the one index the importer accepts; an empty
    // list gives a table of zero entries.
    WriteTable(0, tables.empty() ? LSMStateTable() : tables.front());
}

void LSMExporter::VisitState(const LSMStateTableList& tables)
{
    out_ << "State" << kDelimiter << '\n';
    WriteTable(0, tables.empty() ? LSMStateTable() : tables.front());
}

} // namespace ky
