// The serial link's windows, driven through their real controls, and their
// scripted answers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "netlink/forms/NoCommHelp.h"
#include "netlink/forms/QueryProgress.h"
#include "netlink/forms/SerialSettings.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"

namespace tdl {
namespace {

corvane::CVCommMethod Serial(int16_t port, corvane::CVControlBaudRate baud, bool keep) {
    corvane::CVCommMethod m;
    m.settingType = corvane::CVCommSetting_SerialPort;
    m.comID = port;
    m.baud = baud;
    m.keepLinkOpen = keep;
    return m;
}

TEST(NoCommHelp, ShowsTheCurrentSettings) {
    NoCommHelp dialog;
    dialog.InitSettings(Serial(3, corvane::CVControlBaudRate_19200, true));
    EXPECT_EQ(dialog.findChild<QLabel*>("TXT_COM")->text(), "COM3");
    EXPECT_EQ(dialog.findChild<QLabel*>("TXT_Baud")->text(), "19200  Baud");
    EXPECT_EQ(dialog.windowTitle(), "Tindrel Help Tip");
    EXPECT_EQ(dialog.findChild<QPushButton*>("BTN_OK")->text(), "Retry");
}

TEST(SerialSettings, UntickingKeepOpenThenOk) {
    SerialSettings dialog;
    std::vector<corvane::CVCommMethod> changed;
    dialog.CommSettingsChanged = [&](const corvane::CVCommMethod& m) { changed.push_back(m); };
    dialog.SetCommSettings(Serial(2, corvane::CVControlBaudRate_38400, true));
    dialog.show();
    auto* keep = dialog.findChild<QCheckBox*>("CHK_KeepOpen");
    ASSERT_TRUE(keep->isChecked());
    QTest::mouseClick(keep, Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("BTN_OK"), Qt::LeftButton);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_FALSE(changed[0].keepLinkOpen);
    EXPECT_EQ(changed[0].comID, 2);
    EXPECT_EQ(changed[0].baud, corvane::CVControlBaudRate_38400);
    EXPECT_EQ(changed[0].settingType, corvane::CVCommSetting_SerialPort);
}

TEST(SerialSettings, TypedEntriesOutsideTheListsKeepThePreviousChoice) {
    const struct {
        const char* port;
        const char* baud;
        int16_t expectedPort;
        int32_t expectedBaud;
    } cases[] = {
        {"COM 5", "57600", 5, 57600}, {"17", "19200", 2, 19200}, {"COMx", "9601", 2, 38400},
        {"COM 0", "abc", 2, 38400},   {"6", "", 6, 38400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " / " + c.baud);
        SerialSettings dialog;
        corvane::CVCommMethod result;
        dialog.CommSettingsChanged = [&](const corvane::CVCommMethod& m) { result = m; };
        dialog.SetCommSettings(Serial(2, corvane::CVControlBaudRate_38400, true));
        dialog.show();
        auto* port = dialog.findChild<QComboBox*>("CMB_Port");
        auto* baud = dialog.findChild<QComboBox*>("CMB_Baud");
        port->lineEdit()->selectAll();
        QTest::keyClicks(port->lineEdit(), c.port);
        baud->lineEdit()->selectAll();
        QTest::keyClicks(baud->lineEdit(), c.baud);
        QTest::mouseClick(dialog.findChild<QPushButton*>("BTN_OK"), Qt::LeftButton);
        EXPECT_EQ(result.comID, c.expectedPort);
        EXPECT_EQ(static_cast<int32_t>(result.baud), c.expectedBaud);
    }
}

TEST(SerialSettings, OtherKindsOfSettingsOnlyStoreTheRecord) {
    SerialSettings dialog;
    corvane::CVCommMethod tcp;
    tcp.settingType = corvane::CVCommSetting_TCP;
    tcp.comID = 9;
    dialog.SetCommSettings(tcp);
    EXPECT_EQ(dialog.findChild<QComboBox*>("CMB_Port")->currentIndex(), 0);
}

TEST(NoCommHelp, ScriptedChangeOfSettingsThenRetry) {
    auto ui = std::make_shared<plat::ScriptedUiService>(
        std::vector<std::string>{"Help", "Change Settings", "COM2 19200 keep", "Retry"},
        std::make_shared<plat::UiTranscript>(""));
    plat::SetUiService(ui);
    NoCommHelp dialog;
    std::vector<corvane::CVCommMethod> changed;
    bool cancelled = false;
    dialog.SettingsChanged = [&](const corvane::CVCommMethod& m) { changed.push_back(m); };
    dialog.UserCancelled = [&] { cancelled = true; };
    dialog.InitSettings(Serial(1, corvane::CVControlBaudRate_9600, true));
    dialog.ShowModal(nullptr);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].comID, 2);
    EXPECT_EQ(changed[0].baud, corvane::CVControlBaudRate_19200);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(dialog.findChild<QLabel*>("TXT_COM")->text(), "COM2");
    EXPECT_FALSE(ui->HasLines());

    plat::SetUiService(std::make_shared<plat::ScriptedUiService>(std::vector<std::string>{"Cancel"},
                                                                 std::make_shared<plat::UiTranscript>("")));
    NoCommHelp again;
    again.UserCancelled = [&] { cancelled = true; };
    again.ShowModal(nullptr);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(again.UserCancelledFlag());
    plat::SetUiService(nullptr);
}

TEST(QueryProgress, Caption) {
    QueryProgress window;
    EXPECT_EQ(window.findChild<QLabel*>("LBL_Title")->text(), "Looking for hardware...");
    EXPECT_EQ(window.windowTitle(), "Tindrel");
}

} // namespace
} // namespace tdl
