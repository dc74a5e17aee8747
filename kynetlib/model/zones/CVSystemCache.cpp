/*
 * Answers which nodes and virtual matrices a live system has, asking the system when its two
 * tables cannot tell. participants_ maps a product type to addresses, with address 0 marking a
 * type without devices; vmTable_ maps a VM to the enclosures that reported it. GetAddresses breaks
 * group types into single types and fills participants_ from a device query; GetVMNumbers sends a
 * heartbeat to each of those enclosures to fill vmTable_. The other lookups go through these two
 * when they lack data, so they need no set order of calls, but may wait on the system.
 */
#include "CVSystemCache.h"

#include "ISystemSessions.h"
#include "ZoneRegistry.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/ResultCode.h"
#include "stack/diag/ResultCodeNames.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace ky {
namespace {
// These values name groups, which GetAddresses expands into the lists below. Types 8 and 21 to 23
// are in no list, so a request for kAll does not return them.
constexpr uint32_t kAccessories = 17, kControllers = 18, kEnclosures = 19, kAll = 20;
const std::initializer_list<uint32_t> kAccessoryTypes = {14, 15, 16};
const std::initializer_list<uint32_t> kControllerTypes = {5, 6, 7, 9, 10, 11, 12, 13};
const std::initializer_list<uint32_t> kEnclosureTypes = {0, 1, 2, 3, 4, 24};
const std::initializer_list<uint32_t> kAllClasses = {kAccessories, kControllers, kEnclosures};
constexpr uint32_t kLastType = 24;
} // namespace

CVSystemCache::CVSystemCache(const std::vector<uint32_t>& enclosures, const std::vector<uint16_t>& vms)
{
    // The group value 19 serves as the key here, which is how GetAddresses recognises a seeded
    // cache.
    for (uint32_t a : enclosures) participants_.emplace(kEnclosures, a);
    // Creates an empty enclosure list; the entry alone lets HasVM and GetVMNumbers answer without
    // heartbeats.
    for (uint16_t vm : vms) vmTable_[vm];
}

uint32_t CVSystemCache::GetAddresses(std::vector<uint32_t>& out, uint32_t type)
{
    // Stops at the first member that fails; addresses appended before it stay in out.
    auto each = [&](std::initializer_list<uint32_t> members) {
        for (uint32_t m : members)
            if (uint32_t r = GetAddresses(out, m); r != rc::Success) return r;
        return rc::Success;
    };
    if (type == kAccessories) return each(kAccessoryTypes);
    if (type == kControllers) return each(kControllerTypes);
    if (type == kAll) return each(kAllClasses);
    if (type == kEnclosures) {
        // A seeded cache holds entries of type 19 alone. A device query adds entries of other
        // types, so the test then fails and enclosures are gathered from types 0 to 4 and 24.
        const bool seeded = !participants_.empty() &&
                            std::all_of(participants_.begin(), participants_.end(),
                                        [](const auto& p) { return p.first == kEnclosures; });
        if (!seeded) return each(kEnclosureTypes);
        for (const auto& p : participants_) out.push_back(p.second);
        return rc::Success;
    }
    // An entry with address 0 still counts as known: it is skipped, and the call succeeds with
    // nothing appended.
    if (participants_.count(type) != 0) {
        auto [first, last] = participants_.equal_range(type);
        for (auto it = first; it != last; ++it)
            if (it->second != 0) out.push_back(it->second);
        return rc::Success;
    }
    std::map<uint32_t, uint32_t> devices;
    // Asks for all devices whatever type was requested, so one answer settles types 0 to 24
    // together. If no device answers, nothing is stored and the next call asks again.
    if (!QueryAllDevices(devices, kAll)) return rc::NoNodesFound;
    for (const auto& [address, productType] : devices) participants_.emplace(productType, address);
    // On an empty cache where only types 2 and 14 answered, the other 23 types get address 0, and
    // a later request for type 5 sends no query.
    for (uint32_t t = 0; t <= kLastType; ++t)
        if (participants_.count(t) == 0) participants_.emplace(t, 0);
    // Every single type now has an entry, so this ends; a type outside 0..24
    // that no device reported is answered empty.
    if (participants_.count(type) == 0) participants_.emplace(type, 0);
    return GetAddresses(out, type);
}

bool CVSystemCache::QueryAllDevices(std::map<uint32_t, uint32_t>& devices, uint32_t productType)
{
    Ky_Debug(2, "System Cache is doing a QueryAllDevices()...\n");
    std::map<uint32_t, CVNodeRecord> found;
    // The return code is not used: the result depends on whether a device was recorded, so a
    // partial answer still counts.
    ZoneRegistry::Instance().Sessions().QueryAllDevices(productType, found);
    for (const auto& [address, record] : found) devices[address] = record.productType;
    return !found.empty();
}

uint32_t CVSystemCache::GetVMNumbers(std::vector<uint16_t>& out)
{
    if (vmTable_.empty()) {
        Ky_Debug(2, "Cache has an EMPTY participants list, so we're forcing heartbeats...\n");
        std::vector<uint32_t> enclosures;
        const uint32_t r = GetAddresses(enclosures, kEnclosures);
        const std::string name = ResultCodeNames::ResultCodeName(r).substr(0, 32);
        Ky_Debug(2, "CVSystemCache::GetAddresses() returned %s, with %d addresses found: ", name.c_str(),
                 int(enclosures.size()));
        for (uint32_t a : enclosures) Ky_Debug(2, "0x%x ", a);
        if (r != rc::Success) return r;
        for (uint32_t a : enclosures) {
            std::vector<uint16_t> vms;
            const uint32_t h = ZoneRegistry::Instance().Sessions().Heartbeat(a, vms);
            Ky_Debug(2, "TxHeartbeatRequest(address 0x%x) returned %s\n", a,
                     ResultCodeNames::ResultCodeName(h).c_str());
            if (h != rc::Success) {
                // A half-filled table would pass the empty() test above and be taken for the full
                // list, so a failed heartbeat discards what the earlier enclosures reported.
                vmTable_.clear();
                return h;
            }
            // If enclosures 0x10 and 0x20 both report VM 3, its list becomes 0x10, 0x20 and VM 3
            // is still listed once.
            for (uint16_t vm : vms) vmTable_[vm].push_back(a);
        }
        // Heartbeats that report no VM at all: the system has none to offer;
        // answering empty instead of asking again keeps this from looping.
        if (vmTable_.empty()) return rc::Success;
    }
    Ky_Debug(2, "Cache GetVMNumbers() already has a list of VMs of size %d... supplying to client: ",
             int(vmTable_.size()));
    for (const auto& entry : vmTable_) {
        Ky_Debug(2, "#%d ", int(entry.first));
        out.push_back(entry.first);
    }
    return rc::Success;
}

uint32_t CVSystemCache::GetEnclosuresOfVM(uint16_t vm, std::vector<uint32_t>& out)
{
    if (vmTable_.empty()) {
        std::vector<uint16_t> ignored;
        if (uint32_t r = GetVMNumbers(ignored); r != rc::Success) return r;
    }
    auto it = vmTable_.find(vm);
    // A VM that is known but has no enclosures, as in a seeded cache, succeeds instead with
    // nothing appended.
    if (it == vmTable_.end()) return rc::InvalidVMNumber;
    out.insert(out.end(), it->second.begin(), it->second.end());
    return rc::Success;
}

bool CVSystemCache::GetEnclosureIndex(uint32_t address, uint16_t& index)
{
    std::vector<uint32_t> list;
    if (GetAddresses(list, kEnclosures) != rc::Success) return false;
    // GetAddresses delivers by type, so sorting makes the index depend on the addresses alone:
    // among 0x30, 0x10 and 0x20, address 0x20 has index 1.
    std::sort(list.begin(), list.end());
    auto it = std::find(list.begin(), list.end(), address);
    if (it == list.end()) return false;
    index = static_cast<uint16_t>(it - list.begin());
    return true;
}

bool CVSystemCache::HasVM(uint16_t vm)
{
    if (vmTable_.empty()) {
        std::vector<uint16_t> ignored;
        // A failed request gives the same answer as an absent VM.
        if (GetVMNumbers(ignored) != rc::Success) return false;
    }
    return vmTable_.count(vm) != 0;
}

bool CVSystemCache::HasNode(uint32_t address)
{
    if (participants_.empty()) {
        std::vector<uint32_t> ignored;
        if (GetAddresses(ignored, kAll) != rc::Success) return false;
    }
    // Address 0 is the placeholder in participants_ and would otherwise be found as a node.
    if (address == 0) return false;
    return std::any_of(participants_.begin(), participants_.end(),
                       [address](const auto& p) { return p.second == address; });
}

} // namespace ky
