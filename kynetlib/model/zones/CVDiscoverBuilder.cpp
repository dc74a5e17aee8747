/*
 * Turns the stream of calls made by a Vorm import into stored records, then answers lookups from
 * them. The calls depend on their order: channels and presets go to the matrix declared last,
 * switches to the last preset of that matrix, and slots to the node recorded last. Channels,
 * presets and switches are kept in maps keyed by matrix number, so a lookup needs that number but
 * no import state. Calls that arrive before their owner exists are dropped silently.
 */
#include "CVDiscoverBuilder.h"

#include "TextField.h"
#include "stack/session/query/DeviceKinds.h"

#include <optional>

namespace ky {
namespace {
// A node of kind 12 has no product type of its own; it is an enclosure-class
// board and is recorded as one, so that its slots are not lost.
constexpr uint32_t kEnclosureClass = 19;
} // namespace

// Sorts a declaration by kind: a virtual matrix becomes the target of the channel and preset calls
// that follow, a device kind becomes a node and the target of IOSlot, and other kinds leave no
// record.
void CVDiscoverBuilder::DeclareObject(uint32_t kind, uint32_t id, const char* name, const char* description)
{
    if (kind == kVirtualMatrixKind) {
        CVVirtualMatrix vm;
        vm.number = static_cast<uint16_t>(id);
        CopyField(vm.name, name);
        CopyField(vm.description, description);
        vms_.push_back(vm);
        return;
    }
    if (kind > 29 || (kind >= 20 && kind <= 22)) return;
    const std::optional<uint32_t> type = kind == 12 ? std::optional<uint32_t>(kEnclosureClass)
                                                    : DeviceKindToProductType(kind);
    // A kind without a product type is not recorded as a node.
    if (!type) return;
    CVNode node;
    node.address = id;
    node.productType = *type;
    node.qualifier = 0;
    CopyField(node.name, name);
    CopyField(node.description, description);
    // The declaration carries no version, so the field gets a fixed text instead of staying empty.
    CopyField(node.version, "unknown");
    nodes_.push_back(node);
    currentNode_ = node;
    haveNode_ = true;
}

void CVDiscoverBuilder::IOSlot(uint16_t slot, uint16_t board)
{
    if (!haveNode_) return;  // no node recorded yet: nowhere to put it
    // The list is indexed by slot minus one, with 0 in slots not mentioned. Slot 3 on an empty
    // list gives p = 2: two zeros are added, then the board lands at index 2. If slot 1 comes
    // later, it overwrites index 0 in place.
    std::vector<uint16_t>& list = ioSlots_[currentNode_.address];
    const uint16_t p = static_cast<uint16_t>(slot - 1);
    if (p < list.size()) {
        list[p] = board;
        return;
    }
    list.resize(p, 0);
    list.push_back(board);
}

void CVDiscoverBuilder::ChannelDefinition(uint32_t kind, const NumberList& numbers, const char* name,
                                          const char* description)
{
    if (vms_.empty()) return;  // a channel outside any virtual matrix has no home
    CVVirtualMatrix& vm = vms_.back();
    for (uint16_t number : numbers) {
        CVVirtualChannel channel;
        channel.number = number;
        // Kinds above 1 share direction 2, which counts neither as source nor as destination.
        channel.direction = kind <= 1 ? kind : 2;
        if (kind == 0) ++vm.sources;
        if (kind == 1) ++vm.destinations;
        // A name given for a whole list of numbers belongs to no single channel, so those records
        // keep empty texts.
        if (numbers.size() == 1) {
            CopyField(channel.name, name);
            CopyField(channel.description, description);
        }
        std::vector<CVVirtualChannel>& channels = channels_[vm.number];
        // A number given twice in one direction is found as given first.
        channelPlaces_[vm.number].emplace(ChannelKey(number, channel.direction), channels.size());
        // Must come after the emplace above, which stored size() as the index this record is about
        // to take. Records are only ever appended, so stored indexes stay valid.
        channels.push_back(channel);
        currentChannel_ = channel;
    }
}

void CVDiscoverBuilder::LocalPreset(uint16_t number, const char* name, const char* description)
{
    if (vms_.empty()) return;
    CVVirtualMatrix& vm = vms_.back();
    CVLocalPreset preset;
    preset.number = number;
    CopyField(preset.name, name);
    CopyField(preset.description, description);
    presets_[vm.number].push_back(preset);
    switches_[vm.number][number];
    ++vm.localPresets;
}

// Finds the preset that switch calls belong to. The pointer leads into a vector, so it must not be
// kept across another LocalPreset call, which may move the records.
CVLocalPreset* CVDiscoverBuilder::CurrentPreset()
{
    if (vms_.empty()) return nullptr;
    auto it = presets_.find(vms_.back().number);
    if (it == presets_.end() || it->second.empty()) return nullptr;
    return &it->second.back();
}

void CVDiscoverBuilder::AddSwitch(uint16_t input, uint16_t output)
{
    CVLocalPreset* preset = CurrentPreset();
    if (preset == nullptr) return;
    switches_[vms_.back().number][preset->number].emplace(input, output);
}

// The count grows by the number of outputs, one per stored pair: input 5 to outputs 1, 2 and 3
// adds 3 to the count and stores 5-1, 5-2 and 5-3.
void CVDiscoverBuilder::PresetSwitch(uint16_t input, const NumberList& outputs)
{
    if (CVLocalPreset* preset = CurrentPreset()) preset->switchCount = uint16_t(preset->switchCount + outputs.size());
    for (uint16_t output : outputs) AddSwitch(input, output);
}

// A disconnected input is stored as a pair with output 0.
void CVDiscoverBuilder::PresetDisconnectInputs(const NumberList& inputs)
{
    if (CVLocalPreset* preset = CurrentPreset()) preset->switchCount = uint16_t(preset->switchCount + inputs.size());
    for (uint16_t input : inputs) AddSwitch(input, 0);
}

// Here 0 stands on the input side: outputs 7 and 9 give 0-7 and 0-9. As the list is sorted by
// input, these pairs come first when it is read.
void CVDiscoverBuilder::PresetDisconnectOutputs(const NumberList& outputs)
{
    if (CVLocalPreset* preset = CurrentPreset()) preset->switchCount = uint16_t(preset->switchCount + outputs.size());
    for (uint16_t output : outputs) AddSwitch(0, output);
}

std::vector<uint16_t> CVDiscoverBuilder::GetVMNumbers() const
{
    std::vector<uint16_t> out;
    for (const auto& vm : vms_) out.push_back(vm.number);
    return out;
}

CVVirtualMatrix CVDiscoverBuilder::GetVM(uint16_t number) const
{
    for (const auto& vm : vms_)
        if (vm.number == number) return vm;
    return {};
}

// Tells a missing matrix from a stored one, which the empty record from GetVM does not do
// reliably.
bool CVDiscoverBuilder::HasVM(uint16_t number) const
{
    for (const auto& vm : vms_)
        if (vm.number == number) return true;
    return false;
}

std::vector<uint32_t> CVDiscoverBuilder::GetNodeAddresses() const
{
    std::vector<uint32_t> out;
    for (const auto& node : nodes_) out.push_back(node.address);
    return out;
}

CVNode CVDiscoverBuilder::GetNode(uint32_t address) const
{
    for (const auto& node : nodes_)
        if (node.address == address) return node;
    return {};
}

bool CVDiscoverBuilder::HasNode(uint32_t address) const
{
    for (const auto& node : nodes_)
        if (node.address == address) return true;
    return false;
}

std::vector<uint16_t> CVDiscoverBuilder::GetIOSlots(uint32_t address) const
{
    auto it = ioSlots_.find(address);
    return it == ioSlots_.end() ? std::vector<uint16_t>() : it->second;
}

CVVirtualChannel CVDiscoverBuilder::GetChannel(uint16_t vm, uint16_t number, uint32_t kind) const
{
    auto places = channelPlaces_.find(vm);
    // The key holds the direction above 16 bits of number, so channel 5 in direction 1 is 0x10005.
    // Without the range check, a kind of 0x10000 would be shifted out of the key and match
    // direction 0.
    if (places == channelPlaces_.end() || kind > 2) return {};  // directions are 0 to 2
    auto place = places->second.find(ChannelKey(number, kind));
    // The at() call finds its entry because ChannelDefinition fills both maps together.
    return place == places->second.end() ? CVVirtualChannel() : channels_.at(vm)[place->second];
}

// Counts stored records, so a number defined twice in one direction counts twice although
// GetChannel finds only the first.
size_t CVDiscoverBuilder::GetChannelCount(uint16_t vm) const
{
    auto it = channels_.find(vm);
    return it == channels_.end() ? 0 : it->second.size();
}

// Channels of direction 2 appear neither here nor in GetOutputNumbers, so the two lists together
// can be shorter than GetChannelCount.
std::vector<uint16_t> CVDiscoverBuilder::GetInputNumbers(uint16_t vm) const
{
    std::vector<uint16_t> out;
    if (auto it = channels_.find(vm); it != channels_.end())
        for (const auto& c : it->second)
            if (c.direction == 0) out.push_back(uint16_t(c.number));
    return out;
}

std::vector<uint16_t> CVDiscoverBuilder::GetOutputNumbers(uint16_t vm) const
{
    std::vector<uint16_t> out;
    if (auto it = channels_.find(vm); it != channels_.end())
        for (const auto& c : it->second)
            if (c.direction == 1) out.push_back(uint16_t(c.number));
    return out;
}

CVLocalPreset CVDiscoverBuilder::GetLocalPreset(uint16_t vm, uint16_t number) const
{
    if (auto it = presets_.find(vm); it != presets_.end())
        for (const auto& p : it->second)
            if (p.number == number) return p;
    return {};
}

bool CVDiscoverBuilder::HasLocalPreset(uint16_t vm, uint16_t number) const
{
    if (auto it = presets_.find(vm); it != presets_.end())
        for (const auto& p : it->second)
            if (p.number == number) return true;
    return false;
}

std::vector<uint16_t> CVDiscoverBuilder::GetLocalPresetNumbers(uint16_t vm) const
{
    std::vector<uint16_t> out;
    if (auto it = presets_.find(vm); it != presets_.end())
        for (const auto& p : it->second) out.push_back(p.number);
    return out;
}

// An unknown preset and one without switches both give an empty list; HasLocalPreset tells them
// apart.
CVDiscoverBuilder::SwitchList CVDiscoverBuilder::GetPresetSwitches(uint16_t vm, uint16_t preset) const
{
    if (auto it = switches_.find(vm); it != switches_.end())
        if (auto p = it->second.find(preset); p != it->second.end()) return p->second;
    return {};
}

} // namespace ky
