#pragma once
// The "Serial Port Settings" window: COM port (1 to 16), baud rate and
// keep-link-open. The caller hands it the current settings; OK raises
// CommSettingsChanged with the chosen ones, Cancel raises UserCancelled.
// Shown modally through the UI service, so a scripted run answers it with a
// line "<port> <baud> [keep|nokeep]" (e.g. "COM2 19200 keep"), "OK" or
// "Cancel". GUI thread only.
#include <QDialog>

#include "CorvaneTypes.h"
#include "wizards/frame/SerialDialogs.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tdl {

class SerialSettings : public QDialog, public ISerialSettingsDialog {
    Q_OBJECT
public:
    static constexpr int kPorts = 16;
    static constexpr int32_t kBauds[] = {9600, 19200, 38400, 57600};

    explicit SerialSettings(QWidget* parent = nullptr);

    void SetCommSettings(const corvane::CVCommMethod& settings) override;
    void ShowModal(QWidget* owner) override;
    void Unload() override;

    // What the script line or the transcript says of the settings shown.
    std::string SettingsText() const;
    // Carries out a scripted answer as the controls would; false for a line
    // that is no answer of this window.
    bool Answer(const std::string& line);

    QComboBox* CMB_Port;
    QComboBox* CMB_Baud;
    QCheckBox* CHK_KeepOpen;
    QPushButton* BTN_OK;
    QPushButton* BTN_Cancel;

private:
    void BTN_OK_Click();
    void BTN_Cancel_Click();
    // A typed entry counts only when it names a port of the list or a baud
    // rate of the list; otherwise the previous choice stays.
    void ReadTypedEntries();

    corvane::CVCommMethod settings_;
    int16_t port_ = 1;
    int32_t baud_ = 9600;
    bool keepOpen_ = true;
    std::string answer_ = "Cancel";
};

} // namespace tdl
