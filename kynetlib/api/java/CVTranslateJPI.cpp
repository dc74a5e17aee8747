// Native methods of CVTranslateJPI.
#include "JpiSupport.h"

#include "KynetLib.h"
#include "com_corvane_network_kynetlib_CVTranslateJPI.h"

using namespace jpi;

extern "C" JNIEXPORT jstring JNICALL Java_com_corvane_network_kynetlib_CVTranslateJPI_CVTranslateReturnCode(JNIEnv* env,
                                                                                                          jclass,
                                                                                                          jint code)
{
    // Room for the longest name: a name is never cut.
    char name[256] = {};
    CVTranslateReturnType(static_cast<uint32_t>(code), name, static_cast<uint16_t>(sizeof name));
    return NewLatin1String(env, name, sizeof name);
}
