#pragma once
// The per-call object through which every library call reaches its zone.
// Construction makes the zone the active one (deactivating the previous
// active zone and closing its link) and brings its back-end up: a
// configuration-file zone answers from its model of its Vorm file (a
// CVDiscoverBuilder the zone keeps, imported again only when the file
// changed); a live zone opens (or reuses) the link and answers through
// short-lived sessions and the zone's system cache. Destruction closes a link
// that the zone does not keep open.
//
// Threads and locks: one thread uses a CVDiscover. It holds the registry
// lock from construction to destruction (first in the lock order, see
// ZoneRegistry.h), so one call runs at a time. Its requests wait on that
// thread; every wait ends at its time-out (0xFF028002).
//
// Numbering: with the zero-based flag set, local-preset and channel numbers
// are given and returned zero-based (as the protocol carries them); without
// it one-based (as the Vorm file numbers them).
#include "CVDiscoverBuilder.h"
#include "CVInterfaceRecords.h"
#include "LibraryLock.h"
#include "stack/session/corvane/KynetCVEventHandler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ky {

class CVZoneImp;
class DriverSettings;
class KynetCorvaneSession;

class CVDiscover : public KynetCVEventHandler {
public:
    // Throws std::runtime_error: "Invalid CVZone parameter", "Unable to open
    // file " + path, "Unable to Open Comm Link", "Failed to activate zone " +
    // name.
    CVDiscover(const uint32_t* zoneHandle, uint8_t zeroBased);
    ~CVDiscover() override;
    CVDiscover(const CVDiscover&) = delete;
    CVDiscover& operator=(const CVDiscover&) = delete;

    // Link kind of the active zone; 0 for a configuration-file zone.
    uint32_t GetActiveSession() const;
    const CVDiscoverBuilder* Builder() const { return builder_.get(); }

    uint32_t ValidateVM(uint16_t vm);
    uint32_t ValidateLP(uint16_t vm, uint16_t internalLp);
    uint32_t ValidateVC(uint16_t vm, uint16_t internalVc, uint32_t direction);
    uint32_t ValidateNode(uint32_t address);

    uint32_t GetVMDefinition(uint16_t vm, CVVirtualMatrix& record, uint32_t& owner, uint32_t timeoutMs);
    uint32_t GetVC(uint16_t vm, uint16_t vc, uint32_t direction, CVVirtualChannel& record, uint32_t node);
    uint32_t GetSingleLP(uint16_t vm, uint16_t lp, CVLocalPreset& record);
    // count: in the room of `numbers`, out the numbers the system or file has.
    uint32_t GetLPNumbers(uint16_t vm, uint16_t* numbers, uint16_t& count);
    // count: in the room of `pairs` in pairs (2 x count entries), out written.
    uint32_t GetSingleLPContents(uint16_t vm, uint16_t lp, uint16_t& count, uint16_t* pairs);
    uint32_t GetSingleNode(uint32_t address, CVNode& record, bool withDescription);
    uint32_t DiscoverNodes(std::map<uint32_t, CVNode>& nodes, uint32_t productType, bool withDescription);
    uint32_t GetVMNumbers(std::vector<uint16_t>& numbers);
    uint32_t GetNodeAddresses(std::vector<uint32_t>& addresses, uint32_t productType);
    uint32_t GetPhysicalChannels(uint16_t vm, uint32_t direction, uint16_t preset, std::vector<uint32_t>& out);
    uint32_t GetNamespaceElement(uint32_t address, uint8_t kind, uint16_t vm, uint16_t element, char* text,
                                 uint32_t length);

    // Live requests (0xFD0D0005 on a configuration-file zone).
    uint32_t PingNode(uint32_t address);
    uint32_t GetIOSlotIDs(uint32_t address, std::vector<uint16_t>& ids);
    uint32_t GetSlotIDs(uint32_t address, uint8_t kind, std::vector<uint16_t>& ids);
    uint32_t SetNamespaceElement(uint32_t address, uint8_t kind, uint16_t vm, uint16_t element, const char* text);
    uint32_t ClearAllNamespaceRequest(uint32_t address);
    uint32_t TrivantNodeStateRequest(uint32_t address, uint8_t a, uint8_t stage, uint16_t node, uint16_t d,
                                     uint16_t* list, uint16_t& count);
    uint32_t TrivantMetricsRequest(uint32_t address, uint8_t a, uint16_t metrics[5]);
    // count x width above 65 bytes: 0xFF020002 before anything is sent; the
    // value bytes are written only on success.
    uint32_t GetSignalProcessingParameterRequest(uint32_t address, uint8_t direction, uint16_t aspi,
                                                 uint16_t sigProcID, uint16_t paramID, uint8_t width,
                                                 uint8_t count, uint8_t* value);
    uint32_t SetSignalProcessingParameterRequest(uint32_t address, uint8_t direction, uint16_t aspi,
                                                 uint16_t sigProcID, uint16_t paramID, uint8_t width,
                                                 uint8_t count, const uint8_t* value);
    // One request on a short-lived session to the node, built on this
    // call's link: the request's code (0xFD0D0005 on a configuration-file zone).
    uint32_t NodeSessionRequest(uint32_t address, const std::function<uint32_t(KynetCorvaneSession&)>& request);
    uint32_t CacheOperationRequest(uint32_t address, uint8_t operation, uint16_t argument);
    uint32_t DefineGlobalPreset(uint16_t preset);

    static constexpr uint32_t kMaxParameterBytes = 65;

private:
    uint16_t ToInternal(uint16_t number) const { return uint16_t(number + (zeroBased_ ? 1 : 0)); }
    uint16_t ToCaller(uint16_t number) const { return uint16_t(number - (zeroBased_ ? 1 : 0)); }
    bool IsFile() const { return builder_ != nullptr; }
    class CVSystemCache* Cache();
    uint32_t ReadText(uint32_t address, uint32_t timeoutMs, uint8_t kind, uint16_t vm, uint16_t element, char* text,
                      uint16_t size, uint32_t failure);

    std::unique_lock<LibraryLock> guard_;
    DriverSettings* link_ = nullptr;
    std::shared_ptr<const CVDiscoverBuilder> builder_;
    uint8_t zeroBased_;
};

} // namespace ky
