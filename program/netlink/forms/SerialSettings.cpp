/*
 * Keeps one set of choices, port_, baud_ and keepOpen_, behind an editable port box, an editable
 * baud box and a check box. SetCommSettings loads them, so it belongs before ShowModal, which
 * passes their text to the UI service. Clicks and scripted lines meet in the same two handlers.
 * BTN_OK_Click reads both boxes again as text, copies the result into settings_ and hands that to
 * CommSettingsChanged; BTN_Cancel_Click only reports the cancel.
 */
#include "netlink/forms/SerialSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <sstream>

#include "text/TextCase.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

namespace tdl {
namespace {

// "COM 3", "COM3" or "3" -> 3; 0 when the text names no port.
int PortOf(std::string text) {
    std::string upper = plat::Upper(text);
    // Inner spaces go too, so the list's own entries ("COM 3") read like "COM3".
    upper.erase(std::remove(upper.begin(), upper.end(), ' '), upper.end());
    if (upper.rfind("COM", 0) == 0) upper = upper.substr(3);
    // The three-digit limit comes before std::stoi, so the number cannot overflow. "COM" alone
    // leaves an empty text and gives 0, as does "COM 1000"; "COM 256" passes here and fails the
    // range check below.
    if (upper.empty() || upper.size() > 3 || !std::all_of(upper.begin(), upper.end(), ::isdigit)) return 0;
    const int port = std::stoi(upper);
    return port >= 1 && port <= SerialSettings::kHighestPort ? port : 0;
}

std::string Trimmed(const QString& text) { return text.trimmed().toStdString(); }

// Compares whole texts, so "9600" matches but "09600" does not. 0 can stand for "no match" because
// kBauds does not hold it.
int32_t BaudOf(const std::string& text) {
    for (int32_t baud : SerialSettings::kBauds) {
        if (text == std::to_string(baud)) return baud;
    }
    return 0;
}

} // namespace

SerialSettings::SerialSettings(QWidget* parent) : QDialog(parent) {
    setObjectName("SerialSettings");
    setWindowTitle("Serial Port Settings");
    auto* layout = new QGridLayout(this);
    CMB_Port = new QComboBox(this);
    CMB_Port->setObjectName("CMB_Port");
    CMB_Port->setEditable(true);
    for (int n = 1; n <= kPorts; ++n) CMB_Port->addItem(QString("COM %1").arg(n));
    CMB_Baud = new QComboBox(this);
    CMB_Baud->setObjectName("CMB_Baud");
    CMB_Baud->setEditable(true);
    for (int32_t baud : kBauds) CMB_Baud->addItem(QString::number(baud));
    CHK_KeepOpen = new QCheckBox("Keep Link Open", this);
    CHK_KeepOpen->setObjectName("CHK_KeepOpen");
    BTN_OK = new QPushButton("OK", this);
    BTN_OK->setObjectName("BTN_OK");
    BTN_Cancel = new QPushButton("Cancel", this);
    BTN_Cancel->setObjectName("BTN_Cancel");
    layout->addWidget(new QLabel("Port", this), 0, 0);
    layout->addWidget(CMB_Port, 0, 1);
    layout->addWidget(new QLabel("Baud", this), 1, 0);
    layout->addWidget(CMB_Baud, 1, 1);
    layout->addWidget(CHK_KeepOpen, 2, 0, 1, 2);
    layout->addWidget(BTN_OK, 3, 0);
    layout->addWidget(BTN_Cancel, 3, 1);
    // These starting choices agree with the initial values of port_, baud_ and keepOpen_; change
    // them together.
    CMB_Port->setCurrentIndex(0);
    CMB_Baud->setCurrentIndex(0);
    CHK_KeepOpen->setChecked(true);

    // activated and clicked report the operator's actions, not changes made by code. Whoever sets
    // a box from code must therefore set the field as well, as SetCommSettings and Answer do.
    connect(CMB_Port, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { port_ = index + 1; });
    connect(CMB_Baud, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        // An editable box can gain items beyond the listed rates, so the index is checked before
        // it is used on kBauds.
        if (index >= 0 && index < 4) baud_ = kBauds[index];
    });
    connect(CHK_KeepOpen, &QCheckBox::clicked, this, [this](bool ticked) { keepOpen_ = ticked; });
    connect(BTN_OK, &QPushButton::clicked, this, [this] { (void)BTN_OK_Click(); });
    connect(BTN_Cancel, &QPushButton::clicked, this, [this] { BTN_Cancel_Click(); });
}

void SerialSettings::SetCommSettings(const corvane::CVCommMethod& settings) {
    // The whole structure is kept, so members this window does not show go back unchanged with OK.
    settings_ = settings;
    if (settings.settingType != corvane::CVCommSetting_SerialPort) return;
    port_ = settings.comID;
    // List entries start at COM 1, so port 3 is index 2. Port 20 has no entry and is written as
    // the text "COM 20", which PortOf reads back as 20.
    if (settings.comID >= 1 && settings.comID <= kPorts) CMB_Port->setCurrentIndex(settings.comID - 1);
    else CMB_Port->setEditText(QString("COM %1").arg(settings.comID));
    // A baud rate outside kBauds leaves both baud_ and the box as they were.
    const auto* baud = std::find(std::begin(kBauds), std::end(kBauds), static_cast<int32_t>(settings.baud));
    if (baud != std::end(kBauds)) {
        baud_ = *baud;
        CMB_Baud->setCurrentIndex(static_cast<int>(baud - std::begin(kBauds)));
    }
    keepOpen_ = settings.keepLinkOpen;
    CHK_KeepOpen->setChecked(settings.keepLinkOpen);
}

std::string SerialSettings::SettingsText() const {
    return "COM" + std::to_string(port_) + " " + std::to_string(baud_) + (keepOpen_ ? " keep" : " nokeep");
}

// Both texts are checked before either field is assigned, so a good port beside a refused baud
// rate changes nothing.
bool SerialSettings::ReadTypedEntries() {
    const std::string portText = Trimmed(CMB_Port->currentText());
    const int port = PortOf(portText);
    if (port == 0) {
        plat::Ui().Message("\"" + portText + "\" is not a serial port. Type COM and a port number from 1 to " +
                               std::to_string(kHighestPort) + ", or choose a port of the list.",
                           plat::MsgButtons::OK, "Serial Port Settings");
        return false;
    }
    const std::string baudText = Trimmed(CMB_Baud->currentText());
    const int32_t baud = BaudOf(baudText);
    if (baud == 0) {
        plat::Ui().Message("\"" + baudText + "\" is not a baud rate of the list. Choose 9600, 19200, 38400 or 57600.",
                           plat::MsgButtons::OK, "Serial Port Settings");
        return false;
    }
    // PortOf returns at most kHighestPort (255), so the value fits int16_t.
    port_ = static_cast<int16_t>(port);
    baud_ = baud;
    return true;
}

bool SerialSettings::BTN_OK_Click() {
    // A typed entry that cannot be used keeps the window open.
    if (!ReadTypedEntries()) return false;
    settings_.settingType = corvane::CVCommSetting_SerialPort;
    settings_.baud = static_cast<corvane::CVControlBaudRate>(baud_);
    settings_.comID = port_;
    settings_.keepLinkOpen = keepOpen_;
    // Set before accept(), because ShowModal returns this text once exec() ends.
    answer_ = "OK";
    {
        plat::BusyCursor busy;
        if (CommSettingsChanged) CommSettingsChanged(settings_);
    }
    accept();
    return true;
}

void SerialSettings::BTN_Cancel_Click() {
    answer_ = "Cancel";
    if (UserCancelled) UserCancelled();
    reject();
}

namespace {

// "<port> <baud> [keep|nokeep]" split into its words; false when the line has
// another form.
bool SplitSettingsLine(const std::string& line, std::string& port, std::string& baud, std::string& keep) {
    // Reading a fourth word reveals a line that is too long. The callers pass empty strings, since
    // a failed read may leave its target untouched. "COM 2 19200" splits into "COM", "2" and
    // "19200" and is refused, so a scripted port has no space.
    std::istringstream words(line);
    std::string extra;
    words >> port >> baud >> keep >> extra;
    return !baud.empty() && extra.empty() && (keep.empty() || keep == "keep" || keep == "nokeep");
}

} // namespace

// Checks the form only: "COM999 5" passes here and is refused later by ReadTypedEntries.
bool SerialSettings::IsAnswer(const std::string& line) {
    std::string port, baud, keep;
    return line == "OK" || line == "Cancel" || SplitSettingsLine(line, port, baud, keep);
}

// Expects a line that IsAnswer accepts; anything else but "Cancel" would confirm the boxes as they
// stand, just as "OK" does.
bool SerialSettings::Answer(const std::string& line) {
    if (line == "Cancel") {
        BTN_Cancel_Click();
        return true;
    }
    std::string port, baud, keep;
    if (line != "OK" && SplitSettingsLine(line, port, baud, keep)) {
        // Typed as the operator would.
        CMB_Port->setEditText(QString::fromStdString(port));
        CMB_Baud->setEditText(QString::fromStdString(baud));
        // Without a third word the check box keeps its state.
        if (!keep.empty()) {
            CHK_KeepOpen->setChecked(keep == "keep");
            keepOpen_ = keep == "keep";
        }
    }
    return BTN_OK_Click();
}

void SerialSettings::ShowModal(QWidget* owner) {
    // setParent needs the flags passed again; without Qt::Dialog the window would become a plain
    // child widget inside its owner.
    if (owner) setParent(owner, windowFlags() | Qt::Dialog);
    setModal(true);
    for (;;) {
        bool shown = false;
        const std::string line = plat::Ui().Form(
            "serialsettings", "Serial Port Settings", SettingsText(),
            [&] {
                // Marks that the window really ran. Its buttons have then already called the
                // handlers, and passing the line to Answer would carry out the choice twice.
                shown = true;
                // Closing the window without a button leaves this value in place, and also clears
                // the "OK" of an earlier showing.
                answer_ = "Cancel";
                exec(); // the buttons carry out the choice
                return answer_;
            },
            &SerialSettings::IsAnswer);
        if (shown) return;
        // A scripted answer is carried out as the controls would; a refused
        // entry leaves the window open for the next line. A run without an
        // answer gets "Cancel".
        if (Answer(IsAnswer(line) ? line : "Cancel")) return;
    }
}

void SerialSettings::Unload() { close(); }

} // namespace tdl
