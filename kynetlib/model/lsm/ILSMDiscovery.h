#pragma once
// What the model build asks of a zone's discovery back-end (the per-call
// discovery object of the zone being created). Every query runs on the
// caller's thread, waits for its replies there and returns a return code
// (0xFF000000 success). Numbers are those of the discovery object's
// one-based mode: local preset numbers as the system names them, switch
// pairs as 0-based channel indexes with 0xFFFF for an absent side.
#include "LSMPresetRecord.h"
#include "LSMVMDefinition.h"

#include <cstdint>
#include <vector>

namespace ky {

class ILSMDiscovery {
public:
    virtual ~ILSMDiscovery() = default;

    // Link kind of the active zone (CVCommSetting; 3 and 5: command language).
    virtual uint32_t GetActiveLinkKind() = 0;
    // Appends the node addresses of a product type or class (19: enclosures).
    virtual uint32_t GetNodeAddresses(std::vector<uint32_t>& addresses, uint32_t productType) = 0;
    virtual uint32_t GetVMNumbers(std::vector<uint16_t>& numbers) = 0;
    // 0xFD0D0003: the definition holds all but the description.
    virtual uint32_t GetVMDefinition(uint16_t vm, LSMVMDefinition& record, uint32_t& owner,
                                     uint32_t timeoutMs) = 0;
    // The aspis of channel `index` (0-based) of the VM; direction 0 input, 1 output.
    virtual uint32_t GetPhysicalChannels(uint16_t vm, uint32_t direction, uint16_t index,
                                         std::vector<uint32_t>& aspis) = 0;
    // count: room in numbers on entry, numbers delivered on return.
    virtual uint32_t GetLPNumbers(uint16_t vm, uint16_t* numbers, uint16_t& count) = 0;
    virtual uint32_t GetSingleLP(uint16_t vm, uint16_t lp, LSMPresetRecord& record) = 0;
    // count: room for pairs on entry (pairs holds 2 x count entries), pairs
    // delivered on return.
    virtual uint32_t GetSingleLPContents(uint16_t vm, uint16_t lp, uint16_t& count, uint16_t* pairs) = 0;
};

} // namespace ky
