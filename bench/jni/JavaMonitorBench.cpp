// The heap an update costs while it waits behind a Java monitor's handler
// that does not return: packets injected at the bottom of the chain
// (scripted link), through the router and the socket of a group address,
// the zone monitor's translator, to the monitor's bridge, whose worker hands
// them to a Java monitor in a VM created in this process (JNI checks off).
// The handler holds the first update while range(0) more arrive; the
// process's heap in use grows by what they cost while they wait (what a
// Java client sizes its memory limit by; the bridge makes no Java object for
// an update before its turn, so the Java heap does not grow with them).
#include "InProcessJvm.h"
#include "JPIAsyncUpdateBridge.h"
#include "JpiMembers.h"
#include "model/monitor/ZoneMonitor.h"
#include "model/monitor/tests/DecodeHelpers.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <string>
#include <thread>

using namespace ky;
using namespace ky::test;

namespace {

long HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

// The heap in use once it has stopped growing (two readings 100 ms apart
// within 1 KB of each other; 10 s at most).
long SettledHeap()
{
    long last = HeapInUse();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long now = HeapInUse();
        if (now - last < 1024) return now;
        last = now;
    }
    return last;
}

// A new HeldMonitor (a local reference), or null with the benchmark skipped.
jobject NewHeldMonitor(benchmark::State& state, JNIEnv* env)
{
    jclass type = env->FindClass("HeldMonitor");
    jmethodID init = type != nullptr ? env->GetMethodID(type, "<init>", "(I)V") : nullptr;
    jobject monitor = init != nullptr ? env->NewObject(type, init, jint(7)) : nullptr;
    if (monitor == nullptr || env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        state.SkipWithError("HeldMonitor could not be made");
        return nullptr;
    }
    return monitor;
}

bool AwaitCalls(JNIEnv* env, jobject monitor, int64_t n)
{
    jclass type = env->GetObjectClass(monitor);
    jmethodID await = env->GetMethodID(type, "awaitCalls", "(JJ)Z");
    return env->CallBooleanMethod(monitor, await, jlong(n), jlong(600000)) == JNI_TRUE;
}

void Release(JNIEnv* env, jobject monitor)
{
    jclass type = env->GetObjectClass(monitor);
    env->CallVoidMethod(monitor, env->GetMethodID(type, "release", "()V"));
}

void BM_JavaBytesPerUpdateBehind(benchmark::State& state)
{
    InProcessJvm& jvm =
        InProcessJvm::Start(std::string(KYNETLIB_JAR) + ":" + HELD_MONITOR_JAR, KYNET_LIBRARY_FOLDER, false);
    if (jvm.Failed()) {
        state.SkipWithError(jvm.Failure().c_str());
        return;
    }
    JNIEnv* env = jvm.Env();
    // As the library does when the VM loads it (this copy of the bridge is
    // linked into the benchmark).
    if (!jpi::JpiMembers::Resolve(env)) {
        state.SkipWithError("the library's Java classes could not be resolved");
        return;
    }
    const int64_t behind = state.range(0);
    const Bytes packet = ProductEvent(4, {4, 0, 1, 0, 5, 0, 2, 0, 6, 0, 3, 0, 7, 0, 4, 0, 8});
    double bytes = 0;
    for (auto _ : state) {
        jobject monitor = NewHeldMonitor(state, env);
        if (monitor == nullptr) break;
        {
            JPIAsyncUpdateBridge bridge(jvm.Vm(), env->NewGlobalRef(monitor));
            ScriptedLink link;
            ScriptedMediator mediator{&link};
            KynetSocketManager manager{0x00FFDFFA, &mediator};
            ZoneMonitor zoneMonitor(kGroup3, &bridge, &manager);
            zoneMonitor.Activate();
            link.Inject(packet);
            AwaitCalls(env, monitor, 1);
            const long before = HeapInUse();
            for (int64_t i = 0; i < behind; ++i) link.Inject(packet);
            // Until the workers have decoded and queued all they would ahead.
            bytes = double(SettledHeap() - before) / double(behind);
            Release(env, monitor);
            if (!AwaitCalls(env, monitor, behind + 1)) state.SkipWithError("updates went missing");
            zoneMonitor.Deactivate();
            zoneMonitor.RemoveHandler(&bridge);
        }
        env->DeleteLocalRef(monitor);
    }
    jpi::JpiMembers::Release(env);
    state.counters["bytes/update behind"] = bytes;
}
BENCHMARK(BM_JavaBytesPerUpdateBehind)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
