// The register view's script actions against a host window: choose, type,
// tick, press, scroll and dump, with rows out of view scrolled in first.
#include "FakeUi.h"
#include "GeneratedInit.h"
#include "TestAdvancedHost.h"

#include "views/controls/RegisterDisplay.h"
#include "views/script/RegisterViewActions.h"

#include "devices/DemoDevice.h"
#include "ui/ScriptedUiService.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tdl::test {
namespace {

namespace fs = std::filesystem;
using Status = plat::ScriptedUiService::ActionPlan::Status;

// Six script lines must plan as Run and are executed in order; the register values, the scroll
// bar, the check box and the dump are then checked, and the seventh line must fail. The order
// matters: the dump is the sixth line, so it shows the view after the scroll to row 2 and with
// Real Time Update ticked.
TEST(ScriptActionsTest, DriveAndDumpTheRegisterView) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path folder = fs::temp_directory_path() / ("views_actions_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const std::string init = WriteGeneratedInit(folder / "Tindrel.xml", {{"Alpha", 40, {"Demo"}}});
    FakeUiScope ui;
    TestAdvancedHost host(init, std::make_shared<DemoDevice>());
    const fs::path dump = folder / "state.json";
    plat::ScriptedUiService script({"@product AdvancedForm Alpha", "@hex AdvancedForm Reg 030 5A",
                                    "@bit AdvancedForm Reg 031 0", "@scroll AdvancedForm 2",
                                    "@press AdvancedForm Real Time Update", "@dump AdvancedForm " + dump.string(),
                                    "@bit AdvancedForm Reg 031 9", "@product AdvancedForm Nothing"},
                                   nullptr);
    int exitCode = -1;
    script.SetExitHandler([&](int code) { exitCode = code; });
    RegisterRegisterViewActions(script);
    for (int i = 0; i < 6; ++i) {
        // Each plan runs before the next is taken, so a line finds the window as the line before
        // left it.
        plat::ScriptedUiService::ActionPlan plan = script.TakeNextAction();
        ASSERT_EQ(plan.status, Status::Run) << "line " << i + 1 << ": " << plan.reason;
        if (plan.run) plan.run();
    }
    EXPECT_EQ(host.controller.GetI2CRegister(30)->value(), 0x5A);
    // The expected value starts from 31, binary 00011111, and flips bit 0, which gives 30.
    EXPECT_EQ(host.controller.GetI2CRegister(31)->value(), 31 ^ 1);
    EXPECT_EQ(host.controls.VScroll1->value(), 2);
    EXPECT_EQ(host.controls.RegisterDisplay1->TopItem(), 2);
    EXPECT_TRUE(host.controls.CHK_RealTime->isChecked());

    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(text.str())).object();
    EXPECT_EQ(state["form"].toString(), "AdvancedForm");
    EXPECT_EQ(state["top"].toInt(), 2);
    const QJsonArray rows = state["rows"].toArray();
    // Fatal, because entries 0 and 15 are read next. With the top at 2, sixteen rows end at 2 + 16
    // - 1 = 17, Reg 017.
    ASSERT_EQ(rows.size(), 16);
    EXPECT_EQ(rows[0].toObject()["name"].toString(), "Reg 002");
    EXPECT_EQ(rows[15].toObject()["name"].toString(), "Reg 017");
    EXPECT_EQ(rows[0].toObject()["address"].toString(), "2");
    EXPECT_EQ(rows[0].toObject()["bits"].toString(), "00000010");
    EXPECT_TRUE(state["checked"].toArray().contains(QString("Product/Alpha")));
    EXPECT_TRUE(state["enabled"].toArray().contains(QString("BTN_Load")));
    EXPECT_TRUE(state["controls"].toObject()["CHK_RealTime"].toObject()["checked"].toBool());

    // A bit outside 0..7 is a fault of the script; a missing product is not there (yet).
    EXPECT_EQ(script.TakeNextAction().status, Status::Failed);
    // The failed plan is not run, so the code has to reach the handler from TakeNextAction itself.
    EXPECT_EQ(exitCode, plat::ScriptedUiService::kScriptExitCode);
    fs::remove_all(folder);
}

} // namespace
} // namespace tdl::test
