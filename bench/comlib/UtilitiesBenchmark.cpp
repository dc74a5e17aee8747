// Cost of the product-type conversions and of one System.Version call (the
// start-up dependency check makes one).
#include <benchmark/benchmark.h>

#include "system/System.h"
#include "utilities/Utilities.h"

namespace {

void BM_ProductTypeToString(benchmark::State& state) {
    corvane::Utilities utilities;
    int32_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(utilities.CVProductTypeToString(static_cast<corvane::CVProductType>(value)));
        value = (value + 1) % 26; // includes the unrecognised value 25
    }
}
BENCHMARK(BM_ProductTypeToString);

void BM_StringToProductType(benchmark::State& state) {
    corvane::Utilities utilities;
    const std::string texts[] = {"CVProductType_Sorvik", "CVProductType_SorvikD", "no such type"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(utilities.StringToCVProductType(texts[i]));
        i = (i + 1) % 3;
    }
}
BENCHMARK(BM_StringToProductType);

void BM_SystemVersion(benchmark::State& state) {
    for (auto _ : state) {
        corvane::System system; // a new object per call, as the dependency check does
        benchmark::DoNotOptimize(system.Version());
    }
}
BENCHMARK(BM_SystemVersion);

} // namespace

BENCHMARK_MAIN();
