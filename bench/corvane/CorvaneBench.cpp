// Signal-processing set round trips over a pseudo-terminal against the
// simulated node, beside the bound the bytes on the wire set at 9600 and
// 115200 baud (a pseudo-terminal does not pace its bytes, so the measured
// rate shows the stack's own cost); the same set over a line whose node end
// paces both directions at 115200 baud, 10 bits a byte, beside the time the
// bytes counted on the line during each set take on the wire (ratio and
// ratio_mean: the median and mean of wire time / measured time, 1 at best);
// and switch request round trips over the
// scripted link, whose peer acknowledges from the link's own thread (the
// session, socket, router and hand-over cost without any driver).
#include "BenchRun.h"
#include "KynetCorvaneSession.h"
#include "SerialTestRig.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/SerialFrameFormat.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr uint32_t kNode = 0x00000105;

// Bytes on the wire for one set of `valueBytes` bytes: the framed request
// (16-byte header, command, command set, 8-byte parameter header, the value)
// and the framed 16-byte acknowledgement. 10 bits per byte (8N1).
double WireRoundTripsPerSecond(uint32_t baud, uint32_t valueBytes) {
    const double request = 4 + 16 + 2 + 8 + valueBytes;
    const double ack = 4 + 16;
    return baud / 10.0 / (request + ack);
}

void BM_SigProcSetRoundTrip(benchmark::State& state) {
    const uint32_t valueBytes = static_cast<uint32_t>(state.range(0));
    ky::simnode::SerialTestRig rig(kNode);
    ky::KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(2000);
    uint8_t value[64] = {0x12, 0x34};
    uint64_t failures = 0;
    for (auto _ : state) {
        if (session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, static_cast<uint8_t>(valueBytes),
                                                          value) != ky::rc::Success)
            ++failures;
    }
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
    state.counters["wire_bound_9600"] = WireRoundTripsPerSecond(9600, valueBytes);
    state.counters["wire_bound_115200"] = WireRoundTripsPerSecond(115200, valueBytes);
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_SigProcSetRoundTrip)->Arg(2)->Arg(31)->UseRealTime()->MinTime(benchrun::MinTime(2.0));

void BM_PacedSerialSigProcSet(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr uint32_t kBaud = 115200;
    const uint32_t valueBytes = static_cast<uint32_t>(state.range(0));
    ky::simnode::SerialTestRig rig(kNode, kBaud);
    rig.line.SetPace(kBaud);
    ky::KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(2000);
    uint8_t value[64] = {0x12, 0x34};
    auto set = [&] {
        return session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, static_cast<uint8_t>(valueBytes),
                                                             value);
    };
    auto lineBytes = [&] { return rig.line.BytesReceived() + rig.line.BytesSent(); };
    set();  // the link is open and the line idle before the first timed set
    // Each set is timed beside the wire time of the bytes that crossed the
    // line during it, both directions, 10 bits a byte.
    std::vector<double> times;
    std::vector<double> ratios;
    uint64_t failures = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        const uint64_t before = lineBytes();
        const auto start = Clock::now();
        if (set() != ky::rc::Success) ++failures;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const uint64_t crossed = lineBytes() - before;
        bytes += crossed;
        times.push_back(seconds);
        ratios.push_back(static_cast<double>(crossed) * 10.0 / kBaud / seconds);
        state.SetIterationTime(seconds);
    }
    const double iterations = static_cast<double>(std::max<size_t>(times.size(), 1));
    state.counters["p50_ms"] = benchrun::Median(times) * 1000.0;
    state.counters["wire_ms"] = static_cast<double>(bytes) / iterations * 10.0 / kBaud * 1000.0;
    state.counters["line_bytes"] = static_cast<double>(bytes) / iterations;
    state.counters["ratio"] = benchrun::Median(ratios);
    state.counters["ratio_mean"] = benchrun::Mean(ratios);
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_PacedSerialSigProcSet)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(benchrun::MinTime(2.0));

}  // namespace

// One switch request of `entries` inputs and outputs (1 input, the rest
// outputs) to a virtual matrix, acknowledged by the scripted peer.
void BM_SwitchRoundTripScriptedLink(benchmark::State& state) {
    const uint16_t entries = static_cast<uint16_t>(state.range(0));
    ky::test::ScriptedLink link;
    ky::test::ScriptedMediator mediator{&link};
    ky::KynetSocketManager manager{0x00FFDFFA, &mediator};
    link.SetResponder([](const ky::test::Bytes& r) {
        // The acknowledgement: kind 1, service 0x20, the request's target.
        ky::test::Bytes ack{0x40, 0x80, 0x00, 0x00, 0x03, 0x00, 0xFF, 0xDF, 0xFA, 0x01, 0x20, 0x01};
        ack.insert(ack.end(), r.begin() + 12, r.begin() + 16);
        return std::vector<ky::test::Bytes>{ack};
    });
    ky::KynetCorvaneSession session(0x80000003, 0, &manager);
    session.SetReplyTimeout(2000);
    std::vector<uint16_t> outputs(entries - 1u);
    for (uint16_t i = 0; i < outputs.size(); ++i) outputs[i] = i;
    const uint16_t input = 1;
    uint64_t failures = 0;
    for (auto _ : state) {
        if (session.TxSwitchRequest(&input, 1, outputs.data(), static_cast<uint16_t>(outputs.size())) !=
            ky::rc::Success)
            ++failures;
    }
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
    state.counters["failures"] = static_cast<double>(failures);
    link.SetResponder(nullptr);
}
BENCHMARK(BM_SwitchRoundTripScriptedLink)->Arg(2)->Arg(32)->UseRealTime()->MinTime(benchrun::MinTime(1.0));

BENCHMARK_MAIN();
