// The Pelder wizard over the USB HID link against the scripted fake board:
// the connection check (its test write given back), the first read of every
// register, an element written from the slider, and the Lorvet channels,
// which share one board under different register addresses.
#include "PelderTestBoard.h"

#include "pelder/PELDER_Wizard.h"

#include "PelderTestHost.h"

#include "devices/hid/HIDDevice.h"
#include "devices/testing/ScriptedUi.h"
#include "hid/FakeHidTransport.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <set>

namespace tdl::test {
namespace {

constexpr uint16_t kVendor = 0x7A31;

// Members are destroyed in reverse order of declaration, so their order matters: the wizard goes
// first, then the host that refers into the model's init file, then the model, the device and the
// transport, and the scripted UI last.
class PelderHidTest : public ::testing::Test {
protected:
    // The board answers every register of the product with its own low address byte + 0x10.
    void Start(const std::string& product, uint16_t productId) {
        model = std::make_unique<PelderModel>(product);
        board = &transport->AddBoard("/dev/hidraw7", kVendor, productId);
        // For a Lorvet product the registers of channel 2 go onto the same board, so a test can
        // switch to that channel; for Pelder the second pass is skipped. Starting on
        // Lorvet_Channel2 itself sets the same registers twice to the same values.
        for (const std::string& p : {product, std::string("Lorvet_Channel2")}) {
            if (p != product && product.find("Lorvet") == std::string::npos) continue;
            PelderModel other(p);
            for (int16_t i = 0; i < other.controller->GetI2CRegisterCount(); ++i) {
                auto reg = other.controller->GetI2CRegister(i);
                // Register 0x03 answers 0x13 and 0x08 answers 0x18. The cast keeps one byte, so
                // the uncast comparison with Address() + 0x10 in the tests holds for addresses up
                // to 0xEF.
                board->SetRegister(static_cast<uint16_t>(reg->BaseAddress()), static_cast<uint16_t>(reg->Address()),
                                   {static_cast<uint8_t>(reg->Address() + 0x10)});
            }
        }
        device = std::make_shared<HIDDevice>(transport);
        int32_t pid = productId, vid = kVendor;
        ASSERT_TRUE(device->connect(pid, vid));
        host = std::make_shared<PelderTestHost>(model->initFile, model->initPath);
        wizard = std::make_unique<PELDER_Wizard>();
        wizard->SetProgramFolder(TINDREL_BIN_DIR);
        ASSERT_TRUE(wizard->Init(model->controller, device, host));
        wizard->SetCurrentProduct(product);
    }
    // Picks the recorded output reports for one register, in their recorded order. Byte 0 is the
    // report id, bytes 1 and 2 the processor and bytes 3 and 4 the parameter, low byte first, so
    // 40 00 03 00 matches processor 0x40, parameter 0x03. Reports of six bytes or fewer are passed
    // over, which lets callers read the data byte at index 6.
    std::vector<std::vector<uint8_t>> ReportsTo(uint8_t reportId, uint16_t processor, uint16_t parameter) {
        std::vector<std::vector<uint8_t>> found;
        for (const auto& r : board->OutputReports())
            if (r.size() > 6 && r[0] == reportId && (r[1] | (r[2] << 8)) == processor && (r[3] | (r[4] << 8)) == parameter)
                found.push_back(r);
        return found;
    }
    // Collects the addresses asked for through report id 2. The set folds repeated reads into one
    // entry, so it tells whether a register was read but not how often.
    std::set<std::pair<int, int>> ReadAddresses() {
        std::set<std::pair<int, int>> addresses;
        for (const auto& r : board->OutputReports())
            if (r.size() > 6 && r[0] == 2) addresses.insert({r[1] | (r[2] << 8), r[3] | (r[4] << 8)});
        return addresses;
    }

    testing::ScriptedUi ui{{}};
    std::shared_ptr<plat::FakeHidTransport> transport = std::make_shared<plat::FakeHidTransport>();
    plat::FakeHidBoard* board = nullptr;
    std::shared_ptr<HIDDevice> device;
    std::unique_ptr<PelderModel> model;
    std::shared_ptr<PelderTestHost> host;
    std::unique_ptr<PELDER_Wizard> wizard;
};

TEST_F(PelderHidTest, PelderConnectionCheckGivesItsTestRegisterBackAndEveryRegisterIsRead) {
    Start("Pelder", 0x0201);
    // The check writes 0x80 into "VCO/CPMP" (0x40, 0x03) and then its own value again.
    const auto writes = ReportsTo(1, 0x40, 0x03);
    // More than two writes are allowed; what counts is that the first carries the probe and the
    // last the register's own value, 0x03 + 0x10 = 0x13.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front()[6], 0x80);
    EXPECT_EQ(writes.back()[6], 0x13);
    EXPECT_EQ(board->Register(0x40, 0x03), (std::vector<uint8_t>{0x13}));
    // Every register of the product was asked for, and the model holds the board's values.
    std::set<std::pair<int, int>> expected;
    for (int16_t i = 0; i < model->controller->GetI2CRegisterCount(); ++i) {
        auto reg = model->controller->GetI2CRegister(i);
        expected.insert({reg->BaseAddress(), reg->Address()});
        EXPECT_EQ(reg->value(), reg->Address() + 0x10) << reg->Name();
    }
    const auto asked = ReadAddresses();
    for (const auto& address : expected) EXPECT_TRUE(asked.count(address)) << address.first << "/" << address.second;
    EXPECT_EQ(wizard->StatusMessageText(), "Success connecting and retrieving data.");
    EXPECT_EQ(wizard->ConnectedPicture(), "connected_on_grey.jpg");
    // DE_CNT (0x22, 0x23) holds 0x32 0x33, DE_LIN (0x24, 0x25) 0x34 0x35.
    EXPECT_EQ(wizard->PanelText("Resolution"), "12851x13365");
}

TEST_F(PelderHidTest, ASliderMoveReachesTheBoardAndMarksTheSettingsModified) {
    Start("Pelder", 0x0201);
    auto* item = wizard->ListView1->findItems("Red Gain", Qt::MatchExactly).front();
    wizard->ListView1->setCurrentItem(item);
    // Setting the current item sends no itemClicked, so the signal is raised by hand to take the
    // path of an operator's click.
    emit wizard->ListView1->itemClicked(item);
    // Red Gain sits at address 0x08 and reads 0x18 = 24; it runs reversed, so the slider stands at
    // 230. One key to the right gives 231, which is written back as 254 - 231 = 23 = 0x17.
    EXPECT_EQ(wizard->HScroll1->value(), 254 - 0x18);
    board->ClearRecords();
    QTest::keyClick(wizard->HScroll1, Qt::Key_Right);
    EXPECT_EQ(board->Register(0x40, 0x08), (std::vector<uint8_t>{0x17}));
    EXPECT_TRUE(wizard->Modified());
}

TEST_F(PelderHidTest, LorvetChannelsReadTheirOwnRegistersOfTheOneBoard) {
    Start("Lorvet_Channel1", 0x0202);
    EXPECT_TRUE(ReadAddresses().count({0x52, 0x08}));
    EXPECT_FALSE(ReadAddresses().count({0x54, 0x08}));
    board->ClearRecords();
    QTreeWidgetItem* channel2 = nullptr;
    for (QTreeWidgetItemIterator it(wizard->TreeView1); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == "Lorvet_Channel2") channel2 = *it;
    ASSERT_NE(channel2, nullptr);
    wizard->TreeView1->setCurrentItem(channel2);
    emit wizard->TreeView1->itemClicked(channel2, 0);
    EXPECT_EQ(model->controller->deviceName(), "Lorvet_Channel2");
    EXPECT_TRUE(ReadAddresses().count({0x54, 0x08}));
    EXPECT_TRUE(ReadAddresses().count({0x55, 0x21}));
    // The value alone would not tell the channels apart, because the board's answer depends on the
    // low address only; the two address checks above do that.
    EXPECT_EQ(model->controller->GetI2CRegisterByName("Red Gain")->value(), 0x18);
    EXPECT_EQ(wizard->ConnectedPicture(), "connected_on_grey.jpg");
}

// A scripted UI that lets the test act when a message box comes up, before
// the box takes its answer from the script.
class UiWithBoxHook : public plat::ScriptedUiService {
public:
    UiWithBoxHook(std::vector<std::string> lines, std::function<void(const plat::MessageBoxRequest&)> hook)
        : ScriptedUiService(std::move(lines), nullptr), hook_(std::move(hook)) {
        // exitCode keeps -1 unless the exit handler is called, so a test can tell that the program
        // was not asked to end.
        SetExitHandler([this](int code) { exitCode = code; });
    }
    // Records the box, runs the hook and lets the base class answer from the script last. The hook
    // has to come before the answer: with Retry the board must already be openable when the caller
    // tries again.
    plat::MsgAnswer MessageBox(const plat::MessageBoxRequest& request) override {
        boxes.push_back(request.title + ": " + request.text);
        hook_(request);
        return ScriptedUiService::MessageBox(request);
    }
    std::vector<std::string> boxes;
    int exitCode = -1;

private:
    std::function<void(const plat::MessageBoxRequest&)> hook_;
};

struct RetryCase {
    const char* product;
    uint16_t productId;
    const char* failure;  // the box the failed connection brings
};

// PelderHidTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PelderRetryTest : public PelderHidTest, public ::testing::WithParamInterface<RetryCase> {};

// No board on USB when the wizard starts; the operator plugs it in while the
// communication-failure box is up and answers Retry: the wizard connects and
// reads the board.
TEST_P(PelderRetryTest, RetryAfterAFailedConnectReachesTheBoardPluggedInMeanwhile) {
    const RetryCase& c = GetParam();
    // Start is not used here because it asserts a working connection; the same steps are done by
    // hand with a board that refuses to open.
    model = std::make_unique<PelderModel>(c.product);
    board = &transport->AddBoard("/dev/hidraw7", kVendor, c.productId);
    for (int16_t i = 0; i < model->controller->GetI2CRegisterCount(); ++i) {
        auto reg = model->controller->GetI2CRegister(i);
        board->SetRegister(static_cast<uint16_t>(reg->BaseAddress()), static_cast<uint16_t>(reg->Address()),
                           {static_cast<uint8_t>(reg->Address() + 0x10)});
    }
    board->SetOpenable(false);
    device = std::make_shared<HIDDevice>(transport);
    int32_t pid = c.productId, vid = kVendor;
    EXPECT_FALSE(device->connect(pid, vid));

    auto hooked = std::make_shared<UiWithBoxHook>(std::vector<std::string>{"Retry"}, [this](const plat::MessageBoxRequest& r) {
        if (r.title == "Communication Failure") board->SetOpenable(true);
    });
    auto previous = plat::SetUiService(hooked);
    host = std::make_shared<PelderTestHost>(model->initFile, model->initPath);
    wizard = std::make_unique<PELDER_Wizard>();
    wizard->SetProgramFolder(TINDREL_BIN_DIR);
    // Init's result is kept and checked later, so the previous UI service is put back whether it
    // succeeded or not.
    const bool initialised = wizard->Init(model->controller, device, host);
    wizard->SetCurrentProduct(c.product);
    plat::SetUiService(previous);

    EXPECT_TRUE(initialised);
    EXPECT_EQ(hooked->exitCode, -1);
    // Exactly one box: the Retry succeeded at once, and neither Init nor SetCurrentProduct brought
    // up another.
    EXPECT_EQ(hooked->boxes, (std::vector<std::string>{std::string("Communication Failure: ") + c.failure}));
    EXPECT_TRUE(device->IsConnected());
    EXPECT_EQ(wizard->ConnectedPicture(), "connected_on_grey.jpg");
    EXPECT_EQ(wizard->StatusMessageText(), "Success connecting and retrieving data.");
    auto red = model->controller->GetI2CRegisterByName("Red Gain");
    EXPECT_EQ(red->value(), red->Address() + 0x10);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, PelderRetryTest,
    ::testing::Values(RetryCase{"Pelder", 0x0201, "Unable to establish communication with Pelder"},
                      RetryCase{"Lorvet_Channel2", 0x0202, "Unable to establish communication with Lorvet_Channel2"}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.product); });

} // namespace
} // namespace tdl::test
