#pragma once
// The frame of the wizards whose boards the serial network link reaches (or
// the demo device stands in for): it holds the serial link and its events,
// and has the link commands those wizards share: the COM item, logging and
// the serial-settings dialog with its retry loop and the flash items. The wizard names the items in its menu table ("SerialPortSettings",
// "Enable_DisableCOM", "StartLogging", "SyncToFlash", "RestoreFlash") and
// calls BindSerialItems after BuildMenus. GUI thread only.
#include "shell/SerialDialogs.h"
#include "WizardFrame.h"

#include "error/ProgramError.h"
#include "model/ISerialLink.h"

#include <memory>
#include <string>

namespace tdl {

class SerialWizardFrame : public WizardFrame, public SerialLinkEventSink {
    Q_OBJECT
public:
    using WizardFrame::WizardFrame;
    // Lets the serial link go (its events too).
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
    QAction* SyncToFlash = nullptr;
    QAction* RestoreFlash = nullptr;

    // The link is lost: said in the value line, the status bar, the link
    // picture and the help tip; the link commands go off.
    void ShowCommFailure();

    // SerialLinkEventSink: the COM item follows the link; the transfers'
    // outcomes are counted, and a write that worked marks the settings modified.
    void Connected() override;
    void Disconnected() override;
    void ReadFailure(int32_t processorId, int32_t parameterId) override;
    void ReadSuccess(int32_t processorId, int32_t parameterId) override;
    void WriteFailure(int32_t processorId, int32_t parameterId) override;
    void WriteSuccess(int32_t processorId, int32_t parameterId) override;

    // The slider over the element's range; a value outside the range leaves
    // the slider at 1 and raises "Value out of range" (12), a range beyond
    // the slider's 16 bits the overflow error.
    void SetScrollRange(int32_t value, int32_t maximum, int32_t minimum);
    // Writes the value before the last change back to the element.
    void Undo_Click();
    // Shows the element of the list item: its picture, help and description,
    // and its value on the slider, read from the board. A read that fails
    // shows the lost link; a value outside its range is said as such, and
    // then the slider shows no element.
    void SelectElement(QListWidgetItem* item);
    // IWizardView: 0 shows the selected element again; 1 (a register) and 2
    // (an element) read the selected element's value again when they touch it.
    void UpdateUI(int32_t hint, const std::string& name) override;
    // An element's value on the board, over its bit sets' registers at the
    // wizard's addresses. A write that fails shows the lost link; a read
    // that fails raises "Unable to read the element" (11).
    void WriteElement(const std::string& name, int32_t value);
    int32_t ReadElement(const std::string& name);
    // The element's range: 0 to 2^b - 1, b its bits.
    int32_t ElementMaximum(const std::string& name);
    int32_t ElementMinimum(const std::string& name);

    // State, for the scripted dump and tests.
    const std::string& ElementName() const { return m_elementName; }
    int32_t UndoValue() const { return m_undoValue; }
    int32_t LastValue() const { return m_lastValue; }
    int32_t FailureCount() const { return m_failureCount; }
    int32_t SuccessCount() const { return m_successCount; }

    // "Unable to read the element", "Value out of range".
    static constexpr int32_t kErrReadFailed = 11;
    static constexpr int32_t kErrValueOutOfRange = 12;

protected:
    void BindSerialItems();
    // The start of Init (WizardFrame::BindWizard), then the serial link: held
    // with its events and given the program's serial settings; the advanced
    // view applies an opened data file to the board (AutoLoad on File Open).
    void BindSerialWizard(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                          std::shared_ptr<IWizardHost> host);
    // The controller loads the settings of the data file at path, with the
    // advanced view's AutoLoad on File Open as given while it does (off: the
    // wizard writes the board itself) and on again afterwards, however the
    // load ends. A load refused or failed is told (OpenRefused) and false.
    bool LoadSettingsFromFile(const std::string& path, bool autoLoad, const char* source);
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
    // with the new settings (by default the full check below); the product
    // set up again.
    virtual bool VerifySerialSettings() { return CheckLink(); }
    virtual void SerialSettingsApplied() = 0;
    // What the quick check asks of the wizard: the full check with the
    // operator's retry dialog.
    virtual bool CheckLink() = 0;
    // The commands that need the link: the File and Edit menus, the flash
    // items and Start Logging; a wizard adds its own.
    virtual void EnableLinkCommands(bool enabled);
    // The boards took the settings kept in their flash: the data file no
    // longer describes them, the element is read again and the other views
    // are told; then the status and the box of success (its title).
    void SettingsRestored(const std::string& status, const std::string& title);
    // Whether the COM item offers to enable the link again, and the serial
    // settings open, once the link went down.
    virtual bool OffersReconnect() const { return ehSerialKynet != nullptr; }
    // Whether the element's value can be shown now; when not, the wizard
    // says why (Wirelyn: no connector chosen).
    virtual bool ValueTargetChosen() { return true; }
    // Whether the slider refuses the element for its range; the wizard says
    // so and leaves the slider showing no element (Fendra: wider than 16 bits).
    virtual bool SliderRefuses(const std::string& /*name*/, int32_t /*maximum*/) { return false; }
    // Where a register of the element lies on the link.
    virtual int16_t RegisterAddress(const RegisterObject& reg) = 0;
    // The slider's large change for an element's span (maximum - minimum).
    virtual int32_t PageStepFor(int32_t span) const = 0;

    // The operator moved the slider: shown, recorded for undo, written.
    void HScroll1_Change() override;
    // The operator clicked an element: it is shown.
    void ListView1_ItemClick(QListWidgetItem* item) override { SelectElement(item); }

    ISerialLink* ehSerialKynet = nullptr;
    std::string deviceType_;
    // A cancelled serial-settings dialog ends the command at once, the
    // dialog kept for the next time (else it is dropped and the window
    // refreshed, as after any settings change).
    bool keepSettingsDialogOnCancel_ = false;
    // The help tip shown when the link is lost (a file of HelpTips/).
    std::string commFailureHelpTip_ = "CommunicationFailure.rtf";
    // The slider's move after an undo is taken as the operator's: the value
    // is written once more (unless the wizard is moving the slider itself).
    bool undoMoveWritesAgain_ = false;
    // A refresh (UpdateUI) counts as the wizard's own move of the slider
    // from start to end: the element it shows again writes nothing, and
    // the slider is the operator's again when it ends.
    bool refreshIsOwnMove_ = false;

    // The slider shows no element: nothing left to change or undo.
    void ClearSliderElement();

    // The element the slider shows ("" when none), the value before the last
    // change (-1: nothing to undo) and the last value the operator set.
    std::string m_elementName;
    int32_t m_undoValue = -1;
    int32_t m_lastValue = -1;
    // The link's answers to the transfers since the counts were last cleared.
    int32_t m_failureCount = 0;
    int32_t m_successCount = 0;

private:
    plat::ProgramError ReadFailed() const;

    std::unique_ptr<ISerialSettingsDialog> m_serialDlg;
    bool linkGivenUp_ = false;
    bool m_serialSettingsCancelled = false;
};

} // namespace tdl
