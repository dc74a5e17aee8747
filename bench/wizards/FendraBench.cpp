// The Fendra wizard's work that an operator waits for, against the demo
// device: opening the wizard (element list, tree, first element shown) and
// selecting every element in turn (read from the board, range, value text,
// picture and help tip).
#include "WizardTestSupport.h"

#include "fendra/Fendra_Wizard.h"

#include "devices/DemoDevice.h"
#include "model/ConnectToProduct.h"
#include "ui/Ui.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

namespace {

using namespace tdl;
using namespace tdl::test;

struct Board {
    WirelynModel model{"", "Tarnex-HD15"};
    std::shared_ptr<TestHost> host = std::make_shared<TestHost>(model.initFile, model.initPath);
    std::shared_ptr<DemoDevice> device = std::make_shared<DemoDevice>();
};

void Open(Board& board, Fendra_Wizard& wizard) {
    wizard.SetProgramFolder(TINDREL_BIN_DIR);
    ConnectToProduct(*board.device, *board.model.controller);
    wizard.Init(board.model.controller, board.device, board.host);
    wizard.SetCurrentProduct("Tarnex-HD15");
}

void BM_OpenWizard(benchmark::State& state) {
    Board board;
    for (auto _ : state) {
        Fendra_Wizard wizard;
        Open(board, wizard);
        benchmark::DoNotOptimize(wizard.ListView1->count());
    }
}
BENCHMARK(BM_OpenWizard)->Unit(benchmark::kMicrosecond);

void BM_SelectEveryElement(benchmark::State& state) {
    Board board;
    Fendra_Wizard wizard;
    Open(board, wizard);
    for (auto _ : state) {
        for (int i = 0; i < wizard.ListView1->count(); ++i) {
            QListWidgetItem* item = wizard.ListView1->item(i);
            wizard.ListView1->setCurrentItem(item);
            wizard.SelectElement(item);
        }
    }
    state.SetItemsProcessed(state.iterations() * wizard.ListView1->count());
}
BENCHMARK(BM_SelectEveryElement)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::SetUiService(std::make_shared<FakeUi>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
