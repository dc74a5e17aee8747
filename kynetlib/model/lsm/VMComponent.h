#pragma once
// One virtual matrix: its input and output channels (tables indexed by
// channel number, entry 0 unused) and its local presets (table indexed by
// preset number). The VM owns every channel and preset in its tables.
#include "ChannelComponent.h"
#include "LSMComponent.h"
#include "PresetComponent.h"

#include <cstdint>
#include <vector>

namespace ky {

class VMComponent : public LSMComponent {
public:
    VMComponent(uint32_t number, std::string name, std::string description, uint32_t inputCount,
                uint32_t outputCount, uint32_t flags);
    ~VMComponent() override;
    VMComponent(const VMComponent&) = delete;
    VMComponent& operator=(const VMComponent&) = delete;

    void Accept(Visitor& visitor) override;
    // childrenFirst false: the VM, then its inputs, outputs and presets;
    // true: the children first, the VM last.
    void Accept(Visitor& visitor, bool childrenFirst) override;
    void AcceptChildren(Visitor& visitor, bool childrenFirst);

    // Stores an input (kind 3) or output (kind 4) at its number when the
    // number fits the table; otherwise nothing is stored and the caller keeps
    // the channel (returns false). A channel already stored there is deleted.
    bool SetChannel(ChannelComponent* channel);
    ChannelComponent* FindChannel(uint32_t number, uint32_t kind) const;
    // Grows the preset table (doubling) until the number fits, then stores
    // the preset; one already stored at that number is deleted.
    void SetPreset(PresetComponent* preset);
    PresetComponent* GetPreset(uint32_t index) const;
    PresetComponent* FindPreset(uint32_t number) const;

    uint32_t NumInputs() const { return static_cast<uint32_t>(inputs_.size() - 1); }
    uint32_t NumOutputs() const { return static_cast<uint32_t>(outputs_.size() - 1); }
    uint32_t NumPresets() const;
    uint32_t GetAddress() const { return GetNumber() | 0x80000000u; }
    uint32_t GetFlags() const { return flags_; }
    size_t PresetTableSize() const { return presets_.size(); }

    void ResetLastLogicalState();

    bool operator==(const VMComponent& other) const;
    bool operator!=(const VMComponent& other) const { return !(*this == other); }

private:
    uint32_t flags_;
    std::vector<PresetComponent*> presets_;
    std::vector<ChannelComponent*> inputs_;
    std::vector<ChannelComponent*> outputs_;
};

} // namespace ky
