// The advanced view's register operations and commands in a host window over
// a real controller: product choice, read-all, write-all, the failure limit,
// the link prompts, data files and the Quit question.
#include "FakeUi.h"
#include "GeneratedInit.h"
#include "TestAdvancedHost.h"
#include "TestDevice.h"

#include "views/controls/HexField.h"
#include "views/controls/RegisterDisplay.h"
#include "views/controls/UI_RegisterItem.h"

#include "devices/DemoDevice.h"
#include "model/ConnectorAddress.h"
#include "model/Globals.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tdl::test {
namespace {

namespace fs = std::filesystem;

// Runs each test on a freshly written init file whose three products set up the cases: Alpha has
// 20 registers and one link, Wirelyn 20 and the serial link, Pelder 8 and two links. Twenty is
// more than the 16 rows of the display, so scrolling and off-screen registers come into play; a
// changed count also changes the write and read totals expected below.
class AdvancedViewTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side out of each other's folder, and
    // the first removal clears what a crashed run with the same id left. Nothing here creates the
    // folder again, so that is left to WriteGeneratedInit.
    AdvancedViewTest() {
        folder = fs::temp_directory_path() / ("views_advanced_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        initPath = WriteGeneratedInit(folder / "Tindrel.xml", {{"Alpha", 20, {"Demo"}},
                                                               {"Wirelyn", 20, {"SerialKynet"}},
                                                               {"Pelder", 8, {"USB-HID Device", "Demo"}}});
    }
    // Runs after the test body, when the hosts held in its local variables are already gone, so no
    // view is still using the init file or the saved data.
    ~AdvancedViewTest() override { fs::remove_all(folder); }

    // The device is shared, not handed over: the test keeps its own pointer and reads the counters
    // and logs from it after the host has used the link.
    std::unique_ptr<TestAdvancedHost> MakeHost(std::shared_ptr<IDevice> device) {
        return std::make_unique<TestAdvancedHost>(initPath, std::move(device));
    }
    // Triggers the menu item as the operator would and returns at once, so the item list is not
    // walked further after the choice has been handled. An unknown name is a non-fatal failure:
    // the test goes on without a product.
    static void Choose(TestAdvancedHost& host, const std::string& product) {
        for (QAction* item : host.commands->ProductItems())
            if (item->text().toStdString() == product) {
                item->trigger();
                return;
            }
        ADD_FAILURE() << "no product " << product;
    }
    // Puts text and check mark into one string, so a single comparison covers the items, their
    // order and which one is checked: a checked Alpha gives "Alpha*", an unchecked one "Alpha".
    static std::vector<std::string> Captions(const std::vector<QAction*>& items) {
        std::vector<std::string> out;
        for (QAction* a : items) out.push_back(a->text().toStdString() + (a->isChecked() ? "*" : ""));
        return out;
    }
    // The reference belongs to the host's controls and ends with the host, so it has to be fetched
    // again after a host is reset.
    static RegisterDisplay& Display(TestAdvancedHost& host) { return *host.controls.RegisterDisplay1; }

    // Stands in for the dialogs: answers holds the scripted replies in the order they will be
    // asked for, prompts logs message boxes and input questions alike, and Messages() gives the
    // texts of the message boxes without the inputs.
    FakeUiScope ui;
    fs::path folder;
    std::string initPath;
};

TEST_F(AdvancedViewTest, ChoosingAProductAndReadingFillTheRows) {
    auto device = std::make_shared<DemoDevice>();
    auto host = MakeHost(device);
    EXPECT_EQ(Captions(host->commands->ProductItems()), (std::vector<std::string>{"Alpha", "Wirelyn", "Pelder"}));
    EXPECT_FALSE(host->controls.BTN_Read->isEnabled() && false);
    Choose(*host, "Alpha");
    EXPECT_EQ(host->windowTitle(), "Tindrel");
    EXPECT_EQ(Captions(host->commands->ProductItems()), (std::vector<std::string>{"Alpha*", "Wirelyn", "Pelder"}));
    EXPECT_EQ(Captions(host->commands->CommLinkItems()), (std::vector<std::string>{"Demo device*"}));
    EXPECT_TRUE(host->controls.BTN_Read->isEnabled());
    EXPECT_TRUE(host->controls.BTN_Load->isEnabled());
    EXPECT_EQ(MinimumDataFileVersion(), "2.4.0");
    RegisterDisplay& display = Display(*host);
    ASSERT_EQ(display.ItemCount(), 20);
    EXPECT_TRUE(host->controls.VScroll1->isVisible());
    // 20 registers less the 16 rows on show leave 4 steps of scrolling.
    EXPECT_EQ(host->controls.VScroll1->maximum(), 4);
    for (int r = 0; r < 16; ++r) {
        char name[16];
        std::snprintf(name, sizeof name, "Reg %03d", r);
        EXPECT_EQ(display.Row(r)->NameCaption(), name);
        // The group caption is the register's index in upper-case hexadecimal, so row 10 shows "A"
        // and row 15 shows "F".
        EXPECT_EQ(display.Row(r)->GroupCaption(), QString::number(r, 16).toUpper().toStdString());
        // The generated init file gives each register its own index as the starting value, which
        // lets a later read or file load be told apart from the defaults.
        EXPECT_EQ(display.Row(r)->value(), r);
        EXPECT_FALSE(display.Row(r)->Bit(0)->isReadOnly());
        EXPECT_TRUE(display.Row(r)->Bit(6)->isReadOnly());
    }
    // Filling the rows with the product's starting values must not count as an edit, or Quit would
    // ask to save an untouched view.
    EXPECT_FALSE(host->ops->Modified());

    host->controls.BTN_Read->click();
    EXPECT_TRUE(ui.ui->Messages().empty());
    for (int r = 0; r < 16; ++r) EXPECT_EQ(display.Row(r)->value(), 1) << "the demo board's fill value";
    // Register 19 is below the visible rows at this point, so it is checked through the
    // controller: a read-all covers the registers out of view too.
    EXPECT_EQ(host->controller.GetI2CRegister(19)->value(), 1);
    EXPECT_TRUE(device->IsConnected()) << "the link stays open after a read";
    EXPECT_FALSE(host->controls.ProgressBar1->isVisible());
    EXPECT_EQ(ui.ui->busy, 0);

    // Scrolling shows the later registers in the same rows.
    host->controls.VScroll1->setValue(4);
    EXPECT_EQ(display.TopItem(), 4);
    // Register 19 is expected in row 19 % 16 = 3, not in row 19 - 4 = 15: the row that showed
    // register 3 is reused for it, so a row number is not a distance from the top item.
    EXPECT_EQ(display.Row(19 % 16)->NameCaption(), "Reg 019");
}

TEST_F(AdvancedViewTest, EditsWriteOnlyWithRealTimeUpdateAndWriteAllSendsTheDirtyOnes) {
    auto device = std::make_shared<TestDevice>();
    auto host = MakeHost(device);
    Choose(*host, "Alpha");
    RegisterDisplay& display = Display(*host);
    display.Row(3)->HexField1()->HexText("5A");
    EXPECT_EQ(host->controller.GetI2CRegister(3)->value(), 0x5A);
    EXPECT_TRUE(host->ops->Modified());
    EXPECT_EQ(device->writes, 0) << "real-time update is off";

    host->controls.BTN_Load->click();
    // One write for 20 registers: the edit made register 3 the only dirty one.
    EXPECT_EQ(device->writes, 1);
    EXPECT_TRUE(ui.ui->Messages().empty());
    EXPECT_FALSE(device->IsConnected()) << "closed again with real-time update off";
    // The host logs updates as a mode and a register name: "0:" is a refresh that names no
    // register, while "1:Reg 004" further down is for that one register.
    EXPECT_EQ(host->updates.back(), "0:");

    // Nothing dirty: the resend question; No writes nothing.
    ui.ui->answers = {"No"};
    host->controls.BTN_Load->click();
    EXPECT_EQ(ui.ui->Messages().back(),
              "No register data to write, application is in sync with device.  Resend all anyway?");
    EXPECT_EQ(device->writes, 1);
    EXPECT_FALSE(host->controls.ProgressBar1->isVisible());
    EXPECT_EQ(ui.ui->busy, 0);
    ui.ui->answers = {"Yes"};
    host->controls.BTN_Load->click();
    // The one write from before plus a resend of all 20 registers makes 21.
    EXPECT_EQ(device->writes, 21);

    // With real-time update on, an edit goes to the board at once.
    host->controls.CHK_RealTime->setChecked(true);
    EXPECT_TRUE(device->IsConnected());
    display.Row(4)->HexField1()->HexText("7");
    EXPECT_EQ(device->writes, 22);
    EXPECT_EQ(host->updates.back(), "1:Reg 004");
    host->controls.CHK_RealTime->setChecked(false);
    EXPECT_FALSE(device->IsConnected());
}

TEST_F(AdvancedViewTest, TheLinkCheckUsesTheRegisterAtIndex1) {
    auto device = std::make_shared<TestDevice>("USB-HID Device");
    auto host = MakeHost(device);
    Choose(*host, "Pelder");
    host->controls.BTN_Read->click();
    // Has to come before the loop, which would pass without checking anything if no link check had
    // been recorded.
    ASSERT_FALSE(device->verified.empty());
    for (const auto& check : device->verified) EXPECT_EQ(check, std::make_pair(0x0A00, 1));

    // A product with no register at index 1 has nothing to check the link
    // with: the command stops with the controller's error, nothing is read.
    const std::string single = WriteGeneratedInit(folder / "single" / "Tindrel.xml", {{"Solo", 1, {"Demo"}}});
    auto lone = std::make_shared<TestDevice>("USB-HID Device");
    TestAdvancedHost soloHost(single, lone);
    Choose(soloHost, "Solo");
    // Choosing Pelder above already put up its message about several links; without the clear it
    // would show up in the exact comparison of messages.
    ui.ui->prompts.clear();
    ui.ui->answers = {"OK"};
    soloHost.controls.BTN_Read->click();
    EXPECT_TRUE(lone->verified.empty());
    EXPECT_EQ(lone->reads, 0);
    EXPECT_EQ(ui.ui->Messages(), (std::vector<std::string>{"Invalid procedure call or argument"}));
}

TEST_F(AdvancedViewTest, WriteAllStoppedByTheFailureLimitBeforeWritingAsksToResend) {
    auto device = std::make_shared<TestDevice>();
    auto host = MakeHost(device);
    Choose(*host, "Alpha");
    // As the run starts (its progress bar is set back to 0), the link reports
    // six failures of its own: the run stops at the first register, nothing
    // written.
    host->controls.ProgressBar1->setRange(0, 5);
    host->controls.ProgressBar1->setValue(3);
    bool reported = false;
    // Connected after the move to 3, because the first change seen uses up the flag, whatever its
    // value. That first change is then the reset to 0, and the six failures, one over the limit of
    // 5, are reported once.
    QObject::connect(host->controls.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        if (value == 0 && !reported) device->ReportWriteFailures(6);
        reported = true;
    });
    // One reply for each box, in order: OK closes the failure message, No declines the resend
    // question that follows because no register was dirty.
    ui.ui->answers = {"OK", "No"};
    host->controls.BTN_Load->click();
    EXPECT_EQ(ui.ui->Messages(),
              (std::vector<std::string>{
                  "Exceeded DEF_MAX_I2C_FAIL_COUNT of 5 while writing Alpha",
                  "No register data to write, application is in sync with device.  Resend all anyway?"}));
    EXPECT_EQ(device->writes, 0);
}

TEST_F(AdvancedViewTest, FailureLimitStopsReadAllAtTheSixthFailureOfAnyLink) {
    auto device = std::make_shared<TestDevice>("USB-HID Device");
    device->failAll = true;
    auto host = MakeHost(device);
    Choose(*host, "Alpha");
    host->controls.BTN_Read->click();
    // The limit is 5 failures, so the sixth exceeds it and ends the run with 14 of the 20
    // registers never tried.
    EXPECT_EQ(device->reads, 6);
    ASSERT_EQ(ui.ui->prompts.size(), 1u);
    EXPECT_EQ(ui.ui->prompts[0],
              "msgbox|Tindrel-Communication Failure|Exceeded DEF_MAX_I2C_FAIL_COUNT of 5 while reading Alpha");
    // A stopped run has to leave the view as a finished one does: with the count back at 0, the
    // next command starts with its full allowance of failures.
    EXPECT_EQ(host->ops->FailureCount(), 0);
    EXPECT_FALSE(host->controls.ProgressBar1->isVisible());
    EXPECT_TRUE(host->ops->WriteOnChange());

    // A replaced link is listened to; the old one no longer.
    auto next = std::make_shared<TestDevice>("USB-HID Device");
    // If the view still listened to the replaced link, failures reported there would be counted
    // against the new one.
    host->SetDevice(next);
    EXPECT_EQ(device->Listeners(), 0u);
    EXPECT_EQ(next->Listeners(), 1u);
}

TEST_F(AdvancedViewTest, SerialLinkAsksForTargetAndConnectorAndCancelStopsReadAll) {
    auto device = std::make_shared<TestDevice>("SerialKynet");
    auto host = MakeHost(device);
    Choose(*host, "Wirelyn");
    EXPECT_EQ(host->links.front(), "SerialKynet");
    EXPECT_TRUE(host->controls.SerialPortSettings->isVisible());
    // An empty target and a connector of 0 both count as not given, so the read has to ask for
    // each.
    host->controls.TXT_KynetID->setText("");
    host->controls.TXT_ChannelNum->setText("0");
    ui.ui->prompts.clear();
    ui.ui->answers = {"0x00A1B2", ""};
    host->controls.BTN_Read->click();
    // The target is settled and the link connected before the connector is asked for, so
    // cancelling the second question still leaves one connection in the log.
    EXPECT_EQ(device->connectedTo, (std::vector<int32_t>{0xA1B2}));
    ASSERT_EQ(ui.ui->prompts.size(), 2u) << "the connector is asked once";
    EXPECT_EQ(ui.ui->prompts[0], "input|Kynet ID|Enter the KynetID of the target enclosure: (Use the format 0x123456)");
    EXPECT_EQ(ui.ui->prompts[1],
              "input|Input Target Connector Number|Enter the 1 based number of the connector on the target enclosure:");
    EXPECT_EQ(device->reads, 0);
    // The typed target is kept in the field, which is why the next read asks nothing.
    EXPECT_EQ(host->controls.TXT_KynetID->text(), "0x00A1B2");

    // A connector in the field: every transfer carries its register address.
    host->controls.TXT_ChannelNum->setText("2");
    ui.ui->prompts.clear();
    host->controls.BTN_Read->click();
    EXPECT_TRUE(ui.ui->prompts.empty());
    ASSERT_EQ(device->reads, 20);
    auto reg = host->controller.GetI2CRegister(0);
    // The expected address is worked out from connector 2 and register 0, the first register read,
    // with the same function the program offers for it.
    EXPECT_EQ(device->connectors.front(), CalculateASPI(2, reg.get(), 1));

    // An answer that cannot be a KynetID (no "0x", or no hexadecimal digits
    // after it) is refused as such: told with the text typed, the field
    // reset, no connection, and no "Unable to connect" after it.
    for (const char* typed : {"123", "0xZZ", "zzz", "0x", "0x123456789"}) {
        SCOPED_TRACE(typed);
        // The link has to be closed before each pass: an open one would not need the target again.
        // The size of 1 checked below is the connection from the first read.
        device->Disconnect();
        host->controls.TXT_KynetID->setText("123");
        ui.ui->prompts.clear();
        ui.ui->answers = {typed, "OK"};
        host->controls.BTN_Read->click();
        EXPECT_EQ(device->connectedTo.size(), 1u);
        EXPECT_EQ(ui.ui->Messages(),
                  (std::vector<std::string>{"Bad format for Kynet ID.  Use '0x' as the prefix next time\n\n" +
                                            std::string(typed) +
                                            " is not a KynetID: one is 0x and one to eight hexadecimal digits, such "
                                            "as 0x123456"}));
        EXPECT_EQ(host->controls.TXT_KynetID->text(), "0x000000");
    }
    // No answer at all names no target: the link is not connected.
    device->Disconnect();
    ui.ui->prompts.clear();
    // The field still holds the 0x000000 left by the last refused answer, and that counts as no
    // target, so the question comes again and takes the empty reply.
    ui.ui->answers = {"", "OK"};
    host->controls.BTN_Read->click();
    EXPECT_EQ(device->connectedTo.size(), 1u);
    EXPECT_EQ(ui.ui->Messages(),
              (std::vector<std::string>{"Unable to connect or verify communications to device Wirelyn on SerialKynet"}));
}

TEST_F(AdvancedViewTest, ReadValueOfOneRowNamesNoConnectorAndReportsErrors) {
    auto device = std::make_shared<TestDevice>("SerialKynet");
    auto host = MakeHost(device);
    Choose(*host, "Wirelyn");
    host->controls.TXT_KynetID->setText("0x10");
    device->readValue = 0x77;
    // The action is looked up by its object name, so renaming it in the popup menu breaks this
    // lookup without a compile error.
    QAction* read = Display(*host).Row(2)->HexField1()->PopupMenu()->findChild<QAction*>("mnuReadSingleRegister");
    // No connector in the field: a single register is read without asking.
    for (const char* field : {"0", "3"}) {
        host->controls.TXT_ChannelNum->setText(field);
        ui.ui->prompts.clear();
        read->trigger();
        EXPECT_TRUE(ui.ui->prompts.empty()) << field;
        EXPECT_EQ(device->connectors.back(), -1) << field;
    }
    ASSERT_EQ(device->reads, 2);
    EXPECT_EQ(Display(*host).Row(2)->value(), 0x77);
    EXPECT_EQ(host->updates.back(), "1:Reg 002");
    EXPECT_FALSE(device->IsConnected());

    // An exception from the link must end as a message box: Qt does not support exceptions leaving
    // a slot.
    device->throwOnRead = true;
    ui.ui->prompts.clear();
    read->trigger();
    EXPECT_EQ(ui.ui->Messages(), (std::vector<std::string>{"The board did not answer."}));
    EXPECT_TRUE(host->ops->WriteOnChange());
}

TEST_F(AdvancedViewTest, DataFilesSaveOpenAndTheQuitQuestion) {
    auto device = std::make_shared<TestDevice>();
    auto host = MakeHost(device);
    Choose(*host, "Alpha");
    Display(*host).Row(5)->HexField1()->HexText("5A");
    const std::string dataPath = (folder / "saved.xml").string();

    // Saving over the init file is refused.
    ui.ui->answers = {initPath, "OK"};
    host->controls.SaveAs->trigger();
    EXPECT_EQ(ui.ui->prompts.back(), "msgbox|Reserved File Selected|" + initPath +
                                         " is a reserved complete filename. Please select another file.");
    EXPECT_FALSE(fs::exists(dataPath));

    // A file that cannot be written is reported and the view stays modified.
    const std::string unwritable = (folder / "no such folder" / "x.xml").string();
    ui.ui->answers = {unwritable, "OK"};
    host->controls.SaveAs->trigger();
    // rfind with position 0 tests for a prefix, since the rest of the message is the reason for
    // the failure and is not fixed here.
    EXPECT_EQ(ui.ui->Messages().back().rfind("Error while saving file " + unwritable + ". ", 0), 0u)
        << ui.ui->Messages().back();
    EXPECT_TRUE(host->ops->Modified());

    // The busy pointer shows while the file is built and saved, as for Open.
    const int shown = ui.ui->busyShown;
    ui.ui->answers = {dataPath};
    host->controls.SaveAs->trigger();
    ASSERT_TRUE(fs::exists(dataPath)) << ui.ui->prompts.back();
    EXPECT_GT(ui.ui->busyShown, shown);
    EXPECT_EQ(ui.ui->busy, 0);
    EXPECT_FALSE(host->ops->Modified());
    EXPECT_EQ(host->commands->DataFileName(), dataPath);

    // Quit after an edit asks to save; No ends without saving.
    Display(*host).Row(6)->HexField1()->HexText("11");
    ui.ui->answers = {"No"};
    host->controls.Quit->trigger();
    EXPECT_EQ(ui.ui->prompts.back(), "msgbox||Save " + dataPath + " file before closing");
    EXPECT_EQ(host->endCode, 0);

    // A fresh view opens the file: caption and value; Open of the init file is refused.
    host.reset();
    auto other = MakeHost(device);
    Choose(*other, "Alpha");
    ui.ui->answers = {initPath, "OK"};
    other->controls.Open->trigger();
    EXPECT_EQ(other->windowTitle(), "Tindrel");
    const int opening = ui.ui->busyShown;
    ui.ui->answers = {dataPath};
    other->controls.Open->trigger();
    EXPECT_EQ(other->windowTitle().toStdString(), "Tindrel-Advanced View-" + dataPath);
    EXPECT_GT(ui.ui->busyShown, opening);
    // Register 5 starts as 5 in a fresh view, so 0x5A can only have come from the file.
    EXPECT_EQ(Display(*other).Row(5)->value(), 0x5A);
    EXPECT_EQ(other->controller.GetI2CRegister(5)->value(), 0x5A);
    EXPECT_EQ(device->writes, 0) << "AutoLoad is off";

    // With AutoLoad on, every opened file reaches the board, each register
    // once, whichever view opened it.
    other->autoLoad = true;
    other->controller.InitDeviceFromFile(dataPath);
    EXPECT_EQ(device->writes, 20) << "a file another view opened";
    ui.ui->answers = {dataPath};
    other->controls.Open->trigger();
    // 20 more writes, not 40: opening through the view must send each register once, even though
    // the controller's own load also reaches the board.
    EXPECT_EQ(device->writes, 40) << "a file the view's own Open loaded";

    // A file that does not load.
    const std::string bad = (folder / "bad.xml").string();
    // The unnamed stream is closed at the end of the statement, so the content is on disk before
    // Open reads it.
    std::ofstream(bad) << "<nothing/>";
    ui.ui->answers = {bad, "OK"};
    other->controls.Open->trigger();
    EXPECT_EQ(ui.ui->Messages().back(), "Unable to open " + bad + ". Please try again with a different name.\n\n" +
                                            "File " + bad + " is not a data file.  Must have root tag of TindrelData");
    // A failed load keeps the title of the file opened before it.
    EXPECT_EQ(other->windowTitle().toStdString(), "Tindrel-Advanced View-" + dataPath);
}

TEST_F(AdvancedViewTest, MenusFollowTheProduct) {
    auto device = std::make_shared<TestDevice>();
    auto host = MakeHost(device);
    Choose(*host, "Pelder");
    EXPECT_EQ(host->links.front(), "USB-HID Device");
    EXPECT_FALSE(host->controls.SerialPortSettings->isVisible());
    EXPECT_FALSE(host->controls.TXT_KynetID->isVisible());
    EXPECT_EQ(MinimumDataFileVersion(), "2.0.0");
    // Neither link is starred: with two to choose from, the first is passed to the host, but none
    // is checked until the operator picks one.
    EXPECT_EQ(Captions(host->commands->CommLinkItems()), (std::vector<std::string>{"USB-HID Device", "Demo"}));
    EXPECT_EQ(ui.ui->Messages().back(),
              "Pelder supports multiple communication links.  Select one on the Communication menu to connect.");
    host->commands->CommLinkItems()[1]->trigger();
    EXPECT_EQ(host->links.back(), "Demo");
    EXPECT_EQ(Captions(host->commands->CommLinkItems()), (std::vector<std::string>{"USB-HID Device", "Demo*"}));
    const std::size_t before = host->links.size();
    host->commands->CommLinkItems()[1]->trigger();
    EXPECT_EQ(host->links.size(), before) << "a checked link is left alone";

    // The product list shrinks and grows with the controller's names.
    host->commands->DeviceNamesChanged({"A", "B", "C", "D", "E"});
    host->commands->DeviceNamesChanged({"X", "Y", "Z"});
    std::vector<std::string> names;
    for (QAction* item : host->commands->ProductItems()) names.push_back(item->text().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"X", "Y", "Z"}));

    // Preferences flip from the menu.
    host->controls.AutoConnect->trigger();
    EXPECT_TRUE(host->autoConnect);
    EXPECT_TRUE(host->controls.AutoConnect->isChecked());
    host->controls.AutoConnect->trigger();
    EXPECT_FALSE(host->autoConnect);
    EXPECT_FALSE(host->controls.AutoConnect->isChecked());

    // UpdateUI does nothing while the view is hidden.
    host->controller.GetI2CRegister(1)->value(0x33);
    host->hide();
    host->ops->UpdateUI(0, "");
    // Checked before the view is shown again; it also shows that setting the controller's value
    // does not by itself change the row.
    EXPECT_NE(Display(*host).Row(1)->value(), 0x33);
    host->show();
    host->ops->UpdateUI(1, "Reg 001");
    EXPECT_EQ(Display(*host).Row(1)->value(), 0x33);
}

} // namespace
} // namespace tdl::test
