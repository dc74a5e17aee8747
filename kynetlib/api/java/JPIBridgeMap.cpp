#include "JPIBridgeMap.h"

#include "stack/diag/DiagnosticLogs.h"

#include <map>
#include <mutex>

using ky::Ky_Debug;

namespace {

struct BridgeMap {
    std::mutex lock;
    std::map<int32_t, JPIBridgeEntry> entries;
};

BridgeMap& Map()
{
    static BridgeMap* map = new BridgeMap;  // never destroyed: bridges may outlive the process's static objects
    return *map;
}

} // namespace

bool JPIAddBridge(int32_t monitorID, JPIBridgeEntry& entry)
{
    Ky_Debug(2, "added bridge to map for monitorID %d\n", monitorID);
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    if (map.entries.count(monitorID) != 0) return false;
    map.entries.emplace(monitorID, std::move(entry));
    return true;
}

bool JPIHasBridge(int32_t monitorID)
{
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    return map.entries.count(monitorID) != 0;
}

namespace {
std::optional<JPIBridgeEntry> Remove(int32_t monitorID, const uint32_t* zone)
{
    Ky_Debug(2, "removing bridge from map for monitorID %d\n", monitorID);
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.entries.find(monitorID);
    if (it == map.entries.end() || (zone != nullptr && it->second.zone != *zone)) return std::nullopt;
    JPIBridgeEntry entry = std::move(it->second);
    map.entries.erase(it);
    return entry;
}
} // namespace

std::optional<JPIBridgeEntry> JPIRemoveBridge(int32_t monitorID) { return Remove(monitorID, nullptr); }

std::optional<JPIBridgeEntry> JPIRemoveBridgeOfZone(int32_t monitorID, uint32_t zone) { return Remove(monitorID, &zone); }
