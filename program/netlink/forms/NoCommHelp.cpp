/*
 * Builds a modal dialog around one copy of the serial settings and turns the operator's choice
 * into a stored answer, a dialog result and callbacks. The caller hands in the settings with
 * InitSettings before ShowModal, since the constructor leaves the port and baud labels empty.
 * ShowModal takes the choice either from the real buttons or from a scripted line, and both routes
 * end in the same click handlers. Changed settings reach the caller through SettingsChanged while
 * the dialog is still in use, whereas Retry has no callback.
 */
#include "netlink/forms/NoCommHelp.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "netlink/forms/SerialSettings.h"
#include "ui/Ui.h"

namespace tdl {

NoCommHelp::NoCommHelp(QWidget* parent) : QDialog(parent) {
    setObjectName("NoCommHelp");
    setWindowTitle("Tindrel Help Tip");
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("There were no Corvane products discovered.  Here is a checklist to help you "
                             "troubleshoot the problem.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // A checklist for the operator only; nothing reads it.
    for (const char* item :
         {"Is the Corvane hardware plugged in and turned on?",
          "Is the communication cable a null modem cable and correctly plugged between the PC and the Corvane "
          "hardware?",
          "Are the currect communication parameters correct?", "Is another application using the communication port?"}) {
        layout->addWidget(new QCheckBox(item, this));
    }
    auto* frame = new QGroupBox("Current Serial Port Settings", this);
    auto* frameLayout = new QVBoxLayout(frame);
    TXT_COM = new QLabel(frame);
    TXT_COM->setObjectName("TXT_COM");
    TXT_Baud = new QLabel(frame);
    TXT_Baud->setObjectName("TXT_Baud");
    BTN_ChangeSettings = new QPushButton("Change Settings", frame);
    BTN_ChangeSettings->setObjectName("BTN_ChangeSettings");
    frameLayout->addWidget(TXT_COM);
    frameLayout->addWidget(TXT_Baud);
    frameLayout->addWidget(BTN_ChangeSettings);
    layout->addWidget(frame);
    BTN_OK = new QPushButton("Retry", this);
    BTN_OK->setObjectName("BTN_OK");
    BTN_Cancel = new QPushButton("Cancel", this);
    BTN_Cancel->setObjectName("BTN_Cancel");
    BTN_Help = new QPushButton("Help", this);
    BTN_Help->setObjectName("BTN_Help");
    layout->addWidget(BTN_OK);
    layout->addWidget(BTN_Cancel);
    layout->addWidget(BTN_Help);

    connect(BTN_ChangeSettings, &QPushButton::clicked, this, [this] { BTN_ChangeSettings_Click(); });
    connect(BTN_OK, &QPushButton::clicked, this, [this] { BTN_OK_Click(); });
    connect(BTN_Cancel, &QPushButton::clicked, this, [this] { BTN_Cancel_Click(); });
    // Help has no action.
}

// The labels are also the source of the text ShowModal passes to the UI service, so whatever
// changes settings_ must call this afterwards. A comID of 3 gives "COM3"; the baud is printed as
// the number behind its enumerator.
void NoCommHelp::ShowSettings() {
    TXT_COM->setText(QString("COM%1").arg(settings_.comID));
    TXT_Baud->setText(QString("%1  Baud").arg(static_cast<int32_t>(settings_.baud)));
}

void NoCommHelp::InitSettings(const corvane::CVCommMethod& settings) {
    settings_ = settings;
    ShowSettings();
}

void NoCommHelp::BTN_ChangeSettings_Click() {
    SerialSettings dialog(this);
    dialog.CommSettingsChanged = [this](const corvane::CVCommMethod& chosen) {
        // The copy and the labels are updated before the caller is told, so a handler finds the
        // dialog already consistent.
        settings_ = chosen;
        ShowSettings();
        if (SettingsChanged) SettingsChanged(chosen);
    };
    dialog.SetCommSettings(settings_);
    dialog.ShowModal(this);
}

void NoCommHelp::BTN_OK_Click() {
    answer_ = "Retry";
    accept();
}

void NoCommHelp::BTN_Cancel_Click() {
    answer_ = "Cancel";
    // Set before the callback, so a handler that reads UserCancelledFlag sees true.
    cancelled_ = true;
    if (UserCancelled) UserCancelled();
    reject();
}

void NoCommHelp::ShowModal(QWidget* owner) {
    // Passing the flags keeps this a separate window; setParent with the parent alone would clear
    // them and embed the dialog in its owner.
    if (owner) setParent(owner, windowFlags() | Qt::Dialog);
    setModal(true);
    for (;;) {
        bool shown = false;
        // Rebuilt on each round, so the prompt after "Change Settings" carries the new port and
        // baud.
        const std::string text = TXT_COM->text().toStdString() + " " + TXT_Baud->text().toStdString();
        const std::string line = plat::Ui().Form(
            "nocomm", "Tindrel Help Tip", text,
            [&] {
                shown = true;
                answer_ = "Cancel";
                exec(); // the buttons carry out the choice
                return answer_;
            },
            [](const std::string& answer) {
                return answer == "Retry" || answer == "Cancel" || answer == "Help" || answer == "Change Settings";
            });
        // The lambda ran, so the button handlers have already acted; going on would carry out the
        // choice a second time and could raise UserCancelled twice.
        if (shown) return;
        // A scripted answer, carried out as the buttons would.
        if (line == "Retry") return BTN_OK_Click();
        if (line == "Change Settings") {
            BTN_ChangeSettings_Click();
            continue;
        }
        if (line == "Help") continue;
        return BTN_Cancel_Click(); // "Cancel", or a run that had no answer
    }
}

} // namespace tdl
