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

class QSocketNotifier;

namespace tdl {

class AdvancedCommands;
class DeviceChangeMonitor;
class Document;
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
    void ValueTyped() override;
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

    // The controls and menus, by their design names.
    const AdvancedViewControls& Controls() const { return controls_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    // An error that ends the load: shown, logged and on standard error; exit code 4.
    [[noreturn]] void EndLoad(const std::string& description, int32_t number, const std::string& source);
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
