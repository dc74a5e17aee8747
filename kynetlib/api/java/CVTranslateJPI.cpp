// Native methods of CVTranslateJPI.
#include "JpiKeptCodes.h"
#include "JpiSupport.h"

#include "KynetLib.h"
#include "com_corvane_network_kynetlib_CVTranslateJPI.h"

using namespace jpi;

extern "C" JNIEXPORT jstring JNICALL Java_com_corvane_network_kynetlib_CVTranslateJPI_CVTranslateReturnCode(JNIEnv* env,
                                                                                                          jclass,
                                                                                                          jint code)
{
    // A built-in name is a string made once; only other names are built here.
    if (jstring kept = JpiKeptCodes::Name(env, static_cast<uint32_t>(code))) return kept;
    if (Pending(env)) return nullptr;
    // Room for the longest name: a name is never cut.
    char name[256] = {};
    CVTranslateReturnType(static_cast<uint32_t>(code), name, static_cast<uint16_t>(sizeof name));
    return NewLatin1String(env, name, sizeof name);
}
