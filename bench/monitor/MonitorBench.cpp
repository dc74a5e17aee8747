// Notifications per second: packets injected at the bottom of the chain
// (scripted link), through the router and the socket of a group address, the
// zone monitor's translator (decode on RxWorker, delivery on TxWorker), to a
// registered C callback. Also the decoder alone, per packet, and the heap an
// update costs while it waits behind a C callback that does not return.
#include "model/monitor/RecordBacklog.h"
#include "model/monitor/ZoneMonitor.h"
#include "model/monitor/tests/DecodeHelpers.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// A C callback that holds its first record until let go.
struct Holder {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = true;
    bool inside = false;
    int64_t calls = 0;
};
Holder holder;

bool Hold(const CVAsyncData*)
{
    std::unique_lock<std::mutex> hold(holder.mutex);
    ++holder.calls;
    holder.inside = true;
    holder.changed.notify_all();
    holder.changed.wait(hold, [] { return !holder.holding; });
    return true;
}

long HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

// Bytes of heap per update behind: the callback holds the first update while
// range(0) more arrive; the heap in use grows by what they cost while they
// wait (what a client sizes its memory limit by).
void BM_BytesPerUpdateBehind(benchmark::State& state)
{
    const int64_t behind = state.range(0);
    const Bytes packet = ProductEvent(4, {4, 0, 1, 0, 5, 0, 2, 0, 6, 0, 3, 0, 7, 0, 4, 0, 8});
    double bytes = 0;
    for (auto _ : state) {
        ScriptedLink link;
        ScriptedMediator mediator{&link};
        KynetSocketManager manager{0x00FFDFFA, &mediator};
        ZoneMonitor monitor(kGroup3, &Hold, &manager);
        monitor.Activate();
        {
            std::lock_guard<std::mutex> hold(holder.mutex);
            holder.holding = true;
            holder.inside = false;
            holder.calls = 0;
        }
        link.Inject(packet);
        {
            std::unique_lock<std::mutex> hold(holder.mutex);
            holder.changed.wait(hold, [] { return holder.inside; });
        }
        const long before = HeapInUse();
        for (int64_t i = 0; i < behind; ++i) link.Inject(packet);
        // Whatever the workers would decode ahead is decoded by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        bytes = double(HeapInUse() - before) / double(behind);
        {
            std::lock_guard<std::mutex> hold(holder.mutex);
            holder.holding = false;
        }
        holder.changed.notify_all();
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(holder.mutex);
                if (holder.calls >= behind + 1) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        monitor.Deactivate();
    }
    state.counters["bytes/update behind"] = bytes;
}
BENCHMARK(BM_BytesPerUpdateBehind)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bytes of heap per decoded record waiting in a RecordBacklog (a compact
// copy of a status update of four sources and four destinations): what an update
// costs behind the zone model's status callback (the dispatch centre's queue)
// and behind the Java monitor given with a zone's model (its bridge's queue).
void BM_BytesPerRecordCopyBehind(benchmark::State& state)
{
    const int64_t behind = state.range(0);
    AsyncRecordDecoder decoder;
    const AsyncRecordPtr record =
        DecodeOne(decoder, ProductEvent(4, {4, 0, 1, 0, 5, 0, 2, 0, 6, 0, 3, 0, 7, 0, 4, 0, 8}));
    double bytes = 0;
    for (auto _ : state) {
        RecordBacklog backlog("bench");
        const long before = HeapInUse();
        for (int64_t i = 0; i < behind; ++i) backlog.PushCopy(*record);
        bytes = double(HeapInUse() - before) / double(behind);
        backlog.Clear();
    }
    state.counters["bytes/update behind"] = bytes;
}
BENCHMARK(BM_BytesPerRecordCopyBehind)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
