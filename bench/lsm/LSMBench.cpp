// Writing and reading the LSM file of a large generated model, and the
// routing derivation of received updates.
#include "FakeDiscovery.h"
#include "LCManager.h"
#include "LSMExporter.h"
#include "LSMInputHandler.h"
#include "LSMManager.h"
#include "LSM_ModelFactory.h"
#include "VMComponent.h"

#include "CVAsyncUpdate.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace ky;

// Times writing and reading an LSM file and deriving routes from an update or a preset. A factory
// turns a synthetic discovery, or a file, into VM components tied to a registry, and an exporter
// visits the participants and then the VMs to produce the text. The routing benchmarks give the
// manager a counting handler before feeding it changes. The registry has to exist before the
// manager that is built on it, which the member order here ensures.
struct Model {
    LCManager registry;
    LSMManager manager{registry};
    std::vector<uint32_t> participants;

    // vms VMs of `channels` inputs and outputs, `parts` aspis a channel and
    // `presets` local presets each.
    Model(uint16_t vms, uint16_t channels, uint16_t parts, uint16_t presets)
    {
        test::FakeDiscovery discovery;
        for (uint16_t v = 1; v <= vms; ++v)
            discovery.vms.push_back(test::MakeVM(v, channels, channels, parts, presets));
        LSM_ModelFactory factory;
        std::vector<VMComponent*> built;
        if (!factory.BuildModel(discovery, registry, built, participants))
            throw std::runtime_error(factory.GetLastError());
        for (VMComponent* vm : built)
            manager.AddVM(vm);
    }

    std::string Text() const
    {
        std::ostringstream out;
        LSMExporter exporter(out);
        exporter.VisitParticipants(participants);
        for (VMComponent* vm : manager.GetVMs())
            vm->Accept(exporter, false);
        exporter.Finish();
        return out.str();
    }
};

std::string ScratchPath()
{
    return (std::filesystem::temp_directory_path() / ("bench_lsm_" + std::to_string(::getpid()) + ".lsm")).string();
}

// 16 VMs of 256 inputs and 256 outputs, 4 aspis a channel, 32 presets each.
Model& Large()
{
    // Built on the first call and shared afterwards. Both file benchmarks call this before their
    // timed loop, so building the model is not measured.
    static Model model(16, 256, 4, 32);
    return model;
}

void BM_WriteLSMFile(benchmark::State& state)
{
    Model& model = Large();
    const std::string path = ScratchPath();
    size_t bytes = 0;
    for (auto _ : state) {
        std::ofstream out(path, std::ios::trunc);
        LSMExporter exporter(out);
        exporter.VisitParticipants(model.participants);
        for (VMComponent* vm : model.manager.GetVMs())
            vm->Accept(exporter, false);
        exporter.Finish();
        // Flushing inside the loop charges the buffered remainder to the write. The file was
        // truncated on opening, so the position afterwards is the size of one export.
        out.flush();
        bytes = static_cast<size_t>(out.tellp());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteLSMFile)->Unit(benchmark::kMillisecond);

void BM_ReadLSMFile(benchmark::State& state)
{
    const std::string text = Large().Text();
    const std::string path = ScratchPath();
    // The temporary stream closes at the end of this statement, so the text has left its buffer
    // before the first read.
    std::ofstream(path) << text;
    for (auto _ : state) {
        LCManager registry;
        LSM_ModelFactory factory;
        std::vector<VMComponent*> vms;
        std::vector<uint32_t> participants;
        if (!factory.BuildModel(path, registry, vms, participants))
            state.SkipWithError(factory.GetLastError().c_str());
        // No manager takes these VMs, so the loop frees them itself while the registry they were
        // built with still exists. The deletion counts towards the measured time.
        for (VMComponent* vm : vms)
            delete vm;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadLSMFile)->Unit(benchmark::kMillisecond);

class NullHandler : public IAsyncUpdateHandler {
public:
    size_t count = 0;
    void HandleAsyncData(const CVAsyncData*) override { ++count; }
};

// One received Change update routing one input to one output: aspi values,
// registry notification and the output's convergence test. The VM has
// state.range(0) channels of 4 aspis.
void BM_RouteChange(benchmark::State& state)
{
    const auto channels = static_cast<uint16_t>(state.range(0));
    Model model(1, channels, 4, 0);
    NullHandler sink;
    model.manager.SetDispatchHandler(&sink);
    LSMInputHandler input(model.manager);
    CVAsyncHeader header;
    CVAsyncUpdate update;
    update.updateType = 1;
    update.vm = 1;
    update.inputCount = update.outputCount = 1;
    // Holds pointers to the header and the update, so rewriting the update in the loop is enough
    // to change what the handler receives.
    CVAsyncData data{&header, &update, 0};
    uint16_t n = 0;
    for (auto _ : state) {
        update.inputs[0] = static_cast<uint16_t>(n % channels);
        // The factor 7 has no common divisor with 64 or 1024, so each output comes up once in
        // every run of that many rounds: with 64 channels, round 10 pairs input 10 with output 6.
        // Both counts divide 65536, so the wrap of n does not disturb the sequence.
        update.outputs[0] = static_cast<uint16_t>((n * 7) % channels);
        input.HandleAsyncData(&data);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RouteChange)->Arg(64)->Arg(1024);

// A local preset applied: routes without origin, so every output evaluates
// its convergence and reports. The preset switches every channel.
void BM_LocalPresetDerivation(benchmark::State& state)
{
    const auto channels = static_cast<uint16_t>(state.range(0));
    test::FakeDiscovery discovery;
    discovery.vms.push_back(test::MakeVM(1, channels, channels, 4, 0));
    for (uint16_t p = 1; p <= 2; ++p) {
        test::FakePreset preset;
        preset.number = p;
        // Preset p pairs channel c with c + p, wrapping at the end: with 64 channels, 63 goes with
        // 0 in preset 1 and with 1 in preset 2. No channel keeps its partner between the two.
        for (uint16_t c = 0; c < channels; ++c)
            preset.switches.push_back({static_cast<uint16_t>((c + p) % channels), c});
        discovery.vms[0].presets.push_back(preset);
    }
    LCManager registry;
    LSMManager manager(registry);
    LSM_ModelFactory factory;
    std::vector<VMComponent*> vms;
    std::vector<uint32_t> participants;
    if (!factory.BuildModel(discovery, registry, vms, participants))
        throw std::runtime_error(factory.GetLastError());
    manager.AddVM(vms.front());
    NullHandler sink;
    manager.SetDispatchHandler(&sink);
    uint32_t p = 0;
    for (auto _ : state) {
        manager.ApplyLocalPresets(1, {p % 2});  // alternate, so every route changes
        ++p;
    }
    // One apply counts as that many items, so the rate is per channel and the 64 and 512 runs can
    // be compared.
    state.SetItemsProcessed(int64_t(state.iterations()) * channels);
    state.counters["records"] = double(sink.count);
}
BENCHMARK(BM_LocalPresetDerivation)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
