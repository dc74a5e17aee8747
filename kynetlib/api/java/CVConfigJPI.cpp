// Native methods of CVConfigJPI.
#include "JpiSupport.h"

#include "KynetLib.h"
#include "com_corvane_network_kynetlib_CVConfigJPI.h"

using namespace jpi;

extern "C" {

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVConfigJPI_CVRebootDevice(JNIEnv* env, jclass,
                                                                                      jobject zone, jint address)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        return CVRebootDevice(ZonePointer(*handle), static_cast<uint32_t>(address));
    });
}

} // extern "C"
