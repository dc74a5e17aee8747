#pragma once
// One input or output channel of a virtual matrix: its aspis (one per signal
// part) and, for an output, the routing state derived from the sources of
// its aspis. A channel observes its own aspis in the registry from
// construction to destruction. Used on the model's update thread only.
#include "LSMComponent.h"

#include <cstdint>
#include <vector>

namespace ky {

class LCManager;
class IAsyncUpdateHandler;

class ChannelComponent : public LSMComponent {
public:
    static constexpr uint32_t kNoState = 0xFFFFFFFF;
    static constexpr uint32_t kStatusSource = 0xFABBED;

    ChannelComponent(LCManager& registry, uint32_t vm, uint32_t number, std::string name, std::string description,
                     std::vector<uint32_t> aspis, uint32_t kind);
    ~ChannelComponent() override;
    ChannelComponent(const ChannelComponent&) = delete;
    ChannelComponent& operator=(const ChannelComponent&) = delete;

    void Accept(Visitor& visitor) override;
    void Accept(Visitor& visitor, bool childrenFirst) override;
    // Called by the registry when observed aspis changed: gathers the source
    // of every aspi and evaluates the routing state (see Evaluate).
    void Update(const LSMChangeSet& changes) override;
    // Not owned; receives the status records of an output.
    virtual void SetDispatchHandler(IAsyncUpdateHandler* handler) { dispatchHandler_ = handler; }

    uint32_t GetVM() const { return vm_; }
    std::vector<uint32_t> GetAspis() const { return aspis_; }
    const std::vector<uint32_t>& Aspis() const { return aspis_; }
    uint32_t GetLastState() const { return lastState_; }
    void ResetLastState() { lastState_ = kNoState; }

    // 0xFFFD when every source is unknown (or none), 0xFFFF when every one is
    // disconnected, else the converged input's number or 0xFFFE; a change of
    // state is sent as a status record.
    void Evaluate(const std::vector<uint32_t>& sources);
    // The input of the same VM whose aspis equal the sources, else 0xFFFE.
    uint32_t FindConvergence(const std::vector<uint32_t>& sources, uint32_t vm);
    // Outputs only: one Status record (A = [state as index], B = [output index]).
    void SendUpdate(uint16_t state);

    // Base equal, same VM, equal aspis.
    bool operator==(const ChannelComponent& other) const;
    bool operator!=(const ChannelComponent& other) const { return !(*this == other); }

private:
    uint32_t vm_;
    std::vector<uint32_t> aspis_;
    LCManager& registry_;
    IAsyncUpdateHandler* dispatchHandler_ = nullptr;
    uint32_t lastState_ = kNoState;
};

} // namespace ky
