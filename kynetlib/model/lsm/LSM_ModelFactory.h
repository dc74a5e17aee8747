#pragma once
// Builds the logical switching model of a zone, from the live system through
// its discovery back-end or from an LSM file: fills the caller's VM list
// (the caller owns the VMs; the vector should be empty on entry) and the
// participant list, and keeps the text of the last failure (never cleared by
// a later success). Exported class of the library. Runs on the caller's
// thread; one thread at a time per factory. Never throws.
#include "LSMExport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ky {

class ILSMDiscovery;
class LCManager;
class VMComponent;

class LSM_ModelFactory {
public:
    KY_LSM_EXPORT LSM_ModelFactory();
    KY_LSM_EXPORT ~LSM_ModelFactory();

    // From discovery. On failure the VMs built before stay in the vector.
    KY_LSM_EXPORT bool BuildModel(ILSMDiscovery& discovery, LCManager& registry, std::vector<VMComponent*>& vms,
                    std::vector<uint32_t>& participants);
    // From an LSM file. On failure the vectors are untouched.
    KY_LSM_EXPORT bool BuildModel(std::string path, LCManager& registry, std::vector<VMComponent*>& vms,
                    std::vector<uint32_t>& participants);
    KY_LSM_EXPORT std::string GetLastError() const;

private:
    VMComponent* BuildVM(ILSMDiscovery& discovery, LCManager& registry, uint16_t vm);
    static std::string ErrorText(uint32_t code);

    std::string lastError_;
};

} // namespace ky
