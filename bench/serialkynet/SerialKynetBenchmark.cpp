// A read of every register of one Wirelyn board that its enclosure addresses
// on a connector (five signal-processing gets) through the serial network
// link, the System object and the protocol library, against a simulated node
// whose line is paced at 115200 baud, 10 bits a byte, beside the time the
// bytes counted on the line during the same read take on the wire. Counters:
// ratio and ratio_mean = the median and mean of wire time / measured time per
// read of all five (1 at best); line_bytes = bytes on the line per read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "PtySerialTransport.h"
#include "SimNode.h"
#include "netlink/SerialKynet.h"
#include "system/System.h"

namespace {

constexpr int32_t kEnclosure = 0x123456;
constexpr uint32_t kBaud = 115200;

// Source 6 of a Gristan enclosure: Red, Green and Blue skew, peak and gain.
struct Register {
    int32_t parameter;
    int16_t aspi;
};
constexpr Register kRegisters[] = {{0, 40}, {1, 41}, {2, 42}, {3, 40}, {4, 40}};

void BM_SerialKynetReadAllPaced(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    ky::simnode::PtySerialTransport line;
    line.SetPace(kBaud);
    ky::simnode::SimNode node(line, kEnclosure);
    node.SetIdentity('E', "videoCage");
    ::setenv("CORVANE_COM9", line.SlavePath().c_str(), 1);
    auto system = std::make_shared<corvane::System>(
        std::make_shared<corvane::KynetExports>(std::string(TINDREL_BIN_DIR) + "/libKynetLib_Tdl.so"));
    tdl::SerialKynet::Hooks hooks;
    corvane::CVCommMethod com9;
    com9.settingType = corvane::CVCommSetting_SerialPort;
    com9.comID = 9;
    com9.baud = corvane::CVControlBaudRate_9600;
    com9.keepLinkOpen = true;
    hooks.settings = com9;
    tdl::SerialKynet link(system, hooks);
    int32_t id = kEnclosure, vendor = tdl::SerialKynet::kVendorID;
    if (!link.connect(id, vendor)) return state.SkipWithError("the simulated enclosure does not answer");
    auto lineBytes = [&] { return line.BytesReceived() + line.BytesSent(); };
    uint64_t failures = 0;
    uint64_t bytes = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const uint64_t before = lineBytes();
        const auto start = Clock::now();
        for (const Register& r : kRegisters) {
            int32_t processor = 0x0A00, parameter = r.parameter;
            int16_t count = 1, connector = r.aspi;
            if (link.ReadFrom(processor, parameter, count, connector).size() != 1) ++failures;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const uint64_t crossed = lineBytes() - before;
        bytes += crossed;
        ratios.push_back(static_cast<double>(crossed) * 10.0 / kBaud / seconds);
    }
    const double iterations = static_cast<double>(std::max<size_t>(ratios.size(), 1));
    const double reads = static_cast<double>(state.iterations()) * std::size(kRegisters);
    state.counters["reads_per_s"] = benchmark::Counter(reads, benchmark::Counter::kIsRate);
    state.counters["line_bytes"] = static_cast<double>(bytes) / iterations;
    state.counters["ratio"] = benchrun::Median(ratios);
    state.counters["ratio_mean"] = benchrun::Mean(ratios);
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_SerialKynetReadAllPaced)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(benchrun::MinTime(3.0));

} // namespace

BENCHMARK_MAIN();
