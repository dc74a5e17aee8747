#pragma once
// The logical switching model of one zone: owns the property registry, the
// channel-state manager (which owns the VMs) and the input handler, keeps the
// participant addresses, builds the model at zone creation (from the zone's
// LSM file, or by discovering the live system when the file is missing,
// unreadable or the client asks to discover), writes the model back to the
// file, and asks the system for the status of every VM at zone activation.
//
// Threads: construction, PersistModel, MakeSystemCache, SetDispatchCenter and
// RequestStatusDump run on the client thread that creates or activates the
// zone; the input handler runs on the thread that delivers received records
// (see LSMInputHandler). No lock of its own.
#include "LCManager.h"
#include "LSMDescriptor.h"
#include "LSMInputHandler.h"
#include "LSMManager.h"
#include "LSMSystemCacheSeed.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ky {

class ILSMDiscovery;
class ILSMStatusRequester;
class LSMDispatchCenter;
class VMComponent;

class LSM {
public:
    static constexpr const char* kErrorLogPath = "c:\\CV_LSM_Error.log";

    // Builds the model (see DiscoverLSM); throws std::runtime_error
    // "Unable to create LSM:" and the cause when no model can be made.
    LSM(const LSMDescriptor& descriptor, ILSMDiscovery& discovery);
    ~LSM() = default;
    LSM(const LSM&) = delete;
    LSM& operator=(const LSM&) = delete;

    // Writes the model to the file at the path (atomically: a temporary file
    // in the same folder, then a rename). False when it could not be written;
    // the file is then unchanged.
    bool PersistModel(std::string path);
    LSMSystemCacheSeed MakeSystemCache() const;
    // Not owned; also the handler of the records the model derives.
    void SetDispatchCenter(LSMDispatchCenter* center);
    // Status dump of every VM, 31 entries a page; false at the first request
    // that fails.
    bool RequestStatusDump(ILSMStatusRequester& requester);

    LCManager& Registry() { return registry_; }
    LSMManager& Manager() { return manager_; }
    LSMInputHandler& InputHandler() { return inputHandler_; }
    const std::vector<uint32_t>& Participants() const { return participants_; }

private:
    void DiscoverLSM(const LSMDescriptor& descriptor, ILSMDiscovery& discovery);
    void BuildFromDiscovery(ILSMDiscovery& discovery, std::vector<VMComponent*>& vms);
    void ReportPersistFailure(const std::string& path);

    LCManager registry_;
    LSMManager manager_;
    LSMInputHandler inputHandler_;
    LSMDispatchCenter* dispatchCenter_ = nullptr;
    std::vector<uint32_t> participants_;
};

} // namespace ky
