#pragma once
// The receiver of everything the Vorm parser recognises: one operation per
// construct, called in file order, plus the nine keyword tables through which
// the parser turns words (products, signal types, flags, modes) into numbers.
//
// Texts are zero-terminated and null where the construct is optional and
// absent; texts and lists are valid only during the call, so a builder copies
// what it keeps. An operation may throw: the import stops and passes the
// exception on unchanged. Called on the importing thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ky {

class VormBuilder {
public:
    using NumberList = std::vector<uint16_t>;
    using AddressList = std::vector<uint32_t>;
    using ClassSettingList = std::vector<std::pair<uint32_t, uint32_t>>;
    using KeywordMap = std::map<std::string, uint32_t, std::less<>>;

    // Numbers of the keyword tables.
    enum KeywordTable : int {
        ProductTable = 0,
        SignalTypeTable = 1,
        DeviceClassTable = 2,
        ButtonKindTable = 3,
        VmFlagTable = 4,
        FlowControlTable = 5,
        SerialProtocolTable = 6,
        StatusFlagTable = 7,
        MappingClassTable = 8,
        KeywordTableCount = 9
    };

    // The kind that DeclareObject passes for a virtual matrix.
    static constexpr uint32_t kVirtualMatrixKind = 30;

    VormBuilder();
    virtual ~VormBuilder();
    VormBuilder(const VormBuilder&) = delete;
    VormBuilder& operator=(const VormBuilder&) = delete;

    // In slot order.
    virtual void DeclareObject(uint32_t kind, uint32_t id, const char* name, const char* description) = 0;
    virtual void SetPassword(uint16_t index, const NumberList& digits, uint32_t mode) = 0;
    virtual void SetInputSlotSize(uint16_t size) = 0;
    virtual void SetOutputSlotSize(uint16_t size) = 0;
    virtual void BindNode(uint32_t address) = 0;
    virtual void BeginSerialPort(uint8_t port) = 0;
    virtual void SetBaud(uint16_t baud) = 0;
    virtual void SetControlClass(uint16_t controlClass) = 0;
    virtual void SetSerialMode(uint32_t protocol) = 0;
    virtual void SetFlowControl(uint32_t flow) = 0;
    virtual void SetModeFlag(uint32_t statusFlag) = 0;
    virtual void ClearModeFlag(uint32_t statusFlag) = 0;
    virtual void SetTopology(uint32_t side, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e) = 0;
    virtual void SetTopologyKind(uint32_t side) = 0;
    virtual void SetTopologyBase() = 0;
    virtual void AddTopologyGroup(uint16_t first, uint16_t second, uint8_t value1, uint8_t value2) = 0;
    virtual void AddFrontLink(uint16_t first, uint16_t second) = 0;
    virtual void AddBackLink(uint16_t first, uint16_t second) = 0;
    virtual void SetSerialNumber(const char* text) = 0;
    virtual void IOSlot(uint16_t slot, uint16_t board) = 0;
    virtual void CpuSlot(uint16_t slot, uint16_t board) = 0;
    virtual void CenterSlot(uint16_t slot, uint16_t board) = 0;
    virtual void SetPanelButton(uint32_t kind, uint16_t button, uint16_t value) = 0;
    virtual void AddMonitor(uint32_t kind, uint16_t index, uint16_t vm, uint16_t number) = 0;
    virtual void BindButtonMacro(uint16_t button, uint16_t macro) = 0;
    virtual void BindButtonGlobalPreset(uint16_t button, uint16_t preset) = 0;
    virtual void BindButtonLocalPreset(uint16_t button, uint16_t vm, uint8_t selector, uint16_t preset) = 0;
    virtual void BindButtonNop(uint16_t button) = 0;
    virtual void BindButtonChannel(uint32_t kind, uint16_t button, uint16_t vm, uint8_t selector,
                                   uint16_t number) = 0;
    virtual void BindVirtualMatrix(uint16_t vm, uint8_t selector) = 0;
    virtual void SetProductType(uint16_t value) = 0;
    virtual void SetDisplay(uint16_t value) = 0;
    // kind: 0 input, 1 output, 2 channel.
    virtual void ChannelDefinition(uint32_t kind, const NumberList& numbers, const char* name,
                                   const char* description) = 0;
    virtual void JoinMembers(const NumberList& members) = 0;
    virtual void LocalPreset(uint16_t number, const char* name, const char* description) = 0;
    virtual void PresetSwitch(uint16_t input, const NumberList& outputs) = 0;
    virtual void PresetDisconnectInputs(const NumberList& inputs) = 0;
    virtual void PresetDisconnectOutputs(const NumberList& outputs) = 0;
    // Reserved; the parser never calls it.
    virtual void SpareOperation1(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
    virtual void AddMapping(uint32_t node, const NumberList& channels, const NumberList& slots, uint32_t mode) = 0;
    virtual void AddSubVm(uint16_t number, const char* name) = 0;
    virtual void BeginPartition(uint8_t number) = 0;
    virtual void PartitionInputs(uint32_t node, uint16_t first, uint16_t last, uint16_t offset,
                                 const NumberList& indexes) = 0;
    virtual void PartitionOutputs(uint32_t node, uint16_t first, uint16_t last, uint16_t offset,
                                  const NumberList& indexes) = 0;
    // Reserved; the parser never calls it.
    virtual void SpareOperation2(uint32_t a) = 0;
    virtual void SetVmFlag(uint32_t flag, const AddressList& nodes) = 0;
    virtual void SetMasterPriority(uint32_t node, uint8_t priority) = 0;
    virtual void SetMappingClass(const char* name, const ClassSettingList& settings) = 0;
    // End of a "define", "declare" or "describe"; false fails the import.
    virtual bool EndObject() = 0;
    // Reserved; the parser never calls it.
    virtual void SpareOperation3(uint32_t a, uint32_t b, uint32_t c) = 0;
    virtual void AddSignalSetEntry(const char* name, uint32_t node, uint16_t number) = 0;
    virtual void AddSignalSetMember(const char* name) = 0;
    virtual void BeginAggregateSignal(const char* name, const char* description) = 0;
    virtual void AddAggregateMember(const char* name) = 0;
    virtual void DefineSignal(uint32_t signalType, const char* name, const char* description) = 0;
    virtual void DescribeDevice(uint32_t deviceClass, const char* name, const char* description) = 0;
    // direction: 0 source, 1 destination.
    virtual void BeginDeviceSignalSet(uint32_t direction) = 0;
    virtual void AddDeviceSignalEntry(const char* name, uint32_t node, uint16_t number) = 0;
    virtual void AddDeviceSignalMember(const char* name) = 0;

    // Keyword table 0 to 8; any other number throws std::invalid_argument
    // "invalid symbol table".
    const KeywordMap& GetKeywordMap(int table) const;

private:
    void InitKeywordMaps();

    KeywordMap maps_[KeywordTableCount];
};

} // namespace ky
