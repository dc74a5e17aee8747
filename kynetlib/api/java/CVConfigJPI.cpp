// Native methods of CVConfigJPI.
#include "JpiSupport.h"

#include "KynetLib.h"
#include "com_corvane_network_kynetlib_CVConfigJPI.h"

using namespace jpi;

extern "C" {

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVConfigJPI_CVRebootDevice(JNIEnv* env, jclass,
                                                                                      jobject zone, jint address)
{
    // The address keeps all 32 bits: Java has no unsigned int, so one above 0x7FFFFFFF arrives
    // negative and the cast restores it (-1 becomes 0xFFFFFFFF).
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        return CVRebootDevice(z, static_cast<uint32_t>(address));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVConfigJPI_CVSetMessageText(JNIEnv* env, jclass,
                                                                                        jobject zone, jint address,
                                                                                        jstring text, jint iterations,
                                                                                        jint scrollRate)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        // The text is held in a local until the export returns, because CStr() hands out a pointer
        // that must not outlive it. Without a text no code is returned and nothing is sent.
        const auto message = ReadText(env, text);
        if (!message) return std::nullopt;
        // Both numbers keep their low 16 bits and are not range checked: 65537 iterations would go
        // out as 1.
        return CVSetMessageText(z, static_cast<uint32_t>(address), message->CStr(),
                                static_cast<uint16_t>(iterations), static_cast<uint16_t>(scrollRate));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVConfigJPI_CVEnableFragmentation(JNIEnv* env, jclass,
                                                                                             jobject zone, jint address,
                                                                                             jboolean enable)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        // Exactly 1 (JNI_TRUE) enables; another non-zero jboolean, such as 2, counts as off.
        return CVEnableFragmentation(z, static_cast<uint32_t>(address), enable == 1 ? 1 : 0);
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVConfigJPI_CVDefineGlobalPreset(JNIEnv* env, jclass,
                                                                                            jobject zone, jint preset)
{
    // No device address is passed, unlike the other calls here: the preset number, cut to 16 bits,
    // goes with the zone handle alone.
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        return CVDefineGlobalPreset(z, static_cast<uint16_t>(preset));
    });
}

} // extern "C"
