/*
 * Builds, visits and compares presets. The channels in the switches are not visited from here, so
 * both Accept forms make the same single visit.
 */
#include "PresetComponent.h"

#include "Visitor.h"

namespace ky {

PresetComponent::PresetComponent(uint32_t vm, uint32_t number, std::string name, std::string description)
    : LSMComponent(lsmkind::LocalPreset, number, std::move(name), std::move(description)), vm_(vm)
{
}

void PresetComponent::Accept(Visitor& visitor)
{
    visitor.VisitPreset(*this);
}

void PresetComponent::Accept(Visitor& visitor, bool)
{
    visitor.VisitPreset(*this);
}

namespace {
bool SameSide(const LSMComponent* a, const LSMComponent* b)
{
    // One null side makes the pair unequal, two nulls make it equal; below this line both pointers
    // can be dereferenced.
    if (a == nullptr || b == nullptr)
        return a == b;
    return *a == *b;
}
} // namespace

bool PresetComponent::operator==(const PresetComponent& other) const
{
    // The sizes must match before the loop, which uses one index for both lists.
    if (!LSMComponent::operator==(other) || vm_ != other.vm_ || switches_.size() != other.switches_.size())
        return false;
    for (size_t i = 0; i < switches_.size(); ++i)
        if (!SameSide(switches_[i].first, other.switches_[i].first) ||
            !SameSide(switches_[i].second, other.switches_[i].second))
            return false;
    return true;
}

} // namespace ky
