/*
 * Looks up the Java classes, method IDs and the one static field that the native code uses, once
 * when the VM loads the library, and serves them from a table afterwards. JNI_OnLoad runs Resolve
 * first and then makes the kept return codes, which need the resolved classes; JNI_OnUnload
 * releases both. The table is filled locally and published by a flag set last, so a reader that
 * sees the flag sees a complete table. Accessors that find the flag unset give null with an
 * UnsatisfiedLinkError pending, except KeptHolder, which just returns false.
 */
#include "JpiMembers.h"

#include "JpiKeptCodes.h"
#include "JpiSupport.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace jpi {

namespace {

// Indexes both kClassNames and Resolved::classes, so a new class needs its enumerator and its name
// at the same position, before kClassCount.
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
    kStatus,
    kVMUpdate,
    kHardware,
    kError,
    kPublish,
    kKept,
    kThread,
    kClassCount
};

// The array size comes from kClassCount: a surplus name does not compile, but a forgotten one
// leaves a null entry at the end, which Resolve would pass to FindClass.
constexpr std::array<const char*, kClassCount> kClassNames = {
    kReturnTypeClass, kZoneClass, kCommMethodClass, kLsmDescriptorClass, kLogDescriptorClass,
    kMonitorClass,    kVirtualMatrixClass, kLocalPresetClass, kChannelClass, kNodeClass,
    kStatusUpdateClass, kVMUpdateClass, kHardwareUpdateClass, kErrorUpdateClass, kPublishUpdateClass,
    kKeptReturnTypesClass, "java/lang/Thread",
};

// One method to look up: the class that declares it, its name and its JNI signature. isStatic
// selects the lookup call, because GetMethodID does not find static methods.
struct MemberName {
    ClassIndex owner;
    const char* name;
    const char* signature;
    bool isStatic = false;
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
    {kReturnType, "<init>", "(I)V"},
    {kMonitor, "HandleAsyncStatusUpdate", "(Lcom/corvane/network/monitors/AsyncStatusUpdate;)V"},
    {kMonitor, "HandleAsyncVMUpdate", "(Lcom/corvane/network/monitors/AsyncVMUpdate;)V"},
    {kMonitor, "HandleAsyncHardwareUpdate", "(Lcom/corvane/network/monitors/AsyncHardwareUpdate;)V"},
    {kMonitor, "HandleAsyncErrorUpdate", "(Lcom/corvane/network/monitors/AsyncErrorUpdate;)V"},
    {kMonitor, "HandleAsyncPublishUpdate", "(Lcom/corvane/network/monitors/AsyncPublishUpdate;)V"},
    {kStatus, "<init>", "(IIIIIIII[I[I[I)V"},
    {kVMUpdate, "<init>", "(IIIII[I[I[I)V"},
    {kHardware, "<init>", "()V"},
    {kError, "<init>", "(IIIII)V"},
    {kPublish, "<init>", "(IIIIIIIIILjava/lang/String;)V"},
    {kError, "setErrorCodes", "(III)V"},
    {kError, "setErrorString", "(Ljava/lang/String;)V"},
    {kThread, "currentThread", "()Ljava/lang/Thread;", true},
    {kThread, "getContextClassLoader", "()Ljava/lang/ClassLoader;"},
    {kThread, "setContextClassLoader", "(Ljava/lang/ClassLoader;)V"},
};
constexpr size_t kMemberCount = sizeof kMembers / sizeof kMembers[0];
// This compares the number of rows with the last enumerator only; two swapped rows would still
// compile and give callers the wrong method ID, so the order has to be kept by hand.
static_assert(static_cast<size_t>(Member::ThreadSetContextClassLoader) + 1 == kMemberCount, "one name per member");

// Lists the classes whose objects native code constructs; each has an <init> row in kMembers.
// JavaClass values index it directly, so both orders must change together.
constexpr ClassIndex kMade[] = {kReturnType, kStatus, kVMUpdate, kHardware, kError, kPublish};  // by JavaClass
constexpr const char* kKeptField = "objects";
constexpr const char* kKeptFieldType = "[Ljava/lang/Object;";

// Method and field IDs stay valid only while their class is loaded, and the weak references do not
// keep it loaded: the library must not hold on to the class loader that loaded it, or neither
// could ever be unloaded.
struct Resolved {
    std::array<jclass, kClassCount> classes{};  // weak global references
    std::array<jmethodID, kMemberCount> methods{};
    jfieldID keptField = nullptr;
};

// Written by Resolve before gReady is set and read only after gReady was seen set, so readers need
// no lock.
Resolved gResolved;
std::atomic<bool> gReady{false};

// Also works on a partly filled table, since slots not reached yet are null; clearing each slot
// makes a second call harmless.
void DeleteClasses(JNIEnv* env, Resolved& resolved)
{
    for (jclass& type : resolved.classes) {
        if (type != nullptr) env->DeleteWeakGlobalRef(type);
        type = nullptr;
    }
}

// Replaces the pending exception of a failed lookup by an UnsatisfiedLinkError
// that says what is missing and where it was looked for.
void Missing(JNIEnv* env, const std::string& what)
{
    // FindClass must not be called with an exception pending, so the lookup's own error is dropped
    // first.
    env->ExceptionClear();
    jclass error = env->FindClass("java/lang/UnsatisfiedLinkError");
    if (error == nullptr) return;  // its own error is pending then
    const std::string text = "KynetLib: " + what +
                             " not found through the class loader that loads the library (kynetlib.jar must be "
                             "visible to that loader)";
    env->ThrowNew(error, text.c_str());
    env->DeleteLocalRef(error);
}

// Leaves the error pending for the caller to return to Java with; the accessors below return null
// right after it.
void NotLoaded(JNIEnv* env)
{
    Missing(env, "no Java class resolved (the library was not loaded by the Java VM)");
}

} // namespace

// Works while the library is being loaded, when FindClass searches the class loader of the class
// that loads it. On a thread attached from native code, such as a bridge's worker, FindClass would
// use the system class loader and could miss these classes, which is why they are kept. On failure
// nothing is published, the references made so far are deleted and an exception is pending.
bool JpiMembers::Resolve(JNIEnv* env)
{
    Resolved resolved;
    for (size_t c = 0; c < kClassCount; ++c) {
        jclass local = env->FindClass(kClassNames[c]);
        if (local == nullptr || env->ExceptionCheck()) {
            DeleteClasses(env, resolved);
            Missing(env, std::string("class ") + kClassNames[c]);
            return false;
        }
        resolved.classes[c] = static_cast<jclass>(env->NewWeakGlobalRef(local));
        // Local references last until the native call returns, so each is dropped at once instead
        // of piling up over the loop.
        env->DeleteLocalRef(local);
        if (resolved.classes[c] == nullptr) {
            DeleteClasses(env, resolved);
            // An exception left by the failed call, such as an OutOfMemoryError, says more than a
            // missing class would and is kept.
            if (!env->ExceptionCheck()) Missing(env, std::string("a reference to class ") + kClassNames[c]);
            return false;
        }
    }
    for (size_t m = 0; m < kMemberCount; ++m) {
        const MemberName& name = kMembers[m];
        // Either lookup also initialises the class when that has not happened yet, so a static
        // initialiser that throws ends in the failure branch below too.
        resolved.methods[m] = name.isStatic ? env->GetStaticMethodID(resolved.classes[name.owner], name.name, name.signature)
                                            : env->GetMethodID(resolved.classes[name.owner], name.name, name.signature);
        if (resolved.methods[m] == nullptr || env->ExceptionCheck()) {
            DeleteClasses(env, resolved);
            // For the static row of Thread the text names "method java/lang/Thread.currentThread
            // ()Ljava/lang/Thread;", so a signature mismatch can be told from a missing class.
            Missing(env, std::string("method ") + kClassNames[name.owner] + "." + name.name + " " + name.signature);
            return false;
        }
    }
    resolved.keptField = env->GetStaticFieldID(resolved.classes[kKept], kKeptField, kKeptFieldType);
    if (resolved.keptField == nullptr || env->ExceptionCheck()) {
        DeleteClasses(env, resolved);
        Missing(env, std::string("field ") + kClassNames[kKept] + "." + kKeptField);
        return false;
    }
    // The copy takes over the weak references; the release store after it pairs with the acquire
    // loads in the accessors.
    gResolved = resolved;
    gReady.store(true, std::memory_order_release);
    return true;
}

bool JpiMembers::IsResolved() { return gReady.load(std::memory_order_acquire); }

void JpiMembers::Release(JNIEnv* env)
{
    // The exchange lets only one call delete the references; a call without a successful Resolve,
    // or a second one, does nothing.
    if (!gReady.exchange(false)) return;
    DeleteClasses(env, gResolved);
}

jmethodID JpiMembers::Method(JNIEnv* env, Member member)
{
    if (!gReady.load(std::memory_order_acquire)) {
        NotLoaded(env);
        return nullptr;
    }
    return gResolved.methods[static_cast<size_t>(member)];
}

// The object is ignored: the ID belongs to the declaring class and serves its subclasses as well,
// with a virtual call still reaching the override.
jmethodID JpiMembers::Method(JNIEnv* env, jobject, Member member) { return Method(env, member); }

// The result is the table's own weak reference, so callers must not delete it.
jclass JpiMembers::Class(JNIEnv* env, JavaClass type)
{
    if (!gReady.load(std::memory_order_acquire)) {
        NotLoaded(env);
        return nullptr;
    }
    return gResolved.classes[kMade[static_cast<size_t>(type)]];
}

// Gives a new local reference that the caller deletes, as ContextLoader does, or null with an
// exception pending.
jobject JpiMembers::CurrentThread(JNIEnv* env)
{
    if (!gReady.load(std::memory_order_acquire)) {
        NotLoaded(env);
        return nullptr;
    }
    const size_t current = static_cast<size_t>(Member::ThreadCurrentThread);
    jobject self = env->CallStaticObjectMethod(gResolved.classes[kThread], gResolved.methods[current]);
    if (env->ExceptionCheck()) {
        if (self != nullptr) env->DeleteLocalRef(self);
        return nullptr;
    }
    return self;
}

// Gives a local reference in either case, so the caller need not know whether the object is
// shared. A code that is not kept, or whose kept object is gone, gets an object of its own.
jobject JpiMembers::NewReturnType(JNIEnv* env, jint code)
{
    if (jobject kept = JpiKeptCodes::ReturnType(env, static_cast<uint32_t>(code))) return kept;
    jclass type = Class(env, JavaClass::ReturnType);
    if (type == nullptr) return nullptr;
    // The table can be read directly here, because Class has just found it published.
    return env->NewObject(type, gResolved.methods[static_cast<size_t>(Member::ReturnTypeInit)], code);
}

// Throws nothing when unresolved and leaves both outputs untouched, so that JpiKeptCodes::Make can
// still keep the names alone.
bool JpiMembers::KeptHolder(jclass& holder, jfieldID& field)
{
    if (!gReady.load(std::memory_order_acquire)) return false;
    holder = gResolved.classes[kKept];
    field = gResolved.keptField;
    return true;
}

} // namespace jpi

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK || env == nullptr) return JNI_ERR;
    // A load that fails leaves its UnsatisfiedLinkError for System.load to throw.
    if (!jpi::JpiMembers::Resolve(env)) return JNI_ERR;
    // A failure here does not fail the load: lookups of kept objects then give null, and
    // NewReturnType constructs one at each call.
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
