#pragma once
// What the register operations and the menu commands of the advanced view
// need from the window that hosts them and from the application object: the
// bound controller and device, the view's state, and the application
// object's services. The start-up window implements it. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>

namespace tdl {

class IConfigController;
class IDevice;
class TindrelData;

class IAdvancedViewHost {
public:
    virtual ~IAdvancedViewHost() = default;

    // Bound by Init; none before.
    virtual IConfigController* Controller() = 0;
    virtual std::shared_ptr<IDevice> Device() = 0;
    virtual bool IsSecondaryView() const = 0;
    virtual bool IsViewVisible() const = 0;

    // The application object, with this view as the sender.
    virtual void UpdateAllViews(int32_t kind, const std::string& name) = 0;
    // The operator typed a value that changed the settings: a wizard that
    // opened this view holds changed settings too.
    virtual void ValueTyped() = 0;
    virtual void SelectCommLink(const std::string& linkName) = 0;
    virtual TindrelData* InitFile() = 0;
    // False when path is the init file's path.
    virtual bool TestForApplicationReservedFilepath(const std::string& path) = 0;

    // The window.
    virtual void DisplayStatusMessage(const std::string& text) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Ends the program through the end-of-program routine.
    virtual void EndProgram(int32_t code) = 0;
    // The operator preferences the menus show and flip.
    virtual bool& AutoConnectPreference() = 0;
    virtual bool& AutoLoadFileOpenPreference() = 0;
    // The serial-settings command and the about box.
    virtual void ShowSerialSettings() = 0;
    virtual void ShowVersionDlg() = 0;
};

} // namespace tdl
