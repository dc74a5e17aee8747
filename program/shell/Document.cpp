#include "Document.h"

#include "AppState.h"
#include "IAdvancedView.h"
#include "IWizardView.h"

#include "devices/DemoDevice.h"
#include "devices/hid/HIDDevice.h"
#include "devices/packetlog/PacketLogging.h"
#include "error/ProgramError.h"
#include "model/ConnectToProduct.h"
#include "model/Globals.h"
#include "model/IConfigController.h"
#include "model/ILinkFailureReason.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"
#include "paths/DrivePath.h"
#include "text/TextCase.h"
#include "ui/Ui.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tdl {

namespace {

std::string Hex(int32_t value) {
    std::ostringstream s;
    s << std::uppercase << std::hex << static_cast<uint32_t>(value);
    return s.str();
}

const char* const kWizardCaptions[] = {"Pelder Wizard", "Lorvet Wizard", "Tarnex-HD15 Wizard", "Wirelyn Wizard",
                                       "Tarn-HD15 Wizard"};

} // namespace

struct Document::ProductRow {
    const char* product;
    const char* minimumVersion;
    WizardKind wizard;
    const char* caption;
    const char* deviceName;
    const char* link;
    bool connect;
    bool autoConnectFirst;
    const char* productClass;
};

namespace {

// The products a "-w" option can open, in the order they are matched.
const Document::ProductRow kProductRows[] = {
    {"Pelder", "2.0.0", WizardKind::Pelder, "Pelder Wizard", "Pelder", "USB-HID Device", true, false, ""},
    {"Lorvet", "2.0.0", WizardKind::Pelder, "Lorvet Wizard", "Lorvet_Channel1", "USB-HID Device", true, false, ""},
    {"Tarnex-HD15", "2.5.0", WizardKind::Fendra, "Tarnex-HD15 Wizard", "Tarnex-HD15", "SerialKynet", false, true,
     ""},
    {"Wirelyn", "2.4.0", WizardKind::Wirelyn, "Wirelyn Wizard", "Wirelyn", "SerialKynet", false, false,
     "WirelynIOBoard"},
    {"Tarn-HD15", "2.4.10", WizardKind::Wirelyn, "Tarn-HD15 Wizard", "Tarn-HD15", "SerialKynet", false, false,
     "Tarn_HD15"},
};

const Document::ProductRow* FindRow(const std::string& productName) {
    for (const auto& row : kProductRows)
        if (productName == plat::Upper(row.product)) return &row;
    return nullptr;
}

// "-wLorvet_Channel2" names one channel of the Lorvet board (the command line
// turns it into "LORVET-CHANNEL2"): 1 to 3, or 0 for any other name.
int LorvetChannel(const std::string& productName) {
    const std::string prefix = "LORVET-CHANNEL";
    if (productName.size() != prefix.size() + 1 || productName.compare(0, prefix.size(), prefix) != 0) return 0;
    const char n = productName.back();
    return n >= '1' && n <= '3' ? n - '0' : 0;
}

const char* const kLorvetChannels[] = {"Lorvet_Channel1", "Lorvet_Channel2", "Lorvet_Channel3"};

} // namespace

Document::Document(std::string programFolder, std::string commandLine)
    : programFolder_(std::move(programFolder)), commandLineText_(std::move(commandLine)) {
    initFilePath_ = (fs::path(programFolder_) / kInitFileName).string();
    initFile_ = std::make_unique<TindrelData>();
    LocateInitFile();
}

Document::~Document() {
    // The wizards go first: letting one go may unsubscribe it from this
    // object's events, which must still be there.
    pelderWizard_.reset();
    wirelynWizard_.reset();
    fendraWizard_.reset();
    PacketLogging::SetPacketLog(nullptr);
    if (!targetSaveFileName_.empty()) tempCopies_.Remove(targetSaveFileName_);
    // The working copy of the init file is ours as well; nothing reads it now.
    if (!initFileCopy_.empty()) tempCopies_.Remove(initFileCopy_);
    controller_.reset();
    device_.reset();
}

void Document::LocateInitFile() {
    while (!fs::exists(initFilePath_)) {
        const plat::MsgAnswer answer = plat::Ui().Message(
            std::string("Unable to find the initialization file ") + kInitFileName + " in " + programFolder_ +
                ". Do you want to search for it?",
            plat::MsgButtons::YesNo, "Tindrel Init File Not Found");
        if (answer != plat::MsgAnswer::Yes) {
            initFile_.reset();
            EndProgram(2);
        }
        std::optional<std::string> chosen;
        try {
            plat::FileDialogRequest request;
            request.initialFolder = programFolder_;
            request.defaultExtension = "xml";
            request.filter = "XML (*.xml)|*.xml|All (*.*)|*.*";
            chosen = plat::Ui().OpenFile(request);
        } catch (...) {
            chosen.reset();
        }
        if (!chosen || chosen->empty()) {
            plat::Ui().Message("User canceled search for initialization file.  Closing Tindrel.");
            EndProgram(2);
        }
        initFilePath_ = *chosen;
        if (plat::ContainsNoCase(initFilePath_, kInitFileName)) continue;
        std::string text = std::string("Please locate ") + kInitFileName + ".";
        if (plat::ContainsNoCase(initFilePath_, "Tindrel.hlp")) {
            text += std::string(" You must locate the init file before you can view the usage notes. ") +
                    "If you want to see the Windows Help files, use Windows Explorer to launch Tindrel.hlp directly.";
        }
        plat::Ui().Message(text, plat::MsgButtons::OK, std::string("Locate ") + kInitFileName,
                           plat::MsgIcon::Exclamation);
        initFilePath_ = (fs::path(programFolder_) / kInitFileName).string();
    }
}

std::string Document::InstanceHandleText() { return std::to_string(::getpid()); }

std::string Document::PacketLogHeader(const std::string& deviceType, int32_t pid, const std::string& when) {
    return "Beginning packet log for " + deviceType + ", PID: 0x" + Hex(pid) + ", VID: 0x" + Hex(kVendorID) + " [" +
           when + "]";
}

void Document::OpenPacketLog(const std::string& prefix) {
    try {
        const fs::path path = plat::DrivePath::Map(prefix + InstanceHandleText() + ".txt");
        auto stream = std::make_shared<std::ofstream>(path, std::ios::out | std::ios::app | std::ios::binary);
        if (stream->is_open()) PacketLogging::SetPacketLog(stream);
    } catch (...) {
        // Without a stream there is no packet log; start-up goes on.
    }
}

void Document::Run(IAdvancedView& advancedView) {
    advancedView_ = &advancedView;
    OpenPacketLog(kPacketLogPrefix);
    auto controller = std::make_shared<TindrelController>();
    controller_ = controller;
    controller_->SetProgressBar(advancedView.Progress());

    // Copies that a killed run left behind go first.
    TempCopies::RemoveLeftByEndedRuns();
    initFileCopy_ = MakeWorkingCopy(initFilePath_, InstanceHandleText());
    // Messages name the operator's file, not the working copy read here.
    initFile_->ReportAs(initFilePath_);
    if (!initFile_->InitToRead(initFileCopy_.string()))
        EndStartUp("Unable to read " + initFilePath_ + ": " + initFile_->LastErrorText() + ".  Closing Tindrel.");
    // A different vendor ID raises 1001, which ends the start-up window's load.
    if (!initFile_->CheckVendorID(kVendorID)) EndProgram(2);
    controller_->Init(initFile_.get());
    AppState::Instance().initFileVersionText =
        "Init file version: " + initFile_->Version() + " (" + initFilePath_ + ")";

    ParseCommandLine();
    StartMode();
    SelectCommLink("Demo");
    if (help_ || unitTest_ || auto_) return;

    if (PacketLogging::IsPacketLogging() && device_) {
        PacketLogging::WriteLine(PacketLogHeader(device_->DeviceType(), controller_->pid(), PacketLogging::NowText()));
    }

    if (dataFileName_.empty()) {
        targetSaveFileName_ = MakeWorkingCopy(initFilePath_, InstanceHandleText() + "_TempSave_");
    } else if (fs::exists(dataFileName_)) {
        targetSaveFileName_ = MakeWorkingCopy(dataFileName_, "");
    }
    // (A data file that does not exist has nothing to copy; opening it tells
    // the operator.)
    advancedView.Init(controller_, device_);

    if (productName_.empty()) {
        advancedView.ShowView();
        return;
    }
    const ProductRow* row = FindRow(productName_);
    ProductRow channelRow{};
    if (!row && LorvetChannel(productName_) > 0) {
        // The Lorvet row, opened on the channel named.
        channelRow = *FindRow("LORVET");
        channelRow.deviceName = kLorvetChannels[LorvetChannel(productName_) - 1];
        row = &channelRow;
    }
    if (!row) {
        // A product without a wizard would leave no window and a running
        // program behind: tell the operator the choices instead.
        ShowUsage();
        EndProgram(1);
    }
    OpenProductWizard(*row);
}

void Document::OpenProductWizard(const ProductRow& row) {
    MinimumDataFileVersion(row.minimumVersion);
    WizardPtr& slot = WizardSlot(row.wizard);
    slot = CreateWizard(row.wizard, row.caption);
    IWizardView* wizard = slot.get();
    controller_->InitDevice(row.deviceName);
    if (row.autoConnectFirst) AppState::Instance().preferences.autoConnect = true;
    SelectCommLink(row.link);
    if (row.connect && device_) {
        ConnectToProduct(*device_, controller_->pid(), kVendorID);
    }
    if (!wizard->Init(controller_, device_, *this, row.productClass)) {
        // The wizard has told the operator in its own words; the log and
        // standard error get why the link failed, where the device can tell.
        auto* reasons = dynamic_cast<ILinkFailureReason*>(device_.get());
        const std::string reason = reasons ? reasons->LinkFailureReason() : std::string();
        LogEndingError(std::string("The ") + row.caption + " found no board to work with" +
                           (reason.empty() ? std::string() : ": " + device_->DeviceType() + ": " + reason) +
                           ".  Closing Tindrel.",
                       0, "Document::Run");
        EndProgram(7);
    }
    wizard->SetCurrentProduct(row.deviceName);
    wizard->ShowModeless();
    currentWizard_ = wizard;
}

void Document::ParseCommandLine() {
    commandLine_ = CommandLine();
    commandLine_.Parse(commandLineText_);
    if (commandLine_.HasUnrecognized()) {
        if (commandLine_.ShowUnrecognizedMessage())
            plat::Ui().Message(CommandLine::UnrecognizedMessage(commandLine_.Unrecognized()));
        EndProgram(1);
    }
    demo_ = commandLine_.Demo();
    unitTest_ = commandLine_.UnitTest();
    help_ = commandLine_.Help();
    auto_ = commandLine_.Auto();
    dataFileName_ = commandLine_.DataFileName();
    productName_ = commandLine_.ProductName();
}

void Document::StartMode() {
    switch (commandLine_.Mode()) {
    case tdl::StartMode::UnitTests:
        RunUnitTests(kUnitTestReport);
        controller_.reset();
        return;
    case tdl::StartMode::Help:
        ShowUsage();
        EndProgram(0);
    case tdl::StartMode::Interactive:
        return;
    case tdl::StartMode::Batch:
        targetSaveFileName_ = MakeWorkingCopy(initFilePath_, InstanceHandleText() + "_TempSave_");
        controller_->Init(initFile_.get());
        // The process ends here; the copy is ours and goes with it.
        tempCopies_.Remove(targetSaveFileName_);
        EndProgram(2);
    case tdl::StartMode::BatchWithoutDataFile:
        EndProgram(5);
    }
}

void Document::ShowUsage() {
    plat::Ui().Message(CommandLine::UsageText(), plat::MsgButtons::OK,
                       CommandLine::UsageTitle("Tindrel", AppVersionString()));
}

void Document::RunUnitTests(const std::string& reportPath) {
    const StartupSeams::SelfTestRunner* runner = StartupSeams::Instance().SelfTests();
    if (!runner) NotAvailable("The built-in unit tests are");
    (*runner)(reportPath);
}

void Document::NotAvailable(const std::string& what) {
    plat::Ui().Message(what + " not available in this version of Tindrel.", plat::MsgButtons::OK, {},
                       plat::MsgIcon::Critical);
    EndProgram(kExitNotAvailable);
}

std::string Document::MakeWorkingCopy(const std::string& source, const std::string& suffix) {
    std::string failure;
    const fs::path copy = tempCopies_.Make(source, suffix, &failure);
    if (!copy.empty()) return copy.string();
    EndStartUp(failure + ".  Closing Tindrel.");
}

void Document::EndStartUp(const std::string& text) {
    LogEndingError(text, 0, "Document::Run");
    plat::Ui().Message(text, plat::MsgButtons::OK, {}, plat::MsgIcon::Critical);
    EndProgram(2);
}

void Document::WizardDisposer::operator()(IWizardView* wizard) const {
    if (wizard) wizard->Dispose();
}

Document::WizardPtr& Document::WizardSlot(WizardKind kind) {
    switch (kind) {
    case WizardKind::Pelder: return pelderWizard_;
    case WizardKind::Wirelyn: return wirelynWizard_;
    case WizardKind::Fendra: break;
    }
    return fendraWizard_;
}

IWizardView* Document::WizardFor(WizardKind kind) const {
    switch (kind) {
    case WizardKind::Pelder: return pelderWizard_.get();
    case WizardKind::Wirelyn: return wirelynWizard_.get();
    case WizardKind::Fendra: break;
    }
    return fendraWizard_.get();
}

Document::WizardPtr Document::CreateWizard(WizardKind kind, const std::string& caption) {
    const StartupSeams::WizardCreator* creator = StartupSeams::Instance().Wizard(kind);
    if (!creator) NotAvailable("The " + caption + " is");
    WizardPtr wizard((*creator)().release());
    wizard->SetCaption(caption);
    IWizardView* raw = wizard.get();
    wizard->SetOnUnload([this, raw] { WizardUnloaded(raw); });
    return wizard;
}

void Document::WizardUnloaded(IWizardView* wizard) {
    // Closing the Pelder wizard ends the program.
    if (wizard == pelderWizard_.get()) EndProgram(0);
    if (wizard == currentWizard_) currentWizard_ = nullptr;
}

int32_t Document::OnCommLinkChanged(CommLinkChangedHandler handler) {
    const int32_t id = ++nextCommLinkId_;
    commLinkChanged_.emplace_back(id, std::move(handler));
    return id;
}

void Document::RemoveCommLinkChanged(int32_t id) {
    commLinkChanged_.erase(std::remove_if(commLinkChanged_.begin(), commLinkChanged_.end(),
                                          [id](const auto& entry) { return entry.first == id; }),
                           commLinkChanged_.end());
}

void Document::RaiseCommLinkChanged(const std::shared_ptr<IDevice>& device) {
    // A handler may unsubscribe itself or another: each is looked up before it runs.
    std::vector<int32_t> ids;
    for (const auto& entry : commLinkChanged_) ids.push_back(entry.first);
    for (int32_t id : ids) {
        auto found = std::find_if(commLinkChanged_.begin(), commLinkChanged_.end(),
                                  [id](const auto& entry) { return entry.first == id; });
        if (found == commLinkChanged_.end()) continue;
        const CommLinkChangedHandler handler = found->second;
        handler(device);
    }
}

void Document::SelectCommLink(const std::string& linkName) {
    const std::string name = demo_ ? std::string("Demo") : linkName;
    if (device_) {
        // The demo device calls itself "Demo device", never "Demo": selecting
        // "Demo" always gives a new one.
        if (device_->DeviceType() == name) return;
        device_->Disconnect();
        device_.reset();
    }
    std::shared_ptr<IDevice> created;
    if (name == "USB-HID Device") {
        created = std::make_shared<HIDDevice>();
    } else if (name == "Demo") {
        created = std::make_shared<DemoDevice>();
    } else if (name == "SerialKynet") {
        const StartupSeams::LinkCreator* creator = StartupSeams::Instance().Link(name);
        if (!creator) NotAvailable("The SerialKynet communication link is");
        created = (*creator)();
    }
    // "Ethernet", "TCP_IP" and unknown names make no device: the current one
    // is released and nobody is told (views keep working on what they hold).
    if (!created) return;
    device_ = created;
    RaiseCommLinkChanged(device_);
}

void Document::NotifyCommFailure(const std::string& message) {
    if (advancedView_) advancedView_->CommFailure(message);
    if (productName_ == "PELDER" || productName_ == "LORVET" || LorvetChannel(productName_) > 0) {
        if (pelderWizard_) pelderWizard_->CommFailure(message);
    } else if (productName_ == "TARNEX-HD15") {
        if (fendraWizard_) fendraWizard_->CommFailure(message);
    } else if (productName_ == "WIRELYN" || productName_ == "TARN-HD15") {
        if (wirelynWizard_) wirelynWizard_->CommFailure(message);
    }
}

void Document::UpdateAllViews(const IView& sender, int32_t changeCode, const std::string& text) {
    if (sender.ViewName() != "AdvancedForm") {
        if (advancedView_) advancedView_->UpdateUI(changeCode, text);
        return;
    }
    for (IWizardView* w : {pelderWizard_.get(), wirelynWizard_.get(), fendraWizard_.get()})
        if (w) w->UpdateUI(changeCode, text);
}

void Document::ValueTyped() {
    if (currentWizard_) currentWizard_->MarkModified();
}

std::string Document::ViewNameFor(const std::string& nameIn) {
    const std::string name = nameIn.find("Lorvet") != std::string::npos ? std::string("Lorvet") : nameIn;
    if (name == "Pelder" || name == "Lorvet") return "Pelder Wizard";
    if (name == "Gristan-Optical") return "Pelder Wizard";
    if (name == "Vintor") return "Unknown form for vintor";
    if (name == "Wirelyn") return "Pelder Wizard";
    if (name == "Tarn-HD15") return "Tarn-HD15";
    if (name == "Tarnex-HD15") return "Tarnex-HD15";
    if (name == "AdvancedForm") return "AdvancedForm";
    return {};
}

bool Document::OpenView(const std::string& name, const IView& sender) {
    const std::string view = ViewNameFor(name);
    if (view == "AdvancedForm") {
        if (!advancedView_) return false;
        const std::string caption = sender.Caption();
        for (const char* c : kWizardCaptions) {
            if (caption == c) {
                advancedView_->LockRealTimeUpdate();
                advancedView_->SetAsSecondaryView(true);
                advancedView_->DisplayStatusMessage("");
                break;
            }
        }
        advancedView_->ShowView();
        advancedView_->UpdateUI(0, "");
        return true;
    }
    if (view != "Pelder Wizard") return true;

    auto connectDevice = [this] {
        if (!device_) return;
        ConnectToProduct(*device_, controller_->pid(), kVendorID);
    };
    if (!currentWizard_) {
        pelderWizard_ = CreateWizard(WizardKind::Pelder, "Pelder Wizard");
        controller_->InitDevice(name);
        connectDevice();
        if (!pelderWizard_->Init(controller_, device_, *this, "")) return false;
        pelderWizard_->ShowModeless();
        currentWizard_ = pelderWizard_.get();
        return true;
    }
    if (currentWizard_ == pelderWizard_.get()) {
        pelderWizard_->BringUp();
        if (device_ && !device_->IsConnected()) connectDevice();
        return true;
    }
    // Another wizard is current: it gives way to a new Pelder wizard.
    IWizardView* old = currentWizard_;
    currentWizard_ = nullptr;
    pelderWizard_.reset();
    old->Unload();
    pelderWizard_ = CreateWizard(WizardKind::Pelder, "Pelder Wizard");
    controller_->InitDevice("Pelder");
    connectDevice();
    pelderWizard_->Init(controller_, device_, *this, "");
    pelderWizard_->ShowModeless();
    currentWizard_ = pelderWizard_.get();
    return true;
}

void Document::CloseView(const std::string& name, const IView& /*sender*/) {
    if (name == "AdvancedForm") {
        if (advancedView_) advancedView_->HideView();
    } else if (name == "Pelder Wizard") {
        if (currentWizard_) currentWizard_->HideView();
    }
}

bool Document::TestForApplicationReservedFilepath(const std::string& path) const {
    return !plat::EqualsNoCase(path, initFilePath_);
}

} // namespace tdl
