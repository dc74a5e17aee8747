/*
 * Makes the bridge that serves a Java monitor, and takes a bridge off the zone model or monitor
 * address where it was registered. Zones are passed around as handles, not pointers: ResolveZone
 * gives the handle, and Unregister looks it up again, so a zone destroyed in between is simply not
 * found. Both look the zone up under the registry lock. NewBridge takes no lock here and hands its
 * global references over to the bridge it constructs.
 */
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
    // Only the handle outlives the lock, so a caller that needs the zone to be there still when it
    // acts must hold the registry lock around both steps.
    const ky::CVZoneImp* found = registry.FindZone(zone);
    return found != nullptr ? found->GetHandle() : 0;
}

namespace {

// A global reference to the calling thread's context class loader; null
// when it has none, or with an exception pending when a call failed.
jobject ContextLoader(JNIEnv* env)
{
    jobject self = JpiMembers::CurrentThread(env);
    if (self == nullptr) return nullptr;
    const std::optional<jobject> loader = CallObject(env, self, Member::ThreadGetContextClassLoader);
    env->DeleteLocalRef(self);
    if (!loader || *loader == nullptr) return nullptr;
    jobject global = env->NewGlobalRef(*loader);
    env->DeleteLocalRef(*loader);
    return global;
}

} // namespace

std::unique_ptr<JPIAsyncUpdateBridge> NewBridge(JNIEnv* env, jobject monitor, int32_t monitorID,
                                                JPIAsyncUpdateBridge::Backlog backlog, uint32_t& code)
{
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK || vm == nullptr) {
        code = kSystemError;
        return nullptr;
    }
    // The handlers run with the registering thread's context class loader.
    jobject loader = ContextLoader(env);
    if (Pending(env)) return nullptr;
    jobject reference = env->NewGlobalRef(monitor);
    if (reference == nullptr) {
        if (loader != nullptr) env->DeleteGlobalRef(loader);
        if (!Pending(env)) code = kSystemError;
        return nullptr;
    }
    try {
        // The bridge releases the references itself when its constructor throws.
        std::unique_ptr<JPIAsyncUpdateBridge> bridge(
            new (std::nothrow) JPIAsyncUpdateBridge(vm, reference, monitorID, loader, backlog));
        // The allocation failed and the constructor never ran, so both references still belong to
        // this function, unlike in the catch below.
        if (bridge == nullptr) {
            env->DeleteGlobalRef(reference);
            if (loader != nullptr) env->DeleteGlobalRef(loader);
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
    // One hold of the lock covers lookup and removal. Handle 0, ResolveZone's answer for no zone,
    // is not looked up.
    ky::CVZoneImp* zone = handle != 0 ? registry.FindZone(&handle) : nullptr;
    if (zone == nullptr) return kSuccess;
    if (entry.model) {
        zone->RemoveAsyncHandler(entry.bridge.get());
        return kSuccess;
    }
    return JPIRemoveAsyncStatusCallback(&handle, entry.address, entry.bridge.get());
}

} // namespace jpi
