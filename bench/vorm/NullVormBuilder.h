/*
 * Gives the importer a complete target whose operations do nothing, so an import costs the reading
 * and analysis of the text plus one virtual call with an empty body per operation. No operation
 * stores its arguments or changes any state, so calls may come in whatever order the text
 * produces, and one instance can serve import after import, as BM_ImportInstallation uses it.
 * Strings and lists passed in are not read, so their lifetime after the call does not matter here.
 * Building those arguments is still the caller's work and stays in the measured time.
 */
#pragma once
// A builder that keeps nothing: the benchmark measures scanner and parser alone.
#include "model/vorm/VormBuilder.h"

// Each method is marked override, so a changed signature in VormBuilder stops the build here
// instead of quietly leaving a method that is no longer called. A new pure virtual operation there
// also needs an empty body here, or the class can no longer be instantiated.
class NullVormBuilder : public ky::VormBuilder {
public:
    void DeclareObject(uint32_t, uint32_t, const char*, const char*) override {}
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
    void IOSlot(uint16_t, uint16_t) override {}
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
    void ChannelDefinition(uint32_t, const NumberList&, const char*, const char*) override {}
    void JoinMembers(const NumberList&) override {}
    void LocalPreset(uint16_t, const char*, const char*) override {}
    void PresetSwitch(uint16_t, const NumberList&) override {}
    void PresetDisconnectInputs(const NumberList&) override {}
    void PresetDisconnectOutputs(const NumberList&) override {}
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
    // The one operation with a result. The constant true accepts every object, whatever was
    // declared in it.
    bool EndObject() override { return true; }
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
};
