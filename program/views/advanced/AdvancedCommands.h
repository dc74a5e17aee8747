#pragma once
// The advanced view's command surface: the Product and Communication menus
// that follow the init file and the chosen product, the reactions to the
// controller's events, the data-file commands (Open, Save, Save As, Quit with
// the save question), the preference items and the status-bar layout. The
// register work itself is RegisterOperations'. No exception leaves a menu
// handler: an unexpected error is shown by its description. GUI thread only.
#include "views/advanced/AdvancedViewControls.h"

#include "model/ControllerEventSink.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;

namespace tdl {

class IAdvancedViewHost;
class IConfigController;
class RegisterOperations;
class TindrelData;

class AdvancedCommands : public QObject, public ControllerEventSink {
    Q_OBJECT
public:
    AdvancedCommands(IAdvancedViewHost& host, const AdvancedViewControls& controls, RegisterOperations& ops,
                     QObject* parent = nullptr);

    // One "Message" panel half the window wide, the progress bar (hidden)
    // and the channel fields in the status bar's line.
    static void LayoutStatusBar(QMainWindow& window, const AdvancedViewControls& controls);

    // Menu commands.
    void ProductMenuClick(int index);
    void CommLinkMenuClick(int index);
    void OpenCommand();
    void SaveCommand();
    void SaveAsCommand();
    // Quit: the save question, then the end of the program unless the
    // operator keeps the window.
    void QuitCommand();
    // The save question of every way the values shown could go (Quit, the
    // close box, Open, another product), asked when a value changed since
    // the last fill or save: Yes runs Save As, No drops the values, Cancel
    // keeps them. True when they may go (nothing changed, No, or Yes and the
    // values saved); false keeps the window and its values (Cancel, or a save
    // that was cancelled or failed).
    bool AskSaveBeforeClosing();
    void ShowKynetFields(const std::string& product);
    void SelectProductMenuItem(const std::string& product);
    void BuildCommLinkMenu(const std::string& product);
    static std::string DataFileVersionFor(const std::string& product);

    // Controller events.
    void DeviceNamesChanged(const std::vector<std::string>& productNames) override;
    void CurrentProductChanged(int32_t& vendorId, int32_t& productId, std::string& productName) override;
    void DataFileOpened(const std::string& path, const std::string& productName) override;

    const std::string& DataFileName() const { return dataFileName_; }
    std::vector<QAction*> ProductItems() const;
    std::vector<QAction*> CommLinkItems() const;

private:
    void Guard(const std::function<void()>& body);
    void SetupProductLink(const std::string& product);
    void ShowSerialSettingsMenu(bool flag);
    void SetProductDataVersion(const std::string& product);
    bool SaveDataFile(const std::string& path);
    bool IsReservedDataFile(const std::string& path);
    // Gives the menu exactly `count` items named `name` (the design item is
    // item 0), unloading from the end and loading after the last.
    void ResizeArray(QMenu* menu, const QString& name, std::size_t count, void (AdvancedCommands::*click)(int));
    static std::vector<QAction*> Items(QMenu* menu, const QString& name);

    IAdvancedViewHost& host_;
    AdvancedViewControls c_;
    RegisterOperations& ops_;
    std::string dataFileName_;
};

} // namespace tdl
