// The cost of the C interface: a signal-processing set through the exports
// (discovery object, gate and session per call, library loaded with dlopen)
// next to the same set on one session made directly, each against its own
// simulated node program on a pseudo-terminal; and opening and destroying
// zones through the exports.
#include "ClientTestSupport.h"
#include "SerialTestRig.h"
#include "SimNodeProcess.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/diag/ResultCode.h"
#include "stack/session/corvane/KynetCorvaneSession.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using client::Lib;
using client::SerialMethod;

// Times a two-byte signal-processing set by two routes, and the opening and destroying of a serial
// zone and a file zone. Both set benchmarks pass the same arguments, so the gap between their
// round-trip rates shows what the exports add to a bare session. Each serial benchmark first
// builds a Node, which starts the peer process and publishes its terminal in the environment, and
// then opens its zone or session on that port. Calls that fail inside the timed loops are counted
// and do not stop the run, so a rate is only meaningful beside a failures counter of 0.
constexpr uint32_t kNode = 0x00123456;
constexpr uint32_t kSuccess = 0xFF000000;
// The port picks the environment variable: 53 is announced as CORVANE_COM53 and 54 as
// CORVANE_COM54, so the two routes do not share a mapping.
constexpr uint8_t kExportsPort = 53;
constexpr uint8_t kDirectPort = 54;
const std::string kVorm = std::string(TINDREL_TESTDATA_DIR) + "/zones/small_system.vorm";

// A node program on a pseudo-terminal, mapped as COM<port>; a node that
// does not end cleanly (a crash, a sanitizer's report) is the benchmark's
// error.
class Node {
public:
    // The digits 123456 must stay in step with kNode, the address the sets go to. A benchmark may
    // run several times, each with a new process, so setenv has to overwrite the earlier path.
    Node(benchmark::State& state, uint8_t port)
        : state_(state), process_(KYNET_SIMNODE_PROGRAM, std::vector<std::string>{"--serial", "--address", "123456"})
    {
        ::setenv(("CORVANE_COM" + std::to_string(port)).c_str(), process_.Where().c_str(), 1);
    }
    ~Node()
    {
        // Runs on an early return too, so a bad exit is reported even when the timings looked
        // good.
        if (process_.Stop() != 0)
            state_.SkipWithError("the simulated node did not end cleanly");
    }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

private:
    benchmark::State& state_;
    ky::simnode::SimNodeProcess process_;
};

void SetThroughExports(benchmark::State& state)
{
    Node node(state, kExportsPort);
    CVCommMethod method = SerialMethod(kExportsPort);
    uint32_t zone = 0;
    if (Lib().CVInitZone(&method, nullptr, nullptr, &zone) != kSuccess) {
        state.SkipWithError("zone did not open");
        return;
    }
    const uint8_t value[2] = {0x12, 0x34};
    uint64_t failures = 0;
    for (auto _ : state)
        failures += Lib().CVSetSignalProcessingParameterRequest(&zone, kNode, 1, 2, 0x10, 0x20, 1, 2, value) != kSuccess;
    // kIsRate divides the count by the elapsed time, which is wall time under UseRealTime: 3000
    // sets in 2 s show as 1500.
    state.counters["round_trips_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = double(failures);
    Lib().CVCommDestroy(&zone);
}

void SetOnASession(benchmark::State& state)
{
    // Declared first and so destroyed last: the session, manager and mediator are gone before the
    // node is stopped.
    Node node(state, kDirectPort);
    ky::simnode::TestCommMediator mediator;
    ky::KynetSocketManager manager(ky::KynetSocketManager::kDefaultLibraryAddress, &mediator);
    ky::DriverSettings settings(1, kDirectPort);
    settings.SetBaud(115200);
    mediator.SetSettings(settings);
    ky::KynetCorvaneSession session(kNode, 0, &manager);
    const uint8_t value[2] = {0x12, 0x34};
    uint64_t failures = 0;
    for (auto _ : state)
        failures += session.TxSetSignalProcessingParameterRequest(1, 2, 0x10, 0x20, 1, 2, value) != ky::rc::Success;
    state.counters["round_trips_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = double(failures);
}

void SerialZoneChurn(benchmark::State& state)
{
    Node node(state, kExportsPort);
    CVCommMethod method = SerialMethod(kExportsPort);
    uint64_t failures = 0;
    // The destroy is called even after a failed open, so one iteration can add 2 to failures.
    for (auto _ : state) {
        uint32_t zone = 0;
        failures += Lib().CVInitZone(&method, nullptr, nullptr, &zone) != kSuccess;
        failures += Lib().CVCommDestroy(&zone) != kSuccess;
    }
    state.counters["zones_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = double(failures);
}

void FileZoneChurn(benchmark::State& state)
{
    CVCommMethod method{};
    // The other fields stay zero. kVorm has static storage, so the pointer holds for the whole
    // run.
    method.utilityString = kVorm.c_str();
    uint64_t failures = 0;
    for (auto _ : state) {
        uint32_t zone = 0;
        failures += Lib().CVInitZone(&method, nullptr, nullptr, &zone) != kSuccess;
        failures += Lib().CVCommDestroy(&zone) != kSuccess;
    }
    state.counters["zones_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = double(failures);
}

} // namespace

// The replies come from another process, whose work this process's CPU time would leave out.
BENCHMARK(SetThroughExports)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SetOnASession)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SerialZoneChurn)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(FileZoneChurn)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
