#pragma once
// The members of the Java-side classes that the native methods call, and
// the constructor of CVJReturnType, resolved once, when the VM loads the
// library (JNI_OnLoad): a global reference to each class and the method ID of
// each member are kept. A class and method lookup by name at every call cost
// several times the call itself. Where they cannot be resolved then (a class
// or member missing from the class path), nothing is kept and each call
// looks its member up by name on the object's class, failing there as it
// would.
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
};

class JpiMembers {
public:
    // Resolves every class and member; false, with nothing kept and no
    // exception left pending, when one is missing.
    static bool Resolve(JNIEnv* env);
    // Whether Resolve kept every class and member.
    static bool IsResolved();
    // Deletes the global references.
    static void Release(JNIEnv* env);

    // The method ID of the member for a call on `object`; null with a Java
    // exception pending when the object's class has no such member.
    static jmethodID Method(JNIEnv* env, jobject object, Member member);
    // A CVJReturnType of the code: the kept one of a built-in code (see
    // JpiKeptCodes), else a new one made by its constructor. Null with a
    // Java exception pending.
    static jobject NewReturnType(JNIEnv* env, jint code);
};

} // namespace jpi
