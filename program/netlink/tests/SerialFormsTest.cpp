// The serial link's windows, driven through their real controls, and their
// scripted answers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "netlink/forms/NoCommHelp.h"
#include "netlink/forms/QueryProgress.h"
#include "netlink/forms/SerialSettings.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"

namespace tdl {
namespace {

// Builds the serial record that the tests hand to both windows. It always sets the kind to serial
// port, which matters because SetCommSettings leaves the port combo alone for a TCP record.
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
    // The label joins the numeric rate and the word with two spaces, so a change to that spacing
    // shows up here.
    EXPECT_EQ(dialog.findChild<QLabel*>("TXT_Baud")->text(), "19200  Baud");
    EXPECT_EQ(dialog.windowTitle(), "Tindrel Help Tip");
    // The button's object name is BTN_OK but its caption is "Retry". Scripts answer this window by
    // caption, so a scripted "OK" is no answer to it.
    EXPECT_EQ(dialog.findChild<QPushButton*>("BTN_OK")->text(), "Retry");
}

TEST(SerialSettings, UntickingKeepOpenThenOk) {
    SerialSettings dialog;
    std::vector<corvane::CVCommMethod> changed;
    dialog.CommSettingsChanged = [&](const corvane::CVCommMethod& m) { changed.push_back(m); };
    dialog.SetCommSettings(Serial(2, corvane::CVControlBaudRate_38400, true));
    dialog.show();
    auto* keep = dialog.findChild<QCheckBox*>("CHK_KeepOpen");
    // A click toggles the box, so the test must start from a ticked one. Otherwise the click would
    // turn keepLinkOpen on and the check below would test the wrong direction.
    ASSERT_TRUE(keep->isChecked());
    QTest::mouseClick(keep, Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("BTN_OK"), Qt::LeftButton);
    // Clicking OK reports the record once. Only the flag differs from what SetCommSettings
    // received; port, rate and kind come back as they went in.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_FALSE(changed[0].keepLinkOpen);
    EXPECT_EQ(changed[0].comID, 2);
    EXPECT_EQ(changed[0].baud, corvane::CVControlBaudRate_38400);
    EXPECT_EQ(changed[0].settingType, corvane::CVCommSetting_SerialPort);
}

// A scripted UI in the test's own process: its transcript lines, and the exit
// code a failed script would end the program with.
struct ScriptedUi {
    // Installs a scripted service for the whole process and undoes that in the destructor. The
    // file name depends on the process number alone, so two of these objects must not live at the
    // same time.
    explicit ScriptedUi(std::vector<std::string> lines)
        : path(std::filesystem::temp_directory_path() / ("serialforms_" + std::to_string(::getpid()) + ".tsv")) {
        // Successive cases in one process share this path, so a file left behind must be gone
        // before the new transcript starts.
        std::filesystem::remove(path);
        service = std::make_shared<plat::ScriptedUiService>(std::move(lines),
                                                            std::make_shared<plat::UiTranscript>(path.string()));
        // The handler stores the code instead of ending the process, so a test can go on and
        // inspect what a failed script did. It captures this object's address, so the object must
        // stay where it is while the service is in use.
        service->SetExitHandler([this](int code) { exitCodes.push_back(code); });
        plat::SetUiService(service);
    }
    // The service is taken out of use before its transcript file is deleted.
    ~ScriptedUi() {
        plat::SetUiService(nullptr);
        std::filesystem::remove(path);
    }
    // Reads the file afresh on each call, so it shows what has been written up to then; with no
    // file the list is empty. In the lines checked here, field 0 is the kind, field 1 the window's
    // title, field 2 the text and field 3 the answer.
    std::vector<std::array<std::string, 4>> Transcript() const {
        std::vector<std::array<std::string, 4>> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(plat::UiTranscript::ParseLine(line));
        return lines;
    }
    std::filesystem::path path;
    std::shared_ptr<plat::ScriptedUiService> service;
    std::vector<int> exitCodes;
};

// The rows mark the limits of an entry: ports 1 to 255 with or without "COM" and a space, and a
// rate that is in the list. So 255 passes while 0 and 256 are refused, and 9601 is refused
// although it is a number.
TEST(SerialSettings, ATypedEntryTheWindowWillNotUseIsRefusedWithAMessageAndTheWindowStays) {
    const struct {
        const char* port;
        const char* baud;
        int16_t expectedPort;     // 0: refused
        // Compared with the enumerator cast to a number, which relies on the baud enumerators
        // having the rate itself as their value.
        int32_t expectedBaud;
        const char* message;      // the start of the refusal
    } cases[] = {
        {"COM 5", "57600", 5, 57600, ""},
        {"17", "19200", 17, 19200, ""},
        {"COM255", "9600", 255, 9600, ""},
        {"COMx", "9600", 0, 0, "\"COMx\" is not a serial port."},
        {"COM 0", "9600", 0, 0, "\"COM 0\" is not a serial port."},
        {"COM256", "9600", 0, 0, "\"COM256\" is not a serial port."},
        {"", "9600", 0, 0, "\"\" is not a serial port."},
        {"6", "9601", 0, 0, "\"9601\" is not a baud rate of the list."},
        {"6", "", 0, 0, "\"\" is not a baud rate of the list."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " / " + c.baud);
        // The single "OK" answers the refusal's message box. In the accepted rows it stays unused,
        // because no box comes up.
        ScriptedUi ui({"OK"});
        SerialSettings dialog;
        std::vector<corvane::CVCommMethod> changed;
        dialog.CommSettingsChanged = [&](const corvane::CVCommMethod& m) { changed.push_back(m); };
        dialog.SetCommSettings(Serial(2, corvane::CVControlBaudRate_38400, true));
        dialog.show();
        auto* port = dialog.findChild<QComboBox*>("CMB_Port");
        auto* baud = dialog.findChild<QComboBox*>("CMB_Baud");
        // Selecting the old text first makes the typed characters replace it instead of being
        // added to it.
        port->lineEdit()->selectAll();
        QTest::keyClicks(port->lineEdit(), c.port);
        // Typing an empty string sends no keys and would leave the old, selected text in place, so
        // the empty rows need an explicit clear.
        if (!*c.port) port->lineEdit()->clear();
        baud->lineEdit()->selectAll();
        QTest::keyClicks(baud->lineEdit(), c.baud);
        if (!*c.baud) baud->lineEdit()->clear();
        QTest::mouseClick(dialog.findChild<QPushButton*>("BTN_OK"), Qt::LeftButton);
        if (c.expectedPort != 0) {
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_EQ(changed[0].comID, c.expectedPort);
            EXPECT_EQ(static_cast<int32_t>(changed[0].baud), c.expectedBaud);
            EXPECT_FALSE(dialog.isVisible());
            // An empty transcript proves that the entry was accepted without any message.
            EXPECT_TRUE(ui.Transcript().empty());
        } else {
            EXPECT_TRUE(changed.empty());
            EXPECT_TRUE(dialog.isVisible()) << "the operator can correct the entry";
            const auto lines = ui.Transcript();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0][0], "msgbox");
            EXPECT_EQ(lines[0][1], "Serial Port Settings");
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: the message may go on after the expected words.
            EXPECT_EQ(lines[0][2].rfind(c.message, 0), 0u) << lines[0][2];
        }
    }
}

TEST(SerialSettings, ScriptedLinesAreTypedAsTheOperatorWouldAndOthersAreNoAnswer) {
    {
        // A refused entry is told; the next line answers the window again.
        ScriptedUi ui({"COM0 9600", "OK", "COM3 19200 nokeep"});
        SerialSettings dialog;
        std::vector<corvane::CVCommMethod> changed;
        dialog.CommSettingsChanged = [&](const corvane::CVCommMethod& m) { changed.push_back(m); };
        dialog.SetCommSettings(Serial(1, corvane::CVControlBaudRate_9600, true));
        // One call uses up all three lines: port 0 is refused, "OK" closes the message box, and
        // the third line answers the window that is still open. The first line also shows that the
        // keep word may be left out.
        dialog.ShowModal(nullptr);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0].comID, 3);
        EXPECT_EQ(changed[0].baud, corvane::CVControlBaudRate_19200);
        EXPECT_FALSE(changed[0].keepLinkOpen);
        const auto lines = ui.Transcript();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0][0], "serialsettings");
        EXPECT_EQ(lines[0][3], "COM0 9600");
        EXPECT_EQ(lines[1][0], "msgbox");
        EXPECT_EQ(lines[2][3], "COM3 19200 nokeep");
        EXPECT_TRUE(ui.exitCodes.empty());
    }
    // Each line breaks the form of port, rate and optional keep or nokeep in its own way: no port,
    // no rate, an unknown third word, a fourth word, and nothing at all.
    for (const char* line : {"Yes", "COM2", "COM2 19200 fast", "COM2 19200 keep now", ""}) {
        SCOPED_TRACE(line);
        ScriptedUi ui({line});
        SerialSettings dialog;
        std::vector<corvane::CVCommMethod> changed;
        bool cancelled = false;
        dialog.CommSettingsChanged = [&](const corvane::CVCommMethod& m) { changed.push_back(m); };
        dialog.UserCancelled = [&] { cancelled = true; };
        dialog.ShowModal(nullptr);
        // Since the handler only records the code, ShowModal returns here, and the window then
        // reports itself as cancelled without passing on any settings.
        EXPECT_EQ(ui.exitCodes, std::vector<int>{plat::ScriptedUiService::kScriptExitCode});
        const auto lines = ui.Transcript();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0][0], "serialsettings");
        EXPECT_EQ(lines[0][3], "NO-ANSWER");
        EXPECT_TRUE(changed.empty());
        EXPECT_TRUE(cancelled);
    }
}

TEST(SerialSettings, OtherKindsOfSettingsOnlyStoreTheRecord) {
    SerialSettings dialog;
    corvane::CVCommMethod tcp;
    tcp.settingType = corvane::CVCommSetting_TCP;
    tcp.comID = 9;
    dialog.SetCommSettings(tcp);
    // Port 9 of the TCP record must not reach the combo, which stays on its first entry.
    EXPECT_EQ(dialog.findChild<QComboBox*>("CMB_Port")->currentIndex(), 0);
}

TEST(NoCommHelp, ScriptedChangeOfSettingsThenRetry) {
    // The lines are taken in order across two windows: "Help" leaves this one open, "Change
    // Settings" opens the settings window, which takes "COM2 19200 keep", and "Retry" closes this
    // one.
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
    // No line is left, so every step took exactly the line meant for it.
    EXPECT_FALSE(ui->HasLines());

    // The first script is used up, so the second window needs a service of its own. The flag is
    // still false at this point, so only this window's Cancel can set it.
    plat::SetUiService(std::make_shared<plat::ScriptedUiService>(std::vector<std::string>{"Cancel"},
                                                                 std::make_shared<plat::UiTranscript>("")));
    NoCommHelp again;
    again.UserCancelled = [&] { cancelled = true; };
    again.ShowModal(nullptr);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(again.UserCancelledFlag());
    plat::SetUiService(nullptr);
}

TEST(NoCommHelp, AScriptLineThatIsNoButtonOfTheWindowEndsTheRun) {
    // The match is exact: "retry" fails on its case, and "COM2 9600" would suit the settings
    // window but not this one.
    for (const char* line : {"OK", "Yes", "retry", "COM2 9600"}) {
        SCOPED_TRACE(line);
        // The "Retry" behind the bad line would close the window normally if it were taken; that
        // it remains shows that the run stopped at the first line.
        ScriptedUi ui({line, "Retry"});
        NoCommHelp dialog;
        dialog.InitSettings(Serial(1, corvane::CVControlBaudRate_9600, true));
        dialog.ShowModal(nullptr);
        EXPECT_EQ(ui.exitCodes, std::vector<int>{plat::ScriptedUiService::kScriptExitCode});
        const auto lines = ui.Transcript();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0][0], "nocomm");
        EXPECT_EQ(lines[0][3], "NO-ANSWER");
        EXPECT_TRUE(ui.service->HasLines()) << "nothing after the line that was no answer is taken";
    }
}

TEST(QueryProgress, Caption) {
    QueryProgress window;
    EXPECT_EQ(window.findChild<QLabel*>("LBL_Title")->text(), "Looking for hardware...");
    EXPECT_EQ(window.windowTitle(), "Tindrel");
}

// The window comes up with a short text and then takes the longest the link
// gives it: every line of it is shown whole, inside the window. The picture
// is kept for a look (build/test-artifacts/netlink).
TEST(QueryProgress, ShowsItsLongestTextWhole) {
    QueryProgress window;
    window.Show("Waiting for 0x1234 to answer a ping", 1);
    const std::string longest = "Waiting for 0x1234 to answer after its reboot: ping 6 of 6";
    window.Show(longest, 12);
    // Lets pending layout work run, so that the sizes measured below belong to the long text and
    // not to the short one.
    QCoreApplication::processEvents();
    auto* title = window.findChild<QLabel*>("LBL_Title");
    ASSERT_EQ(title->text().toStdString(), longest);
    for (QLabel* label : {title, window.findChild<QLabel*>("LBL_Seconds")}) {
        const QRect room = label->contentsRect();
        // Measures the text under the label's own alignment, and with wrapping only if the label
        // wraps. Wrapping it regardless would hide a single line that is cut off at the edge.
        const QRect needed = label->fontMetrics().boundingRect(
            room, static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0), label->text());
        EXPECT_LE(needed.width(), room.width()) << label->objectName().toStdString();
        EXPECT_LE(needed.height(), room.height()) << label->objectName().toStdString();
        EXPECT_TRUE(window.rect().contains(label->geometry())) << label->objectName().toStdString();
    }
    EXPECT_TRUE(window.rect().contains(window.BTN_Cancel->geometry()));

    const std::filesystem::path shots = std::filesystem::path(TINDREL_BIN_DIR) / ".." / "test-artifacts" / "netlink";
    // Saving a picture does not create folders, so the path has to exist first.
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(window.grab().save(QString::fromStdString((shots / "query_progress_longest.png").string())));
}

} // namespace
} // namespace tdl
