/*
 * Answers a model's discovery questions from the CVDiscover it holds by reference, handing back
 * that object's result codes unchanged. Most calls are plain forwards; the two that return records
 * fetch into a local of the discovery type and copy it across field by field. The reference is the
 * sole state, so the CVDiscover must outlive the adapter.
 */
#include "LSMDiscoveryAdapter.h"

#include "CVDiscover.h"

#include <cstring>

namespace ky {

// A record that grows on one side alone stops the build here. Equal sizes don't prove equal
// layout, so a change to either struct also needs the field copies below brought into line.
static_assert(sizeof(LSMVMDefinition) == sizeof(CVVirtualMatrix));
static_assert(sizeof(LSMPresetRecord) == sizeof(CVLocalPreset));

uint32_t LSMDiscoveryAdapter::GetActiveLinkKind() { return discover_.GetActiveSession(); }

uint32_t LSMDiscoveryAdapter::GetNodeAddresses(std::vector<uint32_t>& addresses, uint32_t productType)
{
    return discover_.GetNodeAddresses(addresses, productType);
}

uint32_t LSMDiscoveryAdapter::GetVMNumbers(std::vector<uint16_t>& numbers) { return discover_.GetVMNumbers(numbers); }

uint32_t LSMDiscoveryAdapter::GetVMDefinition(uint16_t vm, LSMVMDefinition& record, uint32_t& owner,
                                              uint32_t timeoutMs)
{
    CVVirtualMatrix matrix;
    const uint32_t r = discover_.GetVMDefinition(vm, matrix, owner, timeoutMs);
    // The fields are copied whatever r is, so a caller must check the result before it reads the
    // record.
    record.number = matrix.number;
    record.sources = matrix.sources;
    record.destinations = matrix.destinations;
    record.localPresets = matrix.localPresets;
    // The length is that of the destination field; the source array must be at least as long.
    std::memcpy(record.description, matrix.description, sizeof record.description);
    std::memcpy(record.name, matrix.name, sizeof record.name);
    return r;
}

uint32_t LSMDiscoveryAdapter::GetPhysicalChannels(uint16_t vm, uint32_t direction, uint16_t index,
                                                  std::vector<uint32_t>& aspis)
{
    return discover_.GetPhysicalChannels(vm, direction, index, aspis);
}

uint32_t LSMDiscoveryAdapter::GetLPNumbers(uint16_t vm, uint16_t* numbers, uint16_t& count)
{
    return discover_.GetLPNumbers(vm, numbers, count);
}

uint32_t LSMDiscoveryAdapter::GetSingleLP(uint16_t vm, uint16_t lp, LSMPresetRecord& record)
{
    CVLocalPreset preset;
    const uint32_t r = discover_.GetSingleLP(vm, lp, preset);
    record.number = preset.number;
    record.switchCount = preset.switchCount;
    std::memcpy(record.description, preset.description, sizeof record.description);
    std::memcpy(record.name, preset.name, sizeof record.name);
    return r;
}

uint32_t LSMDiscoveryAdapter::GetSingleLPContents(uint16_t vm, uint16_t lp, uint16_t& count, uint16_t* pairs)
{
    return discover_.GetSingleLPContents(vm, lp, count, pairs);
}

} // namespace ky
