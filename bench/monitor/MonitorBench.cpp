// Notifications per second: packets injected at the bottom of the chain
// (scripted link), through the router and the socket of a group address, the
// zone monitor's translator (decode on RxWorker, delivery on TxWorker), to a
// registered C callback. Also the decoder alone, per packet.
#include "model/monitor/ZoneMonitor.h"
#include "model/monitor/tests/DecodeHelpers.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ky;
using namespace ky::test;

namespace {

std::atomic<int64_t> delivered{0};

bool Count(const CVAsyncData*)
{
    delivered.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void BM_InjectedPacketToCallback(benchmark::State& state)
{
    ScriptedLink link;
    ScriptedMediator mediator{&link};
    KynetSocketManager manager{0x00FFDFFA, &mediator};
    ZoneMonitor monitor(kGroup3, &Count, &manager);
    monitor.Activate();
    const Bytes packet = ProductEvent(4, {4, 0, 1, 0, 5, 0, 2, 0, 6, 0, 3, 0, 7, 0, 4, 0, 8});
    const int64_t batch = state.range(0);
    for (auto _ : state) {
        const int64_t target = delivered.load() + batch;
        for (int64_t i = 0; i < batch; ++i) link.Inject(packet);
        while (delivered.load() < target) std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["notifications/s"] =
        benchmark::Counter(double(state.iterations() * batch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InjectedPacketToCallback)->Arg(1)->Arg(256)->UseRealTime();

void BM_DecodeOnePacket(benchmark::State& state)
{
    AsyncRecordDecoder decoder;
    const Bytes packet = ProductEvent(4, {4, 0, 1, 0, 5, 0, 2, 0, 6, 0, 3, 0, 7, 0, 4, 0, 8});
    for (auto _ : state) {
        AsyncRecordPtr r = decoder.Decode(packet.data(), packet.size());
        benchmark::DoNotOptimize(r.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeOnePacket);

} // namespace

BENCHMARK_MAIN();
