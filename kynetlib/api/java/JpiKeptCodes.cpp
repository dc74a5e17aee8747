/*
 * Keeps a table, sorted by code, of ready-made Java names and return type objects, and answers
 * lookups with new local references to them. Make fills a local table and publishes it only when
 * it is complete, setting the flag last; before that, and after Release, a lookup finds nothing
 * and gives null. The table itself holds the names, while a Java array in a static field holds the
 * return type objects.
 */
#include "JpiKeptCodes.h"

#include "JpiMembers.h"
#include "JpiSupport.h"
#include "stack/diag/ResultCodeNames.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace jpi {

namespace {

struct Kept {
    uint32_t code;
    jstring name;
    jobject returnType; // weak; null when the class was not resolved
};

// Make appends in the order of BuiltInTranslatedCodes and does not sort, so that list must be
// ascending for the binary search in Find to work.
std::vector<Kept> gKept; // ascending codes
std::atomic<bool> gReady{false};

void DeleteAll(JNIEnv* env, std::vector<Kept>& kept)
{
    for (const Kept& k : kept) {
        if (k.name != nullptr) env->DeleteGlobalRef(k.name);
        if (k.returnType != nullptr) env->DeleteWeakGlobalRef(k.returnType);
    }
    kept.clear();
}

const Kept* Find(uint32_t code)
{
    if (!gReady.load(std::memory_order_acquire)) return nullptr;
    // This gives the first entry not below the code: with codes 3, 7 and 9, a search for 5 stops
    // at 7, and the comparison below turns that into null.
    auto at = std::lower_bound(gKept.begin(), gKept.end(), code,
                               [](const Kept& k, uint32_t c) { return k.code < c; });
    return at != gKept.end() && at->code == code ? &*at : nullptr;
}

} // namespace

void JpiKeptCodes::Make(JNIEnv* env)
{
    std::vector<Kept> kept;
    try {
        jclass holder = nullptr;
        jfieldID field = nullptr;
        const bool returnTypes = JpiMembers::KeptHolder(holder, field);
        const std::vector<uint32_t> codes = ky::ResultCodeNames::BuiltInTranslatedCodes();
        kept.reserve(codes.size()); // no allocation between a reference made and kept
        jobjectArray objects = nullptr;
        if (returnTypes) {
            jclass object = env->FindClass("java/lang/Object");
            if (object == nullptr) {
                env->ExceptionClear();
                return;
            }
            objects = env->NewObjectArray(static_cast<jsize>(codes.size()), object, nullptr);
            env->DeleteLocalRef(object);
            if (objects == nullptr) {
                env->ExceptionClear();
                return;
            }
        }
        for (size_t i = 0; i < codes.size(); ++i) {
            const uint32_t code = codes[i];
            const char* text = ky::ResultCodeNames::BuiltInTranslatedName(code);
            Kept k{code, static_cast<jstring>(MakeGlobal(env, NewLatin1String(env, text, std::strlen(text)))),
                   nullptr};
            // Only after its name was made: no JNI call with an exception pending.
            if (k.name != nullptr && returnTypes) {
                // The table is not published yet, so NewReturnType finds no kept object and
                // constructs a new one.
                jobject made = JpiMembers::NewReturnType(env, static_cast<jint>(code));
                if (made != nullptr) {
                    // The array element is the strong reference: once the local one is deleted,
                    // the weak reference alone would let the object be collected.
                    env->SetObjectArrayElement(objects, static_cast<jsize>(i), made);
                    if (!env->ExceptionCheck()) k.returnType = env->NewWeakGlobalRef(made);
                    env->DeleteLocalRef(made);
                }
            }
            kept.push_back(k);
            // The entry is already in the vector, so DeleteAll also frees a half-made one, such as
            // a name without its return type.
            if (k.name == nullptr || (returnTypes && k.returnType == nullptr)) {
                env->ExceptionClear();
                DeleteAll(env, kept);
                return;
            }
        }
        if (returnTypes) {
            env->SetStaticObjectField(holder, field, objects);
            env->DeleteLocalRef(objects);
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
                DeleteAll(env, kept);
                return;
            }
        }
    } catch (...) {
        DeleteAll(env, kept);
        return;
    }
    gKept = std::move(kept);
    gReady.store(true, std::memory_order_release);
}

void JpiKeptCodes::Release(JNIEnv* env)
{
    if (!gReady.exchange(false)) return;
    DeleteAll(env, gKept);
}

jstring JpiKeptCodes::Name(JNIEnv* env, uint32_t code)
{
    const Kept* k = Find(code);
    return k != nullptr ? static_cast<jstring>(env->NewLocalRef(k->name)) : nullptr;
}

jobject JpiKeptCodes::ReturnType(JNIEnv* env, uint32_t code)
{
    const Kept* k = Find(code);
    // NewLocalRef gives null for a weak reference whose object was collected; NewReturnType then
    // builds a new object.
    return k != nullptr && k->returnType != nullptr ? env->NewLocalRef(k->returnType) : nullptr;
}

} // namespace jpi
