#pragma once
// The property registry of one model: the current value of every system
// property (by aspi) and, per aspi, the components that observe it. It is
// the only place where property values change (UpdateData), and it notifies
// the observers of the aspis that really changed.
//
// No lock: the model's builder uses it before the zone receives anything,
// afterwards only the thread that applies received updates. Table index
// (property kind) 0 is the only table; any other index is refused
// (std::out_of_range).
#include "LSMChangeSet.h"
#include "LSMPropertyValue.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace ky {

class LSMComponent;

class LCManager {
public:
    static constexpr size_t kTables = 1;
    using ValueTable = std::map<uint32_t, std::unique_ptr<LSMPropertyValue>>;
    // A copy of a table: values cloned, owned by the copy.
    using TableSnapshot = std::map<uint32_t, std::shared_ptr<LSMPropertyValue>>;

    LCManager() = default;
    LCManager(const LCManager&) = delete;
    LCManager& operator=(const LCManager&) = delete;

    void AddObserver(uint32_t aspi, uint32_t kind, LSMComponent* observer);
    // The aspi's entry stays, possibly empty.
    void RemoveObserver(uint32_t aspi, uint32_t kind, LSMComponent* observer);
    // Adds the aspi's observers to the set.
    void GetObservers(uint32_t aspi, uint32_t kind, std::set<LSMComponent*>& observers) const;

    // Takes ownership of the value; an older value is deleted.
    void SetProperty(uint32_t aspi, uint32_t kind, LSMPropertyValue* value);
    // Null when the aspi has no value; the registry keeps it.
    LSMPropertyValue* GetProperty(uint32_t aspi, uint32_t kind) const;
    // Adds (ascending) every aspi whose value the probe's Equals accepts.
    void FindAspisWithValue(uint32_t kind, const LSMPropertyValue& probe, std::set<uint32_t>& aspis) const;

    // Stores the values of the change set that differ from the current ones
    // and calls Update once on each observer of those aspis, with a set of
    // the changed properties. The caller keeps its set.
    void UpdateData(const LSMChangeSet& changes);

    TableSnapshot CopyTable(uint32_t kind) const;
    std::array<TableSnapshot, kTables> CopyTables() const;
    // Replaces table kind by clones of the given values.
    void ReplaceTable(uint32_t kind, const TableSnapshot& table);

private:
    static size_t Index(uint32_t kind);

    std::array<ValueTable, kTables> values_;
    std::array<std::map<uint32_t, std::set<LSMComponent*>>, kTables> observers_;
};

} // namespace ky
