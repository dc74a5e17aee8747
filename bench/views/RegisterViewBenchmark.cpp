// Read-all of 1024 registers against the demo device through the advanced
// view's operations, and a sweep of the register display over all of them
// (step by step down, then back up in jumps).
#include "../../program/views/tests/FakeUi.h"
#include "../../program/views/tests/GeneratedInit.h"
#include "../../program/views/tests/TestAdvancedHost.h"

#include "views/controls/RegisterDisplay.h"

#include "devices/DemoDevice.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QScrollBar>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

using namespace tdl;
using namespace tdl::test;

constexpr int kRegisters = 1024;

struct Fixture {
    Fixture() {
        folder = std::filesystem::temp_directory_path() / ("bench_views_" + std::to_string(::getpid()));
        const std::string init = WriteGeneratedInit(folder / "Tindrel.xml", {{"Alpha", kRegisters, {"Demo"}}});
        host = std::make_unique<TestAdvancedHost>(init, std::make_shared<DemoDevice>());
        // Triggers the menu action as a click would, so the host has the generated product
        // selected before a benchmark uses it.
        for (QAction* item : host->commands->ProductItems())
            if (item->text() == "Alpha") item->trigger();
    }
    ~Fixture() {
        // The host goes first, while the folder with its init file still exists.
        host.reset();
        std::filesystem::remove_all(folder);
    }
    // Declared first, so the scope is in place before the constructor body creates the host and
    // ends after the host is gone.
    FakeUiScope ui;
    std::filesystem::path folder;
    std::unique_ptr<TestAdvancedHost> host;
};

// Built on first use and destroyed before the QApplication: widgets must not
// outlive it.
std::unique_ptr<Fixture>& SharedSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

Fixture& Shared() {
    std::unique_ptr<Fixture>& fixture = SharedSlot();
    // Benchmarks are registered before main runs, so the fixture cannot be built at that point:
    // its widgets need the QApplication. Whichever benchmark calls first builds it, outside the
    // timed loop.
    if (!fixture) fixture = std::make_unique<Fixture>();
    return *fixture;
}

void BM_ReadAllRegisters(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) f.host->ops->ReadAllRegisters();
    state.SetItemsProcessed(state.iterations() * kRegisters);
}
BENCHMARK(BM_ReadAllRegisters)->Unit(benchmark::kMillisecond);

void BM_ScrollSweep(benchmark::State& state) {
    Fixture& f = Shared();
    QScrollBar* bar = f.host->controls.VScroll1;
    const int last = bar->maximum();
    for (auto _ : state) {
        for (int p = 0; p <= last; ++p) bar->setValue(p);
        // Jumps of 10 reach 0 only when last is a multiple of 10: from 1005 they end at 5. The
        // setValue(0) below then closes the gap, so every pass starts from the same position.
        for (int p = last; p >= 0; p -= 10) bar->setValue(p);
        bar->setValue(0);
    }
    // Counts the positions of the downward sweep, 0 to last, and leaves out the jumps back.
    state.SetItemsProcessed(state.iterations() * (last + 1));
}
BENCHMARK(BM_ScrollSweep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The static would otherwise be destroyed after main returns, when app is already gone.
    SharedSlot().reset();
    return 0;
}
