// Cost of System's late-bound table on the main road: 10k ConfigSigProcParam
// calls by name against a recording protocol library, next to 10k early-bound
// calls and 10k direct calls of the export, in one run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <memory>
#include <string>

#include "com/ComValue.h"
#include "system/System.h"

namespace {

// Times the same parameter call made three ways: by name through Invoke, as a C++ member function,
// and straight through the export's function pointer. The first two go through a System built on
// the stub library and the third leaves System out, so the steps between the figures show the cost
// of late binding and of System itself. Each run loads the library through Stub, whose reset is
// called before every batch, and one iteration is a batch of kCalls calls.
constexpr int kCalls = 10000;

struct Stub {
    Stub() : handle(dlopen((std::string(TINDREL_BIN_DIR) + "/libstub_kynet.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
        // Both pointers keep their null initialisers when the load fails, which is how the
        // benchmarks notice a missing library.
        if (handle == nullptr) return;
        reset = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "StubReset"));
        set = reinterpret_cast<corvane::kynet::SetSigProcParam*>(dlsym(handle, corvane::kynet::kSetSigProcParam));
    }
    ~Stub() {
        if (handle != nullptr) dlclose(handle);
    }
    void* handle;
    void (*reset)(const char*) = nullptr;
    corvane::kynet::SetSigProcParam* set = nullptr;
};

std::unique_ptr<corvane::System> OpenSystem() {
    auto system = std::make_unique<corvane::System>(
        std::make_shared<corvane::KynetExports>(std::string(TINDREL_BIN_DIR) + "/libstub_kynet.so"));
    system->OpenSerialZone(1);
    return system;
}

// The stub keeps a log of every call; empty it outside the timing.
void Restart(benchmark::State& state, Stub& stub) {
    // Without the reset, three iterations would leave 30000 calls in the log. Pausing once per
    // batch keeps the timer's own cost small.
    state.PauseTiming();
    stub.reset("1.5.19");
    state.ResumeTiming();
}

void BM_ConfigSigProcParamLateBound(benchmark::State& state) {
    Stub stub;
    if (stub.reset == nullptr) return state.SkipWithError("stub library missing");
    auto system = OpenSystem();
    // Built once before the loop, so making the values is not part of the measured time.
    const plat::ComValue args[] = {plat::ComValue(int32_t{0x10}), plat::ComValue(int16_t{0}),
                                   plat::ComValue(int32_t{1}),    plat::ComValue(int32_t{2}),
                                   plat::ComValue(int32_t{3}),    plat::ComValue(int32_t{0x1234})};
    for (auto _ : state) {
        Restart(state, stub);
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(system->Invoke("ConfigSigProcParam", args));
    }
    // Makes the item rate count calls instead of batches: a batch of 5 ms gives 2 million items
    // per second.
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ConfigSigProcParamLateBound)->Unit(benchmark::kMillisecond);

void BM_ConfigSigProcParamEarlyBound(benchmark::State& state) {
    Stub stub;
    if (stub.reset == nullptr) return state.SkipWithError("stub library missing");
    auto system = OpenSystem();
    for (auto _ : state) {
        Restart(state, stub);
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(system->ConfigSigProcParam(0x10, 0, 1, 2, 3, 0x1234));
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ConfigSigProcParamEarlyBound)->Unit(benchmark::kMillisecond);

void BM_ConfigSigProcParamDirectExport(benchmark::State& state) {
    Stub stub;
    if (stub.set == nullptr) return state.SkipWithError("stub library missing");
    uint32_t zone = 0x1000;
    // 0x1234 with its low byte first, the value the other two benchmarks pass as a number.
    const uint8_t bytes[2] = {0x34, 0x12};
    for (auto _ : state) {
        Restart(state, stub);
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(stub.set(&zone, 0x10, 0, 1, 2, 3, 1, 2, bytes));
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ConfigSigProcParamDirectExport)->Unit(benchmark::kMillisecond);

} // namespace
