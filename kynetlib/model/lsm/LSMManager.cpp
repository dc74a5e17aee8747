/*
 * Turns routes given as channel numbers into new source values for output aspis. The list form of
 * SetChannelState resolves the VM and its channels and calls one of the two pointer forms, which
 * fill a change set and pass it to the registry in one update. Disconnecting all, changing to all
 * and applying presets end in the same pointer forms. Numbers in the lists are 0-based while
 * channel and preset lookups are 1-based, hence the added 1. Numbers that cannot be resolved are
 * reported through SendError.
 */
#include "LSMManager.h"

#include "ChannelComponent.h"
#include "kynetlib/model/monitor/IAsyncUpdateHandler.h"
#include "LCManager.h"
#include "LSMChangeSet.h"
#include "PVSource.h"
#include "VMComponent.h"

#include "CVAsyncError.h"
#include "CVAsyncHeader.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/ResultCode.h"

#include <cstdint>
#include <stdexcept>

namespace ky {

LSMManager::LSMManager(LCManager& registry) : registry_(registry) {}

LSMManager::~LSMManager()
{
    for (LSMComponent* vm : vms_)
        delete vm;
}

// Add each VM only once: duplicates are not filtered, and the destructor deletes every entry of
// the list.
void LSMManager::AddVM(VMComponent* vm)
{
    if (vm != nullptr)
        vms_.push_back(vm);
}

// Linear search; with two VMs of the same number the one added first is returned, and null means
// that none matches.
VMComponent* LSMManager::FindVM(uint32_t number) const
{
    for (LSMComponent* component : vms_) {
        auto* vm = dynamic_cast<VMComponent*>(component);
        if (vm != nullptr && vm->GetNumber() == number)
            return vm;
    }
    return nullptr;
}

std::vector<VMComponent*> LSMManager::GetVMs() const
{
    std::vector<VMComponent*> list;
    for (LSMComponent* component : vms_)
        if (auto* vm = dynamic_cast<VMComponent*>(component))
            list.push_back(vm);
    return list;
}

// Reaches only the channels that exist at the time of the call, so add the VMs first. The pointer
// is kept, so the handler must stay alive until it is replaced or the manager is gone.
void LSMManager::SetDispatchHandler(IAsyncUpdateHandler* handler)
{
    dispatchHandler_ = handler;
    for (VMComponent* vm : GetVMs()) {
        for (uint32_t n = 1; n <= vm->NumInputs(); ++n)
            if (ChannelComponent* channel = vm->FindChannel(n, lsmkind::Input))
                channel->SetDispatchHandler(handler);
        for (uint32_t n = 1; n <= vm->NumOutputs(); ++n)
            if (ChannelComponent* channel = vm->FindChannel(n, lsmkind::Output))
                channel->SetDispatchHandler(handler);
    }
}

// The list sizes choose the form: equal sizes pair by index, otherwise one side must hold exactly
// one entry and the other at least two. Other combinations, such as 2 inputs with 3 outputs,
// change nothing.
void LSMManager::SetChannelState(uint32_t vmNumber, const std::vector<uint32_t>& inputs,
                                 const std::vector<uint32_t>& outputs)
{
    VMComponent* vm = FindVM(vmNumber);
    if (vm == nullptr) {
        SendError(vmNumber, vmNumber, 1);
        return;
    }
    if (inputs.size() == outputs.size()) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            Ky_Debug(1, "\n\n");
            ChannelComponent* in = vm->FindChannel(inputs[i] + 1, lsmkind::Input);
            ChannelComponent* out = vm->FindChannel(outputs[i] + 1, lsmkind::Output);
            // An unknown channel ends the whole call, but the pairs before it have already been
            // applied. Values from 0xFFFC up are not channel numbers and pass without an error.
            if (in == nullptr && IsChannelNumber(inputs[i])) {
                SendError(vmNumber, inputs[i], 3);
                return;
            }
            if (out == nullptr && IsChannelNumber(outputs[i])) {
                SendError(vmNumber, outputs[i], 4);
                return;
            }
            // A side without a channel supplies its raw value instead. Input 0xFFFF with output 4
            // gives output channel 5 the source 0xFFFF; input 4 with output 0xFFFF gives that
            // source to whatever input channel 5 feeds now.
            if (in != nullptr && out != nullptr)
                SetChannelState(in, out, true);
            else if (in != nullptr)
                SetChannelState(in, lsmkind::Input, outputs[i], true);
            else if (out != nullptr)
                SetChannelState(out, lsmkind::Output, inputs[i], true);
        }
    } else if (inputs.size() >= 2 && outputs.size() == 1) {
        Ky_Debug(1, "\n\n");
        ChannelComponent* out = vm->FindChannel(outputs[0] + 1, lsmkind::Output);
        if (out == nullptr && IsChannelNumber(outputs[0])) {
            SendError(vmNumber, outputs[0], 4);
            return;
        }
        // Each input is applied in list order with a registry update of its own. Unlike in the
        // pairwise form, an unknown input is reported and the rest still run.
        for (uint32_t input : inputs) {
            ChannelComponent* in = vm->FindChannel(input + 1, lsmkind::Input);
            if (in == nullptr)
                SendError(vmNumber, input, 3);
            else if (out != nullptr)
                SetChannelState(in, out, true);
            else
                SetChannelState(in, lsmkind::Input, outputs[0], true);
        }
    } else if (inputs.size() == 1 && outputs.size() >= 2) {
        Ky_Debug(1, "\n\n");
        ChannelComponent* in = vm->FindChannel(inputs[0] + 1, lsmkind::Input);
        if (in == nullptr && IsChannelNumber(inputs[0])) {
            SendError(vmNumber, inputs[0], 3);
            return;
        }
        // With input 0xFFFF there is no input channel, and each output found takes that value as
        // its source; DisconnectAll relies on this. An unknown output is reported and skipped.
        for (uint32_t output : outputs) {
            ChannelComponent* out = vm->FindChannel(output + 1, lsmkind::Output);
            if (out == nullptr)
                SendError(vmNumber, output, 4);
            else if (in != nullptr)
                SetChannelState(in, out, true);
            else
                SetChannelState(out, lsmkind::Output, inputs[0], true);
        }
    }
}

// For an output, its own aspis get the value. For an input, the aspis it currently feeds get it,
// and addOrigin has no effect. Other kinds change nothing.
void LSMManager::SetChannelState(ChannelComponent* channel, uint32_t kind, uint32_t value, bool addOrigin)
{
    if (channel == nullptr)
        return;
    value &= 0xFFFF;
    LSMChangeSet changes;
    if (kind == lsmkind::Output) {
        for (uint32_t aspi : channel->Aspis()) {
            auto* source = new PVSource(value);
            if (addOrigin)
                source->AddOrigin(channel);
            changes.Add(new LSMProperty(0, aspi, source));
        }
        Ky_Debug(1, "LSMManager::SetChannelState VM %d: output %d to (input) %d", channel->GetVM(),
                 channel->GetNumber(), value);
        registry_.UpdateData(changes);
    } else if (kind == lsmkind::Input) {
        // An input's aspis appear in the registry as source values, so the outputs it feeds are
        // found by searching for those values. The set keeps an aspi found more than once from
        // being changed twice.
        std::set<uint32_t> fed;
        for (uint32_t aspi : channel->Aspis())
            registry_.FindAspisWithValue(0, PVSource(aspi), fed);
        if (fed.empty())
            return;
        // Each property owns and deletes its value, so one PVSource cannot be shared between them.
        for (uint32_t aspi : fed)
            changes.Add(new LSMProperty(0, aspi, new PVSource(value)));
        Ky_Debug(1, "LSMManager::SetChannelState VM %d: input %d to %d", channel->GetVM(), channel->GetNumber(),
                 value);
        registry_.UpdateData(changes);
    }
}

// Joins the aspis by index and sends the whole route as one registry update. If the input has 2
// aspis and the output 3, the first two output aspis get new sources and the third keeps its old
// one.
void LSMManager::SetChannelState(ChannelComponent* input, ChannelComponent* output, bool addOrigin)
{
    if (input == nullptr || output == nullptr)
        return;
    LSMChangeSet changes;
    const std::vector<uint32_t>& in = input->Aspis();
    const std::vector<uint32_t>& out = output->Aspis();
    // The input's count governs; an output with fewer aspis takes as many as it has.
    for (size_t i = 0; i < in.size() && i < out.size(); ++i) {
        // The source value is the input's aspi, while the origin recorded with it is the output
        // channel being switched.
        auto* source = new PVSource(in[i]);
        if (addOrigin)
            source->AddOrigin(output);
        changes.Add(new LSMProperty(0, out[i], source));
        Ky_Debug(4, "Adding origin %d to aspi %d in pvsource %d\n", output->GetNumber(), out[i],
                 static_cast<int>(reinterpret_cast<std::uintptr_t>(source)));
    }
    Ky_Debug(1, "LSMManager::SetChannelState VM %d: output %d to (input) %d", output->GetVM(), output->GetNumber(),
             input->GetNumber());
    registry_.UpdateData(changes);
}

void LSMManager::ApplyLocalPresets(uint32_t vmNumber, const std::vector<uint32_t>& presets)
{
    VMComponent* vm = FindVM(vmNumber);
    if (vm == nullptr) {
        SendError(vmNumber, vmNumber, 1);
        return;
    }
    // An unknown preset is reported and skipped; the remaining ones are still applied.
    for (uint32_t p : presets) {
        PresetComponent* preset = vm->GetPreset(p + 1);
        if (preset == nullptr) {
            SendError(vmNumber, p, 2);
            continue;
        }
        // A switch with only one channel is a disconnect: a lone output gets source 0xFFFF, and a
        // lone input has 0xFFFF written to everything it feeds. Preset routes carry no origin.
        for (const auto& [first, second] : preset->Switches()) {
            auto* in = dynamic_cast<ChannelComponent*>(first);
            auto* out = dynamic_cast<ChannelComponent*>(second);
            if (in == nullptr && out != nullptr)
                SetChannelState(out, out->GetKind(), 0xFFFF, false);
            else if (in != nullptr && out == nullptr)
                SetChannelState(in, in->GetKind(), 0xFFFF, false);
            else if (in != nullptr && out != nullptr)
                SetChannelState(in, out, false);
        }
    }
}

namespace {
// Gives 0-based numbers, as the list form of SetChannelState expects: 4 outputs give 0, 1, 2, 3.
std::vector<uint32_t> AllOutputs(const VMComponent& vm)
{
    std::vector<uint32_t> list(vm.NumOutputs());
    for (uint32_t i = 0; i < list.size(); ++i)
        list[i] = i;
    return list;
}
} // namespace

void LSMManager::DisconnectAll(uint32_t vmNumber)
{
    VMComponent* vm = FindVM(vmNumber);
    if (vm == nullptr) {
        SendError(vmNumber, vmNumber, 1);
        return;
    }
    // A VM with a single output takes the pairwise form instead of one-to-many, with the same
    // result; a VM without outputs changes nothing.
    SetChannelState(vmNumber, {0xFFFF}, AllOutputs(*vm));
}

void LSMManager::ChangeToAll(uint32_t vmNumber, const std::vector<uint32_t>& inputs)
{
    VMComponent* vm = FindVM(vmNumber);
    if (vm == nullptr) {
        SendError(vmNumber, vmNumber, 1);
        return;
    }
    // One input goes to every output. As many inputs as outputs would be paired by index instead.
    SetChannelState(vmNumber, inputs, AllOutputs(*vm));
}

// Kind 0 resets all VMs and is accepted only with VM number 0xFFFFFFFF; any other number with kind
// 0 ends in the exception. Kind 1 resets one VM and kind 2 is refused with false. For kinds 3 and
// 4 the channel number goes to the lookup as given, without the added 1 of the route lists.
bool LSMManager::ResetLastLogicalState(uint32_t vmNumber, uint32_t kind, uint32_t number)
{
    if (kind == 0 && vmNumber == 0xFFFFFFFF) {
        for (VMComponent* vm : GetVMs())
            vm->ResetLastLogicalState();
        return true;
    }
    if (kind == 1) {
        VMComponent* vm = FindVM(vmNumber);
        if (vm != nullptr)
            vm->ResetLastLogicalState();
        return vm != nullptr;
    }
    if (kind == 2)
        return false;
    if (kind == 3 || kind == 4) {
        VMComponent* vm = FindVM(vmNumber);
        ChannelComponent* channel = vm != nullptr ? vm->FindChannel(number, kind) : nullptr;
        if (channel != nullptr)
            channel->ResetLastState();
        return channel != nullptr;
    }
    throw std::invalid_argument("Invalid parameter sent to LSMManager::ResetLastLogicalState");
}

void LSMManager::SendError(uint32_t, uint32_t, uint32_t kind)
{
    uint32_t code;
    if (kind == 1)
        code = rc::InvalidVMNumber;
    else if (kind == 2)
        code = rc::InvalidLPNumber;
    else if (kind == 3 || kind == 4)
        code = rc::InvalidVCNumber;
    else
        return;
    CVAsyncError error;
    error.errorType = 2;
    // The result code is split into its top 8 bits, the next 8 and the low 16: 0x12345678 would
    // give 0x12, 0x34 and 0x5678.
    error.errRefinement = code >> 24;
    error.errClass = (code >> 16) & 0xFF;
    error.errCode = code & 0xFFFF;
    error.errMsg[0] = 0;
    error.pduLength = 0;
    CVAsyncHeader header;
    header.to = 0;
    header.from = 0;
    header.msgClass = static_cast<uint8_t>(code >> 24);
    header.version = 0;
    // All three records live on this stack frame, so the handler must copy what it wants to keep
    // after HandleAsyncData returns.
    CVAsyncData data;
    data.header = &header;
    data.data = &error;
    // Type 1 marks an error record; LSMInputHandler ignores it because it accepts only type 0.
    data.dataType = 1;
    if (dispatchHandler_ != nullptr)
        dispatchHandler_->HandleAsyncData(&data);
}

} // namespace ky
