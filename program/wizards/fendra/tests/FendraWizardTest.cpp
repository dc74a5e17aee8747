// The Fendra wizard driven as a widget: start against the demo device, the
// slider's updating guard, undo, element ranges and value texts, the wide
// position elements, element-bits-only writes, data files, and the serial
// paths (flash commands, serial settings, link events) against a recording
// serial link.
#include "frame/tests/OperatorHand.h"
#include "WizardTestSupport.h"

#include "fendra/Fendra_Wizard.h"

#include "devices/DemoDevice.h"
#include "shell/SerialDialogs.h"
#include "shell/AppState.h"
#include "shell/Document.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>

#include <functional>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// Register addresses of the board (processor 0x0B00), as its init file lists them.
constexpr int32_t kHPosLsb = 0x00, kHPosMsb = 0x01, kBright = 0x04, kSharpness = 0x08, kRedDelay = 0x09;

// Names the board for the shared model support; the first argument is left empty.
struct TarnexModel : WirelynModel {
    TarnexModel() : WirelynModel("", "Tarnex-HD15") {}
};

// A recording serial link whose flash commands can fail and are counted.
class FlashRecordingDevice : public RecordingDevice {
public:
    // Outcome that RestoreCache reports; the matching resetOk for ResetCache comes from the base
    // class. Tests flip these between two triggers to see both messages.
    bool restoreOk = true;
    int resets = 0, restores = 0, verifications = 0;
    // Counts the check and leaves the answer to the base class, so a test can tell how often the
    // wizard asked without changing what it is told.
    bool VerifyCommunications(int32_t a, int32_t b) override {
        ++verifications;
        return RecordingDevice::VerifyCommunications(a, b);
    }
    bool ResetCache() override {
        ++resets;
        return resetOk;
    }
    bool RestoreCache() override {
        ++restores;
        return restoreOk;
    }
    // Copies the writes to one parameter in the order they were sent, so back() is the last value
    // the board got. Reads and writes to other parameters are left out.
    std::vector<Transfer> WritesTo(int32_t parameter) const {
        std::vector<Transfer> out;
        for (const Transfer& t : transfers)
            if (t.kind == 'W' && t.parameter == parameter) out.push_back(t);
        return out;
    }
};

// The serial-settings dialog as the serial link registers it: each showing
// takes the next scripted outcome.
struct ScriptedSettingsDialog : ISerialSettingsDialog {
    // Static because the registered factory makes a new dialog object each time: the script and
    // the counter have to outlive one showing. They also outlive a test, so each test that uses
    // them sets both first.
    static inline std::deque<std::string> outcomes;  // "apply <comID>" or "cancel"
    static inline int shown = 0;
    void SetCommSettings(const corvane::CVCommMethod&) override {}
    // An outcome "apply 3" copies the application's current settings, replaces only the port
    // number with the text after the six characters of "apply ", and reports them through
    // CommSettingsChanged. Other outcomes report UserCancelled. An empty script counts as
    // "cancel", so a wizard that asks more often than expected gets a cancel instead of reading an
    // empty queue.
    void ShowModal(QWidget*) override {
        ++shown;
        const std::string next = outcomes.empty() ? "cancel" : outcomes.front();
        if (!outcomes.empty()) outcomes.pop_front();
        if (next.rfind("apply ", 0) == 0) {
            corvane::CVCommMethod settings = AppState::Instance().serialSettings;
            settings.comID = std::stoi(next.substr(6));
            if (CommSettingsChanged) CommSettingsChanged(settings);
        } else if (UserCancelled) {
            UserCancelled();
        }
    }
    void Unload() override {}
};

// Holds one wizard with its model, host and device. A test calls Start or StartRecording itself,
// because the device has to be chosen before Init.
class FendraWizardTest : public ::testing::Test, public WizardUnderTest<TarnexModel, Fendra_Wizard> {
protected:
    void SetUp() override {
        ui = std::make_shared<FakeUi>();
        // The UI service is global to the program: the one replaced is kept so that TearDown can
        // put it back.
        previousUi = plat::SetUiService(ui);
        // AppState is shared by the tests in this process, and some of them change the port; each
        // one starts from COM1 again.
        AppState::Instance().serialSettings.comID = 1;
        folder = fs::temp_directory_path() / ("fendra_wizard_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The wizard goes first, while the fake UI is still in place, so that whatever it does on
        // closing does not reach the previous service.
        wizard.reset();
        SerialDialogs::Clear();
        plat::SetUiService(previousUi);
        std::error_code ec;
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(folder, ec);
    }

    // Builds a complete new set of model, host and wizard around the given device. It can be
    // called again within one test, as the undo and serial settings tests do, to start over with
    // an unmodified wizard. The product is chosen only once Init has succeeded.
    void Start(std::shared_ptr<IDevice> link) {
        device = std::move(link);
        model = std::make_unique<TarnexModel>();
        host = std::make_shared<TestHost>(model->initFile, model->initPath);
        wizard = std::make_unique<Fendra_Wizard>();
        wizard->SetProgramFolder(TINDREL_BIN_DIR);
        ASSERT_TRUE(wizard->Init(model->controller, device, host));
        wizard->SetCurrentProduct("Tarnex-HD15");
    }
    // The wizard and the test share the same device object, so a test can change its store or make
    // it fail while the wizard is running.
    std::shared_ptr<FlashRecordingDevice> StartRecording() {
        auto rec = std::make_shared<FlashRecordingDevice>();
        Start(rec);
        return rec;
    }
    QListWidgetItem* Element(const std::string& name) { return ElementItem(*wizard->ListView1, name); }
    void ShowActive() { tdl::test::ShowActive(*wizard); }
    // The operator's click on an element's icon.
    void ClickElement(const std::string& name) {
        tdl::test::ClickElement(*wizard->ListView1, name);
    }
    void Key(Qt::Key key) { QTest::keyClick(wizard->HScroll1, key); }
    int32_t ModelValue(const std::string& reg) { return model->controller->GetI2CRegisterByName(reg)->value(); }
    // Text of the value panel under the slider, such as "14 ns"; Message below reads the separate
    // status message.
    std::string ValueLine() { return wizard->StatusText->text().toStdString(); }
    std::string Message() { return wizard->StatusMessageText(); }
    std::vector<std::string> Elements() {
        std::vector<std::string> out;
        for (int i = 0; i < wizard->ListView1->count(); ++i) out.push_back(wizard->ListView1->item(i)->text().toStdString());
        return out;
    }
};

TEST_F(FendraWizardTest, DemoStartShowsOneNodeTenElementsAndTheDemoLink) {
    Start(std::make_shared<DemoDevice>());
    ASSERT_EQ(wizard->TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(wizard->TreeView1->topLevelItem(0)->text(0).toStdString(), "Tarnex-HD15");
    EXPECT_EQ(wizard->TreeView1->currentItem(), wizard->TreeView1->topLevelItem(0));
    EXPECT_EQ(Elements(), (std::vector<std::string>{"Horizontal Position", "Vertical Position", "Brightness",
                                                    "Contrast", "Saturation", "Hue", "Sharpness", "Red Skew",
                                                    "Green Skew", "Blue Skew"}));
    EXPECT_EQ(wizard->ConnectedPicture(), "demo_on_grey.jpg");
    EXPECT_EQ(wizard->ProductPictureName(), "Tarnex-HD15");
    EXPECT_FALSE(wizard->Enable_DisableCOM->isEnabled());
    EXPECT_FALSE(wizard->SerialPortSettings->isEnabled());
    EXPECT_TRUE(wizard->File->isEnabled());
    EXPECT_FALSE(wizard->HasSerialLink());

    wizard->StartLogging->trigger();
    EXPECT_TRUE(ui->HasBox("Logging not supported in demo mode."));
    // After a lost link the serial items stay off with the demo device.
    wizard->ShowCommFailure();
    // ShowCommFailure turns the serial settings on when there is a serial link; the demo device
    // has none, so only the File menu changes here.
    EXPECT_FALSE(wizard->SerialPortSettings->isEnabled());
    EXPECT_FALSE(wizard->File->isEnabled());
    EXPECT_EQ(Message(), "Communication to device lost");
}

TEST_F(FendraWizardTest, AClickOnTheBoardNodeChecksTheLinkOnceUntilAnotherNodeIsClicked) {
    auto rec = StartRecording();
    ShowActive();
    QTreeWidgetItem* node = wizard->TreeView1->topLevelItem(0);
    const QPoint at = wizard->TreeView1->visualItemRect(node).center();
    QTest::mouseClick(wizard->TreeView1->viewport(), Qt::LeftButton, {}, at);
    // Exactly one check after the click: starting the wizard and showing it made none of their
    // own.
    EXPECT_EQ(rec->verifications, 1);
    EXPECT_EQ(AppState::Instance().firmwareVersionText, "Tarnex-HD15 v9.9");
    QTest::mouseClick(wizard->TreeView1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(rec->verifications, 1) << "the same node again does nothing";
}

TEST_F(FendraWizardTest, EveryElementShowsItsHelpTipAndPicture) {
    Start(std::make_shared<DemoDevice>());
    for (int i = 0; i < wizard->ListView1->count(); ++i) {
        QListWidgetItem* item = wizard->ListView1->item(i);
        wizard->ListView1->setCurrentItem(item);
        // The item is selected explicitly after it has become the current one, so the help tip and
        // picture are loaded for each element in turn.
        wizard->SelectElement(item);
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_EQ(Message().find("Unable to find Help Tip file"), std::string::npos) << Message();
        // rfind with position 0 tests for a prefix: the help text has to begin with the element's
        // own name.
        EXPECT_EQ(wizard->HelpTipPanel->toPlainText().toStdString().rfind(item->text().toStdString(), 0), 0u);
        EXPECT_FALSE(wizard->Picture1->pixmap().isNull());
    }
    // Looks through the whole status history as well, since a missing file reported for one
    // element could have been overwritten by a later message.
    EXPECT_TRUE(ui->statuses.end() ==
                std::find_if(ui->statuses.begin(), ui->statuses.end(),
                             [](const std::string& s) { return s.find("Unable to find Help Tip") != std::string::npos; }));
}

TEST_F(FendraWizardTest, ReselectingAnElementWritesNothingAndAKeyWritesOnce) {
    auto rec = StartRecording();
    // The store is keyed by parameter and connector; the wizard uses connector 1 on the serial
    // link, so values have to be placed there to be read.
    rec->store[{kBright, 1}] = 100;
    ShowActive();
    ClickElement("Brightness");
    ClickElement("Contrast");
    ClickElement("Brightness");
    // Another view changed the board meanwhile: the same element selected
    // again moves the slider to the value read, and writes nothing back.
    rec->store[{kBright, 1}] = 120;
    ClickElement("Brightness");
    // Moving the slider from 100 to 120 by program raises a value change as a key does. The
    // updating guard has to swallow it, or a mere selection would write to the board.
    EXPECT_EQ(rec->Writes(), 0) << "selections only read";
    EXPECT_EQ(wizard->HScroll1->value(), 120);
    wizard->HScroll1->setFocus();
    Key(Qt::Key_Right);
    ASSERT_EQ(rec->Writes(), 1);
    EXPECT_EQ(rec->transfers.back().parameter, kBright);
    EXPECT_EQ(rec->transfers.back().value, 121);
    EXPECT_EQ(rec->transfers.back().connector, 1) << "the serial link addresses connector 1";
    EXPECT_TRUE(wizard->Modified());
}

TEST_F(FendraWizardTest, UndoPutsBackTheValueTheLastChangeReplaced) {
    // One run: the values the slider is moved to in turn, and the value that Undo should then
    // write.
    struct Case {
        std::vector<int> moves;
        int undoWrites;  // -1: nothing written
    };
    // The board starts at 10. No move leaves nothing to undo; after 20 Undo writes 10; after 20
    // and 30 it writes 20, not 10, because only the last change is kept.
    for (const Case& c : {Case{{}, -1}, Case{{20}, 10}, Case{{20, 30}, 20}}) {
        auto rec = StartRecording();
        rec->store[{kBright, 1}] = 10;
        ShowActive();
        ClickElement("Brightness");
        for (int v : c.moves) wizard->HScroll1->setValue(v);
        const int before = rec->Writes();
        // Undo is disabled while there is nothing to undo, and trigger() on a disabled action does
        // nothing. Enabling it by hand lets the case without moves reach the message.
        wizard->Undo->setEnabled(true);
        wizard->Undo->trigger();
        if (c.undoWrites < 0) {
            EXPECT_EQ(Message(), "Nothing to undo");
            EXPECT_EQ(rec->Writes(), before);
        } else {
            ASSERT_EQ(rec->Writes(), before + 1);
            EXPECT_EQ(rec->transfers.back().value, c.undoWrites);
            EXPECT_EQ(wizard->HScroll1->value(), c.undoWrites);
            // Setting the slider back to the old value raises a value change too; without the
            // guard the count would be before + 2.
            EXPECT_EQ(rec->Writes(), before + 1) << "the slider's move back is not written again";
            EXPECT_FALSE(wizard->Undo->isEnabled());
        }
    }
}

TEST_F(FendraWizardTest, ElementRangesLargeChangesAndValueTexts) {
    struct Case {
        const char* element;
        int32_t reg;
        int32_t stored;
        int max;
        int largeChange;
        const char* text;
    };
    auto rec = StartRecording();
    ShowActive();
    // The large change is a tenth of the maximum, rounded down: 255 gives 25, 15 gives 1 and 63
    // gives 6. The skews show twice their value in nanoseconds, so a stored 5 reads "10 ns".
    for (const Case& c : {Case{"Brightness", kBright, 7, 255, 25, "7"}, Case{"Sharpness", kSharpness, 7, 15, 1, "7"},
                          Case{"Red Skew", kRedDelay, 7, 63, 6, "14 ns"}, Case{"Blue Skew", 0x0B, 5, 63, 6, "10 ns"}}) {
        SCOPED_TRACE(c.element);
        rec->store[{c.reg, 1}] = c.stored;
        ClickElement(c.element);
        EXPECT_EQ(wizard->HScroll1->minimum(), 0);
        EXPECT_EQ(wizard->HScroll1->maximum(), c.max);
        EXPECT_EQ(wizard->HScroll1->pageStep(), c.largeChange);
        EXPECT_EQ(ValueLine(), c.text);
    }
    // Up at 250 of 0..255: the value goes to the end, and the end beeps.
    int beeps = 0;
    wizard->HScroll1->SetBeep([&] { ++beeps; });
    rec->store[{kBright, 1}] = 250;
    ClickElement("Brightness");
    wizard->HScroll1->setFocus();
    Key(Qt::Key_Up);
    // Key_Up covers the remaining 5 steps at once, where Key_Right moves by one, and stops at the
    // maximum instead of passing it.
    EXPECT_EQ(wizard->HScroll1->value(), 255);
    EXPECT_EQ(rec->transfers.back().value, 255);
    EXPECT_EQ(beeps, 1);
}

TEST_F(FendraWizardTest, ThePositionsAreTooWideForTheSliderAndAreNeverWritten) {
    auto rec = StartRecording();
    rec->store[{kHPosLsb, 1}] = 0x40;
    ShowActive();
    ClickElement("Brightness");
    ClickElement("Horizontal Position");
    EXPECT_EQ(Message(),
              "Horizontal Position has the range 0 to 65535, wider than the slider's 0 to 32767; it cannot be edited here.");
    // A disabled File menu and the broken-link picture are the signs of a lost link. An element
    // that is merely too wide must show neither, since the board did answer.
    EXPECT_TRUE(wizard->File->isEnabled()) << "not a lost link";
    EXPECT_NE(wizard->ConnectedPicture(), "brokenlink_on_grey.jpg");
    wizard->HScroll1->setFocus();
    Key(Qt::Key_Right);
    Key(Qt::Key_PageUp);
    // Brightness was selected just before: a slider that still belonged to it would turn these
    // keys into writes of the wrong register.
    EXPECT_EQ(rec->Writes(), 0);
    EXPECT_FALSE(wizard->Undo->isEnabled());
}

// Undo writes the value back once; the slider only follows.
TEST_F(FendraWizardTest, UndoWritesTheValueOnceAndTheSliderFollows) {
    auto rec = StartRecording();
    rec->store[{kSharpness, 1}] = 3;
    ShowActive();
    ClickElement("Sharpness");
    wizard->HScroll1->setValue(5);
    // Forgets the read and the write made by the move to 5, so that the count below holds only
    // what Undo sends.
    rec->transfers.clear();
    wizard->Undo->trigger();
    EXPECT_EQ(rec->Writes(), 1);
    EXPECT_EQ((rec->store[{kSharpness, 1}]), 3);
    EXPECT_EQ(wizard->HScroll1->value(), 3);
    // The remembered last value has to follow the undo as well, as it is what the next change
    // would take as the value it replaced.
    EXPECT_EQ(wizard->LastValue(), 3);
    EXPECT_FALSE(wizard->Undo->isEnabled());
}

TEST_F(FendraWizardTest, ATwoRegisterValueIsWrittenHighByteFirstAndReadBack) {
    auto rec = StartRecording();
    // Called directly because the slider cannot reach a two-register element. 300 = 1 * 256 + 44,
    // so the high byte is 1 and the low byte 44.
    wizard->WriteElement("Horizontal Position", 300);
    const auto msb = rec->WritesTo(kHPosMsb);
    const auto lsb = rec->WritesTo(kHPosLsb);
    ASSERT_EQ(msb.size(), 1u);
    // The low byte may be sent more than once, so only its last write is compared.
    ASSERT_FALSE(lsb.empty());
    EXPECT_EQ(msb[0].value, 1);
    EXPECT_EQ(lsb.back().value, 44);
    EXPECT_EQ(rec->transfers.back().parameter, kHPosLsb) << "bit set 0 goes last";
    // Read from the device's store and put together again: 1 * 256 + 44.
    EXPECT_EQ(wizard->ReadElement("Horizontal Position"), 300);
}

TEST_F(FendraWizardTest, AnElementWritesOnlyItsOwnBits) {
    auto rec = StartRecording();
    rec->store[{kSharpness, 1}] = 0xA3;  // bits 4..7 are the board's
    rec->store[{kRedDelay, 1}] = 0xC0;   // bits 6..7 are the board's
    ShowActive();
    ClickElement("Sharpness");
    EXPECT_EQ(wizard->HScroll1->value(), 3);
    wizard->HScroll1->setValue(5);
    // The element owns the low four bits: 0xA3 keeps its upper 0xA0 and takes 5, giving 0xA5.
    // Writing 5 alone would clear the bits above it.
    EXPECT_EQ(rec->transfers.back().value, 0xA5);
    ClickElement("Red Skew");
    EXPECT_EQ(wizard->HScroll1->value(), 0);
    wizard->HScroll1->setValue(63);
    // Six bits here: 0xC0 stays and 63 = 0x3F is added, giving 0xFF.
    EXPECT_EQ(rec->transfers.back().value, 0xFF);
}

TEST_F(FendraWizardTest, AFailedWriteLeavesTheOtherViewsAloneAndTheSettingsUnmodified) {
    auto rec = StartRecording();
    ShowActive();
    ClickElement("Brightness");
    // Selecting the element may have sent updates of its own; only those after the failed write
    // count.
    host->updates.clear();
    rec->failWrites = true;
    wizard->HScroll1->setValue(9);
    // Modified is to be set only after a write that succeeded, or Quit would ask to save a change
    // the board did not take.
    EXPECT_FALSE(wizard->Modified());
    EXPECT_TRUE(host->updates.empty());
    EXPECT_EQ(Message(), "Communication to device lost");
    EXPECT_FALSE(wizard->File->isEnabled());
    EXPECT_TRUE(wizard->SerialPortSettings->isEnabled());
}

TEST_F(FendraWizardTest, ALostLinkUndoesAtMostOncePerFailure) {
    // A link that can go down for good: connecting fails and nothing answers.
    struct DeadLink : FlashRecordingDevice {
        // Once set, connecting, checking and the connected state all report failure, so the
        // wizard's retries cannot bring the link back.
        bool down = false;
        bool IsConnected() override { return !down && connected; }
        // The assignment in the condition marks the link connected only while it is not down; both
        // port arguments are left as they came.
        bool connect(int32_t&, int32_t&) override { return !down && (connected = true); }
        bool VerifyCommunications(int32_t, int32_t) override { return !down; }
    };
    auto link = std::make_shared<DeadLink>();
    Start(link);
    link->store[{kBright, 1}] = 10;
    ShowActive();
    ClickElement("Brightness");
    // This write succeeds: the board holds 20, and 10 is the value kept for undo.
    wizard->HScroll1->setValue(20);
    link->down = true;
    ui->statuses.clear();
    // The operator cancels every retry box (the fake UI's default answer).
    wizard->HScroll1->setValue(30);
    const auto undos = std::count(ui->statuses.begin(), ui->statuses.end(), "Undoing Brightness");
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(wizard->HScroll1->value(), 20) << "the slider shows the value before the failed change";
    EXPECT_EQ(Message(), "Communication to device lost");
    EXPECT_TRUE(ui->HasBox("Unable to establish communication with Tarnex-HD15"));
}

TEST_F(FendraWizardTest, ADataFileIsWrittenToTheBoardOnceAndFailuresAreCounted) {
    auto rec = StartRecording();
    // A data file of this board, saved by the wizard itself.
    model->controller->GetI2CRegisterByName("Bright_Level")->value(0x33);
    const fs::path file = folder / "tarnex.xml";
    // Paths with which the fake UI answers the next file dialogs; it is filled again before each
    // command that asks for a file.
    ui->files = {file.string()};
    wizard->SaveAs->trigger();
    ASSERT_TRUE(fs::exists(file)) << (ui->boxes.empty() ? "" : ui->boxes.back().text);
    EXPECT_EQ(wizard->Caption(), "Tindrel-" + file.string());
    EXPECT_TRUE(ui->boxes.empty()) << "no question about the hardware";

    // Sets the model to something other than the saved value, so that the 0x33 seen below can only
    // come from the file.
    model->controller->GetI2CRegisterByName("Bright_Level")->value(0);
    rec->transfers.clear();
    ui->files = {file.string()};
    wizard->Open->trigger();
    const auto bright = rec->WritesTo(kBright);
    ASSERT_EQ(bright.size(), 1u) << "each register reaches the board once; " << (ui->boxes.empty() ? "" : ui->boxes.back().text);
    EXPECT_EQ(bright[0].value, 0x33);
    EXPECT_EQ(Message(), "Opened file: " + file.string());

    // Every write fails now: the load goes on and says how many failed.
    rec->failWrites = true;
    rec->transfers.clear();
    ui->boxes.clear();
    ui->files = {file.string()};
    wizard->Open->trigger();
    const int registers = model->controller->GetI2CRegisterCount();
    // At least, not exactly: a register with a dependent can cause more than one transfer. The
    // message below counts registers, so there both numbers are the register count.
    EXPECT_GE(rec->Writes(), registers) << "every register was tried";
    EXPECT_TRUE(ui->HasBox("error writing register to Tarnex-HD15 (" + std::to_string(registers) + " of " +
                           std::to_string(registers) + " registers failed)"));
    // The settings count as modified after a load with failures, because the board does not hold
    // what the file says.
    EXPECT_TRUE(wizard->Modified());
}

TEST_F(FendraWizardTest, SaveToSystemAndRestoreCallTheLinkCacheAndSayTheOutcome) {
    auto rec = StartRecording();
    wizard->SyncToFlash->trigger();
    EXPECT_EQ(rec->resets, 1);
    ASSERT_FALSE(ui->boxes.empty());
    EXPECT_EQ(ui->boxes.back().text, "Success saving settings.");
    EXPECT_EQ(ui->boxes.back().title, "Fendra Save To System");
    EXPECT_EQ(Message(), "Flash synced.");

    // The box titles are compared letter by letter: success says "Save To System" and failure
    // "Save to System", and both restore titles begin with a space.
    rec->resetOk = false;
    wizard->SyncToFlash->trigger();
    EXPECT_EQ(ui->boxes.back().text, "Failed to sync to flash");
    EXPECT_EQ(ui->boxes.back().title, "Fendra Save to System");

    // Gives the wizard a data file name to lose: a failed restore keeps it, while a successful one
    // clears it and the caption, because the settings are then no longer those of the file.
    wizard->DataFileOpened("/tmp/x.xml", "Tarnex-HD15");
    rec->restoreOk = false;
    wizard->RestoreFlash->trigger();
    EXPECT_EQ(ui->boxes.back().text, "Failed to restore from flash.");
    EXPECT_EQ(ui->boxes.back().title, " Fendra Restore Settings");
    EXPECT_EQ(wizard->DataFilePath(), "/tmp/x.xml");

    rec->restoreOk = true;
    host->updates.clear();
    wizard->RestoreFlash->trigger();
    // The failed attempt is counted too.
    EXPECT_EQ(rec->restores, 2);
    EXPECT_EQ(ui->boxes.back().text, "Success restoring settings.");
    EXPECT_EQ(ui->boxes.back().title, " Fendra Restore Settings");
    EXPECT_EQ(Message(), "Settings restored.");
    EXPECT_EQ(wizard->DataFilePath(), "");
    EXPECT_EQ(wizard->Caption(), "Tindrel");
    // A successful restore tells the other views once, and only once, that values have changed.
    EXPECT_EQ(host->updates, std::vector<std::string>{"0 "});
}

TEST_F(FendraWizardTest, SerialSettingsAskAgainUntilTheLinkAnswersOrTheOperatorStops) {
    // The wizard gets its dialog through this registry. The second factory, for the help dialog,
    // returns null.
    SerialDialogs::Register([] { return std::make_unique<ScriptedSettingsDialog>(); },
                            [] { return std::unique_ptr<INoCommHelpDialog>(); });
    auto rec = StartRecording();
    EXPECT_EQ(wizard->Enable_DisableCOM->text().toStdString(), "&Disable COM1");

    // New settings and a link that answers: one showing.
    ScriptedSettingsDialog::shown = 0;
    ScriptedSettingsDialog::outcomes = {"apply 3", "apply 4"};
    rec->Disconnect();
    wizard->SerialPortSettings_Click();
    // The second outcome, "apply 4", stays unused: a link that answers ends the loop after one
    // showing, and the port kept is 3.
    EXPECT_EQ(ScriptedSettingsDialog::shown, 1);
    EXPECT_TRUE(rec->IsConnected());
    EXPECT_EQ(AppState::Instance().serialSettings.comID, 3);

    // A link that never answers: the operator says No.
    struct Dead : FlashRecordingDevice {
        bool VerifyCommunications(int32_t, int32_t) override { return false; }
    };
    auto dead = std::make_shared<Dead>();
    Start(dead);
    ScriptedSettingsDialog::shown = 0;
    ScriptedSettingsDialog::outcomes = {"apply 5", "apply 6"};
    ui->boxes.clear();
    // Answers in the order of the boxes: COM5 does not answer and its retry box is cancelled, Yes
    // asks for other settings, COM6 fails in the same way, and No ends the loop. That makes two
    // showings and two questions.
    ui->answers = {"Cancel", "Yes", "Cancel", "No"};
    wizard->SerialPortSettings_Click();
    EXPECT_EQ(ScriptedSettingsDialog::shown, 2);
    // The last settings applied stay in force although no board answered on them.
    EXPECT_EQ(AppState::Instance().serialSettings.comID, 6);
    int asked = 0;
    for (const auto& b : ui->boxes)
        if (b.text == "Unable to communicate to hardware. Do you want to continue to change the communication settings?")
            ++asked;
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(ui->HasBox("Unable to establish communication with Tarnex-HD15"));

    // Cancelled dialog: no check at all.
    ScriptedSettingsDialog::shown = 0;
    ScriptedSettingsDialog::outcomes = {"cancel"};
    ui->boxes.clear();
    wizard->SerialPortSettings_Click();
    EXPECT_EQ(ScriptedSettingsDialog::shown, 1);
    EXPECT_FALSE(ui->HasBox("Unable to establish communication with Tarnex-HD15"));
}

TEST_F(FendraWizardTest, LinkEventsSetTheComItemAndTheLinkState) {
    auto rec = StartRecording();
    AppState::Instance().serialSettings.comID = 2;
    // Loops over a copy of the list, because a handler may add or remove sinks while it runs.
    for (auto* sink : std::vector<SerialLinkEventSink*>(rec->sinks)) sink->Disconnected();
    EXPECT_EQ(Message(), "Communication to device lost");
    EXPECT_FALSE(wizard->File->isEnabled());
    EXPECT_EQ(wizard->Enable_DisableCOM->text().toStdString(), "&Enable COM2");
    EXPECT_TRUE(wizard->SerialPortSettings->isEnabled());
    EXPECT_EQ(wizard->StatusText->text().toStdString(), "Communication Failure");

    for (auto* sink : std::vector<SerialLinkEventSink*>(rec->sinks)) sink->Connected();
    EXPECT_EQ(wizard->Enable_DisableCOM->text().toStdString(), "&Disable COM2");
    EXPECT_FALSE(wizard->SerialPortSettings->isEnabled());
    // Connected alone does not bring the File menu back in this test; the element has to be read
    // again with success.
    EXPECT_TRUE(wizard->File->isEnabled()) << "the element was shown again over the link";

    // The COM item: Disable disconnects; Enable connects.
    wizard->Enable_DisableCOM->trigger();
    EXPECT_FALSE(rec->IsConnected());
    // The item acts by its caption, so the test sets the Enable text itself and does not rely on
    // the device having reported the disconnection.
    wizard->Enable_DisableCOM->setText("&Enable COM2");
    wizard->Enable_DisableCOM->trigger();
    EXPECT_TRUE(rec->IsConnected());
}

TEST_F(FendraWizardTest, TheApplicationObjectsLinkChangeReachesOnlyAnOpenWizard) {
    auto rec = std::make_shared<FlashRecordingDevice>();
    model = std::make_unique<TarnexModel>();
    Document doc(TINDREL_BIN_DIR, "");
    // Held by a plain pointer: the window is given up through Dispose below, which leaves its
    // deletion to Qt.
    auto* w = new Fendra_Wizard;
    w->SetProgramFolder(TINDREL_BIN_DIR);
    ASSERT_TRUE(w->Init(model->controller, rec, doc, "Tarnex-HD15"));
    // Drops the messages from starting, so that a status found below comes from the link change.
    ui->statuses.clear();
    doc.SelectCommLink("Demo");
    EXPECT_NE(std::find(ui->statuses.begin(), ui->statuses.end(), "Serial port connected on COM 1"), ui->statuses.end())
        << "handled as Connected";
    EXPECT_EQ(rec->sinks.size(), 1u);
    // The application object lets the window go: it hears nothing more.
    w->Dispose();
    ui->statuses.clear();
    doc.SelectCommLink("Demo");
    EXPECT_TRUE(ui->statuses.empty());
    // Deletion was only posted, and no event loop runs here. Delivering the deferred deletes
    // destroys the window now, and with it goes its entry in the device's sinks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rec->sinks.empty()) << "the serial link's events are released too";
}

} // namespace
} // namespace tdl::test

namespace tdl::test {
namespace {

// The value panel under the slider shows its whole text, however narrow the
// operator makes the window: no letter is cut at either side.
TEST_F(FendraWizardTest, TheValuePanelShowsItsWholeTextAtEveryWidth) {
    auto rec = StartRecording();
    ShowActive();
    const auto whole = [this](const char* width) {
        // Lets the layout take up the new text and size; the panel's width would otherwise still
        // be that of the step before.
        QCoreApplication::processEvents();
        QLabel* panel = wizard->StatusText;
        // Width the text needs in the panel's own font, compared with the room inside its frame
        // and margins.
        const int needed = panel->fontMetrics().horizontalAdvance(panel->text());
        EXPECT_GE(panel->contentsRect().width(), needed) << width << ": \"" << ValueLine() << "\"";
    };
    // Each entry fills the panel by a different route: the failure text, two warnings of different
    // length, and the largest value the slider can show.
    const std::function<void()> show[] = {
        [this] { wizard->CommFailure(""); },
        [this] { wizard->ShowValueWarning("Not editable here"); },
        [this] { wizard->ShowValueWarning("Out of range"); },
        [this] { wizard->ShowValueText("32767"); },
    };
    for (const auto& s : show) {
        // Goes back to the normal size before each text, so that every text is laid out from the
        // same start and not from the narrow window of the one before.
        wizard->resize(760, 520);
        s();
        whole("the window's own size");
        // The window stops at its own minimum size, which has to leave room for the text now
        // shown.
        wizard->resize(100, 100);  // as narrow as the window lets itself be made
        whole("the narrowest window");
    }
}

} // namespace
} // namespace tdl::test
