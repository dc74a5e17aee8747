#pragma once
// The "Tindrel Help Tip" window shown when no product answered: a checklist
// for the operator, the current serial settings and a way into the serial
// settings window. Retry closes it (the caller tries again), Cancel closes it
// as cancelled, Help does nothing. Shown modally through the UI service, so a
// scripted run answers it with "Retry", "Cancel", "Help" or "Change
// Settings" (which opens the serial settings window, answered by the next
// line, and then asks again); any other line is no answer (the run ends).
// GUI thread only.
#include <QDialog>

#include "CorvaneTypes.h"
#include "shell/SerialDialogs.h"

class QLabel;
class QPushButton;

namespace tdl {

class NoCommHelp : public QDialog, public INoCommHelpDialog {
    Q_OBJECT
public:
    explicit NoCommHelp(QWidget* parent = nullptr);

    void InitSettings(const corvane::CVCommMethod& settings) override;
    void ShowModal(QWidget* owner) override;
    bool UserCancelledFlag() const { return cancelled_; }

    QLabel* TXT_COM;
    QLabel* TXT_Baud;
    QPushButton* BTN_ChangeSettings;
    QPushButton* BTN_OK;
    QPushButton* BTN_Cancel;
    QPushButton* BTN_Help;

private:
    void BTN_ChangeSettings_Click();
    void BTN_OK_Click();
    void BTN_Cancel_Click();
    void ShowSettings();

    corvane::CVCommMethod settings_;
    bool cancelled_ = false;
    std::string answer_ = "Cancel";
};

} // namespace tdl
