#pragma once
// The channel-state manager of a model: owns the VM components, expresses
// routes as new source values of the outputs' aspis and hands them to the
// registry, which notifies the channels; routing problems (unknown VM,
// preset or channel) go to the dispatch handler as error records.
//
// Used on the thread that applies received updates (the model monitor's
// delivery), after the model is built; no lock. Exceptions are not caught
// here.
#include <cstdint>
#include <vector>

namespace ky {

class ChannelComponent;
class IAsyncUpdateHandler;
class LCManager;
class LSMComponent;
class VMComponent;

class LSMManager {
public:
    explicit LSMManager(LCManager& registry);
    ~LSMManager();
    LSMManager(const LSMManager&) = delete;
    LSMManager& operator=(const LSMManager&) = delete;

    static bool IsChannelNumber(uint32_t value) { return value < 0xFFFC; }

    // Takes ownership; null is ignored.
    void AddVM(VMComponent* vm);
    VMComponent* FindVM(uint32_t number) const;
    std::vector<VMComponent*> GetVMs() const;
    // Not owned; also given to every channel of every VM.
    void SetDispatchHandler(IAsyncUpdateHandler* handler);

    // Routes of one VM from 0-based input and output lists (pairwise,
    // one-to-many or many-to-one).
    void SetChannelState(uint32_t vm, const std::vector<uint32_t>& inputs, const std::vector<uint32_t>& outputs);
    // One channel to a literal value (16 bits).
    void SetChannelState(ChannelComponent* channel, uint32_t kind, uint32_t value, bool addOrigin);
    // Input to output.
    void SetChannelState(ChannelComponent* input, ChannelComponent* output, bool addOrigin);
    void ApplyLocalPresets(uint32_t vm, const std::vector<uint32_t>& presets);
    void DisconnectAll(uint32_t vm);
    void ChangeToAll(uint32_t vm, const std::vector<uint32_t>& inputs);
    // Throws std::invalid_argument for a combination it does not know.
    bool ResetLastLogicalState(uint32_t vm, uint32_t kind, uint32_t number);
    // kind 1 VM, 2 preset, 3/4 channel; other kinds send nothing.
    void SendError(uint32_t vm, uint32_t value, uint32_t kind);

private:
    std::vector<LSMComponent*> vms_;
    LCManager& registry_;
    IAsyncUpdateHandler* dispatchHandler_ = nullptr;
};

} // namespace ky
