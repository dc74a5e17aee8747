// A read of every register of one Wirelyn board that its enclosure addresses
// on a connector (five signal-processing gets) through the serial network
// link, the System object and the protocol library, against the simulated
// node program whose line is paced at 115200 baud, 10 bits a byte, beside
// the time the same bytes take on the wire (ratio = wire time / measured, 1
// at best).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "SimNodeProcess.h"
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

// One get on the wire: the framed request (4 frame bytes, 16-byte header,
// command and command set, 8-byte parameter header) and the framed reply
// (16-byte header, severity, code, length, the echoed parameter header and
// the value byte).
double WireSecondsPerRead() {
    const double request = 4 + 16 + 2 + 8;
    const double reply = 4 + 16 + 4 + 8 + 1;
    return (request + reply) * 10.0 / kBaud;
}

void BM_SerialKynetReadAllPaced(benchmark::State& state) {
    ky::simnode::SimNodeProcess node(KYNET_SIMNODE_PROGRAM,
                                     {"--serial", "--address", "123456", "--pace", std::to_string(kBaud)});
    node.Command("identity E videoCage");
    ::setenv("CORVANE_COM9", node.Where().c_str(), 1);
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
    uint64_t failures = 0;
    for (auto _ : state) {
        for (const Register& r : kRegisters) {
            int32_t processor = 0x0A00, parameter = r.parameter;
            int16_t count = 1, connector = r.aspi;
            if (link.ReadFrom(processor, parameter, count, connector).size() != 1) ++failures;
        }
    }
    const double reads = static_cast<double>(state.iterations()) * std::size(kRegisters);
    state.counters["reads_per_s"] = benchmark::Counter(reads, benchmark::Counter::kIsRate);
    state.counters["wire_bound_reads_per_s"] = 1.0 / WireSecondsPerRead();
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_SerialKynetReadAllPaced)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
