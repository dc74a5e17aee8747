// The start-up window's public members and menus, and the about box, as
// widgets (no start-up run).
#include "shell/AdvancedForm.h"
#include "shell/AppState.h"
#include "shell/VersionDlg.h"

#include "error/ProgramError.h"
#include "model/IDevice.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <functional>

namespace tdl {
namespace {

// Gives the tests the one QApplication that widgets need before they can be constructed. It is
// made once for the suite and not deleted, so it outlives each form the tests build on the stack.
class AdvancedFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so these must live as long as it does;
        // static storage ensures that.
        static int argc = 1;
        static char name[] = "shell_gui_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    }
    static QApplication* app_;
};
QApplication* AdvancedFormTest::app_ = nullptr;

// Checks the form as its constructor leaves it, without Load: the captions are in place, the ID
// field shows six zero digits and no product is selected.
TEST_F(AdvancedFormTest, MenusCarryTheirCaptionsAndNames) {
    AdvancedForm form("");
    EXPECT_EQ(form.objectName(), "AdvancedForm");
    EXPECT_EQ(form.windowTitle(), "Tindrel - Advanced");
    EXPECT_EQ(form.Controls().File->title(), "&File");
    EXPECT_EQ(form.Controls().Quit->text(), "&Quit");
    EXPECT_EQ(form.Controls().Product->title(), "&Product");
    EXPECT_EQ(form.Controls().Options->title(), "&Options");
    EXPECT_EQ(form.Controls().Communication->title(), "&Communication");
    EXPECT_EQ(form.Controls().Help->title(), "&Help");
    EXPECT_EQ(form.Controls().VersionDlg->text(), "&Version Info");
    EXPECT_EQ(form.Controls().TXT_KynetID->text(), "0x000000");
    EXPECT_EQ(form.SelectedProductName(), "");
}

// Every menu and every fixed item has its own letter within its menu, so
// that the keyboard reaches each (the items of the product and link lists
// are named by the init file).
TEST_F(AdvancedFormTest, EveryMenuAndItemHasItsOwnLetter) {
    AdvancedForm form("");
    int reached = 0;
    // A std::function, because the lambda calls itself for submenus. The list of letters seen is
    // local to each call, so the same letter may occur in two different menus but not twice in
    // one.
    std::function<void(const QList<QAction*>&)> letters = [&](const QList<QAction*>& actions) {
        std::vector<std::string> seen;
        for (QAction* a : actions) {
            // Skipping the two list menus also skips their contents, and neither they nor
            // separators count towards the total below.
            if (a->isSeparator() || a->objectName() == "ProductMenu" || a->objectName() == "CommLinkMenu") continue;
            // For "&File" this gives Alt+F, and for a text without a marked letter an empty
            // sequence.
            const QKeySequence letter = QKeySequence::mnemonic(a->text());
            EXPECT_FALSE(letter.isEmpty()) << a->text().toStdString();
            const std::string key = letter.toString().toStdString();
            EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << a->text().toStdString();
            seen.push_back(key);
            ++reached;
            if (a->menu()) letters(a->menu()->actions());
        }
    };
    letters(form.menuBar()->actions());
    // The total also shows that the walk went down into the menus; without it, an empty menu bar
    // would pass.
    EXPECT_EQ(reached, 14);  // five menus, nine items
}

TEST_F(AdvancedFormTest, PreferenceAndFieldMembers) {
    AdvancedForm form("");
    // The preferences belong to the shared AppState, not to the form, so they are reset here and
    // again at the end to keep one test's settings out of the next.
    AppState::Instance().preferences = UserPreferences{};
    EXPECT_FALSE(form.GetAppPreference("AutoConnect"));
    form.SetPrefAutoLoadOnOpen(true);
    EXPECT_TRUE(form.GetAppPreference("AutoLoadFileOpen"));
    EXPECT_FALSE(form.Controls().AutoLoadFileOpen->isChecked()) << "the check mark is left as it is";
    try {
        // Preference names are matched with case: "AutoConnect" is known, while "autoconnect"
        // raises the error checked below.
        form.GetAppPreference("autoconnect");
        ADD_FAILURE() << "no error";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), 402);
        EXPECT_EQ(e.Source(), "AdvancedForm::GetAppPreference");
        EXPECT_EQ(e.Description(), "Preference autoconnect not defined");
    }
    // Triggering the menu item changes both the preference and the check mark, unlike the setter
    // above, which changes the preference alone.
    form.Controls().AutoConnect->trigger();
    EXPECT_TRUE(form.GetAppPreference("AutoConnect"));
    EXPECT_TRUE(form.Controls().AutoConnect->isChecked());

    // The field shows upper-case hexadecimal without padding, 0x3A. The calls with 65533 and 0
    // that follow must leave that text standing.
    form.SetKynetID(0x3a);
    EXPECT_EQ(form.Controls().TXT_KynetID->text(), "0x3A");
    form.SetKynetID(65533);
    form.SetKynetID(0);
    EXPECT_EQ(form.Controls().TXT_KynetID->text(), "0x3A");
    // 2047 is still shown, while 2048 and 0 leave the field at its last value.
    form.SetChannelNum(2047);
    EXPECT_EQ(form.Controls().TXT_ChannelNum->text(), "2047");
    form.SetChannelNum(2048);
    form.SetChannelNum(0);
    EXPECT_EQ(form.Controls().TXT_ChannelNum->text(), "2047");
    AppState::Instance().preferences = UserPreferences{};
}

// A link of a given type that counts what is done to it.
class CountingDevice : public IDevice {
public:
    CountingDevice(std::string type, bool isConnected) : connected(isConnected), type_(std::move(type)) {}
    int32_t ProductID() override { return 0x22; }
    int32_t ProductVendorID() override { return 0; }
    std::string productName() override { return type_; }
    std::string DeviceType() override { return type_; }
    bool IsConnected() override { return connected; }
    std::string DevicePath() override { return {}; }
    std::string FirmwareVersion() override { return {}; }
    void WriteTo(int32_t&, int32_t&, std::vector<uint8_t>&, int16_t, int16_t&) override {}
    std::vector<uint8_t> ReadFrom(int32_t&, int32_t&, int16_t&, int16_t&) override { return {}; }
    // Always succeeds, and records the product ID asked for so that the test can compare it with
    // ProductID.
    bool connect(int32_t& pid, int32_t&) override {
        ++connects;
        lastPid = pid;
        return connected = true;
    }
    bool ConnectToPath(const std::string&) override { return false; }
    // Counts every call, even on a link that is already down.
    void Disconnect() override {
        ++disconnects;
        connected = false;
    }
    std::string Browse() override { return {}; }
    // Plays a board that does not answer, which makes the form drop the link again after
    // reconnecting.
    bool VerifyCommunications(int32_t, int32_t) override { return false; }
    bool connected;
    int connects = 0, disconnects = 0;
    int32_t lastPid = 0;

private:
    std::string type_;
};

// The first three devices must not be touched: one is connected but of another type, one has the
// right type but is not connected, and one differs from the right type only in case. Only the
// last, connected and spelled exactly, is reconnected.
TEST_F(AdvancedFormTest, DeviceChangeNoticeReconnectsOnlyAConnectedUsbLink) {
    AdvancedForm form("");
    for (auto [type, connected] : {std::pair{"Demo device", true}, std::pair{"USB-HID Device", false},
                                   std::pair{"usb-hid device", true}}) {
        // The test keeps its own shared pointer, so it can still read the counters after handing
        // the device to the form.
        auto device = std::make_shared<CountingDevice>(type, connected);
        form.Init(nullptr, device);
        form.DeviceRemoved(AdvancedForm::kDeviceRemovedText);
        EXPECT_EQ(device->connects + device->disconnects, 0) << type;
    }
    auto usb = std::make_shared<CountingDevice>("USB-HID Device", true);
    form.Init(nullptr, usb);
    form.DeviceRemoved(AdvancedForm::kDeviceRemovedText);
    // Disconnected, reconnected to its product, and dropped again when the
    // board does not answer.
    EXPECT_EQ(usb->connects, 1);
    // 0x22 is what ProductID returns, so the form asked for the same product again.
    EXPECT_EQ(usb->lastPid, 0x22);
    EXPECT_EQ(usb->disconnects, 2);
    EXPECT_FALSE(usb->connected);
}

// The argument does not appear in the status line, and the expected text is compared letter for
// letter.
TEST_F(AdvancedFormTest, CommFailureShowsItsFixedText) {
    AdvancedForm form("");
    form.CommFailure("anything");
    EXPECT_EQ(form.Controls().StatusMessage->text(), "Comm Failure recieved in Advanced Form");
}

// The texts are recorded before the dialog is built because its constructor copies them into the
// labels. An empty firmware text must give an empty label, not a placeholder.
TEST_F(AdvancedFormTest, AboutBoxShowsTheRecordedTexts) {
    AppState& state = AppState::Instance();
    state.libraryVersionText = "Library version: 1.0.0-1.1.11 (KynetLib.dll-CorvaneSystem.dll)";
    state.firmwareVersionText = "";
    state.initFileVersionText = "Init file version: 2.5.0 (/opt/Tindrel.xml)";
    // On the stack in spite of the delete-on-close attribute, which does not act here because the
    // dialog is never shown or closed.
    VersionDlg dlg("v2.5.0");
    EXPECT_EQ(dlg.LBL_Name->text(), "Tindrel  v2.5.0");
    EXPECT_EQ(dlg.LBL_Built->text(), "Built: November 23, 2009");
    EXPECT_FALSE(dlg.LBL_Copyright->text().isEmpty());
    EXPECT_EQ(dlg.LBL_LibVersion->text().toStdString(), state.libraryVersionText);
    EXPECT_EQ(dlg.LBL_FirmwareVersion->text(), "");
    EXPECT_EQ(dlg.LBL_InitFileVersion->text().toStdString(), state.initFileVersionText);
    // Puts the whole shared state back, since the texts set above would otherwise remain for later
    // tests.
    state = AppState{};
}

} // namespace
} // namespace tdl
