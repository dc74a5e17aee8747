// The Java interface's native methods as a Java client reaches them, timed
// from a VM created in this process: class and method ids are resolved once,
// so the figures are the JNI call, the wrapper and the export.
// - CVTranslateReturnCode: 100000 calls, each returning a new string;
// - CVGetNodes: a file zone over a generated configuration of 1000 nodes,
//   read into an array of 1000 CVJNode objects per call.
#include "InProcessJvm.h"
#include "NodeFileWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr jint kBadValue = static_cast<jint>(0xFF020002);
constexpr jint kSuccess = static_cast<jint>(0xFF000000);
constexpr jint kEveryNode = 20;
constexpr int kNodes = 1000;

JNIEnv* Env(benchmark::State& state)
{
    InProcessJvm& jvm = InProcessJvm::Start(KYNETLIB_JAR, KYNET_LIBRARY_FOLDER, false);
    if (jvm.Failed()) {
        state.SkipWithError(jvm.Failure().c_str());
        return nullptr;
    }
    return jvm.Env();
}

bool Failed(benchmark::State& state, JNIEnv* env, const char* what)
{
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    state.SkipWithError(what);
    return true;
}

void BM_TranslateReturnCode(benchmark::State& state)
{
    JNIEnv* env = Env(state);
    if (env == nullptr) return;
    jclass translate = env->FindClass("com/corvane/network/kynetlib/CVTranslateJPI");
    jmethodID method = translate != nullptr
                           ? env->GetStaticMethodID(translate, "CVTranslateReturnCode", "(I)Ljava/lang/String;")
                           : nullptr;
    if (Failed(state, env, "CVTranslateJPI") || method == nullptr) return;
    for (auto _ : state) {
        auto name = static_cast<jstring>(env->CallStaticObjectMethod(translate, method, kBadValue));
        if (name == nullptr) {
            Failed(state, env, "CVTranslateReturnCode");
            break;
        }
        benchmark::DoNotOptimize(name);
        env->DeleteLocalRef(name);
    }
    state.SetItemsProcessed(state.iterations());
    env->DeleteLocalRef(translate);
}
BENCHMARK(BM_TranslateReturnCode)->Iterations(100000);

jint Code(JNIEnv* env, jobject result)
{
    if (result == nullptr) return 0;
    jclass type = env->GetObjectClass(result);
    const jint code = env->CallIntMethod(result, env->GetMethodID(type, "GetReturnCode", "()I"));
    env->DeleteLocalRef(type);
    return code;
}

void BM_GetThousandNodes(benchmark::State& state)
{
    JNIEnv* env = Env(state);
    if (env == nullptr) return;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("jni_bench_" + std::to_string(::getpid()) + ".vorm")).string();
    if (!jvmtest::WriteNodeFile(path, kNodes)) {
        state.SkipWithError("cannot write the node file");
        return;
    }
    jclass commClass = env->FindClass("com/corvane/network/kynetlib/CVJCommMethod");
    jclass zoneClass = env->FindClass("com/corvane/network/kynetlib/CVJZone");
    jclass init = env->FindClass("com/corvane/network/kynetlib/CVInitJPI");
    jclass discover = env->FindClass("com/corvane/network/kynetlib/CVDiscoverJPI");
    jclass nodeClass = env->FindClass("com/corvane/model/simple/CVJNode");
    if (Failed(state, env, "classes")) return;
    jobject method = env->NewObject(
        commClass,
        env->GetMethodID(commClass, "<init>", "(IIIZLjava/lang/String;ILjava/lang/String;Ljava/lang/String;)V"), 0,
        0, 0, JNI_FALSE, env->NewStringUTF(path.c_str()), 0, env->NewStringUTF(""), env->NewStringUTF(""));
    jobject zone = env->NewObject(zoneClass,
                                  env->GetMethodID(zoneClass, "<init>",
                                                   "(Lcom/corvane/network/kynetlib/CVJCommMethod;"
                                                   "Lcom/corvane/network/kynetlib/LSMDescriptor;"
                                                   "Lcom/corvane/network/kynetlib/LogDescriptor;)V"),
                                  method, nullptr, nullptr);
    const char* zoneCall = "(Lcom/corvane/network/kynetlib/CVJZone;)Lcom/corvane/network/CVJReturnType;";
    jobject opened = env->CallStaticObjectMethod(init, env->GetStaticMethodID(init, "CVZoneInit", zoneCall), zone);
    if (Failed(state, env, "CVZoneInit")) return;
    if (Code(env, opened) != kSuccess) {
        state.SkipWithError("the file zone did not open");
        return;
    }
    jobjectArray nodes = env->NewObjectArray(kNodes, nodeClass, nullptr);
    jmethodID newNode = env->GetMethodID(nodeClass, "<init>", "()V");
    for (jsize i = 0; i < kNodes; ++i) {
        jobject node = env->NewObject(nodeClass, newNode);
        env->SetObjectArrayElement(nodes, i, node);
        env->DeleteLocalRef(node);
    }
    jintArray count = env->NewIntArray(1);
    jmethodID getNodes = env->GetStaticMethodID(
        discover, "CVGetNodes",
        "(Lcom/corvane/network/kynetlib/CVJZone;I[Lcom/corvane/model/simple/CVJNode;[I)Lcom/corvane/network/CVJReturnType;");
    if (Failed(state, env, "set-up")) return;

    for (auto _ : state) {
        jobject result = env->CallStaticObjectMethod(discover, getNodes, zone, kEveryNode, nodes, count);
        if (result == nullptr) {
            Failed(state, env, "CVGetNodes");
            break;
        }
        env->DeleteLocalRef(result);
    }
    jint filled = 0;
    env->GetIntArrayRegion(count, 0, 1, &filled);
    if (filled != kNodes) state.SkipWithError("CVGetNodes did not fill 1000 nodes");
    state.SetItemsProcessed(state.iterations() * kNodes);

    env->CallStaticObjectMethod(init, env->GetStaticMethodID(init, "CVCommDestroy", zoneCall), zone);
    Failed(state, env, "CVCommDestroy");
    std::filesystem::remove(path);
}
BENCHMARK(BM_GetThousandNodes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
