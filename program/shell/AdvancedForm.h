#pragma once
// The start-up window and register-level view ("Advanced View"). Its
// initialisation checks the outside components; its load handler sets the
// form up, loads the preferences and hands over to the application object,
// which binds the controller and the device through Init. Later the same form
// serves as a secondary view that a wizard opens. The register display, the
// register operations and the menu commands are the views' (RegisterOperations,
// AdvancedCommands); this form hosts them. GUI thread only.
#include "IAdvancedView.h"
#include "model/IProgress.h"
#include "views/advanced/AdvancedViewControls.h"
#include "views/advanced/IAdvancedViewHost.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSocketNotifier;
class QTimer;

namespace tdl {

class AdvancedCommands;
class DeviceChangeMonitor;
class Document;
class RegisterDisplay;
class RegisterOperations;
class TindrelController;

class AdvancedForm : public QMainWindow, public IAdvancedView, public IProgress, public IAdvancedViewHost {
    Q_OBJECT
public:
    static constexpr const char* kDeviceRemovedText = "A USB device has been removed from the system.";

    // commandLine: the program's command line after its name.
    explicit AdvancedForm(std::string commandLine, QWidget* parent = nullptr);
    ~AdvancedForm() override;

    // Initialisation: the dependency check (ends the program with exit code 8
    // when a component is missing or too old) and the initial state.
    void Initialize();
    // The load handler: ends with Document.Run; any error there is shown and
    // ends the program with exit code 4.
    void Load();

    // Public members.
    std::string SelectedProductName() const;
    void Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device) override;
    void DeviceRemoved(const std::string& message);
    void CommFailure(const std::string& message) override;
    void UpdateUI(int32_t kind, const std::string& name) override;
    void TickProgress(int32_t steps) override;
    void DisplayStatusMessage(const std::string& text) override;
    void SetAsSecondaryView(bool secondary) override { secondaryView_ = secondary; }
    bool GetAppPreference(const std::string& name) const;
    void SetKynetID(int32_t id);
    void SetChannelNum(int16_t connector);
    void SetPrefAutoLoadOnOpen(bool flag);

    // IView / IAdvancedView.
    std::string ViewName() const override { return "AdvancedForm"; }
    std::string Caption() const override;
    void LockRealTimeUpdate() override;
    void ShowView() override;
    void HideView() override;
    IProgress* Progress() override { return this; }

    // IProgress.
    void SetRange(int32_t maximum, int32_t minimum) override;
    void Show(bool visible) override;

    Document* Doc() const { return doc_.get(); }
    std::shared_ptr<IDevice> CurrentDevice() const { return device_; }

    RegisterOperations& Operations() { return *ops_; }
    AdvancedCommands& Commands() { return *commands_; }

    // IAdvancedViewHost.
    IConfigController* Controller() override { return controller_.get(); }
    std::shared_ptr<IDevice> Device() override { return device_; }
    bool IsSecondaryView() const override { return secondaryView_; }
    bool IsViewVisible() const override { return isVisible(); }
    void UpdateAllViews(int32_t kind, const std::string& name) override;
    void SelectCommLink(const std::string& linkName) override;
    TindrelData* InitFile() override;
    bool TestForApplicationReservedFilepath(const std::string& path) override;
    void SetCaption(const std::string& caption) override;
    void EndProgram(int32_t code) override;
    bool& AutoConnectPreference() override;
    bool& AutoLoadFileOpenPreference() override;
    // Options / Serial Settings: the serial-settings dialog until the link
    // answers or the operator gives up.
    void ShowSerialSettings() override;
    void ShowVersionDlg() override;

    // The menus, for the commands that are added to them.
    QMenu* File = nullptr;
    QMenu* Product = nullptr;
    QMenu* Options = nullptr;
    QMenu* Communication = nullptr;
    QMenu* Help = nullptr;
    QAction* Quit = nullptr;
    QAction* AutoLoadFileOpen = nullptr;
    QAction* AutoConnect = nullptr;
    QAction* SerialPortSettings = nullptr;
    QAction* VersionDlgItem = nullptr;

    // Controls.
    RegisterDisplay* RegisterDisplay1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QCheckBox* CHK_RealTime = nullptr;
    QPushButton* BTN_Read = nullptr;
    QPushButton* BTN_Load = nullptr;
    QLabel* LBL_KynetID = nullptr;
    QLineEdit* TXT_KynetID = nullptr;
    QLabel* TXT_ChannelLabel = nullptr;
    QLineEdit* TXT_ChannelNum = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* StatusMessage = nullptr; // the status bar's "Message" panel
    QTimer* StatusBarRefreshTimer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void LayoutStatusBar();
    void InstallDeviceChangeHook();
    void RemoveDeviceChangeHook();
    void OnDeviceChange();
    void LoadPreferences();
    void SavePreferences();
    void OnCommLinkChanged(std::shared_ptr<IDevice> device);
    void SetRegisterCommandsEnabled(bool enabled);
    void Unload();

    std::string commandLine_;
    std::shared_ptr<IConfigController> controller_;
    std::shared_ptr<IDevice> device_;
    TindrelController* eventSource_ = nullptr;  // the controller as the source of its events
    std::unique_ptr<Document> doc_;
    AdvancedViewControls controls_;
    std::unique_ptr<RegisterOperations> ops_;
    std::unique_ptr<AdvancedCommands> commands_;
    bool secondaryView_ = false;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool preferencesLoaded_ = false;
    std::unique_ptr<DeviceChangeMonitor> deviceChanges_;
    QSocketNotifier* deviceChangeNotifier_ = nullptr;
};

} // namespace tdl
