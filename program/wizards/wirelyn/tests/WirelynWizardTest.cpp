// The Wirelyn wizard driven as a widget: start against the demo device and a
// recording serial-like device, value editing with undo, element read and
// write at connector addresses, failures the link reports, copy to
// connectors, the pulse-width hot keys, flash commands and data files.
#include "frame/tests/OperatorHand.h"
#include "WizardTestSupport.h"

#include "wirelyn/WIRELYN_Wizard.h"

#include "devices/DemoDevice.h"
#include "error/ProgramError.h"
#include "shell/ShippedClasses.h"
#include "text/TextCase.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QListWidget>
#include <QMenu>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

// Two bit sets: Color_Peak carries the high byte, Color_Gain the low one.
const char* const kTwoByteProperty = R"(
          <Property name="Peak and Gain">
            <UI>Range</UI>
            <HelpTip>color_gain.rtf</HelpTip>
            <ImageFile>Images/color_gain.jpg</ImageFile>
            <Description>Both colour controls as one value</Description>
            <BitsDescriptor>
              <Name>low</Name>
              <RegisterName>Color_Gain</RegisterName>
              <ParentBit>0:7</ParentBit>
              <BitIndex>0:7</BitIndex>
            </BitsDescriptor>
            <BitsDescriptor>
              <Name>high</Name>
              <RegisterName>Color_Peak</RegisterName>
              <ParentBit>0:7</ParentBit>
              <BitIndex>0:7</BitIndex>
            </BitsDescriptor>
          </Property>
)";

// One element of two 6-bit bit sets: Red_Skew the low byte, Green_Skew the
// high one. Its range is 0 to 4095, but a board can hold up to 63 * 256 + 63.
const char* const kSkewPairProperty = R"(
          <Property name="Skew Pair">
            <UI>Range</UI>
            <HelpTip>red_skew.rtf</HelpTip>
            <ImageFile>Images/red_skew.jpg</ImageFile>
            <Description>Red and green delay as one value</Description>
            <BitsDescriptor>
              <Name>low</Name>
              <RegisterName>Red_Skew</RegisterName>
              <ParentBit>0:5</ParentBit>
              <BitIndex>0:5</BitIndex>
            </BitsDescriptor>
            <BitsDescriptor>
              <Name>high</Name>
              <RegisterName>Green_Skew</RegisterName>
              <ParentBit>0:5</ParentBit>
              <BitIndex>0:5</BitIndex>
            </BitsDescriptor>
          </Property>
)";

// An element whose help tip and picture the init file names as given.
std::string ElsewhereProperty(const std::string& name, const std::string& helpTip, const std::string& imageFile)
{
    // The three texts go into the XML as they are, with no escaping, so a caller must pass names
    // and paths free of markup characters. The one bit set covers all eight bits of Color_Gain, so
    // the element is an ordinary one-byte range and only its two file names are out of the
    // ordinary.
    return R"(
          <Property name=")" + name + R"(">
            <UI>Range</UI>
            <HelpTip>)" + helpTip + R"(</HelpTip>
            <ImageFile>)" + imageFile + R"(</ImageFile>
            <Description>An element whose files lie elsewhere</Description>
            <BitsDescriptor>
              <Name>all</Name>
              <RegisterName>Color_Gain</RegisterName>
              <ParentBit>0:7</ParentBit>
              <BitIndex>0:7</BitIndex>
            </BitsDescriptor>
          </Property>
)";
}

// Fixture that puts a real wizard between a model read from an init file, a link the test chooses
// and a fake user interface. A test calls Start or StartRecording first, since SetUp makes no
// wizard. The members used here but not declared here, such as wizard, model, host and ui, are
// inherited.
class WirelynWizardTest : public ::testing::Test, public WizardUnderTest<WirelynModel, WIRELYN_Wizard> {
protected:
    // The comma expression in the static's initialiser runs the class registration once per
    // process, at the first test, however many tests follow. The process id in the folder name
    // keeps test processes that run side by side out of each other's files.
    void SetUp() override {
        // The automation library names the product types of the enclosures.
        static const bool registered = (RegisterShippedClasses(), true);
        (void)registered;
        ui = std::make_shared<FakeUi>();
        // The service is process-wide, so the one it replaces is kept here for TearDown to put
        // back.
        previousUi = plat::SetUiService(ui);
        folder = fs::temp_directory_path() / ("wirelyn_wizard_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The wizard goes first, while the fake service is still installed, so whatever its
        // destructor asks of the user interface reaches the fake and not the restored service.
        wizard.reset();
        plat::SetUiService(previousUi);
        // With an error code remove_all reports a failure instead of throwing, so a leftover
        // folder does not fail the test.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Builds everything in order of need: the host takes its init file and path from the model,
    // and the wizard is initialised with the model's controller, the link and the host.
    // extraProperty is XML added to the init file's property list. programFolder is where HelpTips
    // and Images are looked up; one test points it at a copy.
    void Start(std::shared_ptr<IDevice> link, const std::string& extraProperty = "",
               const fs::path& programFolder = TINDREL_BIN_DIR) {
        device = std::move(link);
        model = std::make_unique<WirelynModel>(extraProperty);
        host = std::make_shared<TestHost>(model->initFile, model->initPath);
        wizard = std::make_unique<WIRELYN_Wizard>();
        wizard->SetProgramFolder(programFolder.string());
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_TRUE(wizard->Init(model->controller, device, host, WIRELYN_Wizard::CreateProduct("WirelynIOBoard")));
        wizard->SetCurrentProduct("Wirelyn");
    }
    // The wizard and the test share one device object. Through the returned pointer a test can
    // change stored values or switch on failures while the wizard is running, and read afterwards
    // which transfers were made.
    std::shared_ptr<RecordingDevice> StartRecording(const std::string& extraProperty = "") {
        auto rec = std::make_shared<RecordingDevice>();
        Start(rec, extraProperty);
        return rec;
    }

    QListWidgetItem* Element(const std::string& name) { return ElementItem(*wizard->ListView1, name); }
    // Makes the item current and then calls the selection handler itself, without any mouse event.
    // Tests that depend on real clicks and focus use ClickElement instead.
    void Pick(const std::string& name) {
        QListWidgetItem* item = Element(name);
        ASSERT_NE(item, nullptr) << name;
        wizard->ListView1->setCurrentItem(item);
        wizard->SelectElement(item);
    }
    QTreeWidgetItem* Node(const std::string& key) { return NodeItem(*wizard->TreeView1, key); }
    // The tree's counterpart of Pick: the node is made current before the handler is called with
    // it. The key is the one stored in the node, such as Source3, not the text shown, which is
    // "Source 3".
    void Click(const std::string& key) {
        QTreeWidgetItem* node = Node(key);
        ASSERT_NE(node, nullptr) << key;
        wizard->TreeView1->setCurrentItem(node);
        wizard->NodeClick(node);
    }
    // The iterator visits a node before its children and siblings from top to bottom, so the
    // result is the tree as read down the screen: the root, a board, then that board's connectors.
    std::vector<std::string> Keys() {
        std::vector<std::string> keys;
        for (QTreeWidgetItemIterator it(wizard->TreeView1); *it; ++it)
            keys.push_back((*it)->data(0, Qt::UserRole).toString().toStdString());
        return keys;
    }
    // Asks the controller's register and not the link, so a test can tell what the model holds
    // from what was sent to a device.
    int32_t ModelValue(const std::string& reg) { return model->controller->GetI2CRegisterByName(reg)->value(); }

    // The operator's hand: the window shown and active, clicks and keys sent
    // to the widgets as the window system would.
    void ShowActive() { tdl::test::ShowActive(*wizard); }
    void ClickElement(const std::string& name) {
        tdl::test::ClickElement(*wizard->ListView1, name);
    }
    void ClickNode(const std::string& key) { tdl::test::ClickNode(*wizard->TreeView1, key); }
    // Keys go to the wizard window itself, whichever of its widgets has the focus. Tests that want
    // a key to move the slider send it to HScroll1 directly.
    void PressKeys(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(wizard.get(), key, modifiers); }
    std::string ValueLine() { return wizard->StatusText->text().toStdString(); }
};

// The demo enclosure has three slots and lists twelve connectors under its one product node, so
// the tree has 1 + 1 + 12 = 14 keys. The first connector and its first element are selected by the
// start itself, with no click.
TEST_F(WirelynWizardTest, DemoStartBuildsTheEnclosureTreeAndSelectsTheFirstConnector) {
    Start(std::make_shared<DemoDevice>());
    std::vector<std::string> expected{"root", "product1"};
    for (int c = 1; c <= 12; ++c) expected.push_back("Source" + std::to_string(c));
    EXPECT_EQ(Keys(), expected);
    EXPECT_EQ(Node("root")->text(0).toStdString(), "Gristan videoCage (0x32C3)");
    EXPECT_EQ(Node("Source12")->text(0).toStdString(), "Source 12");
    EXPECT_EQ(wizard->CurrentEnclosure().EnclosureType(), 1);
    EXPECT_EQ(wizard->CurrentEnclosure().Description(), "demo enclosure");

    ASSERT_EQ(wizard->ListView1->count(), 6);
    EXPECT_EQ(wizard->ListView1->item(0)->text().toStdString(), "Red_Skew");
    EXPECT_EQ(wizard->ListView1->item(5)->text().toStdString(), "Horizontal Pulse Width");
    EXPECT_EQ(wizard->Connector(), 1);
    EXPECT_EQ(wizard->ElementName(), "Red_Skew");
    EXPECT_EQ(wizard->HScroll1->maximum(), 63);
    EXPECT_EQ(wizard->HScroll1->value(), 1);
    // The line shows the slider's value times the element's unit, here 2 ns a step: 1 gives 2 ns,
    // and further on 15 gives 30 ns.
    EXPECT_EQ(ValueLine(), "2 ns");
    EXPECT_EQ(wizard->Description->text().toStdString(), "Delay of the red signal");
    EXPECT_EQ(wizard->HelpTipFile(), "red_skew.rtf");
    EXPECT_EQ(wizard->ProductPictureName(), "Wirelyn");
    EXPECT_EQ(wizard->ConnectedPicture(), "demo_on_grey.jpg");
    EXPECT_FALSE(wizard->Modified());
}

// Undo is one level deep and holds the value from just before the last change. The slider goes 1,
// 10, 12, 15, and the record follows as 1, 10, 12.
TEST_F(WirelynWizardTest, SliderChangesWriteThroughAndKeepTheUndoRecord) {
    Start(std::make_shared<DemoDevice>());
    // The start may have sent hints of its own; they are dropped so that the comparison below sees
    // the slider's alone.
    host->updates.clear();
    wizard->HScroll1->setValue(10);
    EXPECT_EQ(host->updates, std::vector<std::string>{"2 Red_Skew"});
    EXPECT_EQ(ModelValue("Red_Skew"), 10);
    EXPECT_EQ(wizard->UndoValue(), 1);  // the value the selection read
    EXPECT_TRUE(wizard->Undo->isEnabled());
    EXPECT_TRUE(wizard->Modified());
    wizard->HScroll1->setValue(12);
    wizard->HScroll1->setValue(15);
    // The record is 12, the value before the last move, and not the 1 that the selection read.
    EXPECT_EQ(wizard->UndoValue(), 12);
    EXPECT_EQ(ValueLine(), "30 ns");

    wizard->Undo_Click();
    EXPECT_EQ(wizard->HScroll1->value(), 12);
    EXPECT_EQ(ModelValue("Red_Skew"), 12);
    // -1 marks an empty record. Using Undo empties it, so a second Undo only leaves a message and
    // there is no redo.
    EXPECT_EQ(wizard->UndoValue(), -1);
    EXPECT_FALSE(wizard->Undo->isEnabled());
    wizard->Undo_Click();
    EXPECT_EQ(wizard->StatusMessageText(), "Nothing to undo");

    // The program's own moves are shown, not written.
    host->updates.clear();
    // Between the two SetUpdating calls a slider move counts as the program's own. The text line
    // follows it, 20 steps giving 40 ns, but the model keeps the 12 that the undo left.
    wizard->SetUpdating(true);
    wizard->HScroll1->setValue(20);
    wizard->SetUpdating(false);
    EXPECT_TRUE(host->updates.empty());
    EXPECT_EQ(ValueLine(), "40 ns");
    EXPECT_EQ(ModelValue("Red_Skew"), 12);
}

// setCurrentRow moves the list's highlight to the second element without loading it, so the slider
// still belongs to Red_Skew. Writing the 5 now could put it in the wrong register, so the change
// is dropped and neither the model nor the undo record moves.
TEST_F(WirelynWizardTest, SliderChangeWhileAnotherElementIsListedWritesNothing) {
    Start(std::make_shared<DemoDevice>());
    host->updates.clear();
    wizard->ListView1->setCurrentRow(1);
    wizard->HScroll1->setValue(5);
    EXPECT_TRUE(host->updates.empty());
    EXPECT_EQ(wizard->UndoValue(), 1);
    EXPECT_EQ(ModelValue("Red_Skew"), 1);
}

// The cases sit on both sides of each band's edge and agree with whole-number division: up to 100
// a tenth (11 gives 1, 100 gives 10), up to 1000 a fiftieth (101 gives 2), up to 10000 a hundredth
// (1001 gives 10), and above that a five-hundredth (32767 gives 65). The step must not come out as
// 0, or paging the slider would not move it.
TEST(WirelynSliderTest, LargeChangeFollowsTheSpan) {
    const std::pair<int32_t, int32_t> cases[] = {{10, 1},     {11, 1},     {100, 10},   {101, 2},  {1000, 20},
                                                 {1001, 10},  {10000, 100}, {10001, 20}, {32767, 65}};
    for (auto [span, step] : cases) EXPECT_EQ(WIRELYN_Wizard::LargeChangeFor(span), step) << span;
}

// The arguments are the value, the maximum and the minimum, so 300 lies above the range 0 to 255.
// The call throws, and the slider is left with the single position 1, so it cannot be moved to a
// value that belongs to no element.
TEST_F(WirelynWizardTest, ValueOutsideTheRangeLeavesTheSliderAtOneAndFails) {
    Start(std::make_shared<DemoDevice>());
    try {
        wizard->SetScrollRange(300, 255, 0);
        FAIL() << "no error";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), 12);
    }
    EXPECT_EQ(wizard->HScroll1->minimum(), 1);
    EXPECT_EQ(wizard->HScroll1->maximum(), 1);
    EXPECT_EQ(wizard->HScroll1->value(), 1);
}

// The number is read after the word Source or Destination, in any letter case and with or without
// the space. Everything else gives -1, and so does 99999, which does not fit the 16-bit result.
TEST(WirelynNodeTextTest, ConnectorNumbers) {
    const std::pair<const char*, int16_t> cases[] = {{"Source 3", 3},    {"Destination 12", 12}, {"Source3", 3},
                                                     {"source 7", 7},    {"Wirelyn", -1},        {"Source x", -1},
                                                     {"Source", -1},     {"root", -1},           {"Source 99999", -1}};
    for (auto [text, number] : cases) EXPECT_EQ(WIRELYN_Wizard::ConnectorFromNodeText(text), number) << text;
}

// The link is given a register's parameter number and an address made from connector and register:
// connector 3 starts at (3 - 1) * 8 = 16, and Green_Skew adds 1. The store is keyed by that pair,
// so a wrong address would read the fill value instead of 42.
TEST_F(WirelynWizardTest, ElementsAreReadAndWrittenAtTheConnectorsAddress) {
    auto rec = StartRecording();
    // Two Wirelyn boards: eight connectors.
    EXPECT_EQ(Keys().size(), 10u);
    rec->store[{1, 17}] = 42;  // Green_Skew of connector 3: (3 - 1) * 8 + 1
    Click("Source3");
    EXPECT_EQ(wizard->Connector(), 3);
    // Selecting a connector also tells the host which one is current.
    EXPECT_EQ(host->channels.back(), 3);
    Pick("Green_Skew");
    EXPECT_EQ(wizard->HScroll1->value(), 42);
    EXPECT_EQ(ValueLine(), "84 ns");

    // Selecting the element has already caused reads and hints. Both records are cleared so that
    // the counts below belong to the slider move alone.
    host->updates.clear();
    rec->transfers.clear();
    wizard->HScroll1->setValue(50);
    ASSERT_EQ(rec->Writes(), 1);
    EXPECT_EQ(rec->transfers.back().parameter, 1);
    EXPECT_EQ(rec->transfers.back().connector, 17);
    EXPECT_EQ(rec->transfers.back().value, 50);
    EXPECT_EQ(host->updates, std::vector<std::string>{"2 Green_Skew"});
    EXPECT_TRUE(wizard->Modified());
}

// The bit sets are joined as bytes, set 0 lowest: 0x12 * 256 + 0x34 = 0x1234, and two full bytes
// give the maximum 65535. Both registers add nothing to the connector's base, so both are at
// address 16 and differ by parameter number only.
TEST_F(WirelynWizardTest, ElementOfTwoBitSetsIsTwoBytesMostSignificantWrittenFirst) {
    auto rec = StartRecording(kTwoByteProperty);
    Click("Source3");
    rec->store[{3, 16}] = 0x12;  // Color_Peak, bit set 1
    rec->store[{4, 16}] = 0x34;  // Color_Gain, bit set 0
    EXPECT_EQ(wizard->ReadElement("Peak and Gain"), 0x1234);
    EXPECT_EQ(wizard->ElementMaximum("Peak and Gain"), 65535);

    rec->transfers.clear();
    wizard->WriteElement("Peak and Gain", 0x1234);
    // The init file names the low byte first, yet the high byte must go out first. The order is
    // checked by position in the record, because the end state of the store would be the same
    // either way.
    ASSERT_EQ(rec->Writes(), 2);
    EXPECT_EQ(rec->transfers[0].parameter, 3);
    EXPECT_EQ(rec->transfers[0].value, 0x12);
    EXPECT_EQ(rec->transfers[1].parameter, 4);
    EXPECT_EQ(rec->transfers[1].value, 0x34);

    // Its maximum does not fit the 16-bit slider: the selection fails and keeps the previous element.
    Pick("Peak and Gain");
    EXPECT_EQ(wizard->StatusMessageText(), "Failed to get current status of Peak and Gain setting.");
    EXPECT_EQ(wizard->ElementName(), "Red_Skew");
}

// The device records the transfer before it reports the failure, so one write is counted although
// the board took nothing. After that the host gets no hint, the settings do not count as modified,
// and the File menu is switched off.
TEST_F(WirelynWizardTest, WriteFailureShowsTheLostLinkAndTellsNoOne) {
    auto rec = StartRecording();
    host->updates.clear();
    rec->failWrites = true;
    wizard->HScroll1->setValue(9);
    EXPECT_EQ(rec->Writes(), 1);
    EXPECT_TRUE(host->updates.empty());
    EXPECT_FALSE(wizard->Modified());
    EXPECT_EQ(ValueLine(), "Communication Failure");
    EXPECT_EQ(wizard->StatusMessageText(), "Communication to device lost");
    EXPECT_EQ(wizard->ConnectedPicture(), "brokenlink_on_grey.jpg");
    EXPECT_EQ(wizard->HelpTipFile(), (fs::path(TINDREL_BIN_DIR) / "HelpTips" / "CommunicationFailure_SerialKynet.rtf").string());
    EXPECT_FALSE(wizard->File->isEnabled());
}

// On a failed read the recording device still returns bytes that look like any others. Only its
// ReadFailure event tells the wizard, which must then drop the bytes and stay on Red_Skew.
TEST_F(WirelynWizardTest, ReadFailureKeepsThePreviousElement) {
    auto rec = StartRecording();
    rec->failReads = true;
    Pick("Blue_Skew");
    EXPECT_EQ(wizard->StatusMessageText(), "Failed to get current status of Blue_Skew setting.");
    EXPECT_EQ(wizard->ElementName(), "Red_Skew");
}

// A board node has no connector number, so choosing it sets the connector to -1. Without a
// connector there is no address to read from, and the wizard asks for a leaf before it touches the
// link.
TEST_F(WirelynWizardTest, NoConnectorSelectedAsksForOne) {
    auto rec = StartRecording();
    Click("product1");
    EXPECT_EQ(wizard->Connector(), -1);
    rec->transfers.clear();
    Pick("Blue_Skew");
    EXPECT_TRUE(rec->transfers.empty());
    EXPECT_EQ(wizard->StatusMessageText(), "Select a leaf of the navigation tree");
    EXPECT_EQ(ValueLine(), "Select a channel");
}

// The source is the selected connector, 1 here, and the targets are the ticked ones, 5 and 7.
TEST_F(WirelynWizardTest, ProfileIsCopiedToTheTickedConnectors) {
    auto rec = StartRecording();
    wizard->SelectMultiChannels_Click();
    EXPECT_TRUE(wizard->SelectMultiChannels->isChecked());
    EXPECT_TRUE(wizard->Selected->isEnabled());
    // A board's tick goes to its connectors and comes back off with it.
    Node("product1")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(Node("Source8")->checkState(0), Qt::Checked);
    Node("product1")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Node("Source8")->checkState(0), Qt::Unchecked);

    Node("Source5")->setCheckState(0, Qt::Checked);
    Node("Source7")->setCheckState(0, Qt::Checked);
    // Ticks survive switching multiple selection off and on.
    wizard->SelectMultiChannels_Click();
    // While multiple selection is off the role holds no value at all, which is how a tree item
    // shows no check box; an unticked box would hold Qt::Unchecked. The ticks therefore have to be
    // remembered outside the items.
    EXPECT_FALSE(Node("Source5")->data(0, Qt::CheckStateRole).isValid());
    wizard->SelectMultiChannels_Click();
    EXPECT_EQ(Node("Source5")->checkState(0), Qt::Checked);
    EXPECT_EQ(Node("Source6")->checkState(0), Qt::Unchecked);

    // Put into the device after the wizard's own read, so the 21 found at the targets can only
    // come from a fresh read of connector 1 during the copy.
    rec->store[{0, 0}] = 21;  // Red_Skew of connector 1
    rec->transfers.clear();
    wizard->LoadAllConfigElements_Click();
    const int registers = model->controller->GetI2CRegisterCount();
    // Each register with its dependents, once per target.
    EXPECT_GE(rec->Writes(), 2 * registers);
    // Red_Skew is parameter 0 and adds nothing to the base, so the targets are (5 - 1) * 8 = 32
    // and (7 - 1) * 8 = 48. The extra parentheses keep the macro from splitting its arguments at
    // the comma inside the braces.
    EXPECT_EQ((rec->store[{0, 32}]), 21);  // connector 5
    EXPECT_EQ((rec->store[{0, 48}]), 21);  // connector 7
    EXPECT_TRUE(wizard->Modified());
    EXPECT_EQ(ui->busy, 0);
}

// A step of ten is cut off at the end of the range: 7 goes to 0 and not to -3, and five below the
// maximum goes to the maximum. The box appears only when the value already stands at the limit
// before the key is used.
TEST_F(WirelynWizardTest, PulseWidthHotKeysStepByTen) {
    Start(std::make_shared<DemoDevice>());
    wizard->DecreaseHSyncPulseWidth_Click();
    EXPECT_TRUE(ui->HasBox("Decreasing the Horizontal Pulse Width is only available when the Horizontal Pulse Width "
                           "is the selected configuration element"));
    Pick("Horizontal Pulse Width");
    ASSERT_EQ(wizard->ElementName(), "Horizontal Pulse Width");
    auto reg = model->controller->GetI2CRegisterByName("HS_Out_Width");
    // Set in the model while the slider stays where it was. The next step counts from the
    // register, as the result 0 and the slider following it show.
    reg->value(7);
    wizard->DecreaseHSyncPulseWidth_Click();
    EXPECT_EQ(reg->value(), 0);
    EXPECT_EQ(wizard->HScroll1->value(), 0);
    EXPECT_EQ(host->updates.back(), "1 HS_Out_Width");
    wizard->DecreaseHSyncPulseWidth_Click();
    EXPECT_TRUE(ui->HasBox("Horizontal Pulse Width is already at its minimum"));
    reg->value(reg->MaxValue() - 5);
    wizard->IncreaseHSyncPulseWidth_Click();
    EXPECT_EQ(reg->value(), reg->MaxValue());
    wizard->IncreaseHSyncPulseWidth_Click();
    EXPECT_TRUE(ui->HasBox("Horizontal Pulse Width is already at its maximum"));
}

// Both commands go to the recording device, which answers as resetOk and rebootOk say. resetOk
// stays false from the second save on, so the restore that succeeds at the end shows that its
// outcome does not depend on that flag.
TEST_F(WirelynWizardTest, FlashCommandsNeedTheSerialLinkAndReportTheOutcome) {
    auto rec = StartRecording();
    wizard->SyncToFlash_Click();
    // Calling back() on an empty vector is undefined, so the test stops here if no box was shown.
    ASSERT_FALSE(ui->boxes.empty());
    EXPECT_EQ(ui->boxes.back().text, "Success saving settings.");
    EXPECT_EQ(ui->boxes.back().title, "Wirelyn Save To System");
    rec->resetOk = false;
    wizard->SyncToFlash_Click();
    EXPECT_EQ(ui->boxes.back().text, "Failed to sync to flash");
    rec->rebootOk = false;
    wizard->RestoreFlash_Click();
    EXPECT_EQ(ui->boxes.back().text, "Failed to sync to flash.  No response after reboot from 0x32C3");
    EXPECT_EQ(ui->busy, 0);
    rec->rebootOk = true;
    wizard->RestoreFlash_Click();
    EXPECT_EQ(ui->boxes.back().text, "Success restoring settings.");
    EXPECT_EQ(ui->boxes.back().title, "Wirelyn Restore Settings");
}

// On the demo link the two flash commands end without a word, while logging explains itself in a
// box.
TEST_F(WirelynWizardTest, DemoLinkHasNoFlashOrLogging) {
    Start(std::make_shared<DemoDevice>());
    wizard->SyncToFlash_Click();
    wizard->RestoreFlash_Click();
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_FALSE(wizard->Enable_DisableCOM->isEnabled());
    wizard->StartLogging_Click();
    EXPECT_TRUE(ui->HasBox("Logging not supported in demo mode."));
}

// The fake takes a file name off its queue for each dialog, so the path is queued once for the
// save and again for the open. Saving clears the modified mark even though the question about the
// hardware is answered with No.
TEST_F(WirelynWizardTest, SavedSettingsComeBackOnOpen) {
    Start(std::make_shared<DemoDevice>());
    wizard->HScroll1->setValue(10);
    const std::string path = (folder / "settings.xml").string();
    ui->files = {path};
    ui->answers = {"No"};  // not to the hardware
    wizard->SaveAs_Click();
    ASSERT_TRUE(fs::exists(path));
    EXPECT_TRUE(ui->HasBox("Save settings to hardware (Gristan videoCage (0x32C3))?"));
    EXPECT_EQ(wizard->DataFilePath(), path);
    EXPECT_EQ(wizard->Caption(), "Tindrel-" + path);
    EXPECT_FALSE(wizard->Modified());

    // Moves away from the saved 10, so that the slider and the model can only show 10 again if the
    // file was really read.
    wizard->HScroll1->setValue(30);
    EXPECT_TRUE(wizard->Modified());
    ui->files = {path};
    wizard->Open_Click();
    EXPECT_EQ(wizard->Caption(), "Tindrel-" + path);
    EXPECT_EQ(wizard->StatusMessageText(), "Opened file: " + path);
    EXPECT_EQ(wizard->HScroll1->value(), 10);
    EXPECT_EQ(ModelValue("Red_Skew"), 10);
    EXPECT_FALSE(wizard->Modified());
    EXPECT_EQ(ui->busy, 0);
}

// The upper-case path differs from the init file's own as a string, and on a case-sensitive file
// system it would name another file. It is refused all the same, before any data file path is
// taken over.
TEST_F(WirelynWizardTest, TheInitFileIsReservedInAnyLetterCase) {
    Start(std::make_shared<DemoDevice>());
    const std::string upper = plat::Upper(model->initPath);
    ui->files = {upper};
    wizard->SaveAs_Click();
    ASSERT_FALSE(ui->boxes.empty());
    EXPECT_EQ(ui->boxes.back().title, "Reserved File Selected");
    EXPECT_EQ(ui->boxes.back().text, upper + " is a reserved complete filename. Please select another file.");
    EXPECT_TRUE(wizard->DataFilePath().empty());
}

TEST_F(WirelynWizardTest, FileOfAnEnclosureWithOtherSlotsIsRefused) {
    Start(std::make_shared<DemoDevice>());  // three slots
    const std::string path = (folder / "three.xml").string();
    ui->files = {path};
    wizard->SaveAs_Click();
    ASSERT_TRUE(fs::exists(path));
    // Start replaces the model and the host before it replaces the wizard. Dropping the old wizard
    // here keeps it from outliving the model it was started with.
    wizard.reset();

    StartRecording();  // two slots
    ui->files = {path};
    wizard->Open_Click();
    EXPECT_TRUE(ui->HasBox("Unable to open " + path + ": the file's enclosure does not match the discovered enclosure"));
    // Refused before anything of it was taken: the wizard is as it was.
    EXPECT_FALSE(wizard->Modified());
    EXPECT_TRUE(wizard->DataFilePath().empty());
}

// A hint names a register in any letter case. Sync_Mode is no part of the selected Red_Skew, so it
// causes no transfer at all; a hint that matches rereads the board and moves the slider as the
// program's own move, without writing the value back.
TEST_F(WirelynWizardTest, RegisterHintRereadsOnlyTheSelectedElementsRegisters) {
    auto rec = StartRecording();
    rec->transfers.clear();
    wizard->UpdateUI(1, "Sync_Mode");
    EXPECT_TRUE(rec->transfers.empty());
    rec->store[{0, 0}] = 5;
    wizard->UpdateUI(1, "red_skew");
    EXPECT_FALSE(rec->transfers.empty());
    EXPECT_EQ(wizard->HScroll1->value(), 5);
    EXPECT_EQ(rec->Writes(), 0);  // refreshed, not written back
    rec->store[{0, 0}] = 6;
    wizard->UpdateUI(2, "RED_SKEW");
    EXPECT_EQ(wizard->HScroll1->value(), 6);
}

// An untouched wizard closes without a question. One slider move is enough to bring it up, as the
// move marks the settings modified.
TEST_F(WirelynWizardTest, SaveQuestionOnClosingOnlyWhenModified) {
    Start(std::make_shared<DemoDevice>());
    wizard->AskSaveBeforeClosing();
    EXPECT_TRUE(ui->boxes.empty());
    wizard->HScroll1->setValue(4);
    ui->answers = {"No"};
    wizard->AskSaveBeforeClosing();
    EXPECT_TRUE(ui->HasBox("Save the settings to a new file before closing?"));
}

// The test calls the link's event handlers on the wizard itself, so each state of the menu item
// can be checked on its own. The item's text names what a click would do next and not the present
// state.
TEST_F(WirelynWizardTest, SerialLinkEventsDriveTheComItemAndTheLinkPicture) {
    auto rec = StartRecording();
    EXPECT_TRUE(wizard->Enable_DisableCOM->isEnabled());
    EXPECT_EQ(wizard->Enable_DisableCOM->text().toStdString(), "&Enable COM1");
    wizard->Connected();
    EXPECT_EQ(wizard->Enable_DisableCOM->text().toStdString(), "&Disable COM1");
    EXPECT_FALSE(wizard->SerialPortSettings->isEnabled());
    // Shown, then cleared by the refresh of the element that follows.
    EXPECT_NE(std::find(ui->statuses.begin(), ui->statuses.end(), "Serial port connected on COM 1"), ui->statuses.end());

    // One item serves both ways: a click on a connected link disconnects it, and the click further
    // down connects it again.
    wizard->Enable_DisableCOM_Click();
    EXPECT_FALSE(rec->connected);
    wizard->Disconnected();
    EXPECT_EQ(wizard->Enable_DisableCOM->text().toStdString(), "&Enable COM1");
    EXPECT_TRUE(wizard->SerialPortSettings->isEnabled());
    EXPECT_EQ(wizard->ConnectedPicture(), "brokenlink_on_grey.jpg");
    wizard->Enable_DisableCOM_Click();
    EXPECT_TRUE(rec->connected);

    // A write the link reports as done marks the settings modified, whoever started it.
    EXPECT_FALSE(wizard->Modified());
    wizard->WriteSuccess(0, 0);
    EXPECT_TRUE(wizard->Modified());

    // The wizard answers a reported failure by closing the link as well as by showing the message.
    wizard->CommFailure("gone");
    EXPECT_FALSE(rec->connected);
    EXPECT_EQ(ValueLine(), "Communication Failure");
    // The serial settings dialog belongs to the serial link, which is not there yet.
    wizard->SerialPortSettings_Click();
    EXPECT_TRUE(ui->HasBox("The serial link's dialogs are not available in this version of Tindrel."));
}

// --- the frame's faults, driven as the operator meets them ---------------------

TEST_F(WirelynWizardTest, HiddenPulseWidthItemsAnswerTheirHotKeys) {
    Start(std::make_shared<DemoDevice>());
    ShowActive();
    ClickElement("Horizontal Pulse Width");
    ASSERT_EQ(wizard->ElementName(), "Horizontal Pulse Width");
    EXPECT_FALSE(wizard->DecreaseHSyncPulseWidth->isVisible());
    auto reg = model->controller->GetI2CRegisterByName("HS_Out_Width");
    reg->value(30);
    PressKeys(Qt::Key_F7, Qt::ControlModifier);  // decrease
    EXPECT_EQ(reg->value(), 20);
    EXPECT_EQ(wizard->HScroll1->value(), 20);
    PressKeys(Qt::Key_F6, Qt::ControlModifier);  // increase
    PressKeys(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(reg->value(), 40);
    // A disabled item keeps its key to itself.
    wizard->IncreaseHSyncPulseWidth->setEnabled(false);
    PressKeys(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(reg->value(), 40);
}

TEST_F(WirelynWizardTest, SelectingAnElementNeverWritesToTheBoard) {
    auto rec = StartRecording();
    ShowActive();
    ASSERT_EQ(wizard->ElementName(), "Red_Skew");
    // The board's value changes behind the wizard's back, reserved bits set.
    rec->store[{0, 0}] = 0xC7;
    rec->transfers.clear();
    host->updates.clear();
    ClickElement("Red_Skew");
    EXPECT_EQ(rec->Writes(), 0);
    EXPECT_TRUE(host->updates.empty());
    EXPECT_EQ(wizard->HScroll1->value(), 7);
    EXPECT_EQ(ValueLine(), "14 ns");
    EXPECT_EQ(wizard->UndoValue(), 7);
    EXPECT_FALSE(wizard->Modified());
}

// Two sets of six bits make a range of 0 to 4095, but they are joined as whole bytes, so a board
// can hold more than the range allows. This is no link failure: the message differs, the link
// picture stays and the menus stay on.
TEST_F(WirelynWizardTest, ValueOutsideTheElementsRangeSaysSoAndLeavesTheCommandsOn) {
    auto rec = StartRecording(kSkewPairProperty);
    ShowActive();
    // Connector 1: Red_Skew at address 0, Green_Skew at 1.
    rec->store[{0, 0}] = 0x01;  // Red_Skew, the low byte
    rec->store[{1, 1}] = 0x3F;  // Green_Skew, the high byte: 63 * 256 + 1 = 16129
    rec->transfers.clear();
    ClickElement("Skew Pair");
    EXPECT_EQ(wizard->StatusMessageText(), WizardFrame::RangeMessage("Skew Pair", 16129, 0, 4095));
    EXPECT_EQ(wizard->StatusMessageText(), "The board holds 16129 for Skew Pair, outside its range 0 to 4095.");
    EXPECT_EQ(ValueLine(), "Out of range");
    EXPECT_NE(ValueLine(), "Communication Failure");
    EXPECT_EQ(rec->Writes(), 0);
    EXPECT_TRUE(wizard->File->isEnabled());
    EXPECT_TRUE(wizard->Edit->isEnabled());
    EXPECT_EQ(wizard->ConnectedPicture(), "connected_on_grey.jpg");
    // The slider shows no element now: a key on it writes nothing, Undo has nothing.
    QTest::keyClick(wizard->HScroll1, Qt::Key_Right);
    EXPECT_EQ(rec->Writes(), 0);
    EXPECT_FALSE(wizard->Undo->isEnabled());

    // Back in range, the element is selected as any other.
    rec->store[{1, 1}] = 0x02;
    ClickElement("Red_Skew");
    ClickElement("Skew Pair");
    EXPECT_EQ(wizard->ElementName(), "Skew Pair");
    // 0x02 in the high byte and 0x01 in the low one make 513, which is inside the range, and the
    // selection succeeds.
    EXPECT_EQ(wizard->HScroll1->value(), 2 * 256 + 1);
}

// The element chosen earlier stays selected when the board node is clicked, so the commands must
// look at the connector as well. Each refusal adds one box: one for the copy and one for each of
// the two keys.
TEST_F(WirelynWizardTest, CopyAndPulseWidthRefuseUntilAConnectorIsChosen) {
    auto rec = StartRecording();
    ShowActive();
    ClickElement("Horizontal Pulse Width");
    ASSERT_EQ(wizard->ElementName(), "Horizontal Pulse Width");
    wizard->SelectMultiChannels->trigger();
    Node("Source5")->setCheckState(0, Qt::Checked);
    ClickNode("product1");
    ASSERT_EQ(wizard->Connector(), -1);
    rec->transfers.clear();

    wizard->LoadAllConfigElements->trigger();
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes.back().text, "Select a leaf of the navigation tree");
    PressKeys(Qt::Key_F7, Qt::ControlModifier);
    PressKeys(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_EQ(ui->boxes.size(), 3u);
    EXPECT_EQ(ui->boxes[1].text, "Select a leaf of the navigation tree");
    EXPECT_EQ(ui->boxes[2].text, "Select a leaf of the navigation tree");
    EXPECT_EQ(rec->Writes(), 0);
    EXPECT_FALSE(wizard->Modified());

    // With a connector chosen the copy goes ahead.
    Click("Source1");
    wizard->LoadAllConfigElements->trigger();
    EXPECT_GT(rec->Writes(), 0);
    EXPECT_TRUE(wizard->Modified());
}

// A register is written whole, so the bits outside the element must be put back with it. 0xC5 is
// 0xC0 from the board plus 5; one key press makes the element 6 and the byte 0xC6. Writing a bare
// 6 would clear bits 6 and 7.
TEST_F(WirelynWizardTest, ElementWriteKeepsTheRegistersOtherBits) {
    auto rec = StartRecording();
    // Red_Skew holds 5 in bits 0 to 5; bits 6 and 7 are the board's own.
    rec->store[{0, 0}] = 0xC5;
    ShowActive();
    ClickElement("Green_Skew");
    ClickElement("Red_Skew");
    ASSERT_EQ(wizard->ElementName(), "Red_Skew");
    EXPECT_EQ(wizard->HScroll1->value(), 5);
    rec->transfers.clear();
    QTest::keyClick(wizard->HScroll1, Qt::Key_Right);
    ASSERT_EQ(rec->Writes(), 1);
    EXPECT_EQ(rec->transfers.back().parameter, 0);
    EXPECT_EQ(rec->transfers.back().value, 0xC6);
    EXPECT_EQ((rec->store[{0, 0}]), 0xC6);
    // Undo puts the element's value back, the board's bits still kept.
    wizard->Undo->trigger();
    EXPECT_EQ((rec->store[{0, 0}]), 0xC5);
}

// Undo writes the value back, and the slider's move that follows is taken
// as the operator's: the board gets the value a second time.
TEST_F(WirelynWizardTest, UndoWritesTheValueAndItsSliderMoveWritesItAgain) {
    auto rec = StartRecording();
    rec->store[{0, 0}] = 5;
    ShowActive();
    ClickElement("Green_Skew");
    ClickElement("Red_Skew");
    wizard->HScroll1->setValue(9);
    // Cleared after the slider's write of 9, so the two writes counted below are both the undo's.
    rec->transfers.clear();
    wizard->Undo->trigger();
    EXPECT_EQ(rec->Writes(), 2);
    EXPECT_EQ((rec->store[{0, 0}]), 5);
    EXPECT_EQ(wizard->HScroll1->value(), 5);
    EXPECT_EQ(wizard->LastValue(), 5);
    EXPECT_FALSE(wizard->Undo->isEnabled());
}

// Help-tip and picture names from the init file stay in the program's
// HelpTips/ and Images/ folders: a name that climbs out of its folder, or an
// absolute path elsewhere, is taken as a missing file although the file it
// names exists.
TEST_F(WirelynWizardTest, ResourceNamesThatLeaveTheirFolderAreMissingFiles) {
    // Two levels deep, so that climbing twice from prog/HelpTips or prog/Images ends in install,
    // where the outside files are put. The files one level higher are reached by their absolute
    // paths.
    const fs::path program = folder / "install" / "prog";
    fs::create_directories(program);
    for (const char* resources : {"HelpTips", "Images"})
        fs::copy(fs::path(TINDREL_BIN_DIR) / resources, program / resources, fs::copy_options::recursive);
    std::ofstream(folder / "install" / "outside.rtf") << "{\\rtf1 OUTSIDE TIP}";
    std::ofstream(folder / "elsewhere.rtf") << "{\\rtf1 ELSEWHERE TIP}";
    // Copies of a picture that ships with the program, so the file at the outside path exists and
    // is a real picture. An empty icon then comes from the name being turned down and not from a
    // broken file.
    fs::copy_file(program / "Images" / "blank.jpg", folder / "install" / "outside.jpg");
    fs::copy_file(program / "Images" / "blank.jpg", folder / "elsewhere.jpg");
    struct Case {
        std::string element, helpTip, imageFile;
    };
    // A help tip is named relative to HelpTips, while a picture's name carries its Images folder,
    // so each climbing name needs two steps up from its own folder.
    const std::vector<Case> cases = {
        {"Climbing Out", "../../outside.rtf", "Images/../../outside.jpg"},
        {"Absolute Elsewhere", (folder / "elsewhere.rtf").string(), (folder / "elsewhere.jpg").string()},
    };
    std::string extra;
    for (const Case& c : cases) extra += ElsewhereProperty(c.element, c.helpTip, c.imageFile);
    Start(std::make_shared<DemoDevice>(), extra, program);
    ShowActive();
    // Keeps the default tip's text for comparison. The outside tips hold other words, so showing
    // one of them would be noticed.
    wizard->LoadHelpTip("defaultHelpTip.rtf");
    const std::string defaultTip = wizard->HelpTipPanel->toPlainText().toStdString();
    ASSERT_FALSE(defaultTip.empty());

    // A name inside the folders still shows its tip and its picture.
    ASSERT_NE(Element("Color_Gain"), nullptr);
    // The icon is there before the element is clicked, so pictures are looked up when the list is
    // filled and tips when an element is selected.
    EXPECT_FALSE(Element("Color_Gain")->icon().isNull());
    ClickElement("Color_Gain");
    EXPECT_EQ(wizard->HelpTipFile(), "color_gain.rtf");
    EXPECT_NE(wizard->HelpTipPanel->toPlainText().toStdString(), defaultTip);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        ASSERT_NE(Element(c.element), nullptr);
        EXPECT_TRUE(Element(c.element)->icon().isNull()) << "the picture outside Images/ was shown";
        ClickElement(c.element);
        // The element is still selected; a missing tip only brings up the default one.
        ASSERT_EQ(wizard->SelectedElementText(), c.element);
        EXPECT_EQ(wizard->HelpTipFile(), "defaultHelpTip.rtf");
        EXPECT_EQ(wizard->HelpTipPanel->toPlainText().toStdString(), defaultTip);
        // Searches all the status texts, since a later one may have replaced the message by now.
        EXPECT_NE(std::find(ui->statuses.begin(), ui->statuses.end(), "Unable to find Help Tip file " + c.helpTip),
                  ui->statuses.end());
    }
}

} // namespace
} // namespace tdl::test
