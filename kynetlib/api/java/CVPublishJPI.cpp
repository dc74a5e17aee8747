// Native methods of CVPublishJPI: the node's publish service. Arrays that
// carry an in-and-out value must hold it, else BadValue and nothing is sent;
// texts travel one byte per Java character, never past either buffer.
#include "JpiSupport.h"

#include "KynetLib.h"
#include "com_corvane_network_kynetlib_CVPublishJPI.h"

#include <vector>

using namespace jpi;

namespace {

// A published text into the caller's char array: a byte buffer as long as
// the array (the length told to the export is 16 bits wide, so at most 65535
// of them), cleared, then holding the array's characters (one byte each, '?'
// for a character above 0xFF); afterwards every byte goes back unsigned, so
// that bytes from 0x80 up read as their Latin-1 characters.
template <typename Export>
std::optional<uint32_t> TextRequest(JNIEnv* env, jcharArray text, Export&& call)
{
    // An array without room is refused before the export runs. For an array longer than 65535 only
    // that many elements take part, and the rest stay as they are.
    const size_t room = Room16(env, text);
    if (room == 0) return kBadValue;
    std::vector<jchar> chars(room);
    // Works on a copy. The Java array is touched only here and when the result is written back, so
    // the export holds no Java memory while it runs.
    env->GetCharArrayRegion(text, 0, static_cast<jsize>(room), chars.data());
    if (Pending(env)) return std::nullopt;
    std::vector<char> buffer(room, '\0');
    // The character 0x00E9 becomes the byte 0xE9, while 0x20AC does not fit into a byte and
    // becomes '?'.
    for (size_t i = 0; i < room; ++i) buffer[i] = static_cast<char>(chars[i] <= 0xFF ? chars[i] : '?');
    // The cast loses nothing, since Room16 has limited the room to 16 bits. The export may change
    // this length, but the copy back covers the whole room regardless.
    uint16_t length = static_cast<uint16_t>(room);
    const uint32_t code = call(buffer.data(), &length);
    // The step through unsigned char matters where char is signed: the byte 0xE9 would be -23
    // there and widen to 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < room; ++i) chars[i] = static_cast<unsigned char>(buffer[i]);
    // Written back whatever the code says, so after a refused request the array holds the buffer
    // as the export left it. Characters replaced by '?' on the way in come back as '?'.
    env->SetCharArrayRegion(text, 0, static_cast<jsize>(room), chars.data());
    if (Pending(env)) return std::nullopt;
    return code;
}

// Element 0 of a non-empty array.
std::optional<jint> First(JNIEnv* env, jintArray array)
{
    // The caller must have checked the length. On an empty array the region call raises a Java
    // exception, and this returns nothing.
    jint value = 0;
    env->GetIntArrayRegion(array, 0, 1, &value);
    if (Pending(env)) return std::nullopt;
    return value;
}

// value into the low bits of element 0 (mask), its other bits kept.
jint Merge(jint element, uint32_t value, uint32_t mask)
{
    // With element 0x00050064, value 0x3C and mask 0xFFFF the result is 0x0005003C. The work is
    // done unsigned so that a negative element keeps its upper bits unchanged.
    return static_cast<jint>((static_cast<uint32_t>(element) & ~mask) | (value & mask));
}

} // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVPublishJPI_CVPublishInfo(JNIEnv* env, jclass, jobject zone,
                                                                                      jint address, jint id,
                                                                                      jcharArray text)
{
    return ZoneCall(env, zone, [&](uint32_t* z) {
        return TextRequest(env, text, [&](char* buffer, uint16_t* length) {
            // Only the low 16 bits of id are sent, so 65537 goes out as 1. The address keeps all
            // its 32 bits.
            return CVPublishInfo(z, static_cast<uint32_t>(address), static_cast<uint16_t>(id), buffer, length);
        });
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVPublishJPI_CVPublishDiagnostic(JNIEnv* env, jclass,
                                                                                            jobject zone, jint address,
                                                                                            jint id, jint level,
                                                                                            jcharArray text)
{
    // Same path as CVPublishInfo with a level added, which is cut to 8 bits: 256 would be sent as
    // 0.
    return ZoneCall(env, zone, [&](uint32_t* z) {
        return TextRequest(env, text, [&](char* buffer, uint16_t* length) {
            return CVPublishDiagnostic(z, static_cast<uint32_t>(address), static_cast<uint16_t>(id),
                                       static_cast<uint8_t>(level), buffer, length);
        });
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVPublishJPI_CVGetResourceID(JNIEnv* env, jclass,
                                                                                        jobject zone, jint address,
                                                                                        jintArray resourceID,
                                                                                        jintArray lease, jint option)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        // Both arrays are checked before the request, so that no resource is asked for whose ID or
        // lease could not be handed back.
        if (Length(env, resourceID) == 0 || Length(env, lease) == 0) return kBadValue;
        const auto asked = First(env, lease);
        if (!asked) return std::nullopt;
        // If the export writes no ID, the caller's array receives this 0, since both arrays are
        // written after a failure too.
        uint32_t id = 0;
        // The export sees only the low 16 bits of the lease: 65566 is asked for as 30. The full
        // value stays in asked for the merge afterwards.
        uint16_t granted = static_cast<uint16_t>(*asked);
        const uint32_t code =
            CVGetResourceID(z, static_cast<uint32_t>(address), &id, &granted, static_cast<uint8_t>(option));
        // The || stops at the first write that fails, because no second JNI write may follow while
        // an exception is pending.
        if (!WriteFirst(env, resourceID, static_cast<jint>(id)) ||
            !WriteFirst(env, lease, Merge(*asked, granted, 0xFFFF)))
            return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVPublishJPI_CVRefreshResourceID(JNIEnv* env, jclass,
                                                                                            jobject zone, jint address,
                                                                                            jint resourceID,
                                                                                            jintArray lease)
{
    // The resource ID only goes in here, so it is a plain number; the lease alone needs an array,
    // as it carries the wish in and the granted time out.
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        if (Length(env, lease) == 0) return kBadValue;
        const auto asked = First(env, lease);
        if (!asked) return std::nullopt;
        uint16_t granted = static_cast<uint16_t>(*asked);
        const uint32_t code =
            CVRefreshResourceID(z, static_cast<uint32_t>(address), static_cast<uint32_t>(resourceID), &granted);
        // Written even when the refresh failed, in which case the element holds whatever the
        // export left in granted.
        if (!WriteFirst(env, lease, Merge(*asked, granted, 0xFFFF))) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVPublishJPI_CVReleaseResourceID(JNIEnv* env, jclass,
                                                                                            jobject zone, jint address,
                                                                                            jint resourceID)
{
    return ZoneCall(env, zone, [&](uint32_t* z) {
        // Nothing comes back but the code, so there is no array to check or to write.
        return CVReleaseResourceID(z, static_cast<uint32_t>(address), static_cast<uint32_t>(resourceID));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVPublishJPI_CVRegisterPublishID(JNIEnv* env, jclass,
                                                                                            jobject zone, jint address,
                                                                                            jint publishID, jint value,
                                                                                            jintArray verbosity,
                                                                                            jintArray interval)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        if (Length(env, verbosity) == 0 || Length(env, interval) == 0) return kBadValue;
        const auto level = First(env, verbosity);
        // The second array is read only if the first read succeeded, as an exception may be
        // pending otherwise. When every has a value, level has one too, so the one check below
        // covers both.
        const auto every = level ? First(env, interval) : std::nullopt;
        if (!every) return std::nullopt;
        // The level travels in 8 bits: a verbosity element of 0x102 is sent as 2. The interval
        // uses all 32 bits and needs no cut.
        uint8_t newLevel = static_cast<uint8_t>(*level);
        uint32_t newEvery = static_cast<uint32_t>(*every);
        const uint32_t code = CVRegisterPublishID(z, static_cast<uint32_t>(address), static_cast<uint32_t>(publishID),
                                                  static_cast<uint16_t>(value), &newLevel, &newEvery);
        // Only the low 8 bits are replaced: if 0x102 was given and the level comes back as 1, the
        // element becomes 0x101. The interval fills its whole element, so it is written without a
        // merge.
        if (!WriteFirst(env, verbosity, Merge(*level, newLevel, 0xFF)) ||
            !WriteFirst(env, interval, static_cast<jint>(newEvery)))
            return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVPublishJPI_CVUnRegisterPublishID(JNIEnv* env, jclass,
                                                                                              jobject zone,
                                                                                              jint address,
                                                                                              jint publishID, jint value)
{
    return ZoneCall(env, zone, [&](uint32_t* z) {
        // The value is cut to 16 bits exactly as in CVRegisterPublishID, so the same Java
        // arguments name the same registration in both calls.
        return CVUnRegisterPublishID(z, static_cast<uint32_t>(address), static_cast<uint32_t>(publishID),
                                     static_cast<uint16_t>(value));
    });
}

} // extern "C"
