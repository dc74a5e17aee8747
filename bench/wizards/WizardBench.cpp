// The Wirelyn wizard's work that an operator waits for: filling the element
// list of a product, building the tree of a full enclosure, and selecting an
// element (read from the board, range, value text) against the demo device.
#include "WizardTestSupport.h"

#include "wirelyn/WIRELYN_Wizard.h"

#include "devices/DemoDevice.h"
#include "shell/ShippedClasses.h"
#include "ui/Ui.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

namespace {

using namespace tdl;
using namespace tdl::test;

struct Bench {
    Bench() {
        host = std::make_shared<TestHost>(model.initFile, model.initPath);
        wizard.SetProgramFolder(TINDREL_BIN_DIR);
        wizard.Init(model.controller, device, host, WIRELYN_Wizard::CreateProduct("WirelynIOBoard"));
        wizard.SetCurrentProduct("Wirelyn");
    }
    WirelynModel model;
    std::shared_ptr<TestHost> host;
    std::shared_ptr<DemoDevice> device = std::make_shared<DemoDevice>();
    WIRELYN_Wizard wizard;
};

void BM_FillElementList(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.wizard.FillElementList(*b.model.controller);
        benchmark::DoNotOptimize(b.wizard.ListView1->count());
    }
}
BENCHMARK(BM_FillElementList)->Unit(benchmark::kMicrosecond);

void BM_BuildTree(benchmark::State& state) {
    Bench b;
    for (auto _ : state) b.wizard.BuildTree("Wirelyn");
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMicrosecond);

void BM_SelectElement(benchmark::State& state) {
    Bench b;
    QListWidgetItem* item = b.wizard.ListView1->item(3);
    b.wizard.ListView1->setCurrentItem(item);
    for (auto _ : state) b.wizard.SelectElement(item);
}
BENCHMARK(BM_SelectElement)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tdl::RegisterShippedClasses();
    plat::SetUiService(std::make_shared<FakeUi>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
