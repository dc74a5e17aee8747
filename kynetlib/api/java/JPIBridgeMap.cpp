#include "JPIBridgeMap.h"

#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <map>
#include <set>
#include <mutex>

using ky::Ky_Debug;

namespace {

// A bridge taken out of the map whose handler may still run. Weak: what the
// bridge holds (its backlog, its references) goes with the bridge.
struct Leaving {
    int32_t monitorID;
    uint32_t zone;
    std::weak_ptr<JPIAsyncUpdateBridge::Core> core;
};

struct BridgeMap {
    std::mutex lock;
    std::map<int32_t, JPIBridgeEntry> entries;
    std::vector<Leaving> leaving;  // under lock
    std::set<uint32_t> copyingZones;  // zones whose monitor bridges keep copies (a close under way)
};

BridgeMap& Map()
{
    static BridgeMap* map = new BridgeMap;  // never destroyed: bridges may outlive the process's static objects
    return *map;
}

// Forgets the bridges that are gone or whose handlers are over. Under the map's lock.
void Forget(BridgeMap& map)
{
    auto over = [](const Leaving& l) {
        const auto core = l.core.lock();
        return core == nullptr || JPIAsyncUpdateBridge::HandlersOver(*core);
    };
    map.leaving.erase(std::remove_if(map.leaving.begin(), map.leaving.end(), over), map.leaving.end());
}

// Remembers a taken entry. Under the map's lock.
void Remember(BridgeMap& map, int32_t monitorID, const JPIBridgeEntry& entry)
{
    Forget(map);
    map.leaving.push_back({monitorID, entry.zone, entry.bridge->Shared()});
}

template <typename Match>
void AwaitLeaving(Match&& match)
{
    std::vector<std::shared_ptr<JPIAsyncUpdateBridge::Core>> cores;
    BridgeMap& map = Map();
    {
        std::lock_guard<std::mutex> guard(map.lock);
        for (const Leaving& l : map.leaving)
            if (match(l))
                if (auto core = l.core.lock()) cores.push_back(std::move(core));
    }
    for (const auto& core : cores) JPIAsyncUpdateBridge::AwaitHandlers(*core);
    cores.clear();
    // Nothing is kept of a monitor once its removal is over.
    std::lock_guard<std::mutex> guard(map.lock);
    Forget(map);
}

} // namespace

bool JPIAddBridge(int32_t monitorID, JPIBridgeEntry& entry)
{
    Ky_Debug(2, "added bridge to map for monitorID %d\n", monitorID);
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    if (map.entries.count(monitorID) != 0) return false;
    // A monitor registered while its zone closes keeps copies like the others.
    if (!entry.model && map.copyingZones.count(entry.zone) != 0)
        entry.bridge->SetBacklog(JPIAsyncUpdateBridge::Backlog::Copies);
    map.entries.emplace(monitorID, std::move(entry));
    return true;
}

bool JPIHasBridge(int32_t monitorID)
{
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    return map.entries.count(monitorID) != 0;
}

std::optional<JPIBridgeEntry> JPIRemoveBridge(int32_t monitorID)
{
    Ky_Debug(2, "removing bridge from map for monitorID %d\n", monitorID);
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.entries.find(monitorID);
    if (it == map.entries.end()) return std::nullopt;
    Remember(map, monitorID, it->second);  // first: it may throw, with nothing taken yet
    it->second.bridge->BeginStop();
    JPIBridgeEntry entry = std::move(it->second);
    map.entries.erase(it);
    return entry;
}

std::vector<JPIBridgeEntry> JPIRemoveBridgesOfZone(uint32_t zone)
{
    std::vector<JPIBridgeEntry> taken;
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    map.copyingZones.erase(zone);  // the close is over
    for (auto it = map.entries.begin(); it != map.entries.end();) {
        if (it->second.zone != zone) {
            ++it;
            continue;
        }
        Ky_Debug(2, "removing bridge from map for monitorID %d\n", it->first);
        Remember(map, it->first, it->second);
        it->second.bridge->BeginStop();
        taken.push_back(std::move(it->second));
        it = map.entries.erase(it);
    }
    return taken;
}

void JPISetBacklogOfZone(uint32_t zone, JPIAsyncUpdateBridge::Backlog backlog)
{
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    if (backlog == JPIAsyncUpdateBridge::Backlog::Copies)
        map.copyingZones.insert(zone);
    else
        map.copyingZones.erase(zone);
    for (auto& item : map.entries)
        if (item.second.zone == zone && !item.second.model) item.second.bridge->SetBacklog(backlog);
}

bool JPIServesMonitor(int32_t monitorID)
{
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.entries.find(monitorID);
    return it != map.entries.end() && it->second.bridge->IsOwnWorker();
}

bool JPIServesZone(uint32_t zone)
{
    BridgeMap& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    for (const auto& item : map.entries)
        if (item.second.zone == zone && item.second.bridge->IsOwnWorker()) return true;
    return false;
}

void JPIAwaitLeavingMonitor(int32_t monitorID)
{
    AwaitLeaving([monitorID](const Leaving& l) { return l.monitorID == monitorID; });
}

void JPIAwaitLeavingZone(uint32_t zone)
{
    AwaitLeaving([zone](const Leaving& l) { return l.zone == zone; });
}
