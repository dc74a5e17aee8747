/*
 * Serves VM, channel and preset queries from plain structs that a test fills in through public
 * fields. The queries look their VM up by number at the time of the call, so a change to vms shows
 * in the next answer. Result fields let a test choose which step fails, and a call counter
 * covering the node, VM number and VM definition queries tells whether discovery was used. The
 * helpers at the end build VMs whose channel values can be worked out by hand.
 */
#pragma once
// A discovery back-end that answers from a model held in memory, with
// per-query failure injection. For tests and benchmarks.
#include "ILSMDiscovery.h"
#include "stack/diag/ResultCode.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ky::test {

struct FakePreset {
    uint16_t number = 1;
    std::string name;
    std::vector<std::pair<uint16_t, uint16_t>> switches;  // 0-based, 0xFFFF none
};

struct FakeVM {
    uint16_t number = 1;
    std::string name;
    std::string description;
    std::vector<std::vector<uint32_t>> inputs;   // aspis per input channel
    std::vector<std::vector<uint32_t>> outputs;  // aspis per output channel
    std::vector<FakePreset> presets;
    // Returned after the record has been filled, so an error code here arrives together with
    // complete data, unlike one from failDefinition.
    uint32_t definitionResult = rc::Success;
};

class FakeDiscovery : public ILSMDiscovery {
public:
    uint32_t linkKind = 1;
    std::vector<uint32_t> enclosures{0x100, 0x200};
    std::vector<FakeVM> vms;
    uint32_t nodeResult = rc::Success;
    uint32_t vmNumbersResult = rc::Success;
    std::map<uint16_t, uint32_t> failDefinition;  // vm -> result
    int calls = 0;

    uint32_t GetActiveLinkKind() override { return linkKind; }
    uint32_t GetNodeAddresses(std::vector<uint32_t>& addresses, uint32_t) override
    {
        ++calls;
        // Addresses are appended, and on failure the caller's list stays as it was.
        if (nodeResult == rc::Success)
            addresses.insert(addresses.end(), enclosures.begin(), enclosures.end());
        return nodeResult;
    }
    uint32_t GetVMNumbers(std::vector<uint16_t>& numbers) override
    {
        ++calls;
        // Numbers are handed out in the order of vms, unsorted, and also when vmNumbersResult is
        // an error.
        for (const FakeVM& vm : vms)
            numbers.push_back(vm.number);
        return vmNumbersResult;
    }
    // The first match wins if a number occurs twice. The pointer leads into vms, so it is valid
    // only until that vector changes.
    const FakeVM* Find(uint16_t number) const
    {
        for (const FakeVM& vm : vms)
            if (vm.number == number)
                return &vm;
        return nullptr;
    }
    uint32_t GetVMDefinition(uint16_t number, LSMVMDefinition& record, uint32_t& owner, uint32_t) override
    {
        ++calls;
        const FakeVM* vm = Find(number);
        if (vm == nullptr)
            return rc::InvalidVMNumber;
        // The lookup comes first, so an unknown number gives InvalidVMNumber even if it is listed
        // in failDefinition. An injected failure leaves record and owner unwritten.
        auto it = failDefinition.find(number);
        if (it != failDefinition.end())
            return it->second;
        record.number = vm->number;
        record.sources = static_cast<uint16_t>(vm->inputs.size());
        record.destinations = static_cast<uint16_t>(vm->outputs.size());
        record.localPresets = static_cast<uint16_t>(vm->presets.size());
        std::strncpy(record.name, vm->name.c_str(), sizeof record.name - 1);
        std::strncpy(record.description, vm->description.c_str(), sizeof record.description - 1);
        // Whatever the VM, the owner is the first enclosure, or 0 when there is none.
        owner = enclosures.empty() ? 0 : enclosures.front();
        return vm->definitionResult;
    }
    uint32_t GetPhysicalChannels(uint16_t number, uint32_t direction, uint16_t index,
                                 std::vector<uint32_t>& aspis) override
    {
        const FakeVM* vm = Find(number);
        // Direction 0 selects the inputs and any other value the outputs; index counts from 0.
        const auto& list = direction == 0 ? vm->inputs : vm->outputs;
        if (index >= list.size())
            return rc::InvalidVCNumber;
        aspis = list[index];
        return rc::Success;
    }
    uint32_t GetLPNumbers(uint16_t number, uint16_t* numbers, uint16_t& count) override
    {
        const FakeVM* vm = Find(number);
        uint16_t n = 0;
        // On entry count is the room in numbers, on return the amount written. With room for 2 and
        // three presets, the first two are given, count is 2 and the result is still Success.
        for (const FakePreset& preset : vm->presets)
            if (n < count)
                numbers[n++] = preset.number;
        count = n;
        return rc::Success;
    }
    const FakePreset* FindPreset(uint16_t vm, uint16_t lp) const
    {
        for (const FakePreset& preset : Find(vm)->presets)
            if (preset.number == lp)
                return &preset;
        return nullptr;
    }
    uint32_t GetSingleLP(uint16_t vm, uint16_t lp, LSMPresetRecord& record) override
    {
        const FakePreset* preset = FindPreset(vm, lp);
        if (preset == nullptr)
            return rc::InvalidLPNumber;
        record.number = preset->number;
        record.switchCount = static_cast<uint16_t>(preset->switches.size());
        std::strncpy(record.name, preset->name.c_str(), sizeof record.name - 1);
        return rc::Success;
    }
    uint32_t GetSingleLPContents(uint16_t vm, uint16_t lp, uint16_t& count, uint16_t* pairs) override
    {
        const FakePreset* preset = FindPreset(vm, lp);
        if (preset == nullptr)
            return rc::InvalidLPNumber;
        uint16_t n = 0;
        for (const auto& [in, out] : preset->switches) {
            // The room is counted in pairs, so the buffer needs 2 * count values. Unlike
            // GetLPNumbers, too little room is an error here: count keeps its value, and the pairs
            // that fitted have already been written.
            if (n >= count)
                return rc::BufferOverflow;
            pairs[2 * n] = in;
            pairs[2 * n + 1] = out;
            ++n;
        }
        count = n;
        return rc::Success;
    }
};

// Aspi of a channel as the system composes it: direction bit 29, enclosure
// position from bit 19, element number in the low 16 bits.
inline uint32_t Aspi(bool output, uint32_t enclosure, uint32_t element)
{
    // Aspi(true, 2, 5) is 0x20000000 | 0x00100000 | 5 = 0x20100005. Nothing is masked, so an
    // enclosure must stay below 1024 to keep clear of bit 29.
    return (output ? 0x20000000u : 0u) | (enclosure << 19) | element;
}

// A VM with the given channel counts, `parts` aspis a channel, enclosure =
// VM number (so every VM's aspis differ), and presets routing input p to
// output p.
inline FakeVM MakeVM(uint16_t number, uint16_t inputs, uint16_t outputs, uint16_t parts, uint16_t presets)
{
    FakeVM vm;
    vm.number = number;
    vm.name = "VM" + std::to_string(number);
    for (uint16_t i = 0; i < inputs; ++i) {
        std::vector<uint32_t> aspis;
        for (uint16_t k = 0; k < parts; ++k)
            aspis.push_back(Aspi(false, number, uint32_t(i) * parts + k));
        vm.inputs.push_back(aspis);
    }
    for (uint16_t o = 0; o < outputs; ++o) {
        std::vector<uint32_t> aspis;
        for (uint16_t k = 0; k < parts; ++k)
            aspis.push_back(Aspi(true, number, uint32_t(o) * parts + k));
        vm.outputs.push_back(aspis);
    }
    for (uint16_t p = 0; p < presets; ++p) {
        FakePreset preset;
        preset.number = static_cast<uint16_t>(p + 1);
        // Presets wrap round the channels: with 4 inputs and 6 outputs, p = 4 joins input 0 to
        // output 4. The fallback to 1 avoids a division by zero when a side has no channels.
        const uint16_t in = static_cast<uint16_t>(p % (inputs ? inputs : 1));
        const uint16_t out = static_cast<uint16_t>(p % (outputs ? outputs : 1));
        preset.switches = {{in, out}, {0xFFFF, out}, {in, 0xFFFF}};
        vm.presets.push_back(preset);
    }
    return vm;
}

} // namespace ky::test
