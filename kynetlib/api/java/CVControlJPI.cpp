// Native methods of CVControlJPI.
#include "JpiSupport.h"

#include "KynetLib.h"
#include "com_corvane_network_kynetlib_CVControlJPI.h"

#include <vector>

using namespace jpi;

extern "C" {

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVSetSignalProcessingParameterRequest(
    JNIEnv* env, jclass, jobject zone, jint address, jint direction, jint aspi, jint sigProcID, jint paramID,
    jint width, jint count, jintArray value)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        const auto values = ReadInts(env, value);
        if (!values) return std::nullopt;
        // The request sends width x count bytes: the array must hold them all.
        const size_t needed = static_cast<size_t>(static_cast<uint8_t>(width)) * static_cast<uint8_t>(count);
        if (values->size() < needed) return kBadValue;
        std::vector<uint8_t> bytes(needed);
        for (size_t i = 0; i < needed; ++i) bytes[i] = static_cast<uint8_t>((*values)[i]);
        return CVSetSignalProcessingParameterRequest(
            ZonePointer(*handle), static_cast<uint32_t>(address), static_cast<uint8_t>(direction),
            static_cast<uint16_t>(aspi), static_cast<uint16_t>(sigProcID), static_cast<uint16_t>(paramID),
            static_cast<uint8_t>(width), static_cast<uint8_t>(count), bytes.empty() ? nullptr : bytes.data());
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVGetSignalProcessingParameterRequest(
    JNIEnv* env, jclass, jobject zone, jint address, jint direction, jint aspi, jint sigProcID, jint paramID,
    jint width, jint count, jintArray value)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        const size_t needed = static_cast<size_t>(static_cast<uint8_t>(width)) * static_cast<uint8_t>(count);
        if (static_cast<size_t>(Length(env, value)) < needed) return kBadValue;
        std::vector<uint8_t> bytes(needed);
        const uint32_t code = CVGetSignalProcessingParameterRequest(
            ZonePointer(*handle), static_cast<uint32_t>(address), static_cast<uint8_t>(direction),
            static_cast<uint16_t>(aspi), static_cast<uint16_t>(sigProcID), static_cast<uint16_t>(paramID),
            static_cast<uint8_t>(width), static_cast<uint8_t>(count), bytes.empty() ? nullptr : bytes.data());
        if (code == kSuccess) {
            std::vector<jint> out(bytes.begin(), bytes.end());
            if (!WriteInts(env, value, out.data(), out.size())) return std::nullopt;
        }
        return code;
    });
}

} // extern "C"
