#include "JpiBridges.h"

#include "JpiSupport.h"

#include "KynetLib.h"
#include "model/zones/CVZoneImp.h"
#include "model/zones/ZoneRegistry.h"

#include <mutex>
#include <new>

namespace jpi {

uint32_t ResolveZone(const uint32_t* zone)
{
    ky::ZoneRegistry& registry = ky::ZoneRegistry::Instance();
    std::lock_guard guard(registry.Lock());
    const ky::CVZoneImp* found = registry.FindZone(zone);
    return found != nullptr ? found->GetHandle() : 0;
}

std::unique_ptr<JPIAsyncUpdateBridge> NewBridge(JNIEnv* env, jobject monitor, int32_t monitorID, uint32_t& code)
{
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK || vm == nullptr) {
        code = kSystemError;
        return nullptr;
    }
    jobject reference = env->NewGlobalRef(monitor);
    if (reference == nullptr) {
        if (!Pending(env)) code = kSystemError;
        return nullptr;
    }
    try {
        // The bridge releases the reference itself when its constructor throws.
        std::unique_ptr<JPIAsyncUpdateBridge> bridge(new (std::nothrow) JPIAsyncUpdateBridge(vm, reference, monitorID));
        if (bridge == nullptr) {
            env->DeleteGlobalRef(reference);
            code = kSystemError;
        }
        return bridge;
    } catch (...) {
        code = kSystemError;
        return nullptr;
    }
}

uint32_t Unregister(const JPIBridgeEntry& entry)
{
    ky::ZoneRegistry& registry = ky::ZoneRegistry::Instance();
    std::lock_guard guard(registry.Lock());
    uint32_t handle = entry.zone;
    ky::CVZoneImp* zone = handle != 0 ? registry.FindZone(&handle) : nullptr;
    if (zone == nullptr) return kSuccess;
    if (entry.model) {
        zone->RemoveAsyncHandler(entry.bridge.get());
        return kSuccess;
    }
    return JPIRemoveAsyncStatusCallback(&handle, entry.address, entry.bridge.get());
}

} // namespace jpi
