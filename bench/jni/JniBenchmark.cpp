// The Java interface's native methods as a Java client reaches them, timed
// from a VM created in this process: class and method ids are resolved once,
// so the figures are the JNI call, the wrapper and the export.
// - CVTranslateReturnCode: 100000 calls, each returning the name of
//   BadValue (a string the library made once, as for every built-in name);
// - CVGetNodes: a file zone over a generated configuration of 1000 nodes,
//   read into an array of 1000 CVJNode objects per call;
// - a cheap call through JNI beside the same export called from C (resolved
//   with dlsym in the library the VM loaded), alternately in every
//   iteration: SetLibraryAddress (a CVJReturnType of success, made once
//   like those of every built-in code) and CVTranslateReturnCode (a name).
//   CheapCallOverC_* call the native method from C through JNI, each call
//   entering the VM;
//   CheapCallFromJava_* run a loop of calls in Java code (CheapCalls.java),
//   entered once per batch, as a Java client calls. Counters: jni_ns and
//   c_ns (medians per call), over_c_ns = their difference, ratio = jni / c.
#include "BenchRun.h"
#include "InProcessJvm.h"
#include "NodeFileWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr jint kBadValue = static_cast<jint>(0xFF020002);
constexpr jint kSuccess = static_cast<jint>(0xFF000000);
constexpr jint kEveryNode = 20;
constexpr int kNodes = 1000;

JNIEnv* Env(benchmark::State& state)
{
    InProcessJvm& jvm =
        InProcessJvm::Start(std::string(KYNETLIB_JAR) + ":" + CHEAP_CALLS_JAR, KYNET_LIBRARY_FOLDER, false);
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

// A static method of a Java class; method null (the benchmark skipped) when
// either is missing.
struct StaticMethod {
    jclass type = nullptr;
    jmethodID method = nullptr;
};

StaticMethod FindStatic(benchmark::State& state, JNIEnv* env, const char* className, const char* name,
                        const char* signature)
{
    StaticMethod found;
    found.type = env->FindClass(className);
    if (found.type != nullptr) found.method = env->GetStaticMethodID(found.type, name, signature);
    if (Failed(state, env, className)) found.method = nullptr;
    return found;
}

constexpr const char* kTranslateClass = "com/corvane/network/kynetlib/CVTranslateJPI";

void BM_TranslateReturnCode(benchmark::State& state)
{
    JNIEnv* env = Env(state);
    if (env == nullptr) return;
    const auto [translate, method] =
        FindStatic(state, env, kTranslateClass, "CVTranslateReturnCode", "(I)Ljava/lang/String;");
    if (method == nullptr) return;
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
BENCHMARK(BM_TranslateReturnCode)->Iterations(benchrun::Iterations(100000));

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

// The export of that name in the library the VM loaded; null when missing.
void* Export(const char* name)
{
    void* library = ::dlopen((std::string(KYNET_LIBRARY_FOLDER) + "/libKynetLib_Tdl.so").c_str(), RTLD_NOW);
    return library != nullptr ? ::dlsym(library, name) : nullptr;
}

// Batches of calls, JNI then C, timed as one each (a single call is shorter
// than the clock's own cost); an iteration's time is its JNI batch. jniBatch
// makes `batch` calls through JNI (false when one failed), c one C call.
constexpr int kBatch = 100;
constexpr int kJavaBatch = 1000;

template <typename JniBatch, typename CCall>
void AgainstC(benchmark::State& state, int batch, JniBatch jniBatch, CCall c)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> jniNs;
    std::vector<double> cNs;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!jniBatch())
            return;
        const auto middle = Clock::now();
        for (int i = 0; i < batch; ++i)
            c();
        const auto end = Clock::now();
        jniNs.push_back(std::chrono::duration<double, std::nano>(middle - start).count() / batch);
        cNs.push_back(std::chrono::duration<double, std::nano>(end - middle).count() / batch);
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double jniMedian = benchrun::Median(jniNs);
    const double cMedian = benchrun::Median(cNs);
    state.counters["jni_ns"] = jniMedian;
    state.counters["c_ns"] = cMedian;
    state.counters["over_c_ns"] = jniMedian - cMedian;
    state.counters["ratio"] = cMedian > 0 ? jniMedian / cMedian : 0.0;
}

// Runs a Java loop for a while before it is first timed (Google Benchmark
// runs a benchmark several times; `done` keeps that): the VM compiles it in
// the background, and on a busy machine the first second or two may still run
// interpreted. False when a batch failed.
template <typename JniBatch>
bool WarmUp(bool& done, JniBatch jniBatch)
{
    if (done)
        return true;
    done = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(benchrun::MinTime(2.0));
    do {
        if (!jniBatch())
            return false;
    } while (std::chrono::steady_clock::now() < end);
    return true;
}

// `batch` calls of one, each through JNI from C.
template <typename JniCall>
auto EachFromC(JniCall call)
{
    return [call] {
        for (int i = 0; i < kBatch; ++i)
            if (!call())
                return false;
        return true;
    };
}

constexpr jint kAddress = 0x00FFDFFA;

using SetAddressExport = uint32_t (*)(uint32_t);
using TranslateExport = void (*)(uint32_t, char*, uint16_t);

// The C export SetLibraryAddress after a first call through JNI succeeded;
// null with the benchmark skipped otherwise.
SetAddressExport PrepareSetAddress(benchmark::State& state, JNIEnv* env, jclass init, jmethodID method)
{
    auto* setAddress = reinterpret_cast<SetAddressExport>(Export("SetLibraryAddress"));
    if (setAddress == nullptr) {
        state.SkipWithError("no SetLibraryAddress export");
        return nullptr;
    }
    if (Code(env, env->CallStaticObjectMethod(init, method, kAddress)) != kSuccess) {
        state.SkipWithError("SetLibraryAddress did not succeed");
        return nullptr;
    }
    return setAddress;
}

void BM_CheapCallOverC_SetLibraryAddress(benchmark::State& state)
{
    JNIEnv* env = Env(state);
    if (env == nullptr) return;
    const auto [init, method] = FindStatic(state, env, "com/corvane/network/kynetlib/CVInitJPI", "SetLibraryAddress",
                                           "(I)Lcom/corvane/network/CVJReturnType;");
    if (method == nullptr) return;
    SetAddressExport setAddress = PrepareSetAddress(state, env, init, method);
    if (setAddress == nullptr) return;
    AgainstC(
        state, kBatch,
        EachFromC([&] {
            jobject result = env->CallStaticObjectMethod(init, method, kAddress);
            if (result == nullptr) {
                Failed(state, env, "SetLibraryAddress");
                return false;
            }
            env->DeleteLocalRef(result);
            return true;
        }),
        [&] { benchmark::DoNotOptimize(setAddress(static_cast<uint32_t>(kAddress))); });
    env->DeleteLocalRef(init);
}
BENCHMARK(BM_CheapCallOverC_SetLibraryAddress)->UseManualTime()->Unit(benchmark::kNanosecond);

void BM_CheapCallOverC_TranslateReturnCode(benchmark::State& state)
{
    JNIEnv* env = Env(state);
    if (env == nullptr) return;
    const auto [translate, method] =
        FindStatic(state, env, kTranslateClass, "CVTranslateReturnCode", "(I)Ljava/lang/String;");
    if (method == nullptr) return;
    auto* name = reinterpret_cast<TranslateExport>(Export("CVTranslateReturnType"));
    if (name == nullptr) return state.SkipWithError("no CVTranslateReturnType export");
    char text[256];
    AgainstC(
        state, kBatch,
        EachFromC([&] {
            auto result = static_cast<jstring>(env->CallStaticObjectMethod(translate, method, kBadValue));
            if (result == nullptr) {
                Failed(state, env, "CVTranslateReturnCode");
                return false;
            }
            env->DeleteLocalRef(result);
            return true;
        }),
        [&] {
            name(static_cast<uint32_t>(kBadValue), text, static_cast<uint16_t>(sizeof text));
            benchmark::DoNotOptimize(text);
        });
    env->DeleteLocalRef(translate);
}
BENCHMARK(BM_CheapCallOverC_TranslateReturnCode)->UseManualTime()->Unit(benchmark::kNanosecond);

constexpr const char* kCheapCallsClass = "CheapCalls";

void BM_CheapCallFromJava_SetLibraryAddress(benchmark::State& state)
{
    JNIEnv* env = Env(state);
    if (env == nullptr) return;
    const auto [init, method] = FindStatic(state, env, "com/corvane/network/kynetlib/CVInitJPI", "SetLibraryAddress",
                                           "(I)Lcom/corvane/network/CVJReturnType;");
    if (method == nullptr) return;
    const auto [loops, loop] = FindStatic(state, env, kCheapCallsClass, "setLibraryAddress", "(II)I");
    if (loop == nullptr) return;
    SetAddressExport setAddress = PrepareSetAddress(state, env, init, method);
    if (setAddress == nullptr) return;
    auto jniBatch = [&] {
        const jint failed = env->CallStaticIntMethod(loops, loop, kAddress, kJavaBatch);
        if (Failed(state, env, "CheapCalls.setLibraryAddress")) return false;
        if (failed != 0) {
            state.SkipWithError("SetLibraryAddress did not succeed");
            return false;
        }
        return true;
    };
    static bool warm = false;
    if (WarmUp(warm, jniBatch))
        AgainstC(state, kJavaBatch, jniBatch,
                 [&] { benchmark::DoNotOptimize(setAddress(static_cast<uint32_t>(kAddress))); });
    env->DeleteLocalRef(init);
    env->DeleteLocalRef(loops);
}
BENCHMARK(BM_CheapCallFromJava_SetLibraryAddress)->UseManualTime()->Unit(benchmark::kNanosecond);

void BM_CheapCallFromJava_TranslateReturnCode(benchmark::State& state)
{
    JNIEnv* env = Env(state);
    if (env == nullptr) return;
    const auto [loops, loop] = FindStatic(state, env, kCheapCallsClass, "translateReturnCode", "(II)I");
    if (loop == nullptr) return;
    auto* name = reinterpret_cast<TranslateExport>(Export("CVTranslateReturnType"));
    if (name == nullptr) return state.SkipWithError("no CVTranslateReturnType export");
    char text[256];
    auto jniBatch = [&] {
        const jint length = env->CallStaticIntMethod(loops, loop, kBadValue, kJavaBatch);
        if (Failed(state, env, "CheapCalls.translateReturnCode")) return false;
        if (length <= 0) {
            state.SkipWithError("CVTranslateReturnCode gave no names");
            return false;
        }
        return true;
    };
    static bool warm = false;
    if (WarmUp(warm, jniBatch))
        AgainstC(state, kJavaBatch, jniBatch, [&] {
            name(static_cast<uint32_t>(kBadValue), text, static_cast<uint16_t>(sizeof text));
            benchmark::DoNotOptimize(text);
        });
    env->DeleteLocalRef(loops);
}
BENCHMARK(BM_CheapCallFromJava_TranslateReturnCode)->UseManualTime()->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
