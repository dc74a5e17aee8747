/*
 * Keeps a matrix's channels and presets in tables of owned pointers and passes visits, state
 * resets and comparisons on to them. SetChannel and SetPreset place a component at the index of
 * its own number and delete the one it replaces; the lookups rely on that placement. The channel
 * tables keep the size given at construction, while the preset table grows on demand. Empty
 * entries are null, so each walk over a table has to test for that.
 */
#include "VMComponent.h"

#include "Visitor.h"

namespace ky {

// Each channel table gets one entry more than its count, so that number n sits at index n: 4
// inputs give 5 entries, 0 to 4. The preset table starts with one entry because SetPreset grows it
// by doubling, which would never get past zero.
VMComponent::VMComponent(uint32_t number, std::string name, std::string description, uint32_t inputCount,
                         uint32_t outputCount, uint32_t flags)
    : LSMComponent(lsmkind::VirtualMatrix, number, std::move(name), std::move(description)), flags_(flags),
      presets_(1, nullptr), inputs_(size_t(inputCount) + 1, nullptr), outputs_(size_t(outputCount) + 1, nullptr)
{
}

VMComponent::~VMComponent()
{
    // Presets first: they point at the channels.
    for (PresetComponent* preset : presets_)
        delete preset;
    for (ChannelComponent* channel : inputs_)
        delete channel;
    for (ChannelComponent* channel : outputs_)
        delete channel;
}

void VMComponent::Accept(Visitor& visitor)
{
    visitor.VisitVM(*this);
}

void VMComponent::Accept(Visitor& visitor, bool childrenFirst)
{
    if (childrenFirst) {
        AcceptChildren(visitor, true);
        visitor.VisitVM(*this);
    } else {
        visitor.VisitVM(*this);
        AcceptChildren(visitor, false);
    }
}

void VMComponent::AcceptChildren(Visitor& visitor, bool childrenFirst)
{
    for (ChannelComponent* channel : inputs_)
        if (channel != nullptr)
            channel->Accept(visitor, childrenFirst);
    for (ChannelComponent* channel : outputs_)
        if (channel != nullptr)
            channel->Accept(visitor, childrenFirst);
    for (PresetComponent* preset : presets_)
        if (preset != nullptr)
            preset->Accept(visitor, childrenFirst);
}

bool VMComponent::SetChannel(ChannelComponent* channel)
{
    if (channel == nullptr)
        return false;
    std::vector<ChannelComponent*>* table = nullptr;
    if (channel->GetKind() == lsmkind::Input)
        table = &inputs_;
    else if (channel->GetKind() == lsmkind::Output)
        table = &outputs_;
    if (table == nullptr || channel->GetNumber() >= table->size())
        return false;
    ChannelComponent*& slot = (*table)[channel->GetNumber()];
    // Storing the same channel again must not delete it, or the table would be left with a
    // dangling pointer.
    if (slot != channel)
        delete slot;
    slot = channel;
    return true;
}

ChannelComponent* VMComponent::FindChannel(uint32_t number, uint32_t kind) const
{
    const std::vector<ChannelComponent*>* table = nullptr;
    if (kind == lsmkind::Input)
        table = &inputs_;
    else if (kind == lsmkind::Output)
        table = &outputs_;
    else
        return nullptr;
    // SetChannel stores a channel at the entry of its own number, so the
    // entry at `number` is the only one that can match.
    if (number >= table->size())
        return nullptr;
    ChannelComponent* channel = (*table)[number];
    return channel != nullptr && channel->GetNumber() == number ? channel : nullptr;
}

void VMComponent::SetPreset(PresetComponent* preset)
{
    if (preset == nullptr)
        return;
    // Preset number 5 takes a fresh table through sizes 1, 2, 4 and 8; the new entries are null.
    while (preset->GetNumber() >= presets_.size())
        presets_.resize(presets_.size() * 2, nullptr);
    PresetComponent*& slot = presets_[preset->GetNumber()];
    if (slot != preset)
        delete slot;
    slot = preset;
}

PresetComponent* VMComponent::GetPreset(uint32_t index) const
{
    return index < presets_.size() ? presets_[index] : nullptr;
}

// Compares the numbers the presets carry, so a number beyond the table gives null after a full
// walk.
PresetComponent* VMComponent::FindPreset(uint32_t number) const
{
    for (PresetComponent* preset : presets_)
        if (preset != nullptr && preset->GetNumber() == number)
            return preset;
    return nullptr;
}

// Counts occupied entries only: preset 5 alone gives 1, although its table has 8 entries.
uint32_t VMComponent::NumPresets() const
{
    uint32_t count = 0;
    for (PresetComponent* preset : presets_)
        count += preset != nullptr ? 1 : 0;
    return count;
}

void VMComponent::ResetLastLogicalState()
{
    for (ChannelComponent* channel : inputs_)
        if (channel != nullptr)
            channel->ResetLastState();
    for (ChannelComponent* channel : outputs_)
        if (channel != nullptr)
            channel->ResetLastState();
}

namespace {
template <class T>
bool SameTables(const std::vector<T*>& a, const std::vector<T*>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Once this check has passed, both entries are null or both are set, so testing a[i] alone
        // also covers b[i].
        if ((a[i] == nullptr) != (b[i] == nullptr))
            return false;
        if (a[i] != nullptr && *a[i] != *b[i])
            return false;
    }
    return true;
}
} // namespace

bool VMComponent::operator==(const VMComponent& other) const
{
    return LSMComponent::operator==(other) && flags_ == other.flags_ && SameTables(inputs_, other.inputs_) &&
           SameTables(outputs_, other.outputs_) && SameTables(presets_, other.presets_);
}

} // namespace ky
