/*
 * The constructor wires the parts in a fixed order: controls, then the register operations on
 * them, then the commands that use both, then the init file and the controller, and last
 * DeviceChanged before the window is shown. Afterwards the parts call back through the
 * IAdvancedViewHost methods, which hand out members, act on the window, record the call in public
 * fields for a test to check, or do nothing.
 */
#pragma once
// A window that hosts the advanced view's controls, register operations and
// commands over a real controller loaded from an init file, as the start-up
// window does, for in-process tests.
#include "views/advanced/AdvancedCommands.h"
#include "views/advanced/AdvancedViewControls.h"
#include "views/advanced/IAdvancedViewHost.h"
#include "views/advanced/RegisterOperations.h"

#include "model/TindrelController.h"
#include "model/TindrelData.h"
#include "text/TextCase.h"

#include <QMainWindow>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace tdl::test {

class TestAdvancedHost : public QMainWindow, public IAdvancedViewHost {
public:
    explicit TestAdvancedHost(const std::string& initPath, std::shared_ptr<IDevice> device)
        : device_(std::move(device)) {
        setObjectName("AdvancedForm");
        controls = AdvancedViewControls::Build(*this);
        AdvancedCommands::LayoutStatusBar(*this, controls);
        ops = std::make_unique<RegisterOperations>(*this, controls);
        commands = std::make_unique<AdvancedCommands>(*this, controls, *ops);
        initFile.InitToRead(initPath);
        initFile.CheckVendorID(initFile.VendorID());
        controller.Init(&initFile);
        // Subscribed after Init, so the commands hear no event raised during Init. The pointer is
        // a plain one, which the destructor takes out again.
        controller.Subscribe(commands.get());
        controller.SetStatusDisplay(nullptr);
        initPath_ = initPath;
        std::vector<std::string> names = controller.GetDeviceNames("Option_Name_All", "CVSignalProcessing");
        ops->DeviceChanged();
        show();
    }
    // The body runs while commands and controller both still exist; the members are destroyed only
    // after it.
    ~TestAdvancedHost() override { controller.Unsubscribe(commands.get()); }

    IConfigController* Controller() override { return &controller; }
    std::shared_ptr<IDevice> Device() override { return device_; }
    bool IsSecondaryView() const override { return secondary; }
    bool IsViewVisible() const override { return isVisible(); }
    // Kind 0 with the name Alpha is recorded as 0:Alpha, in call order.
    void UpdateAllViews(int32_t kind, const std::string& name) override {
        updates.push_back(std::to_string(kind) + ":" + name);
    }
    void ValueTyped() override {}
    void SelectCommLink(const std::string& link) override { links.push_back(link); }
    TindrelData* InitFile() override { return &initFile; }
    bool TestForApplicationReservedFilepath(const std::string& path) override {
        // False only for the init file's own path, compared as text without regard to case.
        return !plat::EqualsNoCase(path, initPath_);
    }
    void DisplayStatusMessage(const std::string& text) override { status = text; }
    void SetCaption(const std::string& caption) override { setWindowTitle(QString::fromStdString(caption)); }
    void EndProgram(int32_t code) override { endCode = code; }
    bool& AutoConnectPreference() override { return autoConnect; }
    bool& AutoLoadFileOpenPreference() override { return autoLoad; }
    void ShowSerialSettings() override {}
    void ShowVersionDlg() override {}

    void SetDevice(std::shared_ptr<IDevice> device) {
        // Replaced before DeviceChanged, so that a call to Device() from there returns the new
        // device.
        device_ = std::move(device);
        ops->DeviceChanged();
    }

    AdvancedViewControls controls;
    std::unique_ptr<RegisterOperations> ops;
    std::unique_ptr<AdvancedCommands> commands;
    // Must stay declared before controller, which was given its address in Init: members are
    // destroyed in reverse order, so the controller goes first.
    TindrelData initFile;
    TindrelController controller;
    std::vector<std::string> updates;
    std::vector<std::string> links;
    std::string status;
    int endCode = -1;
    bool secondary = false;
    bool autoConnect = false;
    bool autoLoad = false;

private:
    std::shared_ptr<IDevice> device_;
    std::string initPath_;
};

} // namespace tdl::test
