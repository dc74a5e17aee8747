// The Pelder wizard driven as a widget against an in-memory board that
// reports its transfers as the USB link does: clicks on the list and tree,
// keys on the slider and the window, menu items; what reaches the board is
// checked register by register.
#include "frame/tests/OperatorHand.h"
#include "PelderTestBoard.h"

#include "pelder/PELDER_Wizard.h"

#include "PelderTestHost.h"

#include "devices/testing/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// The board as a first read finds it: 1024x768 at 60 Hz, gains 200/150/100.
const std::pair<const char*, int32_t> kBoard[] = {
    {"PLL Div MSB", 0x53}, {"PLL Div LSB", 0x30}, {"VCO/CPMP", 0x60},    {"Phase Adjust", 0x80},
    {"Hsync output pulsewidth", 0x20}, {"Red Gain", 200}, {"Green Gain", 150}, {"Blue Gain", 100},
    {"Red Offset", 0x80}, {"Green Offset", 0x80}, {"Blue Offset", 0x80}, {"CTL_1_MODE", 0x05},
    {"DE_DLY", 0x40},      {"DE_TOP", 0x20},      {"DE_CNT MSB", 0x04},  {"DE_CNT LSB", 0x00},
    {"DE_LIN MSB", 0x03},  {"DE_LIN LSB", 0x00},
};

// Start builds the wizard on a filled board and clears the transfer log; from there on tests act
// through clicks, keys and menu items and compare the board's store, its write log and the texts
// the scripted UI recorded. Files go to a temporary folder that TearDown removes.
class PelderWizardTest : public ::testing::Test {
protected:
    // The wizard goes first, while the UI, board, host and model it works with are still there.
    // The working directory is put back before the folder is removed, since Start had moved into
    // it. Both file calls report through ec, so a failed clean-up does not throw.
    void TearDown() override {
        wizard.reset();
        ui.reset();
        std::error_code ec;
        if (!previousDir.empty()) fs::current_path(previousDir, ec);
        fs::remove_all(folder, ec);
    }

    // The old UI is destroyed before the new one is built; plain assignment would do it the other
    // way round. A fresh object also starts a fresh transcript, so Texts and Said see only what
    // came after the last UseUi.
    void UseUi(std::vector<std::string> lines) {
        ui.reset();
        ui = std::make_unique<testing::ScriptedUi>(std::move(lines));
    }
    void Start(const std::string& product = "Pelder", std::vector<std::string> lines = {}) {
        UseUi(std::move(lines));
        folder = fs::temp_directory_path() / ("pelder_wizard_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The error log goes to the current folder.
        if (previousDir.empty()) previousDir = fs::current_path();
        // The folder the test began in is kept on the first Start only; on a second Start in the
        // same test the current folder is already the temporary one.
        fs::current_path(folder);
        model = std::make_unique<PelderModel>(product);
        board = std::make_shared<PelderTestBoard>();
        // C() resolves names through the model, so the model has to exist before the board can be
        // filled; the values land at the addresses of the chosen product.
        for (const auto& [name, value] : kBoard) board->Set(C(), name, value);
        host = std::make_shared<PelderTestHost>(model->initFile, model->initPath);
        wizard = std::make_unique<PELDER_Wizard>();
        wizard->SetProgramFolder(TINDREL_BIN_DIR);
        ASSERT_TRUE(wizard->Init(model->controller, board, host));
        wizard->SetCurrentProduct(product);
        ASSERT_NO_FATAL_FAILURE(tdl::test::ShowActive(*wizard));
        // Drops the transfers made while the wizard was starting, so WritesTo later shows just
        // what the test caused.
        board->transfers.clear();
    }
    IConfigController& C() { return *model->controller; }
    int32_t B(const char* name) { return board->Get(C(), name); }
    std::vector<int32_t> WritesTo(const char* name) { return board->WritesTo(C(), name); }

    QListWidgetItem* Element(const std::string& name) { return ElementItem(*wizard->ListView1, name); }
    void ClickElement(const std::string& name) {
        tdl::test::ClickElement(*wizard->ListView1, name);
        ASSERT_EQ(wizard->SelectedElementText(), name);
    }
    QTreeWidgetItem* Node(const std::string& key) { return NodeItem(*wizard->TreeView1, key); }
    void ClickNode(const std::string& key) { tdl::test::ClickNode(*wizard->TreeView1, key); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(wizard.get(), key, modifiers); }
    void SliderKey(Qt::Key key) { QTest::keyClick(wizard->HScroll1, key); }
    // Transcript lines carry their kind in field 0 and their text in field 2. The kinds asked for
    // here are "msgbox" and "status".
    std::vector<std::string> Texts(const std::string& kind) {
        std::vector<std::string> texts;
        for (const auto& line : ui->Transcript())
            if (line[0] == kind) texts.push_back(line[2]);
        return texts;
    }
    bool Said(const std::string& kind, const std::string& text) {
        const auto texts = Texts(kind);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::string Status() { return wizard->StatusMessageText(); }
    std::string WritePath(const std::string& name) { return (folder / name).string(); }

    std::unique_ptr<testing::ScriptedUi> ui;
    fs::path folder;
    fs::path previousDir;
    std::unique_ptr<PelderModel> model;
    std::shared_ptr<PelderTestBoard> board;
    std::shared_ptr<PelderTestHost> host;
    std::unique_ptr<PELDER_Wizard> wizard;
};

TEST_F(PelderWizardTest, MenusShortcutsAndStatusPanelsOfThePelderWindow) {
    Start();
    const std::tuple<const char*, const char*, const char*> items[] = {
        {"Open", "&Open", "Ctrl+O"},           {"Save", "Save", "Ctrl+S"},
        {"SaveAs", "&Save As", "Ctrl+A"},      {"Quit", "&Quit", "Ctrl+Q"},
        {"Undo", "Undo last change", "Ctrl+Z"}, {"ReSync", "ReSync Monitor", "Ctrl+R"},
        {"IncreaseHSyncPulseWidth", "Increase", "Ctrl+F7"}, {"DecreaseHSyncPulseWidth", "Decrease", "Ctrl+F6"},
        {"PLL_MSBIncrement", "Increment", "Ctrl+I"},         {"PLL_MSBDecrement", "Decrement", "Ctrl+D"},
        {"AdvancedView", "&Advanced", ""},      {"Version", "&Version Info", ""},
    };
    for (const auto& [name, caption, keys] : items) {
        QAction* item = wizard->Item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->text().toStdString(), caption);
        EXPECT_EQ(item->shortcut().toString().toStdString(), keys) << name;
        EXPECT_TRUE(item->isVisible()) << name;
    }
    std::vector<std::string> presets, rates;
    for (QAction* a : wizard->Resolution->actions()) presets.push_back(a->text().toStdString());
    for (QAction* a : wizard->Refresh->actions()) rates.push_back(a->text().toStdString());
    EXPECT_EQ(presets, PelderTiming::ResolutionPresets());
    EXPECT_EQ(rates, PelderTiming::RefreshRates());
    for (const char* key : {"Message", "Resolution", "Refresh", "Connected"})
        EXPECT_NE(wizard->StatusPanel(key), nullptr) << key;
    EXPECT_EQ(wizard->ConnectedPicture(), "connected_on_grey.jpg");
    EXPECT_FALSE(wizard->Undo->isEnabled());
}

TEST_F(PelderWizardTest, TheWizardsOwnSliderMovesNeverWriteRoundedValuesBack) {
    Start();
    ClickElement("Fine Tune");
    // Fine Tune shows PLL Div LSB divided by 16: 0x30 is 3, and one step to the right writes 4 *
    // 16 = 0x40.
    EXPECT_EQ(wizard->HScroll1->value(), 3);
    SliderKey(Qt::Key_Right);
    EXPECT_EQ(WritesTo("PLL Div LSB"), (std::vector<int32_t>{0x40}));
    // The advanced view writes 0x58 (Fine Tune 5.5, shown as 6) and tells the wizard.
    board->Set(C(), "PLL Div LSB", 0x58);
    wizard->UpdateUI(1, "PLL Div LSB");
    EXPECT_EQ(wizard->HScroll1->value(), 6);
    // The slider shows 6, which would be written as 0x60. Selecting the element again sets the
    // slider from code, and that must not count as an operator's move: the log keeps its one write
    // and the board its 0x58.
    ClickElement("Fine Tune");
    EXPECT_EQ(WritesTo("PLL Div LSB"), (std::vector<int32_t>{0x40}));
    EXPECT_EQ(B("PLL Div LSB"), 0x58);

    // Gains at 255 lie beyond the slider's 0..254: said so, nothing written.
    ClickElement("Red Gain");
    // 255 would need slider position 254 - 255 = -1. Were the slider's end position 0 written back
    // instead, each gain would drop to 254 without the operator touching it.
    for (const char* gain : {"Red Gain", "Green Gain", "Blue Gain"}) board->Set(C(), gain, 255);
    wizard->UpdateUI(1, "Red Gain");
    EXPECT_EQ(Status(), WizardFrame::RangeMessage("Red Gain", 255, 0, 254));
    ClickElement("Green Gain");
    ClickElement("Blue Gain");
    ClickElement("Contrast");
    for (const char* gain : {"Red Gain", "Green Gain", "Blue Gain"}) {
        EXPECT_TRUE(WritesTo(gain).empty()) << gain;
        EXPECT_EQ(B(gain), 255);
    }
    // With all three gains at 255 the contrast is 255 - (0 + 0 + 0) / 3 = 255, so it is out of the
    // slider's reach as well.
    EXPECT_EQ(Status(), WizardFrame::RangeMessage("Contrast", 255, 0, 254));
    EXPECT_EQ(wizard->StatusText->text().toStdString(), "Out of range");
    // A value out of range is not a lost link: the menus stay usable and the picture must not show
    // a broken connection.
    EXPECT_TRUE(wizard->File->isEnabled());
    EXPECT_TRUE(wizard->Options->isEnabled());
    EXPECT_NE(wizard->ConnectedPicture(), "brokenlink_on_grey.jpg");
}

TEST_F(PelderWizardTest, AFineTuneTheSliderCannotShowGivesTheRangeMessage) {
    Start();
    board->Set(C(), "PLL Div LSB", 0xF8);
    ClickElement("Fine Tune");
    // 0xF8 / 16 is 15.5 and rounds to 16, one past the slider's end.
    EXPECT_EQ(Status(), WizardFrame::RangeMessage("Fine Tune", 16, 0, 15));
    EXPECT_TRUE(WritesTo("PLL Div LSB").empty());
    board->Set(C(), "PLL Div LSB", 0x28);
    ClickElement("Fine Tune");
    // 0x28 / 16 is 2.5 and shows as 2, whereas 5.5 shows as 6 and 15.5 as 16: halves go to the
    // even neighbour.
    EXPECT_EQ(wizard->HScroll1->value(), 2);
    EXPECT_EQ(wizard->StatusText->text().toStdString(), "2");
}

TEST_F(PelderWizardTest, UndoRestoresTheElementValueNotTheSliderPosition) {
    Start();
    ClickElement("Red Gain");  // 200, reversed: position 54
    EXPECT_EQ(wizard->HScroll1->value(), 54);
    SliderKey(Qt::Key_Right);
    SliderKey(Qt::Key_Right);
    // Two steps right take the position from 54 to 56, and 254 - 56 = 198. Undo takes back the
    // last step only, to 199 at position 55, and is then disabled.
    EXPECT_EQ(B("Red Gain"), 198);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(B("Red Gain"), 199);
    EXPECT_EQ(wizard->HScroll1->value(), 55);
    EXPECT_FALSE(wizard->Undo->isEnabled());

    // Contrast: the gains keep their differences through a change and its undo.
    ClickElement("Contrast");  // 255 - (55 + 105 + 155) / 3 = 150
    // A step left on the reversed slider raises contrast by one and moves all three gains with it:
    // 199, 150 and 100 become 201, 152 and 102 after two steps, and the undo of the last one gives
    // 200, 151 and 101.
    SliderKey(Qt::Key_Left);
    SliderKey(Qt::Key_Left);
    EXPECT_EQ(B("Red Gain"), 201);
    EXPECT_EQ(B("Green Gain"), 152);
    EXPECT_EQ(B("Blue Gain"), 102);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(B("Red Gain"), 200);
    EXPECT_EQ(B("Green Gain"), 151);
    EXPECT_EQ(B("Blue Gain"), 101);
    Key(Qt::Key_Z, Qt::ControlModifier);  // disabled: nothing happens
    EXPECT_EQ(B("Red Gain"), 200);
}

TEST_F(PelderWizardTest, ContrastAsksBeforeLosingTheGainDifferential) {
    Start("Pelder");
    UseUi({"No", "Yes"});
    ClickElement("Contrast");  // 150
    // The step of 70 is added to each gain; green and blue would reach 220 and 170 and still fit,
    // so red alone is named in the question.
    wizard->HScroll1->setValue(254 - 220);  // the operator drags to 220: Red Gain would reach 270
    EXPECT_EQ(Texts("msgbox"), (std::vector<std::string>{
        "This contrast setting will cause the current gain differential in Red Gain to be lost. Continue?"}));
    EXPECT_TRUE(WritesTo("Red Gain").empty());
    EXPECT_EQ(wizard->HScroll1->value(), 254 - 150);  // back where the board is
    // The answer No is kept: a second drag is refused without a question.
    wizard->HScroll1->setValue(254 - 230);
    EXPECT_EQ(Texts("msgbox").size(), 1u);
    EXPECT_TRUE(WritesTo("Red Gain").empty());
}

TEST_F(PelderWizardTest, Error201FromTheTimingCommandsIsShownAndTheWizardGoesOn) {
    Start("Pelder", {});
    // Five answers in the order the boxes come: rate question and error for the preset, error for
    // the refresh, then question and error again for the undo. The counts 3 and 5 below follow
    // from that.
    UseUi({"Yes", "OK", "OK", "Yes", "OK"});
    board->failWrites.insert(board->AddressOf(C(), "VCO/CPMP"));
    const std::string failure = "Communication failure writing VCO/CPMP to the board.";
    wizard->Item("Resolution0", 0)->trigger();  // 640x480, 60 Hz accepted
    EXPECT_EQ(Status(), failure);
    EXPECT_TRUE(Said("msgbox", failure));
    EXPECT_EQ(wizard->PanelText("Refresh"), " ");  // no rate known yet
    wizard->Item("Refresh0", 7)->trigger();  // 85 Hz
    EXPECT_EQ(Texts("msgbox").size(), 3u);
    // The failed refresh left nothing to undo, so Ctrl+Z still refers to the resolution.
    Key(Qt::Key_Z, Qt::ControlModifier);  // undo of the resolution: 60 Hz asked again, write fails again
    EXPECT_EQ(Texts("msgbox").size(), 5u);
    EXPECT_EQ(B("DE_CNT MSB"), 0x04);  // the undo re-applied 1024x768
    // The board takes writes again: the wizard carries on.
    board->failWrites.clear();
    UseUi({"Yes"});
    wizard->Item("Resolution0", 1)->trigger();  // 800x600
    EXPECT_EQ(B("DE_CNT MSB"), 0x03);
    EXPECT_EQ(B("DE_CNT LSB"), 0x20);
    EXPECT_EQ(wizard->PanelText("Resolution"), "800x600");
    EXPECT_EQ(wizard->PanelText("Refresh"), "60Hz");
    EXPECT_TRUE(wizard->Item("Resolution0", 1)->isChecked());
    EXPECT_TRUE(wizard->Item("Refresh0", 1)->isChecked());
}

TEST_F(PelderWizardTest, AFailedConnectionCheckUndoesOnceAndPutsTheSliderBack) {
    Start("Pelder", {});
    ClickElement("Red Gain");
    board->connected = false;
    // Both flags are needed: connected drops the link, and reconnectable keeps connect() from
    // bringing it back.
    board->reconnectable = false;
    UseUi({"Cancel", "Cancel"});
    SliderKey(Qt::Key_Right);
    const auto boxes = Texts("msgbox");
    EXPECT_EQ(boxes, (std::vector<std::string>(2, "Unable to establish communication with Pelder")));
    const auto statuses = Texts("status");
    // Two boxes come up, but the change is undone a single time, which takes the slider from 55
    // back to 54.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Undoing Red Gain"), 1);
    // The board logs even a write that fails, so an empty list means none was attempted.
    EXPECT_TRUE(WritesTo("Red Gain").empty());
    EXPECT_EQ(wizard->HScroll1->value(), 54);
    EXPECT_FALSE(wizard->File->isEnabled());
    EXPECT_EQ(wizard->ConnectedPicture(), "brokenlink_on_grey.jpg");
    EXPECT_EQ(ui->ExitCode(), -1);
}

TEST_F(PelderWizardTest, TimingHotKeysAndTheirGuards) {
    Start("Pelder", {});
    UseUi({"OK", "OK"});
    ClickElement("Horizontal Position");
    Key(Qt::Key_F7, Qt::ControlModifier);
    EXPECT_EQ(B("Hsync output pulsewidth"), 0x2A);
    Key(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(B("Hsync output pulsewidth"), 0x20);
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(WritesTo("CTL_1_MODE"), (std::vector<int32_t>{0x45, 0x05}));
    Key(Qt::Key_I, Qt::ControlModifier);  // not Fine Tune: only the message
    EXPECT_TRUE(Said("msgbox", "Increment Fine Tune option only works when the Fine Tune configuration element is selected"));
    ClickElement("Fine Tune");
    Key(Qt::Key_F7, Qt::ControlModifier);
    EXPECT_TRUE(Said("msgbox", "Increasing the HSync pulse width is only available when the Horizontal Position is "
                               "the selected configuration element"));
    Key(Qt::Key_I, Qt::ControlModifier);
    // Crossing into another MSB puts Fine Tune at the near end: 0 going up, 15 going down. Read as
    // one number, the MSB and the upper half of the LSB go from 0x533 to 0x540 and then back by
    // one to 0x53F.
    EXPECT_EQ(B("PLL Div MSB"), 0x54);
    EXPECT_EQ(B("PLL Div LSB"), 0x00);
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(B("PLL Div MSB"), 0x53);
    EXPECT_EQ(B("PLL Div LSB"), 0xF0);
    EXPECT_EQ(wizard->HScroll1->value(), 15);
}

TEST_F(PelderWizardTest, AFailedFileLoadLeavesDeTopAsItWas) {
    Start("Pelder", {});
    const std::string bad = WritePath("bad.xml");
    // The temporary stream is closed at the end of the statement, so the whole text is written out
    // before the wizard opens the file.
    std::ofstream(bad) << "<TindrelData version=\"9.9.9\"><Nothing/></TindrelData>";
    UseUi({bad, "OK"});
    Key(Qt::Key_O, Qt::ControlModifier);
    // Refused from the file alone: the board is not even asked for a writable preset.
    EXPECT_EQ(B("DE_TOP"), 0x20);
    EXPECT_TRUE(WritesTo("DE_TOP").empty());
    EXPECT_EQ(Texts("msgbox"),
              (std::vector<std::string>{"Unable to open " + bad + ": it holds the settings of no product"}));
}

TEST_F(PelderWizardTest, ABoardOnAReadOnlyPresetRefusesTheFile) {
    Start("Pelder", {});
    const std::string file = WritePath("any.xml");
    UseUi({file});
    Key(Qt::Key_A, Qt::ControlModifier);  // Save As: a file the wizard takes
    board->readOnly.insert(board->AddressOf(C(), "DE_TOP"));
    const int before = board->Writes();
    UseUi({file, "OK"});
    wizard->Open->trigger();
    EXPECT_EQ(Texts("msgbox"), (std::vector<std::string>{
        "You must select one of the writable presets (0-2) on the rotary encoder to apply the file settings"}));
    // The one write is the probe on DE_TOP; no file setting follows, and as the probe did not
    // stick there is nothing to restore.
    EXPECT_EQ(board->Writes() - before, 1);
}

TEST_F(PelderWizardTest, ABoardWriteStoppedPartWaySaysSoAndKeepsTheSettingsModified) {
    Start("Pelder", {});
    const std::string file = WritePath("saved.xml");
    UseUi({file});
    Key(Qt::Key_A, Qt::ControlModifier);  // Save As: no question about the hardware
    EXPECT_EQ(Status(), file + " saved.");
    EXPECT_TRUE(Texts("msgbox").empty());
    EXPECT_EQ(wizard->Caption(), "Tindrel-" + file);

    board->failWrites.insert(board->AddressOf(C(), "DE_DLY"));
    UseUi({file, "OK"});
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(Said("msgbox", "error writing register to Pelder"));
    EXPECT_EQ(Status(), "Opened file: " + file + ". The board did not take DE_DLY and the registers after it.");
    EXPECT_TRUE(wizard->Modified());
    // DE_CNT MSB comes after DE_DLY in the writing order, so it must not even be tried.
    EXPECT_TRUE(WritesTo("DE_CNT MSB").empty());

    // Taken whole, the file clears the modified mark (the settings it
    // replaces are modified: Open asks first).
    board->failWrites.clear();
    UseUi({"No", file});
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Status(), "Opened file: " + file);
    EXPECT_FALSE(wizard->Modified());
    EXPECT_EQ(B("DE_CNT MSB"), 0x04);
}

TEST_F(PelderWizardTest, AChangeElsewhereRereadsTheResolutionOnlyForItsRegisters) {
    Start("Pelder", {});
    board->Set(C(), "DE_LIN LSB", 0x38);  // 0x0338 = 824 lines
    // The board has already changed, yet a notice about an unrelated register leaves the old text
    // standing; the resolution is read again when the name is one of the registers that make it
    // up.
    wizard->UpdateUI(1, "Phase Adjust");
    EXPECT_EQ(wizard->PanelText("Resolution"), "1024x768");
    wizard->UpdateUI(1, "DE_LIN LSB");
    EXPECT_EQ(wizard->PanelText("Resolution"), "1024x824");
    EXPECT_EQ(wizard->Timing().Height(), 824);
    // A read reported done does not mark the settings modified; a write does.
    EXPECT_FALSE(wizard->Modified());
    ClickElement("Vertical Position");
    SliderKey(Qt::Key_Right);
    EXPECT_TRUE(wizard->Modified());
    EXPECT_EQ(B("DE_TOP"), 0x21);
}

TEST_F(PelderWizardTest, LorvetTreeHasThreeChannelsAndWantsALeaf) {
    Start("Lorvet_Channel2", {});
    ASSERT_EQ(wizard->TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = wizard->TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0).toStdString(), "Lorvet");
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(1)->text(0).toStdString(), "Lorvet Channel 2");
    EXPECT_EQ(wizard->TreeView1->currentItem(), Node("Lorvet_Channel2"));
    UseUi({"OK"});
    ClickNode("Lorvet");
    EXPECT_EQ(Texts("msgbox"), (std::vector<std::string>{"Please select a Leaf node in the tree."}));
    EXPECT_FALSE(board->connected);

    // Channel 3 makes its product current and reads its registers.
    UseUi({});
    board->Set(C(), "DE_CNT MSB", 0x05);  // channel 2's register
    // The store is keyed by address, so what was set for channel 2 does not show under channel 3;
    // registers not set there read as 0.
    ClickNode("Lorvet_Channel3");
    EXPECT_EQ(C().deviceName(), "Lorvet_Channel3");
    auto cnt = C().GetI2CRegisterByName("DE_CNT MSB");
    EXPECT_EQ(cnt->BaseAddress(), 0x57);
    EXPECT_TRUE(board->connected);

    // A channel that does not answer: back to the last good one.
    board->answers = false;
    UseUi({"Cancel", "OK"});
    ClickNode("Lorvet_Channel1");
    EXPECT_TRUE(Said("msgbox", "Unable to connect to Lorvet_Channel1. Restoring last good target."));
    EXPECT_EQ(C().deviceName(), "Lorvet_Channel3");
    EXPECT_EQ(wizard->TreeView1->currentItem(), Node("Lorvet_Channel3"));
}

TEST_F(PelderWizardTest, EveryElementHasItsPictureAndHelpTip) {
    for (const char* product : {"Pelder", "Lorvet_Channel1"}) {
        SCOPED_TRACE(product);
        // A second Start in one test replaces the wizard, board and UI; SCOPED_TRACE tells which
        // product a failure belongs to.
        Start(product, {});
        for (int i = 0; i < wizard->ListView1->count(); ++i) {
            const std::string name = wizard->ListView1->item(i)->text().toStdString();
            ClickElement(name);
            auto property = C().GetPropertyByName(name);
            EXPECT_EQ(wizard->HelpTipFile(), property->helpTip()) << name;
            EXPECT_FALSE(wizard->HelpTipPanel->toPlainText().isEmpty()) << name;
            EXPECT_FALSE(wizard->Picture1->pixmap().isNull()) << name;
            EXPECT_FALSE(wizard->HelpPicture->pixmap().isNull()) << name;
        }
        // A missing help tip is announced in the status line, so the status texts since Start are
        // searched for it.
        for (const auto& status : Texts("status"))
            EXPECT_EQ(status.find("Unable to find Help Tip file"), std::string::npos) << status;
        EXPECT_EQ(PELDER_Wizard::HelpPictureFile(C().deviceName()),
                  std::string(product) == "Pelder" ? "PELDER.jpg" : "Fiber_Tx.jpg");
    }
    EXPECT_EQ(PELDER_Wizard::HelpPictureFile("HelpPictureFine Tune"), "noiseLines.jpg");
    EXPECT_EQ(PELDER_Wizard::HelpPictureFile("HelpPicturePhase Timing"), "phase_help.jpg");
    EXPECT_EQ(PELDER_Wizard::HelpPictureFile("Clamp"), "blank.jpg");
}

} // namespace
} // namespace tdl::test
