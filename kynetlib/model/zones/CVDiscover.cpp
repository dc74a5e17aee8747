/*
 * Answers questions about one zone's matrices, channels, presets and nodes, either from a model
 * loaded from a file or from a live system over a communication link. The constructor picks the
 * source and makes the zone the active one; the queries then branch on IsFile(), reading builder_
 * in one case and the registry's sessions or the active zone's CVSystemCache in the other. The
 * active zone and the link belong to the registry and are shared by all instances, so guard_ takes
 * the registry's lock first. The constructor reports failure by throwing, the queries by result
 * codes.
 */
#include "CVDiscover.h"

#include "NodeIdentity.h"
#include "TextField.h"
#include "ZoneInitialisation.h"
#include "ZoneRegistry.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/ResultCode.h"
#include "stack/diag/ResultCodeNames.h"
#include "stack/session/corvane/KynetCorvaneSession.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ky {
namespace {
// Or-ed with a matrix number to form the address from which preset names and descriptions are
// read, so matrix 5 is asked at 0x80000005.
constexpr uint32_t kGroup = 0x80000000;
constexpr const char* kUnavailable = "<unavailable>";
constexpr uint16_t kNoChannel = 0xFFFF;
constexpr uint16_t kMaxPresetNumbers = 512;
constexpr uint16_t kMaxPresetSwitches = 512;
constexpr uint16_t kGlobalPresetEntries = 36;

ISystemSessions& Sessions() { return ZoneRegistry::Instance().Sessions(); }
std::string Name(uint32_t code) { return ResultCodeNames::ResultCodeName(code); }
} // namespace

// A constructor that throws doesn't run its own destructor, only those of finished members such as
// guard_. That is why the failing paths below undo their own changes to the registry and the link.
CVDiscover::CVDiscover(const uint32_t* zoneHandle, uint8_t zeroBased)
    : guard_(ZoneRegistry::Instance().Lock()), zeroBased_(zeroBased)
{
    ZoneRegistry& registry = ZoneRegistry::Instance();
    CVZoneImp* zone = registry.FindZone(zoneHandle);
    if (zone == nullptr) throw std::runtime_error("Invalid CVZone parameter");
    CVZoneImp* active = registry.GetActiveZone();
    if (active == nullptr) {
        Ky_Debug(2, "ActiveZone is null\n");
    } else if (active != zone) {
        // Only one zone can be active, so another zone is shut down first, even when the new one
        // is just a file. It is deactivated while its link is still there.
        active->DeactivateZone();
        registry.SetActiveZone(nullptr);
        registry.CloseCommLink();
    }

    // Link kind 0 stands for a file. Its model takes the place of a link, and whatever FileModel
    // throws is reported as one error with the path.
    if (zone->GetLinkKind() == 0) {
        try {
            builder_ = zone->FileModel();
        } catch (...) {
            builder_.reset();
            throw std::runtime_error("Unable to open file " + zone->GetFilePath());
        }
        registry.SetActiveZone(zone);
        return;
    }
    // The link is reused only if this same zone is already active, wants to keep its link and the
    // link is still open. Anything less goes through opening and activation again.
    if (registry.GetActiveZone() == zone && zone->KeepLinkOpen() && registry.LinkOwner().IsOpen()) {
        link_ = &zone->CommSettings();
        return;
    }
    if (OpenCommLink(zone->GetCommSettings(), zone->GetAuthSettings()) != rc::Success) {
        registry.SetActiveZone(nullptr);
        throw std::runtime_error("Unable to Open Comm Link");
    }
    // Registered before activation, so code that runs inside ActivateZone and asks the registry
    // finds this zone. A failure takes the registration back and clears link_.
    registry.SetActiveZone(zone);
    link_ = &zone->CommSettings();
    if (!zone->ActivateZone()) {
        registry.SetActiveZone(nullptr);
        link_ = nullptr;
        // The link opened for this call goes with the failed activation.
        registry.CloseCommLink();
        throw std::runtime_error("Failed to activate zone " + zone->GetName());
    }
    if (zone->KeepLinkOpen()) registry.CreateLinkSession();
}

// A live zone that doesn't keep its link loses it here but stays registered as active. The next
// instance for it then fails the KeepLinkOpen test in the constructor and opens and activates it
// anew.
CVDiscover::~CVDiscover()
{
    // Members, guard_ among them, are destroyed after this body, so the file model is released and
    // the link closed while the lock is still held.
    builder_.reset();
    ZoneRegistry& registry = ZoneRegistry::Instance();
    CVZoneImp* active = registry.GetActiveZone();
    if (active != nullptr && !active->KeepLinkOpen() && active->GetLinkKind() != 0) registry.CloseCommLink();
}

uint32_t CVDiscover::GetActiveSession() const
{
    CVZoneImp* active = ZoneRegistry::Instance().GetActiveZone();
    return active != nullptr ? active->GetLinkKind() : 0;
}

// Looked up anew on each call and null without an active zone, so callers test it before use.
CVSystemCache* CVDiscover::Cache()
{
    CVZoneImp* active = ZoneRegistry::Instance().GetActiveZone();
    return active != nullptr ? active->GetSystemCache() : nullptr;
}

// kind selects the text: 0 and 1 are the names of channels by direction, 2 of local presets, 3 and
// 4 the descriptions of channels, 5 of presets, 6 of matrices and 7 of nodes. size has to be at
// least 1 because the last byte is set to zero. On failure the buffer holds a readable
// placeholder, and the caller's failure code replaces the one from the session.
uint32_t CVDiscover::ReadText(uint32_t address, uint32_t timeoutMs, uint8_t kind, uint16_t vm, uint16_t element,
                              char* text, uint16_t size, uint32_t failure)
{
    std::memset(text, 0, size);
    if (Sessions().GetNamespaceElement(address, timeoutMs, kind, vm, element, text, size) == rc::Success) {
        text[size - 1] = 0;
        return rc::Success;
    }
    CopyField(text, size, kUnavailable);
    return failure;
}

uint32_t CVDiscover::ValidateVM(uint16_t vm)
{
    if (IsFile()) return builder_->HasVM(vm) ? rc::Success : rc::InvalidVMNumber;
    CVSystemCache* cache = Cache();
    return cache != nullptr && cache->HasVM(vm) ? rc::Success : rc::InvalidVMNumber;
}

uint32_t CVDiscover::ValidateLP(uint16_t vm, uint16_t internalLp)
{
    if (!IsFile()) return rc::Success;  // a live system judges its own presets
    return builder_->HasLocalPreset(vm, internalLp) ? rc::Success : rc::InvalidLPNumber;
}

uint32_t CVDiscover::ValidateVC(uint16_t vm, uint16_t internalVc, uint32_t)
{
    if (!IsFile()) return rc::Success;
    // Channels count from 1, so with 8 channels 1 to 8 pass. The test for 0 also catches element
    // 0xFFFF from GetNamespaceElement, which wraps to 0 when 1 is added.
    if (internalVc == 0 || internalVc > builder_->GetChannelCount(vm)) return rc::InvalidVCNumber;
    return rc::Success;
}

uint32_t CVDiscover::ValidateNode(uint32_t address)
{
    if (IsFile()) return builder_->HasNode(address) ? rc::Success : rc::InvalidNodeAddress;
    CVSystemCache* cache = Cache();
    return cache != nullptr && cache->HasNode(address) ? rc::Success : rc::InvalidNodeAddress;
}

// owner is written only for a live zone, once GetMatrixInfo has succeeded. Callers may go on after
// rc::InvalidDescription: by then the owner, name and counts are filled and only the description
// is missing.
uint32_t CVDiscover::GetVMDefinition(uint16_t vm, CVVirtualMatrix& record, uint32_t& owner, uint32_t timeoutMs)
{
    if (IsFile()) {
        if (uint32_t r = ValidateVM(vm); r != rc::Success) return r;
        record = builder_->GetVM(vm);
        return rc::Success;
    }
    MatrixInfo info;
    if (Sessions().GetMatrixInfo(vm, timeoutMs, info) != rc::Success) return rc::Timeout;
    owner = info.owner;
    record = CVVirtualMatrix();
    record.number = vm;
    record.sources = info.sources;
    record.destinations = info.destinations;
    CopyField(record.name, info.name);
    uint16_t numbers[kMaxPresetNumbers] = {};
    uint16_t count = kMaxPresetNumbers;
    if (Sessions().GetAvailablePresets(vm, timeoutMs, numbers, count) != rc::Success) return rc::Timeout;
    if (count > kMaxPresetNumbers) count = kMaxPresetNumbers;
    Ky_Debug(2, "TxGetAvailablePresetsRequest() on VM #%d returned a count of %d: numbers ", int(vm), int(count));
    for (uint16_t i = 0; i < count; ++i) Ky_Debug(2, "%d ", int(numbers[i]));
    record.localPresets = count;
    return ReadText(owner, timeoutMs, 6, vm, 0, record.description, sizeof record.description,
                    rc::InvalidDescription);
}

// A live zone accepts direction 0 and 1 only, while a file also takes 2 and treats higher values
// as 3. vc is the caller's number; ToInternal turns it into one that counts from 1, and ToCaller
// turns the model's number back for the record.
uint32_t CVDiscover::GetVC(uint16_t vm, uint16_t vc, uint32_t direction, CVVirtualChannel& record, uint32_t node)
{
    const uint16_t internal = ToInternal(vc);
    if (IsFile()) {
        if (uint32_t r = ValidateVC(vm, internal, direction); r != rc::Success) return r;
        record = builder_->GetChannel(vm, internal, direction <= 2 ? direction : 3);
        record.number = ToCaller(uint16_t(record.number));
        return rc::Success;
    }
    if (direction >= 2) return rc::BadValue;
    record = CVVirtualChannel();
    record.number = vc;
    record.direction = direction;
    // The session counts elements from 0, so internal channel 1 is element 0.
    const uint16_t element = uint16_t(internal - 1);
    // Both texts are read before either result is judged, so a missing name doesn't cost the
    // description. If both fail, the description's code is returned.
    const uint32_t name = ReadText(node, 500, uint8_t(direction), vm, element, record.name, sizeof record.name,
                                   rc::InvalidName);
    const uint32_t description = ReadText(node, 500, uint8_t(3 + direction), vm, element, record.description,
                                          sizeof record.description, rc::InvalidDescription);
    return description != rc::Success ? description : name;
}

uint32_t CVDiscover::GetSingleLP(uint16_t vm, uint16_t lp, CVLocalPreset& record)
{
    const uint16_t internal = ToInternal(lp);
    if (IsFile()) {
        if (uint32_t r = ValidateLP(vm, internal); r != rc::Success) return r;
        record = builder_->GetLocalPreset(vm, internal);
        record.number = ToCaller(record.number);
        return rc::Success;
    }
    CVVirtualMatrix matrix;
    uint32_t owner = 0;
    const uint32_t r = GetVMDefinition(vm, matrix, owner, 300);
    // A preset is requested from the node that owns the matrix, so the matrix is looked up first.
    // A missing description is no obstacle because the owner is known by then.
    if (r != rc::Success && r != rc::InvalidDescription) {
        Ky_Debug(2, "GetVMDefinition(vm #%d) returned %s from CVDiscover::GetSingleLP(lp #%d)\n", int(vm),
                 Name(r).c_str(), int(lp));
        return rc::InvalidVMNumber;
    }
    if (owner == 0) return rc::UnknownError;
    // Only the number of switches goes into the record. The pairs arrive with it, two values for
    // each switch, and are dropped; GetSingleLPContents returns them.
    std::vector<uint16_t> pairs(2u * kMaxPresetSwitches);
    uint16_t count = kMaxPresetSwitches;
    const uint32_t p = Sessions().GetLocalPreset(owner, 300, vm, uint16_t(internal - 1), count, pairs.data());
    if (p != rc::Success) {
        Ky_Debug(2, "TxGetLocalPresetRequest(vm #%d, lp #%d) returned %s\n", int(vm), int(lp), Name(p).c_str());
        return rc::InvalidLPNumber;
    }
    record = CVLocalPreset();
    record.switchCount = count <= kMaxPresetSwitches ? count : kMaxPresetSwitches;
    record.number = lp;
    const uint32_t group = kGroup | vm;
    const uint32_t name = ReadText(group, 500, 2, vm, uint16_t(internal - 1), record.name, sizeof record.name,
                                   rc::InvalidName);
    const uint32_t description = ReadText(group, 500, 5, vm, uint16_t(internal - 1), record.description,
                                          sizeof record.description, rc::InvalidDescription);
    return description != rc::Success ? description : name;
}

// count is the room on entry, and a null numbers means no room. With 10 presets and room for 4, a
// file zone writes 4 numbers, sets count to 10 and returns rc::BufferOverflow, so the caller
// learns the size needed. A live zone sets count to the numbers delivered, at most 4.
uint32_t CVDiscover::GetLPNumbers(uint16_t vm, uint16_t* numbers, uint16_t& count)
{
    const uint16_t room = numbers != nullptr ? count : 0;
    if (IsFile()) {
        const std::vector<uint16_t> all = builder_->GetLocalPresetNumbers(vm);
        const size_t n = std::min<size_t>(all.size(), room);
        for (size_t i = 0; i < n; ++i) numbers[i] = ToCaller(all[i]);
        count = static_cast<uint16_t>(all.size());
        return all.size() > room ? rc::BufferOverflow : rc::Success;
    }
    uint16_t got = room;
    const uint32_t r = Sessions().GetAvailablePresets(vm, 300, numbers, got);
    if (r == rc::UnexpectedValue) return rc::UnknownError;
    // More presets than the room is a full room, not an unknown matrix.
    const bool full = r == rc::PacketOverflow || r == rc::BufferOverflow;
    if (r != rc::Success && !full) return rc::InvalidVMNumber;
    const uint16_t delivered = got <= room ? got : room;
    // Live presets are numbered from 0, so they go up by one for callers that count from 1.
    if (!zeroBased_)
        for (uint16_t i = 0; i < delivered; ++i) ++numbers[i];
    count = delivered;
    return full ? rc::BufferOverflow : rc::Success;
}

// count is in pairs, so the buffer has to hold twice as many values. The file case writes channels
// counted from 0 whatever zeroBased_ says; only lp is converted.
uint32_t CVDiscover::GetSingleLPContents(uint16_t vm, uint16_t lp, uint16_t& count, uint16_t* pairs)
{
    const uint16_t room = pairs != nullptr ? count : 0;
    const uint16_t internal = ToInternal(lp);
    if (IsFile()) {
        if (uint32_t r = ValidateLP(vm, internal); r != rc::Success) return r;
        uint16_t written = 0;
        for (const auto& [input, output] : builder_->GetPresetSwitches(vm, internal)) {
            // Tested before each write, so a preset that fills the room exactly still succeeds,
            // and one switch more is an overflow with the first part delivered.
            if (written == room) {
                count = written;
                return rc::BufferOverflow;
            }
            // The model counts channels from 1 and uses 0 for none: 1 becomes 0, and 0 becomes the
            // no-channel mark 0xFFFF.
            pairs[2 * written] = input == 0 ? kNoChannel : uint16_t(input - 1);
            pairs[2 * written + 1] = output == 0 ? kNoChannel : uint16_t(output - 1);
            ++written;
        }
        count = written;
        return rc::Success;
    }
    CVVirtualMatrix matrix;
    uint32_t owner = 0;
    const uint32_t d = GetVMDefinition(vm, matrix, owner, 300);
    if (d != rc::Success && d != rc::InvalidDescription) {
        Ky_Debug(2, "GetVMDefinition(vm #%d) returned %s from CVDiscover::GetSingleLP(lp #%d)\n", int(vm),
                 Name(d).c_str(), int(lp));
        return rc::InvalidVMNumber;
    }
    if (owner == 0) return rc::UnknownError;
    uint16_t got = room;
    const uint32_t r = Sessions().GetLocalPreset(owner, 300, vm, uint16_t(internal - 1), got, pairs);
    count = got <= room ? got : room;
    if (r == rc::Success) return r;
    if (r == rc::UnexpectedValue) return rc::UnknownError;
    if (r == rc::PacketOverflow) return rc::BufferOverflow;
    return rc::InvalidLPNumber;
}

// A live node is asked directly first. If that fails, a survey of all devices is searched for its
// address, and an address missing there is invalid. Either way a missing description is reported
// as rc::InvalidDescription with the rest of the record filled.
uint32_t CVDiscover::GetSingleNode(uint32_t address, CVNode& record, bool withDescription)
{
    if (IsFile()) {
        if (uint32_t r = ValidateNode(address); r != rc::Success) return r;
        record = builder_->GetNode(address);
        return rc::Success;
    }
    DeviceIdentity identity;
    const uint32_t r = Sessions().DeviceInfo(address, 2000, identity);
    Ky_Debug(2, "TxDeviceInfoRequest(0x%x) returned %s in CVDiscover::GetSingleNode(0x%x)\n", address,
             Name(r).c_str(), address);
    record = CVNode();
    if (r == rc::Success) {
        CopyField(record.name, identity.name);
        record.productType =
            DeviceInfoToProductType(identity.deviceClass, identity.family, identity.letter, identity.qualifier);
        record.qualifier = identity.qualifier;
        CopyField(record.version,
                  FormatVersion(identity.version[0], identity.version[1], identity.version[2]).c_str());
        record.address = address;
        if (!withDescription) return r;
        return ReadText(address, 500, 7, 0, 0, record.description, sizeof record.description,
                        rc::InvalidDescription);
    }
    Ky_Debug(2, "doing a QueryAllDevices() in CVDiscover::GetSingleNode(0x%x)\n", address);
    std::map<uint32_t, CVNodeRecord> devices;
    Sessions().QueryAllDevices(20, devices);
    auto it = devices.find(address);
    if (it == devices.end()) return rc::InvalidNodeAddress;
    record.address = address;
    record.productType = it->second.productType;
    record.qualifier = it->second.subKind;
    CopyField(record.name, it->second.name);
    uint8_t version[3] = {};
    if (ParseVersion(it->second.version, sizeof it->second.version, version))
        CopyField(record.version, FormatVersion(version[0], version[1], version[2]).c_str());
    else
        CopyField(record.version, "unknown");
    if (!withDescription) return rc::Success;
    return ReadText(address, 500, 7, 0, 0, record.description, sizeof record.description, rc::InvalidDescription);
}

uint32_t CVDiscover::DiscoverNodes(std::map<uint32_t, CVNode>& nodes, uint32_t productType, bool withDescription)
{
    if (IsFile()) {
        for (uint32_t address : builder_->GetNodeAddresses()) nodes[address] = builder_->GetNode(address);
        return rc::Success;
    }
    CVSystemCache* cache = Cache();
    if (cache == nullptr) return rc::CommunicationFailure;
    std::vector<uint32_t> addresses;
    if (uint32_t r = cache->GetAddresses(addresses, productType); r != rc::Success) return r;
    for (uint32_t address : addresses) {
        CVNode record;
        uint32_t r = rc::UnknownError;
        // A node gets up to three tries. A missing description ends them like a success, because
        // the record is usable without it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            r = GetSingleNode(address, record, withDescription);
            if (r == rc::Success || r == rc::InvalidDescription) break;
        }
        // One node that stays unreachable fails the whole discovery, though nodes found before it
        // remain in the map.
        if (r != rc::Success && r != rc::InvalidDescription) return rc::CommunicationFailure;
        Ky_Debug(2, "Node discovered:  KynetID = 0x%x, name = %s, desc = , type = %d\n", address, record.name,
                 int(record.productType));
        nodes[address] = record;
    }
    return rc::Success;
}

uint32_t CVDiscover::GetVMNumbers(std::vector<uint16_t>& numbers)
{
    if (IsFile()) {
        numbers = builder_->GetVMNumbers();
        return rc::Success;
    }
    std::vector<uint16_t> found;
    CVSystemCache* cache = Cache();
    const uint32_t r = cache != nullptr ? cache->GetVMNumbers(found) : rc::CommunicationFailure;
    Ky_Debug(2, "CVSystemCache::GetVMNumbers() returned %s, with %d VM numbers reported\n", Name(r).c_str(),
             int(found.size()));
    numbers.insert(numbers.end(), found.begin(), found.end());
    return rc::Success;
}

uint32_t CVDiscover::GetNodeAddresses(std::vector<uint32_t>& addresses, uint32_t productType)
{
    if (IsFile()) {
        const std::vector<uint32_t> all = builder_->GetNodeAddresses();
        addresses.insert(addresses.end(), all.begin(), all.end());
        return rc::Success;
    }
    CVSystemCache* cache = Cache();
    return cache != nullptr ? cache->GetAddresses(addresses, productType) : rc::CommunicationFailure;
}

uint32_t CVDiscover::GetPhysicalChannels(uint16_t vm, uint32_t direction, uint16_t preset, std::vector<uint32_t>& out)
{
    if (IsFile()) return rc::UnsupportedOnCommLink;
    // Direction 2 means both: direction 0 is appended first, then direction 1, and an error in the
    // second half leaves the first half in out.
    if (direction == 2) {
        if (uint32_t r = GetPhysicalChannels(vm, 0, preset, out); r != rc::Success) return r;
        return GetPhysicalChannels(vm, 1, preset, out);
    }
    if (direction > 2) return rc::BadValue;
    CVSystemCache* cache = Cache();
    if (cache == nullptr) return rc::CommunicationFailure;
    std::vector<uint32_t> enclosures;
    if (uint32_t r = cache->GetEnclosuresOfVM(vm, enclosures); r != rc::Success) return r;
    for (uint32_t enclosure : enclosures) {
        uint16_t entries[kGlobalPresetEntries];
        // Entries that the session doesn't fill keep the no-channel mark and are skipped below.
        // That is why a short answer, rc::BufferUnderflow, can be accepted.
        std::fill(std::begin(entries), std::end(entries), kNoChannel);
        uint16_t count = kGlobalPresetEntries;
        const uint32_t r = Sessions().GetGlobalPreset(enclosure, uint8_t(direction), vm, preset, count, entries);
        if (r != rc::Success && r != rc::BufferUnderflow) return r;
        if (count > kGlobalPresetEntries) count = kGlobalPresetEntries;
        for (uint16_t i = 0; i < count; ++i) {
            if (entries[i] == kNoChannel) continue;
            uint16_t index = 0;
            if (!cache->GetEnclosureIndex(enclosure, index)) return rc::InvalidNodeAddress;
            // Packs three fields: direction from bit 29, enclosure index from bit 19 and the entry
            // in the low 16 bits. Direction 1, index 2 and entry 5 give 0x20100005. The index has
            // 10 bits, so values above 1023 would run into the direction.
            out.push_back(direction << 29 | uint32_t(index) << 19 | entries[i]);
        }
    }
    return rc::Success;
}

uint32_t CVDiscover::GetNamespaceElement(uint32_t address, uint8_t kind, uint16_t vm, uint16_t element, char* text,
                                         uint32_t length)
{
    if (text == nullptr || length == 0) return rc::BadValue;
    if (!IsFile()) {
        // The session takes a 16-bit size. Holding larger lengths at 65535 avoids the wrap that
        // would turn 70000 into 4464.
        const uint16_t size = static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
        const uint32_t r = Sessions().GetNamespaceElement(address, 0, kind, vm, element, text, size);
        text[size - 1] = 0;
        return r;
    }
    if (kind >= 8) return rc::UnsupportedOnCommLink;
    // Elements count from 0 and the file model from 1, so this reverses the step in GetVC.
    const uint16_t internal = uint16_t(element + 1);
    std::string value;
    if (kind == 0 || kind == 1 || kind == 3 || kind == 4) {
        const uint32_t direction = (kind == 0 || kind == 3) ? 0 : 1;
        if (uint32_t r = ValidateVC(vm, internal, direction); r != rc::Success) return r;
        const CVVirtualChannel channel = builder_->GetChannel(vm, internal, direction);
        value = kind <= 1 ? channel.name : channel.description;
    } else if (kind == 2 || kind == 5) {
        if (uint32_t r = ValidateLP(vm, internal); r != rc::Success) return r;
        const CVLocalPreset preset = builder_->GetLocalPreset(vm, internal);
        value = kind == 2 ? preset.name : preset.description;
    } else if (kind == 7) {
        value = builder_->GetNode(address).description;
    }
    CopyField(text, length, value.c_str());
    return rc::Success;
}

uint32_t CVDiscover::PingNode(uint32_t address)
{
    // A file has nothing to reach, so a node that exists in the model counts as answering.
    if (IsFile()) return ValidateNode(address);
    return Sessions().Ping(address);
}

uint32_t CVDiscover::GetIOSlotIDs(uint32_t address, std::vector<uint16_t>& ids) { return GetSlotIDs(address, 0, ids); }

uint32_t CVDiscover::GetSlotIDs(uint32_t address, uint8_t kind, std::vector<uint16_t>& ids)
{
    if (uint32_t r = ValidateNode(address); r != rc::Success) return r;
    if (IsFile()) {
        ids = builder_->GetIOSlots(address);
        return rc::Success;
    }
    return Sessions().GetSlotIDs(address, 300, kind, ids);
}

uint32_t CVDiscover::SetNamespaceElement(uint32_t address, uint8_t kind, uint16_t vm, uint16_t element,
                                         const char* text)
{
    if (IsFile()) return rc::UnsupportedOnCommLink;
    // Room for 64 characters and the final zero. The session gets this copy instead of the
    // caller's text.
    char cut[65] = {};
    CopyField(cut, text);
    return Sessions().SetNamespaceElement(address, kind, vm, element, cut);
}

uint32_t CVDiscover::ClearAllNamespaceRequest(uint32_t address)
{
    return IsFile() ? rc::UnsupportedOnCommLink : Sessions().ClearAllNamespace(address);
}

uint32_t CVDiscover::TrivantNodeStateRequest(uint32_t address, uint8_t a, uint8_t stage, uint16_t node, uint16_t d,
                                             uint16_t* list, uint16_t& count)
{
    return IsFile() ? rc::UnsupportedOnCommLink : Sessions().TrivantNodeState(address, a, stage, node, d, list, count);
}

uint32_t CVDiscover::TrivantMetricsRequest(uint32_t address, uint8_t a, uint16_t metrics[5])
{
    return IsFile() ? rc::UnsupportedOnCommLink : Sessions().TrivantMetrics(address, a, metrics);
}

uint32_t CVDiscover::GetSignalProcessingParameterRequest(uint32_t address, uint8_t direction, uint16_t aspi,
                                                         uint16_t sigProcID, uint16_t paramID, uint8_t width,
                                                         uint8_t count, uint8_t* value)
{
    if (IsFile()) return rc::UnsupportedOnCommLink;
    // Both factors are 8 bits wide, so the product is at most 65025 and can't overflow. It is
    // checked before the local buffer is used, and value may be null only when no bytes are asked
    // for.
    const uint32_t bytes = uint32_t(width) * count;
    if (bytes > kMaxParameterBytes || (bytes != 0 && value == nullptr)) return rc::BadValue;
    uint8_t buffer[kMaxParameterBytes] = {};
    const uint32_t r =
        Sessions().GetSignalProcessingParameter(address, direction, aspi, sigProcID, paramID, width, count, buffer);
    // The answer goes through the local buffer, so value is left untouched unless the request
    // succeeds.
    if (r == rc::Success && bytes != 0) std::memcpy(value, buffer, bytes);
    return r;
}

uint32_t CVDiscover::SetSignalProcessingParameterRequest(uint32_t address, uint8_t direction, uint16_t aspi,
                                                         uint16_t sigProcID, uint16_t paramID, uint8_t width,
                                                         uint8_t count, const uint8_t* value)
{
    if (IsFile()) return rc::UnsupportedOnCommLink;
    const uint32_t bytes = uint32_t(width) * count;
    if (bytes > kMaxParameterBytes || (bytes != 0 && value == nullptr)) return rc::BadValue;
    return Sessions().SetSignalProcessingParameter(address, direction, aspi, sigProcID, paramID, width, count, value);
}

uint32_t CVDiscover::NodeSessionRequest(uint32_t address,
                                        const std::function<uint32_t(KynetCorvaneSession&)>& request)
{
    if (IsFile()) return rc::UnsupportedOnCommLink;
    // The session lives only for this call, so request must not keep the reference.
    KynetCorvaneSession session(address);
    return request(session);
}

uint32_t CVDiscover::CacheOperationRequest(uint32_t address, uint8_t operation, uint16_t argument)
{
    return IsFile() ? rc::UnsupportedOnCommLink : Sessions().CacheOperation(address, operation, argument);
}

uint32_t CVDiscover::DefineGlobalPreset(uint16_t preset)
{
    // Like the other commands, this one needs a live system, and a file zone refuses it without
    // touching the sessions.
    return IsFile() ? rc::UnsupportedOnCommLink : Sessions().DefineGlobalPreset(preset);
}

} // namespace ky
