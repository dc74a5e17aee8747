#pragma once
// The frame of the wizards whose boards the serial network link reaches (or
// the demo device stands in for): it holds the serial link and its events,
// and has the link commands those wizards share: the COM item, logging and
// the serial-settings dialog with its retry loop. The wizard names the items
// in its menu table ("SerialPortSettings", "Enable_DisableCOM",
// "StartLogging") and calls BindSerialItems after BuildMenus. GUI thread only.
#include "ISerialLink.h"
#include "SerialDialogs.h"
#include "WizardFrame.h"

#include <memory>
#include <string>

namespace tdl {

class SerialWizardFrame : public WizardFrame, public SerialLinkEventSink {
    Q_OBJECT
public:
    using WizardFrame::WizardFrame;
    ~SerialWizardFrame() override;

    void SerialPortSettings_Click();
    void Enable_DisableCOM_Click();
    void StartLogging_Click();

    // The quick check before a transfer: a link that is down is connected
    // and checked again; when that fails the last change is undone and the
    // result is false. Once the operator has given up on the link (the retry
    // question cancelled, or No to changing the settings), the rest of that
    // command tries nothing again: the undo's own write, or the refresh after
    // the settings, finds the link down and sends nothing. A link that is up
    // enables the link commands and shows its picture.
    bool EnsureConnected();
    // The picture of a link that answers: the demo device's or the serial link's.
    void ShowLinkPicture();

    QAction* SerialPortSettings = nullptr;
    QAction* Enable_DisableCOM = nullptr;
    QAction* StartLogging = nullptr;

protected:
    void BindSerialItems();
    // Takes the device as the serial link when it is one, and its events.
    void HoldSerialLink();
    void ReleaseSerialLink();
    int32_t ComID() const;
    // "&Disable COM<n>" or "&Enable COM<n>".
    void SetComCaption(bool disable);
    // The COM item's caption for the link as it is: "&Disable COM<n>" while
    // it is up, "&Enable COM<n>" while it is down (serial link only).
    void ShowComState();
    // The device's link check; an error raised inside it is shown to the
    // operator and counts as no answer.
    bool DeviceAnswers();

    // What the serial-settings loop asks of the wizard: the board answers
    // with the new settings; the link's loss shown; the product set up again.
    virtual bool VerifySerialSettings() = 0;
    virtual void ShowLinkLost() = 0;
    virtual void SerialSettingsApplied() = 0;
    // What the quick check asks of the wizard: the full check with the
    // operator's retry dialog, the link commands on or off, the undo.
    virtual bool CheckLink() = 0;
    virtual void EnableLinkCommands(bool enabled) = 0;
    virtual void UndoLastChange() = 0;

    ISerialLink* ehSerialKynet = nullptr;
    std::string deviceType_;
    // A cancelled serial-settings dialog ends the command at once, the
    // dialog kept for the next time (else it is dropped and the window
    // refreshed, as after any settings change).
    bool keepSettingsDialogOnCancel_ = false;

private:
    std::unique_ptr<ISerialSettingsDialog> m_serialDlg;
    bool linkGivenUp_ = false;
    bool m_serialSettingsCancelled = false;
};

} // namespace tdl
