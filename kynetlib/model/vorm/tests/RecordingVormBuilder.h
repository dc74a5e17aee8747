/*
 * Stands in for a real builder in tests and writes down what it is told to do. A test creates one,
 * may set endObjectResult or throwFrom beforehand, runs an import or a parser on it, and then
 * compares Log() or looks at calls. Nothing clears calls, so a builder used for several imports
 * collects the calls of all of them in one list. The keyword tables are not replaced here:
 * GetKeywordMap comes from VormBuilder, so names are looked up in the real tables.
 */
#pragma once
// Test builder: logs every call as one line "Operation(arguments)", texts in
// single quotes or null, lists in brackets, node addresses and ids in hex.
#include "model/vorm/VormBuilder.h"

#include <string>
#include <vector>

namespace ky::test {

// Every public operation is marked override, so a changed signature in VormBuilder breaks the
// build here instead of quietly adding an unrelated method that the parser would never reach. A
// new operation needs a declaration here and a Record call with the same name in the source file.
class RecordingVormBuilder : public VormBuilder {
public:
    // Texts are turned into std::string during the call, so the recorder keeps no pointer to name
    // or description and its log stays valid after the scanner has freed its texts.
    void DeclareObject(uint32_t kind, uint32_t id, const char* name, const char* description) override;
    void SetPassword(uint16_t index, const NumberList& digits, uint32_t mode) override;
    void SetInputSlotSize(uint16_t size) override;
    void SetOutputSlotSize(uint16_t size) override;
    void BindNode(uint32_t address) override;
    void BeginSerialPort(uint8_t port) override;
    void SetBaud(uint16_t baud) override;
    void SetControlClass(uint16_t controlClass) override;
    void SetSerialMode(uint32_t protocol) override;
    void SetFlowControl(uint32_t flow) override;
    void SetModeFlag(uint32_t statusFlag) override;
    void ClearModeFlag(uint32_t statusFlag) override;
    void SetTopology(uint32_t side, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e) override;
    void SetTopologyKind(uint32_t side) override;
    void SetTopologyBase() override;
    void AddTopologyGroup(uint16_t first, uint16_t second, uint8_t value1, uint8_t value2) override;
    void AddFrontLink(uint16_t first, uint16_t second) override;
    void AddBackLink(uint16_t first, uint16_t second) override;
    void SetSerialNumber(const char* text) override;
    void IOSlot(uint16_t slot, uint16_t board) override;
    void CpuSlot(uint16_t slot, uint16_t board) override;
    void CenterSlot(uint16_t slot, uint16_t board) override;
    void SetPanelButton(uint32_t kind, uint16_t button, uint16_t value) override;
    void AddMonitor(uint32_t kind, uint16_t index, uint16_t vm, uint16_t number) override;
    void BindButtonMacro(uint16_t button, uint16_t macro) override;
    void BindButtonGlobalPreset(uint16_t button, uint16_t preset) override;
    void BindButtonLocalPreset(uint16_t button, uint16_t vm, uint8_t selector, uint16_t preset) override;
    void BindButtonNop(uint16_t button) override;
    void BindButtonChannel(uint32_t kind, uint16_t button, uint16_t vm, uint8_t selector, uint16_t number) override;
    void BindVirtualMatrix(uint16_t vm, uint8_t selector) override;
    void SetProductType(uint16_t value) override;
    void SetDisplay(uint16_t value) override;
    void ChannelDefinition(uint32_t kind, const NumberList& numbers, const char* name, const char* description) override;
    void JoinMembers(const NumberList& members) override;
    void LocalPreset(uint16_t number, const char* name, const char* description) override;
    void PresetSwitch(uint16_t input, const NumberList& outputs) override;
    void PresetDisconnectInputs(const NumberList& inputs) override;
    void PresetDisconnectOutputs(const NumberList& outputs) override;
    void SpareOperation1(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    void AddMapping(uint32_t node, const NumberList& channels, const NumberList& slots, uint32_t mode) override;
    void AddSubVm(uint16_t number, const char* name) override;
    void BeginPartition(uint8_t number) override;
    void PartitionInputs(uint32_t node, uint16_t first, uint16_t last, uint16_t offset, const NumberList& indexes) override;
    void PartitionOutputs(uint32_t node, uint16_t first, uint16_t last, uint16_t offset, const NumberList& indexes) override;
    void SpareOperation2(uint32_t a) override;
    void SetVmFlag(uint32_t flag, const AddressList& nodes) override;
    void SetMasterPriority(uint32_t node, uint8_t priority) override;
    void SetMappingClass(const char* name, const ClassSettingList& settings) override;
    // Returns endObjectResult once the call is logged, which lets a test choose the answer that
    // the caller gets at the end of an object.
    bool EndObject() override;
    void SpareOperation3(uint32_t a, uint32_t b, uint32_t c) override;
    void AddSignalSetEntry(const char* name, uint32_t node, uint16_t number) override;
    void AddSignalSetMember(const char* name) override;
    void BeginAggregateSignal(const char* name, const char* description) override;
    void AddAggregateMember(const char* name) override;
    void DefineSignal(uint32_t signalType, const char* name, const char* description) override;
    void DescribeDevice(uint32_t deviceClass, const char* name, const char* description) override;
    void BeginDeviceSignalSet(uint32_t direction) override;
    void AddDeviceSignalEntry(const char* name, uint32_t node, uint16_t number) override;
    void AddDeviceSignalMember(const char* name) override;

    // All calls, one line each, joined by line feeds (a final one included).
    std::string Log() const;

    // One entry per call, in call order and without a line feed. Its size is a quick check of how
    // far an import came; a call refused through throwFrom is counted too.
    std::vector<std::string> calls;
    // Read at the moment of each EndObject, so one value holds for all objects until the test
    // changes it.
    bool endObjectResult = true;
    // Throws std::runtime_error("builder refused") from the call with this name.
    std::string throwFrom;

private:
    // Takes the finished argument text, so formatting is done before the call is logged. Throws
    // after logging if the operation equals throwFrom.
    void Record(const char* operation, const std::string& arguments);
    // Accepts null, which is how an omitted name or description arrives, and writes it without
    // quotes.
    static std::string Text(const char* text);
    // For node addresses and object ids only; other numbers are logged in decimal.
    static std::string Hex(uint32_t value);
    // The three overloads share the bracket layout and differ in the element format: decimal, hex,
    // and first=second. They need three distinct list types; if two of the types became the same,
    // these declarations would clash.
    static std::string List(const NumberList& list);
    static std::string List(const AddressList& list);
    static std::string List(const ClassSettingList& list);
};

} // namespace ky::test
