#pragma once
// The discovery back-end of a model build: the zone's CVDiscover seen
// through the model's discovery interface. Same thread and lock as the
// CVDiscover it wraps (the caller's, registry lock held).
#include "model/lsm/ILSMDiscovery.h"

namespace ky {

class CVDiscover;

class LSMDiscoveryAdapter : public ILSMDiscovery {
public:
    explicit LSMDiscoveryAdapter(CVDiscover& discover) : discover_(discover) {}
    uint32_t GetActiveLinkKind() override;
    uint32_t GetNodeAddresses(std::vector<uint32_t>& addresses, uint32_t productType) override;
    uint32_t GetVMNumbers(std::vector<uint16_t>& numbers) override;
    uint32_t GetVMDefinition(uint16_t vm, LSMVMDefinition& record, uint32_t& owner, uint32_t timeoutMs) override;
    uint32_t GetPhysicalChannels(uint16_t vm, uint32_t direction, uint16_t index,
                                 std::vector<uint32_t>& aspis) override;
    uint32_t GetLPNumbers(uint16_t vm, uint16_t* numbers, uint16_t& count) override;
    uint32_t GetSingleLP(uint16_t vm, uint16_t lp, LSMPresetRecord& record) override;
    uint32_t GetSingleLPContents(uint16_t vm, uint16_t lp, uint16_t& count, uint16_t* pairs) override;

private:
    CVDiscover& discover_;
};

} // namespace ky
