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

namespace {

// A global reference to the calling thread's context class loader; null
// when it has none, or with an exception pending when a call failed.
jobject ContextLoader(JNIEnv* env)
{
    jclass thread = env->FindClass("java/lang/Thread");
    if (thread == nullptr) return nullptr;
    jobject global = nullptr;
    jmethodID current = env->GetStaticMethodID(thread, "currentThread", "()Ljava/lang/Thread;");
    jmethodID get = current != nullptr ? env->GetMethodID(thread, "getContextClassLoader", "()Ljava/lang/ClassLoader;")
                                       : nullptr;
    if (get != nullptr) {
        jobject self = env->CallStaticObjectMethod(thread, current);
        jobject loader = self != nullptr && !Pending(env) ? env->CallObjectMethod(self, get) : nullptr;
        if (loader != nullptr && !Pending(env)) global = env->NewGlobalRef(loader);
        if (loader != nullptr) env->DeleteLocalRef(loader);
        if (self != nullptr) env->DeleteLocalRef(self);
    }
    env->DeleteLocalRef(thread);
    return global;
}

} // namespace

std::unique_ptr<JPIAsyncUpdateBridge> NewBridge(JNIEnv* env, jobject monitor, int32_t monitorID, uint32_t& code)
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
            new (std::nothrow) JPIAsyncUpdateBridge(vm, reference, monitorID, loader));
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
    ky::CVZoneImp* zone = handle != 0 ? registry.FindZone(&handle) : nullptr;
    if (zone == nullptr) return kSuccess;
    if (entry.model) {
        zone->RemoveAsyncHandler(entry.bridge.get());
        return kSuccess;
    }
    return JPIRemoveAsyncStatusCallback(&handle, entry.address, entry.bridge.get());
}

} // namespace jpi
