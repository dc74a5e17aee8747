/*
 * Turns builder calls into text, so that a test can compare a whole import with an expected log
 * instead of checking a data model. An override formats its arguments with Text, Hex and List and
 * hands the joined string to Record, which appends one line to calls and may then throw on
 * request. Log joins those lines for the comparison. The operation name passed to Record is a
 * plain string, so it must be kept equal to the method's name by hand: both the expected logs and
 * throwFrom match on it. No order of calls is checked here; the log simply keeps the order in
 * which they came.
 */
#include "model/vorm/tests/RecordingVormBuilder.h"

#include <cstdio>
#include <stdexcept>

namespace ky::test {

// Central step of the overrides. The line is stored before the throw is considered, so a refused
// call still shows up as the last entry of calls, and a test can see exactly where the import was
// stopped.
void RecordingVormBuilder::Record(const char* operation, const std::string& arguments)
{
    calls.push_back(std::string(operation) + "(" + arguments + ")");
    // Compares the characters of the whole name, case included: "SetBaud" stops at SetBaud,
    // "setbaud" at nothing. As long as throwFrom keeps that value, a later call of the same name
    // throws again.
    if (throwFrom == operation)
        throw std::runtime_error("builder refused");
}

// Builds the text anew on each call and leaves calls untouched, so it can be read in the middle of
// a test and again later. With no calls the result is empty, without a line feed.
std::string RecordingVormBuilder::Log() const
{
    std::string log;
    for (const auto& call : calls)
        log += call + "\n";
    return log;
}

// Keeps a missing text apart from an empty one: a null pointer gives the bare word null, "" gives
// two quotes, and a text that happens to read null comes out as 'null'. Characters inside the text
// are copied as they are, with no escaping.
std::string RecordingVormBuilder::Text(const char* text)
{
    // Has to come first, because appending a null pointer to a std::string below is undefined
    // behaviour.
    if (!text)
        return "null";
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    return quoted;
}

// Lower-case hexadecimal without leading zeros: 1048576 gives "0x100000" and 1 gives "0x1".
// Expected logs must use the same form.
std::string RecordingVormBuilder::Hex(uint32_t value)
{
    // The longest result is "0xffffffff", ten characters and the closing zero, so 16 bytes are
    // enough for any uint32_t.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// Decimal list with bare commas, such as [2,3,4]; an empty list gives []. Arguments are separated
// by a comma and a space, so list elements and arguments stay easy to tell apart in a log line.
std::string RecordingVormBuilder::List(const NumberList& list)
{
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        // The separator goes before an element, except at index 0, so no comma is left over at the
        // end.
        text += (i ? "," : "");
        text += std::to_string(list[i]);
    }
    return text + "]";
}

// Same layout as the decimal list, but the elements are node addresses and go through Hex:
// [0x100000,0x100001]. The overload is picked by the list type alone, so a change of a parameter's
// type in the builder interface also changes how it is logged.
std::string RecordingVormBuilder::List(const AddressList& list)
{
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        text += (i ? "," : "");
        text += Hex(list[i]);
    }
    return text + "]";
}

// Writes the pairs as first=second in list order, without sorting or merging: (0,1), (1,0), (2,1)
// gives [0=1,1=0,2=1].
std::string RecordingVormBuilder::List(const ClassSettingList& list)
{
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        text += (i ? "," : "");
        text += std::to_string(list[i].first) + "=" + std::to_string(list[i].second);
    }
    return text + "]";
}

// The id is in hex like the node addresses, so a declared object can be found again in later
// lines: id 0x100000 here is the same text as the node in BindNode(0x100000). The kind stays
// decimal.
void RecordingVormBuilder::DeclareObject(uint32_t kind, uint32_t id, const char* name, const char* description)
{
    Record("DeclareObject", std::to_string(kind) + ", " + Hex(id) + ", " + Text(name) + ", " + Text(description));
}

// The digits stay a list of separate numbers, as in SetPassword(0, [1,2,3,4], 0), so leading zeros
// and the number of digits remain visible.
void RecordingVormBuilder::SetPassword(uint16_t index, const NumberList& digits, uint32_t mode)
{
    Record("SetPassword", std::to_string(index) + ", " + List(digits) + ", " + std::to_string(mode));
}

void RecordingVormBuilder::SetInputSlotSize(uint16_t size)
{
    Record("SetInputSlotSize", std::to_string(size));
}

void RecordingVormBuilder::SetOutputSlotSize(uint16_t size)
{
    Record("SetOutputSlotSize", std::to_string(size));
}

void RecordingVormBuilder::BindNode(uint32_t address)
{
    Record("BindNode", Hex(address));
}

// std::to_string has no overload for uint8_t; the value is promoted to int and printed as a
// number, so port 1 reads "1" and not as a character with code 1. The other uint8_t arguments
// below rely on this too.
void RecordingVormBuilder::BeginSerialPort(uint8_t port)
{
    Record("BeginSerialPort", std::to_string(port));
}

void RecordingVormBuilder::SetBaud(uint16_t baud)
{
    Record("SetBaud", std::to_string(baud));
}

void RecordingVormBuilder::SetControlClass(uint16_t controlClass)
{
    Record("SetControlClass", std::to_string(controlClass));
}

void RecordingVormBuilder::SetSerialMode(uint32_t protocol)
{
    Record("SetSerialMode", std::to_string(protocol));
}

void RecordingVormBuilder::SetFlowControl(uint32_t flow)
{
    Record("SetFlowControl", std::to_string(flow));
}

void RecordingVormBuilder::SetModeFlag(uint32_t statusFlag)
{
    Record("SetModeFlag", std::to_string(statusFlag));
}

void RecordingVormBuilder::ClearModeFlag(uint32_t statusFlag)
{
    Record("ClearModeFlag", std::to_string(statusFlag));
}

// The side comes first, then the five numbers in parameter order: SetTopology(0, 4, 4, 8, 8, 2).
// They all share one type, so a swap of two of them in the caller shows up only in the log's
// order.
void RecordingVormBuilder::SetTopology(uint32_t side, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e)
{
    Record("SetTopology", std::to_string(side) + ", " + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " + std::to_string(d) + ", " + std::to_string(e));
}

void RecordingVormBuilder::SetTopologyKind(uint32_t side)
{
    Record("SetTopologyKind", std::to_string(side));
}

// The empty argument text still leaves the brackets, so the line reads SetTopologyBase().
void RecordingVormBuilder::SetTopologyBase()
{
    Record("SetTopologyBase", "");
}

void RecordingVormBuilder::AddTopologyGroup(uint16_t first, uint16_t second, uint8_t value1, uint8_t value2)
{
    Record("AddTopologyGroup", std::to_string(first) + ", " + std::to_string(second) + ", " + std::to_string(value1) + ", " + std::to_string(value2));
}

void RecordingVormBuilder::AddFrontLink(uint16_t first, uint16_t second)
{
    Record("AddFrontLink", std::to_string(first) + ", " + std::to_string(second));
}

void RecordingVormBuilder::AddBackLink(uint16_t first, uint16_t second)
{
    Record("AddBackLink", std::to_string(first) + ", " + std::to_string(second));
}

void RecordingVormBuilder::SetSerialNumber(const char* text)
{
    Record("SetSerialNumber", Text(text));
}

// The board is logged in decimal, unlike node addresses: board 0xc4a0 appears as IOSlot(1, 50336).
void RecordingVormBuilder::IOSlot(uint16_t slot, uint16_t board)
{
    Record("IOSlot", std::to_string(slot) + ", " + std::to_string(board));
}

void RecordingVormBuilder::CpuSlot(uint16_t slot, uint16_t board)
{
    Record("CpuSlot", std::to_string(slot) + ", " + std::to_string(board));
}

void RecordingVormBuilder::CenterSlot(uint16_t slot, uint16_t board)
{
    Record("CenterSlot", std::to_string(slot) + ", " + std::to_string(board));
}

void RecordingVormBuilder::SetPanelButton(uint32_t kind, uint16_t button, uint16_t value)
{
    Record("SetPanelButton", std::to_string(kind) + ", " + std::to_string(button) + ", " + std::to_string(value));
}

void RecordingVormBuilder::AddMonitor(uint32_t kind, uint16_t index, uint16_t vm, uint16_t number)
{
    Record("AddMonitor", std::to_string(kind) + ", " + std::to_string(index) + ", " + std::to_string(vm) + ", " + std::to_string(number));
}

void RecordingVormBuilder::BindButtonMacro(uint16_t button, uint16_t macro)
{
    Record("BindButtonMacro", std::to_string(button) + ", " + std::to_string(macro));
}

void RecordingVormBuilder::BindButtonGlobalPreset(uint16_t button, uint16_t preset)
{
    Record("BindButtonGlobalPreset", std::to_string(button) + ", " + std::to_string(preset));
}

// The order is button, vm, selector, preset: BindButtonLocalPreset(3, 1, 2, 7) is button 3, vm 1,
// selector 2, preset 7. The global form has only button and preset.
void RecordingVormBuilder::BindButtonLocalPreset(uint16_t button, uint16_t vm, uint8_t selector, uint16_t preset)
{
    Record("BindButtonLocalPreset", std::to_string(button) + ", " + std::to_string(vm) + ", " + std::to_string(selector) + ", " + std::to_string(preset));
}

void RecordingVormBuilder::BindButtonNop(uint16_t button)
{
    Record("BindButtonNop", std::to_string(button));
}

// The kind is put before the button, unlike in the other button bindings: in BindButtonChannel(0,
// 5, 1, 0, 1) the button is 5, not 0.
void RecordingVormBuilder::BindButtonChannel(uint32_t kind, uint16_t button, uint16_t vm, uint8_t selector, uint16_t number)
{
    Record("BindButtonChannel", std::to_string(kind) + ", " + std::to_string(button) + ", " + std::to_string(vm) + ", " + std::to_string(selector) + ", " + std::to_string(number));
}

void RecordingVormBuilder::BindVirtualMatrix(uint16_t vm, uint8_t selector)
{
    Record("BindVirtualMatrix", std::to_string(vm) + ", " + std::to_string(selector));
}

void RecordingVormBuilder::SetProductType(uint16_t value)
{
    Record("SetProductType", std::to_string(value));
}

void RecordingVormBuilder::SetDisplay(uint16_t value)
{
    Record("SetDisplay", std::to_string(value));
}

// The list is logged as it arrives, in one line for all its numbers. A name or description that
// was not given shows as null, as in ChannelDefinition(0, [2,3,4], null, null).
void RecordingVormBuilder::ChannelDefinition(uint32_t kind, const NumberList& numbers, const char* name, const char* description)
{
    Record("ChannelDefinition", std::to_string(kind) + ", " + List(numbers) + ", " + Text(name) + ", " + Text(description));
}

void RecordingVormBuilder::JoinMembers(const NumberList& members)
{
    Record("JoinMembers", List(members));
}

void RecordingVormBuilder::LocalPreset(uint16_t number, const char* name, const char* description)
{
    Record("LocalPreset", std::to_string(number) + ", " + Text(name) + ", " + Text(description));
}

void RecordingVormBuilder::PresetSwitch(uint16_t input, const NumberList& outputs)
{
    Record("PresetSwitch", std::to_string(input) + ", " + List(outputs));
}

void RecordingVormBuilder::PresetDisconnectInputs(const NumberList& inputs)
{
    Record("PresetDisconnectInputs", List(inputs));
}

void RecordingVormBuilder::PresetDisconnectOutputs(const NumberList& outputs)
{
    Record("PresetDisconnectOutputs", List(outputs));
}

void RecordingVormBuilder::SpareOperation1(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    Record("SpareOperation1", std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " + std::to_string(d));
}

// Only the node is in hex; both lists and the mode are decimal: AddMapping(0x100000, [1], [1,2],
// 0) maps channel 1 to slots 1 and 2. The lists may differ in length, and nothing is paired up
// here.
void RecordingVormBuilder::AddMapping(uint32_t node, const NumberList& channels, const NumberList& slots, uint32_t mode)
{
    Record("AddMapping", Hex(node) + ", " + List(channels) + ", " + List(slots) + ", " + std::to_string(mode));
}

void RecordingVormBuilder::AddSubVm(uint16_t number, const char* name)
{
    Record("AddSubVm", std::to_string(number) + ", " + Text(name));
}

void RecordingVormBuilder::BeginPartition(uint8_t number)
{
    Record("BeginPartition", std::to_string(number));
}

// First, last and offset are logged as given, next to the index list: PartitionInputs(0x100000, 1,
// 4, 2, [1,2,3,4]). The range is not expanded or compared with the list.
void RecordingVormBuilder::PartitionInputs(uint32_t node, uint16_t first, uint16_t last, uint16_t offset, const NumberList& indexes)
{
    Record("PartitionInputs", Hex(node) + ", " + std::to_string(first) + ", " + std::to_string(last) + ", " + std::to_string(offset) + ", " + List(indexes));
}

void RecordingVormBuilder::PartitionOutputs(uint32_t node, uint16_t first, uint16_t last, uint16_t offset, const NumberList& indexes)
{
    Record("PartitionOutputs", Hex(node) + ", " + std::to_string(first) + ", " + std::to_string(last) + ", " + std::to_string(offset) + ", " + List(indexes));
}

void RecordingVormBuilder::SpareOperation2(uint32_t a)
{
    Record("SpareOperation2", std::to_string(a));
}

// The nodes use the address overload of List and so come out in hex, while the flag is a decimal
// number: SetVmFlag(0, [0x100000,0x100001]).
void RecordingVormBuilder::SetVmFlag(uint32_t flag, const AddressList& nodes)
{
    Record("SetVmFlag", std::to_string(flag) + ", " + List(nodes));
}

void RecordingVormBuilder::SetMasterPriority(uint32_t node, uint8_t priority)
{
    Record("SetMasterPriority", Hex(node) + ", " + std::to_string(priority));
}

void RecordingVormBuilder::SetMappingClass(const char* name, const ClassSettingList& settings)
{
    Record("SetMappingClass", Text(name) + ", " + List(settings));
}

// The one override with a result. It is logged first, so the line appears whichever value is
// returned, and with throwFrom set to "EndObject" the exception leaves before the return.
bool RecordingVormBuilder::EndObject()
{
    Record("EndObject", "");
    return endObjectResult;
}

void RecordingVormBuilder::SpareOperation3(uint32_t a, uint32_t b, uint32_t c)
{
    Record("SpareOperation3", std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c));
}

void RecordingVormBuilder::AddSignalSetEntry(const char* name, uint32_t node, uint16_t number)
{
    Record("AddSignalSetEntry", Text(name) + ", " + Hex(node) + ", " + std::to_string(number));
}

void RecordingVormBuilder::AddSignalSetMember(const char* name)
{
    Record("AddSignalSetMember", Text(name));
}

void RecordingVormBuilder::BeginAggregateSignal(const char* name, const char* description)
{
    Record("BeginAggregateSignal", Text(name) + ", " + Text(description));
}

void RecordingVormBuilder::AddAggregateMember(const char* name)
{
    Record("AddAggregateMember", Text(name));
}

void RecordingVormBuilder::DefineSignal(uint32_t signalType, const char* name, const char* description)
{
    Record("DefineSignal", std::to_string(signalType) + ", " + Text(name) + ", " + Text(description));
}

void RecordingVormBuilder::DescribeDevice(uint32_t deviceClass, const char* name, const char* description)
{
    Record("DescribeDevice", std::to_string(deviceClass) + ", " + Text(name) + ", " + Text(description));
}

void RecordingVormBuilder::BeginDeviceSignalSet(uint32_t direction)
{
    Record("BeginDeviceSignalSet", std::to_string(direction));
}

// Differs from AddDeviceSignalMember in carrying a node and a number; the log tells the two apart
// by operation name as well as by arguments.
void RecordingVormBuilder::AddDeviceSignalEntry(const char* name, uint32_t node, uint16_t number)
{
    Record("AddDeviceSignalEntry", Text(name) + ", " + Hex(node) + ", " + std::to_string(number));
}

void RecordingVormBuilder::AddDeviceSignalMember(const char* name)
{
    Record("AddDeviceSignalMember", Text(name));
}

} // namespace ky::test
