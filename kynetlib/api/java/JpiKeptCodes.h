#pragma once
// The Java objects of the return codes whose names are built into the
// library (success and the library's own failures among them), made once
// when the VM loads the library (JNI_OnLoad): each code's name as
// CVTranslateReturnCode gives it (a global reference: a String pins no class
// loader) and its CVJReturnType (a weak global reference; the objects are held
// by KeptReturnTypes.objects, a static field of the loader's own class, so
// they live exactly as long as that loader and never pin it).
// A native method hands out a reference to the kept object instead of
// building a new one at every call; both kinds are immutable on the Java
// side, and CVJReturnType compares by its code (its documentation tells
// clients not to rely on identity or lock on it). Names that can change while the library runs (those of the
// message-name file, the hexadecimal fallbacks) are never kept: their calls
// build their string.
//
// Threads: made before any native method runs, read only afterwards (no
// lock); released when the VM unloads the library.
#include <jni.h>

#include <cstdint>

namespace jpi {

class JpiKeptCodes {
public:
    // Makes the objects of every built-in code, after JpiMembers::Resolve
    // (without its classes no CVJReturnType is kept). On a failure nothing
    // is kept and no exception is left pending.
    static void Make(JNIEnv* env);
    // Deletes the references.
    static void Release(JNIEnv* env);
    // A new local reference to the kept name or CVJReturnType of the code;
    // null when none is kept for it (or, rarely, with an exception pending).
    static jstring Name(JNIEnv* env, uint32_t code);
    static jobject ReturnType(JNIEnv* env, uint32_t code);
};

} // namespace jpi
