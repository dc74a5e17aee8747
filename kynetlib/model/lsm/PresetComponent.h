#pragma once
// One local preset of a virtual matrix: its switches as (input, output)
// pairs in the order added; either side may be null (input-only or
// output-only switch). The pairs point at channels the VM owns.
#include "LSMComponent.h"

#include <utility>
#include <vector>

namespace ky {

class PresetComponent : public LSMComponent {
public:
    using Switch = std::pair<LSMComponent*, LSMComponent*>;

    PresetComponent(uint32_t vm, uint32_t number, std::string name, std::string description);

    void Accept(Visitor& visitor) override;
    void Accept(Visitor& visitor, bool childrenFirst) override;

    uint32_t GetVM() const { return vm_; }
    std::vector<Switch> GetSwitches() const { return switches_; }
    const std::vector<Switch>& Switches() const { return switches_; }
    void AddSwitch(Switch pair) { switches_.push_back(pair); }

    // Base equal, same VM, pairwise equal switches (both sides null or both
    // equal as components).
    bool operator==(const PresetComponent& other) const;
    bool operator!=(const PresetComponent& other) const { return !(*this == other); }

private:
    uint32_t vm_;
    std::vector<Switch> switches_;
};

} // namespace ky
