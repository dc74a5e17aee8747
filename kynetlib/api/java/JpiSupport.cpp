/*
 * Carries values between Java objects and arrays and the C side's integers and byte strings.
 * Member calls take their method ID from JpiMembers, make the JNI call, then look for a pending
 * exception before the result is used. ZoneHandle and CallText build on those calls, and the array
 * writers end in one bounded write. Nothing is cached here, and failures are reported by the
 * return value while the exception stays pending, so a caller must stop at the first one.
 */
#include "JpiSupport.h"

#include <algorithm>
#include <cstring>

namespace jpi {

bool Pending(JNIEnv* env) { return env->ExceptionCheck() == JNI_TRUE; }

jobject MakeGlobal(JNIEnv* env, jobject local)
{
    if (local == nullptr) return nullptr;
    jobject global = env->NewGlobalRef(local);
    // The local reference is gone even when no global one could be made, so the caller must not
    // use it afterwards.
    env->DeleteLocalRef(local);
    return global;
}

// The cast keeps the bits: kSuccess, 0xFF000000, reaches Java as -16777216.
jobject NewReturnType(JNIEnv* env, uint32_t code) { return JpiMembers::NewReturnType(env, static_cast<jint>(code)); }

std::optional<jint> CallInt(JNIEnv* env, jobject object, Member member)
{
    jmethodID method = JpiMembers::Method(env, object, member);
    if (method == nullptr) return std::nullopt;
    const jint value = env->CallIntMethod(object, method);
    // After a throw the returned number means nothing, so it is dropped here rather than passed
    // on.
    if (Pending(env)) return std::nullopt;
    return value;
}

std::optional<bool> CallBoolean(JNIEnv* env, jobject object, Member member)
{
    jmethodID method = JpiMembers::Method(env, object, member);
    if (method == nullptr) return std::nullopt;
    const jboolean value = env->CallBooleanMethod(object, method);
    if (Pending(env)) return std::nullopt;
    return value == 1;
}

// An engaged optional holding a null pointer means the getter returned null; an empty one means
// failure.
std::optional<jobject> CallObject(JNIEnv* env, jobject object, Member member)
{
    jmethodID method = JpiMembers::Method(env, object, member);
    if (method == nullptr) return std::nullopt;
    jobject value = env->CallObjectMethod(object, method);
    if (Pending(env)) return std::nullopt;
    return value;
}

bool CallVoidInt(JNIEnv* env, jobject object, Member member, jint value)
{
    jmethodID method = JpiMembers::Method(env, object, member);
    if (method == nullptr) return false;
    env->CallVoidMethod(object, method, value);
    return !Pending(env);
}

bool CallVoidString(JNIEnv* env, jobject object, Member member, jstring value)
{
    jmethodID method = JpiMembers::Method(env, object, member);
    if (method == nullptr) return false;
    env->CallVoidMethod(object, method, value);
    return !Pending(env);
}

std::optional<uint32_t> ZoneHandle(JNIEnv* env, jobject zone)
{
    const auto id = CallInt(env, zone, Member::ZoneGetZoneID);
    if (!id) return std::nullopt;
    return static_cast<uint32_t>(*id);
}

std::optional<JavaText> ReadText(JNIEnv* env, jstring text)
{
    JavaText result;
    if (text == nullptr) return result;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (chars == nullptr) return std::nullopt;
    // The length counts encoded bytes, not characters: a single u-umlaut gives 2.
    result.bytes.assign(chars, static_cast<size_t>(env->GetStringUTFLength(text)));
    env->ReleaseStringUTFChars(text, chars);
    result.isNull = false;
    return result;
}

std::optional<JavaText> CallText(JNIEnv* env, jobject object, Member member)
{
    const auto value = CallObject(env, object, member);
    if (!value) return std::nullopt;
    auto text = ReadText(env, static_cast<jstring>(*value));
    // Deleting a local reference is allowed with an exception pending, so this also runs after a
    // failed read.
    env->DeleteLocalRef(*value);
    return text;
}

jstring NewLatin1String(JNIEnv* env, const char* text, size_t max)
{
    // The bounded scan lets a full field without a terminator be read: 128 such bytes with max 128
    // give length 128.
    const size_t length = text != nullptr ? strnlen(text, max) : 0;
    // Room on the stack for the usual texts (names, descriptions, return-code names).
    jchar shortUnits[256];
    std::vector<jchar> longUnits;
    jchar* units = shortUnits;
    if (length > sizeof shortUnits / sizeof shortUnits[0]) {
        longUnits.resize(length);
        units = longUnits.data();
    }
    // Going through unsigned char prevents sign extension where char is signed: 0xFC stays 0x00FC
    // instead of becoming 0xFFFC.
    for (size_t i = 0; i < length; ++i) units[i] = static_cast<unsigned char>(text[i]);
    return env->NewString(units, static_cast<jsize>(length));
}

jsize Length(JNIEnv* env, jarray array) { return array != nullptr ? env->GetArrayLength(array) : 0; }

size_t Room16(JNIEnv* env, jarray array) { return std::min<size_t>(static_cast<size_t>(Length(env, array)), UINT16_MAX); }

std::optional<std::vector<jint>> ReadInts(JNIEnv* env, jintArray array)
{
    std::vector<jint> values(static_cast<size_t>(Length(env, array)));
    if (!values.empty()) {
        env->GetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        if (Pending(env)) return std::nullopt;
    }
    return values;
}

bool WriteInts(JNIEnv* env, jintArray array, const jint* values, size_t count)
{
    const size_t room = static_cast<size_t>(Length(env, array));
    // Surplus values are dropped without an error: 5 values into an array of 3 write 3 and return
    // true.
    const size_t n = count < room ? count : room;
    if (n == 0) return true;
    env->SetIntArrayRegion(array, 0, static_cast<jsize>(n), values);
    return !Pending(env);
}

bool WriteFirst(JNIEnv* env, jintArray array, jint value) { return WriteInts(env, array, &value, 1); }

bool SetText(JNIEnv* env, jobjectArray array, jsize index, const char* text, size_t max)
{
    jstring value = NewLatin1String(env, text, max);
    if (value == nullptr) return false;
    env->SetObjectArrayElement(array, index, value);
    // Freed per row, so filling a long array does not pile up local references until the native
    // method returns.
    env->DeleteLocalRef(value);
    return !Pending(env);
}

} // namespace jpi
