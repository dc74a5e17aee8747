// The program's own cost of one register write and one register read through
// HIDDevice, with the bus replaced by the fake board (which answers at once),
// with the packet log off and on (into memory).
#include <benchmark/benchmark.h>

#include <sstream>

#include "hid/FakeHidTransport.h"
#include "devices/hid/HIDDevice.h"
#include "devices/packetlog/PacketLogging.h"

namespace {

// Measures single register writes and reads against a fake board, each with the packet log off and
// on. Every run builds a Rig, which adds the board before the device connects with the same vendor
// and product numbers, then fills the register both benchmarks use. The order of the members
// matters, since board and device are both initialised from transport.
struct Rig {
    Rig() : transport(std::make_shared<plat::FakeHidTransport>()), board(transport->AddBoard("/dev/hidraw0", 0x7A31, 0x42)),
            device(transport) {
        int32_t product = 0x42, vendor = 0x7A31;
        device.connect(product, vendor);
        board.SetRegister(1, 0x10, {0x2A, 0x01});
    }
    std::shared_ptr<plat::FakeHidTransport> transport;
    plat::FakeHidBoard& board;
    tdl::HIDDevice device;
};

void SetLog(bool on) {
    // Each switch to on starts with a new, empty stream.
    tdl::PacketLogging::SetPacketLog(on ? std::make_shared<std::ostringstream>() : nullptr);
}

void BM_RegisterWrite(benchmark::State& state) {
    Rig rig;
    SetLog(state.range(0) != 0);
    int32_t processor = 1, parameter = 0x10;
    int16_t connector = -1;
    std::vector<uint8_t> data{0x2A, 0x01};
    for (auto _ : state) {
        rig.device.WriteTo(processor, parameter, data, 2, connector);
        if (state.iterations() % 1024 == 0) rig.board.ClearRecords();
        if (state.range(0) != 0 && state.iterations() % 1024 == 0) SetLog(true);
    }
    // The log is set on the class, not on the rig, so it would outlast this benchmark.
    SetLog(false);
}
BENCHMARK(BM_RegisterWrite)->Arg(0)->Arg(1)->ArgName("log");

void BM_RegisterRead(benchmark::State& state) {
    Rig rig;
    SetLog(state.range(0) != 0);
    int32_t processor = 1, parameter = 0x10;
    int16_t connector = -1;
    for (auto _ : state) {
        // Set afresh for each read, so whatever ReadFrom leaves in it cannot change the next
        // request.
        int16_t count = 2;
        benchmark::DoNotOptimize(rig.device.ReadFrom(processor, parameter, count, connector));
        if (state.iterations() % 1024 == 0) rig.board.ClearRecords();
        if (state.range(0) != 0 && state.iterations() % 1024 == 0) SetLog(true);
    }
    SetLog(false);
}
BENCHMARK(BM_RegisterRead)->Arg(0)->Arg(1)->ArgName("log");

} // namespace

BENCHMARK_MAIN();
