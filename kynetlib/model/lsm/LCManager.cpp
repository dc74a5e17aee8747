/*
 * Keeps, for each property kind, an ordered map of owned values and a map of raw observer
 * pointers, both keyed by aspi. UpdateData is the notifying path: it stores what differs, gathers
 * the observers concerned and calls them at the end. SetProperty and ReplaceTable change values
 * without telling the observers. Every table access goes through Index, so a bad kind throws
 * before a table is touched.
 */
#include "LCManager.h"

#include "LSMComponent.h"
#include "PVSource.h"

#include "stack/diag/DiagnosticLogs.h"

#include <stdexcept>

namespace ky {

namespace {
// Gives a number for the log lines only. A null value or one of another type fails the cast and
// shows as 0xFFFD.
uint32_t SourceNumber(const LSMPropertyValue* value)
{
    const auto* source = dynamic_cast<const PVSource*>(value);
    return source != nullptr ? source->GetValue() : 0xFFFD;
}
} // namespace

size_t LCManager::Index(uint32_t kind)
{
    if (kind >= kTables)
        throw std::out_of_range("LCManager: property kind out of range");
    return kind;
}

void LCManager::AddObserver(uint32_t aspi, uint32_t kind, LSMComponent* observer)
{
    // The first observer of an aspi creates its entry; adding the same observer again changes
    // nothing, because the entry is a set.
    observers_[Index(kind)][aspi].insert(observer);
}

void LCManager::RemoveObserver(uint32_t aspi, uint32_t kind, LSMComponent* observer)
{
    auto& table = observers_[Index(kind)];
    auto it = table.find(aspi);
    if (it != table.end())
        it->second.erase(observer);
}

void LCManager::GetObservers(uint32_t aspi, uint32_t kind, std::set<LSMComponent*>& observers) const
{
    const auto& table = observers_[Index(kind)];
    auto it = table.find(aspi);
    if (it != table.end())
        observers.insert(it->second.begin(), it->second.end());
}

void LCManager::SetProperty(uint32_t aspi, uint32_t kind, LSMPropertyValue* value)
{
    // The older value dies here, so a pointer obtained earlier from GetProperty for this aspi must
    // not be used afterwards.
    values_[Index(kind)][aspi].reset(value);
}

LSMPropertyValue* LCManager::GetProperty(uint32_t aspi, uint32_t kind) const
{
    const auto& table = values_[Index(kind)];
    auto it = table.find(aspi);
    return it != table.end() ? it->second.get() : nullptr;
}

void LCManager::FindAspisWithValue(uint32_t kind, const LSMPropertyValue& probe, std::set<uint32_t>& aspis) const
{
    for (const auto& [aspi, value] : values_[Index(kind)])
        if (probe.Equals(value.get()))
            aspis.insert(aspi);
}

void LCManager::UpdateData(const LSMChangeSet& changes)
{
    // One set for all aspis: a channel with two changed aspis is in it once and gets a single
    // Update.
    std::set<LSMComponent*> observers;
    LSMChangeSet changed;
    bool anyChange = false;
    uint32_t lastAspi = 0;
    for (const LSMProperty* property : changes.Properties()) {
        if (property == nullptr)
            continue;
        const uint32_t aspi = property->GetAspi();
        lastAspi = aspi;
        Ky_Debug(2, "Handling update for aspi %x", aspi);
        const LSMPropertyValue* value = property->GetValue();
        if (value == nullptr) {
            Ky_Debug(2, "unchanged value for aspi 0x%x (unknown property, not routing)", aspi);
            continue;
        }
        const LSMPropertyValue* current = GetProperty(aspi, property->GetKind());
        if (!value->Equals(current)) {
            // The registry and the change set passed to observers each get their own clone, as the
            // caller keeps the original. The pointer in current is dangling after this store.
            SetProperty(aspi, property->GetKind(), value->Clone());
            GetObservers(aspi, property->GetKind(), observers);
            changed.Add(new LSMProperty(property->GetKind(), aspi, value->Clone()));
            anyChange = true;
        } else {
            Ky_Debug(2, "unchanged value for aspi 0x%x of 0x%x", aspi, SourceNumber(value));
        }
    }
    if (!anyChange)
        return;
    if (observers.empty())
        Ky_Debug(2, "POSSIBLE ERROR: Update data called but no observers registered for %d", lastAspi);
    // Runs after the whole set is stored, so an observer that reads the registry sees all the new
    // values, not a mixture.
    for (LSMComponent* observer : observers)
        observer->Update(changed);
}

LCManager::TableSnapshot LCManager::CopyTable(uint32_t kind) const
{
    TableSnapshot copy;
    // A null value keeps its aspi in the copy, so ReplaceTable can restore the entry as it was.
    for (const auto& [aspi, value] : values_[Index(kind)])
        copy.emplace(aspi, std::shared_ptr<LSMPropertyValue>(value ? value->Clone() : nullptr));
    return copy;
}

std::array<LCManager::TableSnapshot, LCManager::kTables> LCManager::CopyTables() const
{
    std::array<TableSnapshot, kTables> copies;
    for (size_t k = 0; k < kTables; ++k)
        copies[k] = CopyTable(static_cast<uint32_t>(k));
    return copies;
}

void LCManager::ReplaceTable(uint32_t kind, const TableSnapshot& table)
{
    auto& target = values_[Index(kind)];
    // Aspis that the given table lacks lose their value; registered observers stay registered.
    target.clear();
    for (const auto& [aspi, value] : table) {
        target[aspi].reset(value ? value->Clone() : nullptr);
        Ky_Debug(3, "System ASPI: %d", aspi);
        Ky_Debug(3, ", value %d\n", SourceNumber(value.get()));
    }
}

} // namespace ky
