#pragma once
// Every Java-side class and member the library uses (the native methods'
// arguments and results, and the update objects and handlers of the monitor
// bridges), resolved once, when the VM loads the library (JNI_OnLoad), through
// the class loader that loads it: the one of the jar's NativeLibrary, which
// every native class's static initialiser calls (System.load). Every thread uses them, the bridges'
// workers included, so no class is ever looked up through another loader.
// When one cannot be resolved, loading the library fails with an
// UnsatisfiedLinkError that names it; there is no per-call lookup.
//
// The classes are kept as weak global references and the method IDs with
// them: nothing of the library pins the loader, so a loader that its host
// drops can be collected (the VM then unloads the library, JNI_OnUnload,
// and a new loader may load it again and resolve its own classes). While a
// native method of the loader's classes runs, or a monitor of them is
// registered, the loader and so its classes are alive.
//
// Threads: resolved before any native method runs (the VM calls JNI_OnLoad
// first), read only afterwards; released when the VM unloads the library.
#include <jni.h>

namespace jpi {

enum class Member {
    ZoneGetZoneID,
    ZoneSetZoneID,
    ZoneGetCommMethod,
    ZoneGetLSMDescriptor,
    ZoneGetLogDescriptor,
    CommGetBaud,
    CommGetCommID,
    CommGetKeepLinkOpen,
    CommGetCommSettingType,
    CommGetUtilityString,
    CommGetAuthenticationType,
    CommGetUserName,
    CommGetPassword,
    LsmGetLSMFilepath,
    LsmGetAlwaysDiscover,
    LsmGetCallback,
    LsmSetRegistrationResult,
    LogGetLogPaths,
    LogGetLogTypes,
    LogGetInterceptionPoints,
    LogSetResultForLog,
    MonitorGetID,
    MatrixSetNumber,
    MatrixSetNumSources,
    MatrixSetNumDestinations,
    MatrixSetNumPresets,
    MatrixSetName,
    MatrixSetDescription,
    PresetSetNumber,
    PresetSetNumberSwitches,
    PresetSetName,
    PresetSetDescription,
    ChannelSetChannelNumber,
    ChannelSetChannelType,
    ChannelSetName,
    ChannelSetDescription,
    NodeSetProductType,
    NodeSetKynetID,
    NodeSetProductQualifier,
    NodeSetName,
    NodeSetDescription,
    NodeSetVersion,
    ReturnTypeInit,
    MonitorHandleStatus,
    MonitorHandleVM,
    MonitorHandleHardware,
    MonitorHandleError,
    MonitorHandlePublish,
    StatusUpdateInit,
    VMUpdateInit,
    HardwareUpdateInit,
    ErrorUpdateInit,
    PublishUpdateInit,
    ErrorUpdateSetCodes,
    ErrorUpdateSetString,
    // java.lang.Thread: the context class loader the monitors' handlers run with.
    ThreadCurrentThread,  // static
    ThreadGetContextClassLoader,
    ThreadSetContextClassLoader,
};

// The classes whose objects the library makes.
enum class JavaClass { ReturnType, StatusUpdate, VMUpdate, HardwareUpdate, ErrorUpdate, PublishUpdate };

class JpiMembers {
public:
    // Resolves every class and member through the loader of the calling
    // context (in JNI_OnLoad: the loader that loads the library). False, with
    // nothing kept and an UnsatisfiedLinkError naming the missing class or
    // member pending, when one is missing.
    static bool Resolve(JNIEnv* env);
    // Whether Resolve kept every class and member.
    static bool IsResolved();
    // Deletes the references.
    static void Release(JNIEnv* env);

    // The method ID of the member; null with an UnsatisfiedLinkError pending
    // when nothing is resolved (a library that the VM did not load).
    static jmethodID Method(JNIEnv* env, jobject object, Member member);
    static jmethodID Method(JNIEnv* env, Member member);
    // The class (a weak global reference, usable as a jclass while its loader
    // lives); null with an UnsatisfiedLinkError pending when nothing is
    // resolved.
    static jclass Class(JNIEnv* env, JavaClass type);
    // The calling thread's java.lang.Thread (a local reference); null with a
    // Java exception pending when the call failed or nothing is resolved.
    static jobject CurrentThread(JNIEnv* env);
    // A CVJReturnType of the code: the kept one of a built-in code (see
    // JpiKeptCodes), else a new one made by its constructor. Null with a
    // Java exception pending.
    static jobject NewReturnType(JNIEnv* env, jint code);
    // The static field that holds the kept CVJReturnType objects (an
    // Object[] of a class of the same loader), with its class.
    static bool KeptHolder(jclass& holder, jfieldID& field);
};

} // namespace jpi
