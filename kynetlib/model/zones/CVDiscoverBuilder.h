#pragma once
// The Vorm builder of a configuration-file zone: keeps the nodes, virtual
// matrices, their channels and local presets with their switches, and the
// board IDs in each node's I/O slots. Filled by one import, then only read
// (lookups hand out copies), by one call at a time: its zone keeps it for
// the queries of later calls.
//
// Lookups of what does not exist answer an empty record or list (CVDiscover
// validates before it asks). Texts are cut to their field, always terminated.
#include "CVInterfaceRecords.h"
#include "model/vorm/VormBuilder.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ky {

class CVDiscoverBuilder : public VormBuilder {
public:
    using SwitchList = std::multimap<uint16_t, uint16_t>;  // input -> output, equal inputs in insertion order

    CVDiscoverBuilder() = default;
    ~CVDiscoverBuilder() override = default;

    std::vector<uint16_t> GetVMNumbers() const;
    CVVirtualMatrix GetVM(uint16_t number) const;
    std::vector<uint32_t> GetNodeAddresses() const;
    CVNode GetNode(uint32_t address) const;
    std::vector<uint16_t> GetIOSlots(uint32_t address) const;
    CVVirtualChannel GetChannel(uint16_t vm, uint16_t number, uint32_t kind) const;
    // Channel records of the VM (every kind).
    size_t GetChannelCount(uint16_t vm) const;
    std::vector<uint16_t> GetInputNumbers(uint16_t vm) const;
    std::vector<uint16_t> GetOutputNumbers(uint16_t vm) const;
    CVLocalPreset GetLocalPreset(uint16_t vm, uint16_t number) const;
    std::vector<uint16_t> GetLocalPresetNumbers(uint16_t vm) const;
    SwitchList GetPresetSwitches(uint16_t vm, uint16_t preset) const;
    bool HasNode(uint32_t address) const;
    bool HasVM(uint16_t vm) const;
    bool HasLocalPreset(uint16_t vm, uint16_t number) const;

    // --- VormBuilder
    void DeclareObject(uint32_t kind, uint32_t id, const char* name, const char* description) override;
    void IOSlot(uint16_t slot, uint16_t board) override;
    void ChannelDefinition(uint32_t kind, const NumberList& numbers, const char* name,
                           const char* description) override;
    void LocalPreset(uint16_t number, const char* name, const char* description) override;
    void PresetSwitch(uint16_t input, const NumberList& outputs) override;
    void PresetDisconnectInputs(const NumberList& inputs) override;
    void PresetDisconnectOutputs(const NumberList& outputs) override;
    bool EndObject() override { return true; }

    void SetPassword(uint16_t, const NumberList&, uint32_t) override {}
    void SetInputSlotSize(uint16_t) override {}
    void SetOutputSlotSize(uint16_t) override {}
    void BindNode(uint32_t) override {}
    void BeginSerialPort(uint8_t) override {}
    void SetBaud(uint16_t) override {}
    void SetControlClass(uint16_t) override {}
    void SetSerialMode(uint32_t) override {}
    void SetFlowControl(uint32_t) override {}
    void SetModeFlag(uint32_t) override {}
    void ClearModeFlag(uint32_t) override {}
    void SetTopology(uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) override {}
    void SetTopologyKind(uint32_t) override {}
    void SetTopologyBase() override {}
    void AddTopologyGroup(uint16_t, uint16_t, uint8_t, uint8_t) override {}
    void AddFrontLink(uint16_t, uint16_t) override {}
    void AddBackLink(uint16_t, uint16_t) override {}
    void SetSerialNumber(const char*) override {}
    void CpuSlot(uint16_t, uint16_t) override {}
    void CenterSlot(uint16_t, uint16_t) override {}
    void SetPanelButton(uint32_t, uint16_t, uint16_t) override {}
    void AddMonitor(uint32_t, uint16_t, uint16_t, uint16_t) override {}
    void BindButtonMacro(uint16_t, uint16_t) override {}
    void BindButtonGlobalPreset(uint16_t, uint16_t) override {}
    void BindButtonLocalPreset(uint16_t, uint16_t, uint8_t, uint16_t) override {}
    void BindButtonNop(uint16_t) override {}
    void BindButtonChannel(uint32_t, uint16_t, uint16_t, uint8_t, uint16_t) override {}
    void BindVirtualMatrix(uint16_t, uint8_t) override {}
    void SetProductType(uint16_t) override {}
    void SetDisplay(uint16_t) override {}
    void JoinMembers(const NumberList&) override {}
    void SpareOperation1(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void AddMapping(uint32_t, const NumberList&, const NumberList&, uint32_t) override {}
    void AddSubVm(uint16_t, const char*) override {}
    void BeginPartition(uint8_t) override {}
    void PartitionInputs(uint32_t, uint16_t, uint16_t, uint16_t, const NumberList&) override {}
    void PartitionOutputs(uint32_t, uint16_t, uint16_t, uint16_t, const NumberList&) override {}
    void SpareOperation2(uint32_t) override {}
    void SetVmFlag(uint32_t, const AddressList&) override {}
    void SetMasterPriority(uint32_t, uint8_t) override {}
    void SetMappingClass(const char*, const ClassSettingList&) override {}
    void SpareOperation3(uint32_t, uint32_t, uint32_t) override {}
    void AddSignalSetEntry(const char*, uint32_t, uint16_t) override {}
    void AddSignalSetMember(const char*) override {}
    void BeginAggregateSignal(const char*, const char*) override {}
    void AddAggregateMember(const char*) override {}
    void DefineSignal(uint32_t, const char*, const char*) override {}
    void DescribeDevice(uint32_t, const char*, const char*) override {}
    void BeginDeviceSignalSet(uint32_t) override {}
    void AddDeviceSignalEntry(const char*, uint32_t, uint16_t) override {}
    void AddDeviceSignalMember(const char*) override {}

private:
    CVLocalPreset* CurrentPreset();
    void AddSwitch(uint16_t input, uint16_t output);

    std::vector<CVVirtualMatrix> vms_;
    std::vector<CVNode> nodes_;
    std::map<uint32_t, std::vector<uint16_t>> ioSlots_;
    std::map<uint16_t, std::vector<CVVirtualChannel>> channels_;
    // Where each channel stands in channels_, by number and direction: a
    // matrix's channels are asked for one by one.
    static uint32_t ChannelKey(uint32_t number, uint32_t direction) { return direction << 16 | (number & 0xFFFF); }
    std::map<uint16_t, std::unordered_map<uint32_t, size_t>> channelPlaces_;
    std::map<uint16_t, std::vector<CVLocalPreset>> presets_;
    std::map<uint16_t, std::map<uint16_t, SwitchList>> switches_;
    CVVirtualChannel currentChannel_;
    CVNode currentNode_;
    bool haveNode_ = false;
};

} // namespace ky
