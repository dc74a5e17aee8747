#include "JpiMembers.h"

#include "JpiKeptCodes.h"
#include "JpiSupport.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace jpi {

namespace {

enum ClassIndex : size_t {
    kReturnType,
    kZone,
    kCommMethod,
    kLsm,
    kLog,
    kMonitor,
    kMatrix,
    kPreset,
    kChannel,
    kNode,
    kClassCount
};

constexpr std::array<const char*, kClassCount> kClassNames = {
    kReturnTypeClass, kZoneClass, kCommMethodClass, kLsmDescriptorClass, kLogDescriptorClass,
    kMonitorClass,    kVirtualMatrixClass, kLocalPresetClass, kChannelClass, kNodeClass,
};

struct MemberName {
    ClassIndex owner;
    const char* name;
    const char* signature;
};

constexpr const char* kString = "(Ljava/lang/String;)V";

// In the order of Member.
constexpr MemberName kMembers[] = {
    {kZone, "GetZoneID", "()I"},
    {kZone, "SetZoneID", "(I)V"},
    {kZone, "GetCommMethod", "()Lcom/corvane/network/kynetlib/CVJCommMethod;"},
    {kZone, "GetLSMDescriptor", "()Lcom/corvane/network/kynetlib/LSMDescriptor;"},
    {kZone, "GetLogDescriptor", "()Lcom/corvane/network/kynetlib/LogDescriptor;"},
    {kCommMethod, "GetBaud", "()I"},
    {kCommMethod, "GetCommID", "()I"},
    {kCommMethod, "GetKeepLinkOpen", "()Z"},
    {kCommMethod, "GetCommSettingType", "()I"},
    {kCommMethod, "GetUtilityString", "()Ljava/lang/String;"},
    {kCommMethod, "GetAuthenticationType", "()I"},
    {kCommMethod, "GetUserName", "()Ljava/lang/String;"},
    {kCommMethod, "GetPassword", "()Ljava/lang/String;"},
    {kLsm, "GetLSMFilepath", "()Ljava/lang/String;"},
    {kLsm, "GetAlwaysDiscover", "()Z"},
    {kLsm, "GetCallback", "()Lcom/corvane/network/monitors/CVMonitor;"},
    {kLsm, "SetRegistrationResult", "(I)V"},
    {kLog, "GetLogPaths", "()[Ljava/lang/String;"},
    {kLog, "GetLogTypes", "()[I"},
    {kLog, "GetInterceptionPoints", "()[I"},
    {kLog, "SetResultForLog", "(Ljava/lang/String;I)V"},
    {kMonitor, "GetID", "()I"},
    {kMatrix, "SetNumber", "(I)V"},
    {kMatrix, "SetNumSources", "(I)V"},
    {kMatrix, "SetNumDestinations", "(I)V"},
    {kMatrix, "SetNumPresets", "(I)V"},
    {kMatrix, "SetName", kString},
    {kMatrix, "SetDescription", kString},
    {kPreset, "SetNumber", "(I)V"},
    {kPreset, "SetNumberSwitches", "(I)V"},
    {kPreset, "SetName", kString},
    {kPreset, "SetDescription", kString},
    {kChannel, "SetChannelNumber", "(I)V"},
    {kChannel, "SetChannelType", "(I)V"},
    {kChannel, "SetName", kString},
    {kChannel, "SetDescription", kString},
    {kNode, "SetProductType", "(I)V"},
    {kNode, "SetKynetID", "(I)V"},
    {kNode, "SetProductQualifier", "(I)V"},
    {kNode, "SetName", kString},
    {kNode, "SetDescription", kString},
    {kNode, "SetVersion", kString},
};
constexpr size_t kMemberCount = sizeof kMembers / sizeof kMembers[0];
static_assert(static_cast<size_t>(Member::NodeSetVersion) + 1 == kMemberCount, "one name per member");

struct Resolved {
    std::array<jclass, kClassCount> classes{};
    std::array<jmethodID, kMemberCount> methods{};
    jmethodID returnTypeInit = nullptr;
};

Resolved gResolved;
std::atomic<bool> gReady{false};

void DeleteClasses(JNIEnv* env, Resolved& resolved)
{
    for (jclass& type : resolved.classes) {
        if (type != nullptr) env->DeleteGlobalRef(type);
        type = nullptr;
    }
}

} // namespace

bool JpiMembers::Resolve(JNIEnv* env)
{
    Resolved resolved;
    bool complete = true;
    for (size_t c = 0; c < kClassCount && complete; ++c) {
        jclass local = env->FindClass(kClassNames[c]);
        if (local == nullptr) {
            complete = false;
            break;
        }
        resolved.classes[c] = static_cast<jclass>(MakeGlobal(env, local));
        complete = resolved.classes[c] != nullptr;
    }
    for (size_t m = 0; m < kMemberCount && complete; ++m) {
        resolved.methods[m] =
            env->GetMethodID(resolved.classes[kMembers[m].owner], kMembers[m].name, kMembers[m].signature);
        complete = resolved.methods[m] != nullptr;
    }
    if (complete) {
        resolved.returnTypeInit = env->GetMethodID(resolved.classes[kReturnType], "<init>", "(I)V");
        complete = resolved.returnTypeInit != nullptr;
    }
    if (!complete) {
        env->ExceptionClear();
        DeleteClasses(env, resolved);
        return false;
    }
    gResolved = resolved;
    gReady.store(true, std::memory_order_release);
    return true;
}

bool JpiMembers::IsResolved() { return gReady.load(std::memory_order_acquire); }

void JpiMembers::Release(JNIEnv* env)
{
    if (!gReady.exchange(false)) return;
    DeleteClasses(env, gResolved);
}

jmethodID JpiMembers::Method(JNIEnv* env, jobject object, Member member)
{
    const size_t m = static_cast<size_t>(member);
    if (gReady.load(std::memory_order_acquire)) return gResolved.methods[m];
    jclass type = env->GetObjectClass(object);
    if (type == nullptr) return nullptr;
    jmethodID method = env->GetMethodID(type, kMembers[m].name, kMembers[m].signature);
    env->DeleteLocalRef(type);
    return method;
}

jobject JpiMembers::NewReturnType(JNIEnv* env, jint code)
{
    if (jobject kept = JpiKeptCodes::ReturnType(env, static_cast<uint32_t>(code))) return kept;
    if (gReady.load(std::memory_order_acquire))
        return env->NewObject(gResolved.classes[kReturnType], gResolved.returnTypeInit, code);
    jclass type = env->FindClass(kReturnTypeClass);
    if (type == nullptr) return nullptr;
    jmethodID constructor = env->GetMethodID(type, "<init>", "(I)V");
    jobject result = constructor != nullptr ? env->NewObject(type, constructor, code) : nullptr;
    env->DeleteLocalRef(type);
    return result;
}

} // namespace jpi

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK || env == nullptr)
        return JNI_VERSION_1_8;
    jpi::JpiMembers::Resolve(env);
    jpi::JpiKeptCodes::Make(env);
    return JNI_VERSION_1_8;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void*)
{
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK || env == nullptr)
        return;
    jpi::JpiKeptCodes::Release(env);
    jpi::JpiMembers::Release(env);
}
