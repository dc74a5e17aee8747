#pragma once
// What every native method of the Java interface shares: the zone handle of a
// CVJZone, results as CVJReturnType, checked array and string conversions.
//
// Threads: native methods run on the calling Java thread with its JNIEnv;
// nothing here keeps state between calls. Every JNI call that can fail is
// checked; when one fails with a Java exception pending, the helper returns
// false (or null) at once and the wrapper returns null to Java, leaving the
// exception for the caller. No C++ exception leaves a native method.
#include "JpiMembers.h"

#include "ListWrites.h"

#include <jni.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jpi {

constexpr uint32_t kSuccess = 0xFF000000;
constexpr uint32_t kBadValue = 0xFF020002;
constexpr uint32_t kSystemError = 0xFF020003;
constexpr uint32_t kCommunicationFailure = 0xFD0D0001;
constexpr uint32_t kBufferOverflow = 0xFF020006;
constexpr uint32_t kBufferUnderflow = 0xFF020007;

// The Java-side classes by their JNI names.
inline constexpr const char* kReturnTypeClass = "com/corvane/network/CVJReturnType";
inline constexpr const char* kZoneClass = "com/corvane/network/kynetlib/CVJZone";
inline constexpr const char* kCommMethodClass = "com/corvane/network/kynetlib/CVJCommMethod";
inline constexpr const char* kLsmDescriptorClass = "com/corvane/network/kynetlib/LSMDescriptor";
inline constexpr const char* kLogDescriptorClass = "com/corvane/network/kynetlib/LogDescriptor";
inline constexpr const char* kMonitorClass = "com/corvane/network/monitors/CVMonitor";
inline constexpr const char* kStatusUpdateClass = "com/corvane/network/monitors/AsyncStatusUpdate";
inline constexpr const char* kVMUpdateClass = "com/corvane/network/monitors/AsyncVMUpdate";
inline constexpr const char* kHardwareUpdateClass = "com/corvane/network/monitors/AsyncHardwareUpdate";
inline constexpr const char* kErrorUpdateClass = "com/corvane/network/monitors/AsyncErrorUpdate";
inline constexpr const char* kPublishUpdateClass = "com/corvane/network/monitors/AsyncPublishUpdate";
inline constexpr const char* kVirtualMatrixClass = "com/corvane/model/simple/CVJVirtualMatrix";
inline constexpr const char* kLocalPresetClass = "com/corvane/model/simple/CVJLocalPreset";
inline constexpr const char* kChannelClass = "com/corvane/model/simple/CVJChannel";
inline constexpr const char* kNodeClass = "com/corvane/model/simple/CVJNode";
// Holds the kept CVJReturnType objects (JpiKeptCodes) for its loader.
inline constexpr const char* kKeptReturnTypesClass = "com/corvane/network/kynetlib/KeptReturnTypes";

// True (and the exception left pending) when a Java exception is pending.
bool Pending(JNIEnv* env);

// A global reference in place of a local one, which is deleted: for what is
// kept beyond the native call. Null when local is null or no global one
// could be made.
jobject MakeGlobal(JNIEnv* env, jobject local);

// The C zone argument: the handle's address, or null for handle 0 (the
// default zone).
inline uint32_t* ZonePointer(uint32_t& handle) { return handle != 0 ? &handle : nullptr; }

// A new CVJReturnType of code, or null with an exception pending.
jobject NewReturnType(JNIEnv* env, uint32_t code);

// Runs body (returns std::optional<uint32_t>: the code, or nothing when a Java
// exception is pending) and makes its CVJReturnType. A C++ exception gives
// CommunicationFailure.
template <typename Body>
jobject Wrap(JNIEnv* env, Body&& body)
{
    std::optional<uint32_t> code;
    try {
        code = body();
    } catch (...) {
        code = kCommunicationFailure;
    }
    if (!code || Pending(env)) return nullptr;
    return NewReturnType(env, *code);
}

// The same for a body that makes no JNI call (a plain export returning its
// code): nothing it does can leave a Java exception pending, so none is
// looked for, which is a good part of a cheap call.
template <typename Body>
jobject WrapExport(JNIEnv* env, Body&& body)
{
    uint32_t code = kCommunicationFailure;
    try {
        code = body();
    } catch (...) {
    }
    return NewReturnType(env, code);
}

// The zone's handle (GetZoneID) of a zone object that is not null (wrappers
// refuse a null zone object with BadValue first).
std::optional<uint32_t> ZoneHandle(JNIEnv* env, jobject zone);

// body run with the C zone argument (ZonePointer of the handle of a zone
// object that is not null); nothing when the handle could not be read.
template <typename Body>
std::optional<uint32_t> InZone(JNIEnv* env, jobject zone, Body& body)
{
    auto handle = ZoneHandle(env, zone);
    if (!handle) return std::nullopt;
    return body(ZonePointer(*handle));
}

// The frame of a zone method: a null zone object is refused with BadValue,
// else body gets the C zone argument (ZonePointer of the zone's handle) and
// returns the code, or nothing when a Java exception is pending.
template <typename Body>
jobject ZoneCall(JNIEnv* env, jobject zone, Body&& body)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        return InZone(env, zone, body);
    });
}

// Calls of a member (JpiMembers.h) on an object; each returns false (or
// nothing) with the exception pending when a lookup or the call fails.
std::optional<jint> CallInt(JNIEnv* env, jobject object, Member member);
std::optional<bool> CallBoolean(JNIEnv* env, jobject object, Member member);
// The object result (may be null), as a local reference.
std::optional<jobject> CallObject(JNIEnv* env, jobject object, Member member);
bool CallVoidInt(JNIEnv* env, jobject object, Member member, jint value);
bool CallVoidString(JNIEnv* env, jobject object, Member member, jstring value);


// A Java string as the bytes of its modified UTF-8 (a null string gives
// isNull, passed on as a null pointer); nothing on failure (exception).
struct JavaText {
    bool isNull = true;
    std::string bytes;
    const char* CStr() const { return isNull ? nullptr : bytes.c_str(); }
};
std::optional<JavaText> ReadText(JNIEnv* env, jstring text);
// The result of the object's String getter, read by ReadText.
std::optional<JavaText> CallText(JNIEnv* env, jobject object, Member member);

// A Java string of at most max bytes of text (cut at the first NUL), each
// byte one character (Latin-1): bytes from the C side are never handed to
// NewStringUTF, which expects valid modified UTF-8.
jstring NewLatin1String(JNIEnv* env, const char* text, size_t max);

// Int arrays: the length (0 for null), the elements, a write-back of at most
// the array's length.
jsize Length(JNIEnv* env, jarray array);
// The length as a count of the exports' widest count field: at most 65535.
size_t Room16(JNIEnv* env, jarray array);

// The frame of a zone method that answers a count in element 0 of an array:
// as ZoneCall, and a count array without an element (or null) is refused
// with BadValue too, before the zone is asked for its handle.
template <typename Body>
jobject CountedZoneCall(JNIEnv* env, jobject zone, jarray count, Body&& body)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr || Length(env, count) == 0) return kBadValue;
        return InZone(env, zone, body);
    });
}
std::optional<std::vector<jint>> ReadInts(JNIEnv* env, jintArray array);
bool WriteInts(JNIEnv* env, jintArray array, const jint* values, size_t count);

// Results into a client's int array: the C buffer starts as the array holds
// (ReadEntries: each element's low bits, entries past the array's length 0),
// so that the export sees what it would see in a C client's buffer; after
// the call exactly the entries it wrote go back (WriteEntries: the first
// count; WriteMarked: the slots a list query marked), widened by T's sign,
// never past the array's length. Every other element keeps what the client
// put there; nothing is inferred from the values. A call that failed writes
// nothing (see Delivers).
template <typename T>
std::optional<std::vector<T>> ReadEntries(JNIEnv* env, jintArray array, size_t room)
{
    const auto values = ReadInts(env, array);
    if (!values) return std::nullopt;
    std::vector<T> entries(room, 0);
    for (size_t i = 0; i < room && i < values->size(); ++i) entries[i] = static_cast<T>((*values)[i]);
    return entries;
}

template <typename T>
bool WriteEntries(JNIEnv* env, jintArray array, const T* entries, size_t count)
{
    std::vector<jint> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = static_cast<jint>(entries[i]);
    return WriteInts(env, array, values.data(), count);
}

template <typename T>
bool WriteMarked(JNIEnv* env, jintArray array, const T* entries, size_t room, const ky::ListWrites& writes)
{
    const size_t n = std::min(room, static_cast<size_t>(Length(env, array)));
    for (size_t first = 0; first < n;) {
        if (!writes.Written(first)) {
            ++first;
            continue;
        }
        size_t end = first;
        std::vector<jint> run;
        for (; end < n && writes.Written(end); ++end) run.push_back(static_cast<jint>(entries[end]));
        env->SetIntArrayRegion(array, static_cast<jsize>(first), static_cast<jsize>(run.size()), run.data());
        if (Pending(env)) return false;
        first = end;
    }
    return true;
}

// Whether a list export's code comes with results: success, or the room
// against the entries found (overflow, underflow). Any other code is a
// failure, after which the client's arrays stay as they were.
inline bool Delivers(uint32_t code) { return code == kSuccess || code == kBufferOverflow || code == kBufferUnderflow; }

// Element 0 of a non-empty array.
bool WriteFirst(JNIEnv* env, jintArray array, jint value);

// Stores a new string of the row at index of a string array (elements the
// call did not write are never stored: they keep the client's strings).
bool SetText(JNIEnv* env, jobjectArray array, jsize index, const char* text, size_t max);

} // namespace jpi
