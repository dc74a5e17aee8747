// The Pelder wizard's work that an operator waits for, against the demo
// device: opening the window (element list, status bar, the connection check
// and the first read of every register) and selecting every element in turn
// (board read, slider, picture, help tip).
#include "PelderTestBoard.h"
#include "PelderTestHost.h"

#include "pelder/PELDER_Wizard.h"

#include "devices/DemoDevice.h"
#include "model/ConnectToProduct.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"
#include "ui/UiTranscript.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

namespace {

using namespace tdl;
using namespace tdl::test;

struct Opened {
    explicit Opened(const std::string& product) : model(product) {
        host = std::make_shared<PelderTestHost>(model.initFile, model.initPath);
        wizard = std::make_unique<PELDER_Wizard>();
        wizard->SetProgramFolder(TINDREL_BIN_DIR);
        ConnectToProduct(*device, *model.controller);
        if (!wizard->Init(model.controller, device, host)) throw std::runtime_error("the demo device did not answer");
        wizard->SetCurrentProduct(product);
    }
    PelderModel model;
    std::shared_ptr<PelderTestHost> host;
    std::shared_ptr<DemoDevice> device = std::make_shared<DemoDevice>();
    std::unique_ptr<PELDER_Wizard> wizard;
};

void BM_OpenWizard(benchmark::State& state) {
    for (auto _ : state) {
        Opened opened("Pelder");
        benchmark::DoNotOptimize(opened.wizard->ListView1->count());
    }
}
BENCHMARK(BM_OpenWizard)->Unit(benchmark::kMillisecond);

void BM_SelectEveryElement(benchmark::State& state) {
    Opened opened(state.range(0) == 0 ? "Pelder" : "Lorvet_Channel2");
    QListWidget* list = opened.wizard->ListView1;
    for (auto _ : state) {
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentRow(i);
            opened.wizard->SelectElement(list->item(i));
        }
    }
    state.SetItemsProcessed(state.iterations() * list->count());
}
BENCHMARK(BM_SelectEveryElement)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No prompt is expected: one would end the run with exit code 70.
    plat::SetUiService(std::make_shared<plat::ScriptedUiService>(std::vector<std::string>{},
                                                                 std::make_shared<plat::UiTranscript>("")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
