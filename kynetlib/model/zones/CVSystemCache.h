#pragma once
// What the library has learned of a live system: node addresses by product
// type (participants) and the enclosures hosting each virtual matrix. Filled
// on demand by one query to all devices and by enclosure heartbeats, or seeded
// from a model. Used on the caller's thread with the registry lock held; its
// requests go through the registry's ISystemSessions.
#include <cstdint>
#include <map>
#include <vector>

namespace ky {

class CVSystemCache {
public:
    CVSystemCache() = default;
    // Each address entered as an enclosure (type 19); each VM with no enclosures.
    CVSystemCache(const std::vector<uint32_t>& enclosures, const std::vector<uint16_t>& vms);
    CVSystemCache(const CVSystemCache&) = default;
    CVSystemCache& operator=(const CVSystemCache&) = default;

    uint32_t GetAddresses(std::vector<uint32_t>& out, uint32_t productType);
    uint32_t GetVMNumbers(std::vector<uint16_t>& out);
    uint32_t GetEnclosuresOfVM(uint16_t vm, std::vector<uint32_t>& out);
    bool GetEnclosureIndex(uint32_t address, uint16_t& index);
    bool HasVM(uint16_t vm);
    bool HasNode(uint32_t address);
    // Records every answering device; true when any answered.
    bool QueryAllDevices(std::map<uint32_t, uint32_t>& devices, uint32_t productType);

private:
    std::multimap<uint32_t, uint32_t> participants_;
    std::map<uint16_t, std::vector<uint32_t>> vmTable_;
};

} // namespace ky
