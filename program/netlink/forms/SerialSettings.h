#pragma once
// The "Serial Port Settings" window: COM port (1 to 16), baud rate and
// keep-link-open. The caller hands it the current settings; OK raises
// CommSettingsChanged with the chosen ones, Cancel raises UserCancelled.
// A typed port or baud rate that the window will not use is refused with a
// message and the window stays open. Shown modally through the UI service, so
// a scripted run answers it with a line "<port> <baud> [keep|nokeep]" (e.g.
// "COM2 19200 keep"), typed into the boxes and confirmed as the operator
// would, "OK" or "Cancel"; any other line is no answer (the run ends). A
// refused entry takes the next line as the window's next answer. GUI thread
// only.
#include <QDialog>

#include "CorvaneTypes.h"
#include "shell/SerialDialogs.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tdl {

class SerialSettings : public QDialog, public ISerialSettingsDialog {
    Q_OBJECT
public:
    static constexpr int kPorts = 16;          // entries of the port list
    static constexpr int kHighestPort = 255;   // a typed port may go up to this
    static constexpr int32_t kBauds[] = {9600, 19200, 38400, 57600};

    explicit SerialSettings(QWidget* parent = nullptr);

    void SetCommSettings(const corvane::CVCommMethod& settings) override;
    void ShowModal(QWidget* owner) override;
    void Unload() override;

    // What the script line or the transcript says of the settings shown.
    std::string SettingsText() const;
    // A line a script may answer the window with.
    static bool IsAnswer(const std::string& line);
    // Carries out a scripted answer as the controls would; true when the
    // window closed (false: a typed entry was refused, the window stays).
    bool Answer(const std::string& line);

    QComboBox* CMB_Port;
    QComboBox* CMB_Baud;
    QCheckBox* CHK_KeepOpen;
    QPushButton* BTN_OK;
    QPushButton* BTN_Cancel;

private:
    // True when the window closed with the settings.
    bool BTN_OK_Click();
    void BTN_Cancel_Click();
    // Takes the typed port and baud rate; a text that names no port (COM 1 to
    // COM 255) or no baud rate of the list is refused with a message to the
    // operator, and false is returned.
    bool ReadTypedEntries();

    corvane::CVCommMethod settings_;
    int16_t port_ = 1;
    int32_t baud_ = 9600;
    bool keepOpen_ = true;
    std::string answer_ = "Cancel";
};

} // namespace tdl
