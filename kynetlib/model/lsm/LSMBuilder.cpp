/*
 * Assembles VMs, channels and presets from a sequence of calls. DefineVM opens a pending record,
 * SetVMIO gives it channel counts, and the first AddChannel turns it into a VMComponent; presets
 * and their switches can follow only then. Participants must be added before BuildSystemASPI,
 * which computes aspis from their positions and passes them to AddChannel. The builder owns the
 * VMs until ReleaseVMs hands them out, and input that breaks the order or the ranges mostly ends
 * in a std::runtime_error.
 */
#include "LSMBuilder.h"

#include "ChannelComponent.h"
#include "LCManager.h"
#include "PVSource.h"
#include "PresetComponent.h"
#include "VMComponent.h"

#include <algorithm>
#include <stdexcept>

namespace ky {

namespace {
// The bit that BuildSystemASPI sets for outputs and AddChannel tests to tell the two kinds apart.
constexpr uint32_t kOutputBit = 0x20000000;

// Null gives an empty string, and a limit of SIZE_MAX keeps the text whole.
std::string Cut(const char* text, size_t limit)
{
    if (text == nullptr)
        return {};
    std::string value(text);
    if (value.size() > limit)
        value.resize(limit);
    return value;
}
} // namespace

LSMBuilder::LSMBuilder(LCManager& registry) : registry_(registry) {}

LSMBuilder::~LSMBuilder()
{
    for (VMComponent* vm : vms_)
        delete vm;
}

// The list is indexed by VM number, with null in the gaps: VMs 1 and 3 occupy four slots, and two
// are released, in ascending order. Clearing the list keeps the destructor from deleting what the
// caller now owns.
std::vector<VMComponent*> LSMBuilder::ReleaseVMs()
{
    std::vector<VMComponent*> released;
    for (VMComponent* vm : vms_)
        if (vm != nullptr)
            released.push_back(vm);
    vms_.clear();
    currentVM_ = -1;
    return released;
}

// The number comes from the low 16 bits of the address, so 0x80000003 defines VM 3. A previous VM
// still pending, having received no channel call, is discarded. Resetting the current VM and
// preset stops later calls from landing in the previous VM.
void LSMBuilder::DefineVM(uint16_t, uint32_t address, const char* name, const char* description)
{
    pending_.reset();
    currentVM_ = -1;
    currentPreset_ = -1;
    pending_ = std::make_unique<VMRecord>();
    pending_->number = static_cast<uint16_t>(address & 0xFFFF);
    pending_->name = Cut(name, 24);
    pending_->description = Cut(description, 64);
}

void LSMBuilder::SetVMIO(uint32_t direction, const std::vector<uint16_t>& channels, uint32_t, uint32_t)
{
    if (!pending_)
        return;
    uint16_t* count = nullptr;
    if (direction == 0 || direction == 2)
        count = &pending_->inputs;
    else if (direction == 1)
        count = &pending_->outputs;
    if (count == nullptr)
        return;
    // A list of one adds to the count, while any other length replaces it. Three calls with one
    // channel each give 3; one call with eight gives 8.
    if (channels.size() == 1)
        *count = static_cast<uint16_t>(*count + 1);
    else
        *count = static_cast<uint16_t>(std::min<size_t>(channels.size(), 0xFFFF));
}

void LSMBuilder::SetIOName(uint32_t) {}

// Does nothing when no VM is pending, so AddChannel can call it every time. The flags are
// therefore the aspi count of the VM's first channel call.
void LSMBuilder::MaterialisePendingVM(uint32_t flags)
{
    if (!pending_)
        return;
    const uint16_t number = pending_->number;
    if (number < vms_.size() && vms_[number] != nullptr)
        throw std::runtime_error("LSM file syntax error.  VM " + std::to_string(number) + " is defined twice.");
    auto* vm = new VMComponent(number, pending_->name, pending_->description, pending_->inputs, pending_->outputs,
                               flags);
    // Makes the number a valid index: VM 5 in an empty list grows it to six slots.
    if (vms_.size() <= number)
        vms_.resize(size_t(number) + 1, nullptr);
    vms_[number] = vm;
    pending_.reset();
    currentVM_ = number;
}

VMComponent* LSMBuilder::CurrentVM() const
{
    if (currentVM_ < 0 || static_cast<size_t>(currentVM_) >= vms_.size())
        return nullptr;
    return vms_[currentVM_];
}

void LSMBuilder::AddChannel(uint16_t channel, std::vector<uint32_t> aspis)
{
    MaterialisePendingVM(static_cast<uint32_t>(aspis.size()));
    VMComponent* vm = CurrentVM();
    if (vm == nullptr)
        throw std::runtime_error("LSM file syntax error.  Channel defined outside a VM.");
    // By now a pending VM has become a component, so an empty list still creates the VM, but no
    // channel.
    if (aspis.empty())
        return;
    // The first aspi decides for the whole list, so a call must not mix input and output aspis.
    const uint32_t kind = (aspis.front() & kOutputBit) != 0 ? lsmkind::Output : lsmkind::Input;
    // Callers count channels from 0, components from 1. A VM with 8 inputs accepts indexes 0 to 7.
    const uint32_t number = uint32_t(channel) + 1;
    const uint32_t limit = kind == lsmkind::Input ? vm->NumInputs() : vm->NumOutputs();
    if (number > limit)
        throw std::runtime_error(std::string("LSM file syntax error.  ") +
                                 (kind == lsmkind::Input ? "input" : "output") + " channel #" +
                                 std::to_string(number) + " is beyond the VM's channel count.");
    ChannelComponent* old = vm->FindChannel(number, kind);
    if (old == nullptr) {
        auto channelObject = std::make_unique<ChannelComponent>(registry_, vm->GetNumber(), number, std::string(),
                                                                std::string(), aspis, kind);
        // A new output starts with the unknown source in the registry; inputs get no value.
        if (kind == lsmkind::Output)
            for (uint32_t aspi : aspis)
                registry_.SetProperty(aspi, 0, new PVSource(0xFFFD));
        vm->SetChannel(channelObject.release());
        return;
    }
    // A further call for the same channel extends it: the earlier aspis stay in front and the new
    // ones follow.
    std::vector<uint32_t> joined = old->GetAspis();
    joined.insert(joined.end(), aspis.begin(), aspis.end());
    // Replacing the channel deletes the old one; presets built later refer
    // to the new one.
    vm->SetChannel(new ChannelComponent(registry_, vm->GetNumber(), number, old->GetName(), old->GetDescription(),
                                        std::move(joined), kind));
}

void LSMBuilder::DefineLocalPreset(uint16_t number, const char* name, const char* description)
{
    VMComponent* vm = CurrentVM();
    if (vm == nullptr)
        throw std::runtime_error("LSM file syntax error.  Local Preset defined for a VM without channels.");
    vm->SetPreset(new PresetComponent(vm->GetNumber(), number, Cut(name, SIZE_MAX), Cut(description, SIZE_MAX)));
    currentPreset_ = number;
}

// Dereferences the current VM unchecked, so callers run RequirePreset first, which throws when
// there is none.
ChannelComponent* LSMBuilder::RequireChannel(uint16_t index, uint32_t kind) const
{
    const uint32_t number = uint32_t(index) + 1;
    ChannelComponent* channel = CurrentVM()->FindChannel(number, kind);
    if (channel == nullptr)
        throw std::runtime_error(std::string("LSM file syntax error.  Local Preset refers to non-existant ") +
                                 (kind == lsmkind::Input ? "input channel #" : "output channel #") +
                                 std::to_string(number));
    return channel;
}

namespace {
PresetComponent* RequirePreset(VMComponent* vm, int32_t number)
{
    PresetComponent* preset = (vm != nullptr && number >= 0) ? vm->FindPreset(static_cast<uint32_t>(number)) : nullptr;
    if (preset == nullptr)
        throw std::runtime_error("LSM file syntax error.  Switch given outside a Local Preset.");
    return preset;
}
} // namespace

void LSMBuilder::AddPresetSwitch(uint16_t input, const std::vector<uint16_t>& outputs)
{
    PresetComponent* preset = RequirePreset(CurrentVM(), currentPreset_);
    ChannelComponent* in = RequireChannel(input, lsmkind::Input);
    // One pair per output: input 0 with outputs 1 and 2 gives 1 to 2 and 1 to 3 in channel
    // numbers. If an output does not exist, the pairs before it are already in the preset.
    for (uint16_t output : outputs)
        preset->AddSwitch({in, RequireChannel(output, lsmkind::Output)});
}

void LSMBuilder::AddPresetInputs(const std::vector<uint16_t>& inputs)
{
    PresetComponent* preset = RequirePreset(CurrentVM(), currentPreset_);
    // The null side marks an input listed without an output; AddPresetOutputs does the reverse.
    for (uint16_t input : inputs)
        preset->AddSwitch({RequireChannel(input, lsmkind::Input), nullptr});
}

void LSMBuilder::AddPresetOutputs(const std::vector<uint16_t>& outputs)
{
    PresetComponent* preset = RequirePreset(CurrentVM(), currentPreset_);
    for (uint16_t output : outputs)
        preset->AddSwitch({nullptr, RequireChannel(output, lsmkind::Output)});
}

void LSMBuilder::AddParticipant(uint32_t address, const std::vector<uint32_t>&, const std::vector<uint32_t>&,
                                uint32_t)
{
    if (std::find(participants_.begin(), participants_.end(), address) == participants_.end())
        participants_.push_back(address);
    // A participant's position in this sorted list goes into the aspis, so all must be added
    // before the first BuildSystemASPI. Adding 0x08 to 0x10 and 0x20 moves 0x10 from position 0 to
    // 1.
    std::sort(participants_.begin(), participants_.end());
}

void LSMBuilder::BuildSystemASPI(uint16_t channel, uint32_t node, const uint32_t* direction,
                                 const std::vector<uint16_t>& elements)
{
    if (participants_.empty())
        throw std::runtime_error("Cannot build SystemASPI without knowing enclosure addresses.");
    auto it = std::find(participants_.begin(), participants_.end(), node);
    if (it == participants_.end())
        throw std::runtime_error("Cannot build SystemASPI for a node that is not a participant.");
    const uint32_t position = static_cast<uint32_t>(it - participants_.begin());
    const uint32_t dir = direction != nullptr ? 1 : 0;
    std::vector<uint32_t> aspis;
    for (uint16_t element : elements)
        aspis.push_back((dir << 29) | (position << 19) | element);
    AddChannel(channel, std::move(aspis));
}

} // namespace ky
