// Discovery of a simulated system: a live zone answering from a simulated
// system of enclosures, controllers and virtual matrices (cache filled by one
// device query and the heartbeats, then nodes, VMs and local presets), and a
// configuration-file zone importing its Vorm file.
#include "FakeSystem.h"
#include "model/zones/CVDiscover.h"
#include "model/zones/ZoneRegistry.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace ky;
using namespace ky::test;

namespace {

// Keys run from 0x100 upward, so 4 enclosures occupy 0x100 to 0x103. Every node lists the same VM
// numbers, 1 to vmCount, and the second loop defines each of those once.
void FillLargeSystem(FakeSystem& system, int enclosures, int vmCount)
{
    for (int e = 0; e < enclosures; ++e) {
        DeviceIdentity id;
        id.deviceClass = 1;
        id.family = 1;
        id.letter = 'G';
        id.version[0] = 2;
        SimNodeEntry node{2, id, {}, {0xA0, 0xB0}, "Enclosure"};
        for (int v = 1; v <= vmCount; ++v) node.vms.push_back(uint16_t(v));
        system.nodes[0x100u + uint32_t(e)] = node;
    }
    for (int v = 1; v <= vmCount; ++v) {
        // 0x100 is the key of the first enclosure, so that node exists whenever enclosures is at
        // least 1.
        SimVm vm{64, 64, 0x100, "vm", "Virtual matrix", {}, {}, {}};
        // Presets take keys 0 to 15, the same range that BM_LiveDiscovery reads back.
        for (uint16_t p = 0; p < 16; ++p) vm.presets[p] = {{p, p, uint16_t(p + 1), 0}, "preset", "Preset"};
        system.vms[uint16_t(v)] = vm;
    }
}

void BM_LiveDiscovery(benchmark::State& state)
{
    FakeBackEnds fakes;
    FillLargeSystem(fakes.system, int(state.range(0)), 8);
    for (auto _ : state) {
        // The registry is shared by the whole process, so each pass resets it and installs the
        // back ends again before it creates its zone. This set-up is inside the timed loop.
        ZoneRegistry::Instance().Reset();
        ZoneRegistry::Instance().SetBackEnds(&fakes.link, &fakes.system);
        uint32_t handle = ZoneRegistry::Instance().CreateZone(DriverSettings(1, 1), "sp1", true);
        CVDiscover discover(&handle, 1);
        std::map<uint32_t, CVNode> nodes;
        discover.DiscoverNodes(nodes, 20, true);
        std::vector<uint16_t> vms;
        discover.GetVMNumbers(vms);
        for (uint16_t vm : vms) {
            CVVirtualMatrix record;
            uint32_t owner = 0;
            discover.GetVMDefinition(vm, record, owner, 300);
            // With the 8 VMs set up above, one pass makes 8 x 16 = 128 preset reads.
            for (uint16_t lp = 0; lp < 16; ++lp) {
                CVLocalPreset preset;
                discover.GetSingleLP(vm, lp, preset);
            }
        }
        benchmark::DoNotOptimize(nodes.size());
    }
    // Items are enclosures, not VMs or presets: Arg(32) counts 32 per pass.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LiveDiscovery)->Arg(4)->Arg(32);

void BM_FileDiscovery(benchmark::State& state)
{
    FakeBackEnds fakes;
    const std::string path = std::string(TINDREL_TESTDATA_DIR) + "/zones/small_system.vorm";
    // The zone is created once, outside the timed loop; each pass makes a new CVDiscover on the
    // same handle.
    uint32_t handle = ZoneRegistry::Instance().CreateZone(path, path);
    for (auto _ : state) {
        CVDiscover discover(&handle, 1);
        std::map<uint32_t, CVNode> nodes;
        discover.DiscoverNodes(nodes, 20, true);
        std::vector<uint16_t> vms;
        discover.GetVMNumbers(vms);
        benchmark::DoNotOptimize(vms.size());
    }
}
BENCHMARK(BM_FileDiscovery);

} // namespace
BENCHMARK_MAIN();
