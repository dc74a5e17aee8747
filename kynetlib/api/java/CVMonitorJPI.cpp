// Native methods of CVMonitorJPI: Java monitors registered on a zone, each
// served by its own bridge (JPIAsyncUpdateBridge) under the monitor's id.
// A removal returns once no handler of the monitor runs any more, also when
// another thread's removal of it is under way; from inside any handler (on
// a bridge thread) it waits for nothing, as in C; from that monitor's own
// handler it is refused (UnsupportedOperation). A handler must not wait for
// a thread that removes its monitor. A zone's monitors go
// when the zone is closed (CVInitJPI.CVCommDestroy).
#include "JpiBridges.h"
#include "JpiSupport.h"

#include "KynetLib.h"
#include "com_corvane_network_kynetlib_CVMonitorJPI.h"
#include "model/zones/ZoneRegistry.h"

#include <mutex>
#include <optional>

using namespace jpi;

extern "C" {

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVMonitorJPI_CVRegisterCVMonitor(
    JNIEnv* env, jclass, jobject zone, jint monitorAddress, jobject monitor)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        if (monitor == nullptr) return kInvalidMonitorParameter;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        const auto id = CallInt(env, monitor, Member::MonitorGetID);
        if (!id) return std::nullopt;
        // Declared before the lock: a bridge that is not kept is deleted
        // after the lock is released.
        std::unique_ptr<JPIAsyncUpdateBridge> bridge;
        try {
            std::lock_guard registry(ky::ZoneRegistry::Instance().Lock());
            // One bridge per monitor id: a second one would deliver every
            // update twice and could never be removed.
            if (JPIHasBridge(*id)) return kMonitorFailure;
            uint32_t code = kSuccess;
            bridge = NewBridge(env, monitor, *id, JPIAsyncUpdateBridge::Backlog::InPackets, code);
            if (bridge == nullptr) return Pending(env) ? std::nullopt : std::optional<uint32_t>(code);
            const auto address = static_cast<uint32_t>(monitorAddress);
            const uint32_t result = JPIRegisterAsyncStatusCallback(ZonePointer(*handle), address, bridge.get());
            if (result != kSuccess) {
                // Nothing may keep a pointer to a bridge that is deleted.
                JPIRemoveAsyncStatusCallback(ZonePointer(*handle), address, bridge.get());
                return result;
            }
            JPIBridgeEntry entry{std::move(bridge), ResolveZone(ZonePointer(*handle)), address, false};
            JPIAddBridge(*id, entry);
            return result;
        } catch (...) {
            return kSystemError;
        }
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVMonitorJPI_CVRemoveCVMonitor(
    JNIEnv* env, jclass, jobject zone, jint, jobject monitor)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        if (monitor == nullptr) return kInvalidMonitorParameter;
        if (!ZoneHandle(env, zone)) return std::nullopt;
        const auto id = CallInt(env, monitor, Member::MonitorGetID);
        if (!id) return std::nullopt;
        uint32_t code = kSystemError;
        try {
            std::optional<JPIBridgeEntry> entry;  // its bridge is deleted after the lock is released
            {
                std::lock_guard registry(ky::ZoneRegistry::Instance().Lock());
                if (JPIServesMonitor(*id)) return kUnsupportedOperation;
                entry = JPIRemoveBridge(*id);
                // Taken off where it was registered, whatever zone and address
                // the caller names now, so that nothing keeps the deleted bridge.
                code = entry ? Unregister(*entry) : kMonitorFailure;
            }
            entry.reset();
            // Another thread's removal of the same monitor may still wait
            // for its handler: this one returns after that handler too.
            if (!JPIAsyncUpdateBridge::OnBridgeThread()) JPIAwaitLeavingMonitor(*id);
        } catch (...) {
            return kSystemError;
        }
        return code;
    });
}

} // extern "C"
