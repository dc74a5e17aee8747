#pragma once
// The application object. The advanced view creates it at start-up and calls
// Run, which opens the packet log, reads the init file, parses the command
// line, dispatches the start mode, creates the comm link and opens the
// product's wizard. Afterwards it is the hub between the views: it owns the
// controller, the current device link and the init-file object, forwards
// refresh and comm-failure notices, opens and hides views, and announces
// every replacement of the device link (CommLinkChanged). GUI thread only.
#include "CommandLine.h"
#include "StartupSeams.h"
#include "TempCopies.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tdl {

class IAdvancedView;
class IConfigController;
class IDevice;
class IView;
class IWizardView;
class TindrelData;

class Document {
public:
    static constexpr int32_t kVendorID = 0x7A31;
    static constexpr const char* kInitFileName = "Tindrel.xml";
    static constexpr const char* kPacketLogPrefix = "c:\\Tindrel_PacketLog_";
    static constexpr const char* kUnitTestReport = "c:\\Tindrel_UT.txt";

    // Looks for the init file in programFolder and, when it is missing, asks
    // the operator to locate it (ends the program with exit code 2 when that
    // does not happen). commandLine is the text after the program name.
    Document(std::string programFolder, std::string commandLine);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Public members in the order other views rely on.
    const std::string& initFilepath() const { return initFilePath_; }
    // Answers none: no window is named after the Pelder wizard's caption.
    IWizardView* CurrentWizForm() const { return nullptr; }
    const std::string& TargetSaveFileName() const { return targetSaveFileName_; }
    void Run(IAdvancedView& advancedView);
    void NotifyCommFailure(const std::string& message);
    void UpdateAllViews(const IView& sender, int32_t changeCode, const std::string& text);
    bool OpenView(const std::string& name, const IView& sender);
    // The operator typed a value in the advanced view (its host's
    // ValueTyped): the open wizard owns the settings the view shows, so its
    // settings are modified and its save question offers them.
    void ValueTyped();
    void CloseView(const std::string& name, const IView& sender);
    bool IsWizardOpen() const { return currentWizard_ != nullptr; }
    void SelectCommLink(const std::string& linkName);
    TindrelData& initFile() { return *initFile_; }
    // False when path names the init file (letter case ignored).
    bool TestForApplicationReservedFilepath(const std::string& path) const;

    // The current device link; none until SelectCommLink created one.
    std::shared_ptr<IDevice> Device() const { return device_; }
    std::shared_ptr<IConfigController> Controller() const { return controller_; }
    const CommandLine& Options() const { return commandLine_; }

    // CommLinkChanged: raised after SelectCommLink has installed a new device
    // (never with none: a link that gives no device raises nothing).
    using CommLinkChangedHandler = std::function<void(std::shared_ptr<IDevice> device)>;
    // Returns the subscription's id, which RemoveCommLinkChanged takes: a
    // window that goes away unsubscribes so that it is never called again.
    int32_t OnCommLinkChanged(CommLinkChangedHandler handler);
    void RemoveCommLinkChanged(int32_t id);
    // Expires when this object ends: a window that outlives it (its deletion
    // waits for its own close handling) can tell before it unsubscribes.
    std::weak_ptr<const void> Lifetime() const { return lifetime_; }

    // The value that stands for the program's instance handle in file names.
    static std::string InstanceHandleText();
    // The header line of the packet log.
    static std::string PacketLogHeader(const std::string& deviceType, int32_t pid, const std::string& when);
    // Maps a product or view name to the view that serves it.
    static std::string ViewNameFor(const std::string& name);

    // One product that a "-w" option can open.
    struct ProductRow;

private:
    std::shared_ptr<const void> lifetime_ = std::make_shared<int>(0);
    void LocateInitFile();
    void OpenPacketLog(const std::string& prefix);
    void ParseCommandLine();
    void StartMode();
    void ShowUsage();
    void RunUnitTests(const std::string& reportPath);
    void OpenProductWizard(const ProductRow& row);
    IWizardView* WizardFor(WizardKind kind) const;
    // The wizards are let go through Dispose, never deleted here.
    struct WizardDisposer {
        void operator()(IWizardView* wizard) const;
    };
    using WizardPtr = std::unique_ptr<IWizardView, WizardDisposer>;
    WizardPtr& WizardSlot(WizardKind kind);
    WizardPtr CreateWizard(WizardKind kind, const std::string& caption);
    void WizardUnloaded(IWizardView* wizard);
    void RaiseCommLinkChanged(const std::shared_ptr<IDevice>& device);
    [[noreturn]] void NotAvailable(const std::string& what);
    // A working copy of source in the temporary folder (TempCopies::Make).
    // When none can be made whole, tells the operator and the error log why
    // and ends the program with exit code 2.
    std::string MakeWorkingCopy(const std::string& source, const std::string& suffix);
    // Ends a start that cannot go on for want of a readable init file
    // (exit code 2): the text in a box, in the error log and on standard
    // error, so that it is told also where no one sees the box.
    [[noreturn]] void EndStartUp(const std::string& text);

    std::string programFolder_;
    std::string commandLineText_;
    CommandLine commandLine_;
    std::string initFilePath_;
    std::unique_ptr<TindrelData> initFile_;
    std::shared_ptr<IConfigController> controller_;
    std::shared_ptr<IDevice> device_;
    IAdvancedView* advancedView_ = nullptr;
    std::string dataFileName_;
    std::string productName_;
    std::string targetSaveFileName_;
    bool help_ = false, unitTest_ = false, demo_ = false, auto_ = false;
    WizardPtr pelderWizard_, wirelynWizard_, fendraWizard_;
    IWizardView* currentWizard_ = nullptr;
    TempCopies tempCopies_;
    std::filesystem::path initFileCopy_;
    std::vector<std::pair<int32_t, CommLinkChangedHandler>> commLinkChanged_;
    int32_t nextCommLinkId_ = 0;
};

} // namespace tdl
