/*
 * Hosts the register-level window and ties its parts together: register work goes to ops_, menu
 * commands to commands_, and requests that concern the whole program to doc_. Construction builds
 * the controls and both helpers, Initialize must come next, and Load then creates and runs the
 * document. Methods that need doc_ test it first, because it exists only between Load and Unload.
 * The current link is held in device_, and ops_ is told after each replacement. Unload does its
 * work once, whether a close or the destructor gets there first.
 */
#include "AdvancedForm.h"

#include "SerialDialogs.h"

#include "AppState.h"
#include "DependencyCheck.h"
#include "DeviceChangeMonitor.h"
#include "Document.h"
#include "VersionDlg.h"

#include "error/ProgramError.h"
#include "model/ConnectToProduct.h"
#include "model/Globals.h"
#include "model/IConfigController.h"
#include "model/IDevice.h"
#include "model/ISerialLink.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"
#include "preferences/PreferenceStore.h"
#include "text/TextCase.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"
#include "ui/qt/ProgramEnd.h"
#include "views/advanced/AdvancedCommands.h"
#include "views/advanced/RegisterOperations.h"
#include "views/controls/RegisterDisplay.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <sstream>

namespace tdl {

AdvancedForm::AdvancedForm(std::string commandLine, QWidget* parent)
    : QMainWindow(parent), commandLine_(std::move(commandLine)) {
    setObjectName("AdvancedForm");
    setWindowTitle("Tindrel - Advanced");
    BuildControls();
}

// The controller is shared and may outlive this form, so its pointer to commands_ is withdrawn
// before commands_ is destroyed. Unload covers a form that is destroyed without being closed; its
// controls still exist here, so the preferences can be read from them.
AdvancedForm::~AdvancedForm() {
    if (eventSource_) eventSource_->Unsubscribe(commands_.get());
    eventSource_ = nullptr;
    RemoveDeviceChangeHook();
    Unload();
}

void AdvancedForm::BuildControls() {
    controls_ = AdvancedViewControls::Build(*this);
    // A status message stays at most about one timer period.
    connect(controls_.StatusBarRefreshTimer, &QTimer::timeout, this, [this] { controls_.StatusMessage->clear(); });
    // The commands are handed *ops_, so the operations must exist first. The members are declared
    // in the same order, which destroys commands_ before ops_.
    ops_ = std::make_unique<RegisterOperations>(*this, controls_);
    commands_ = std::make_unique<AdvancedCommands>(*this, controls_, *ops_);
}

void AdvancedForm::Initialize() {
    const std::string programFolder = AppPath();
    AppState& state = AppState::Instance();
    state.dependencyHint = DependencyCheck::HintFor(programFolder);
    DependencyCheck check(state.dependencyHint);
    if (!check.Run()) tdl::EndProgram(8);
    secondaryView_ = false;
    state.libraryVersionText.clear();
    state.firmwareVersionText.clear();
    MinimumDataFileVersion("2.4.0");
    state.dataFileVersion = "2.4.0";
    controls_.TXT_KynetID->hide();
    controls_.LBL_KynetID->hide();
    controls_.SerialPortSettings->setVisible(false);
    controls_.SerialPortSettings->setEnabled(false);
}

void AdvancedForm::Load() {
    // Set before anything can fail, because Unload does nothing while this is false and a load
    // that breaks off still needs its timer stopped and its document released.
    loaded_ = true;
    ops_->Modified(false);
    // Serial settings start from their defaults; the preferences then apply.
    AppState::Instance().serialSettings = AppState::DefaultSerialSettings();
    LayoutStatusBar();
    // In milliseconds. A new message does not restart the timer, so one set 3 seconds into a
    // period is cleared 1 second later.
    controls_.StatusBarRefreshTimer->setInterval(4000);
    controls_.StatusBarRefreshTimer->start();
    InstallDeviceChangeHook();
    try {
        controls_.VScroll1->setMinimum(0);
        controls_.VScroll1->setSingleStep(1);
        // With a single step of 1 a page is 15 items; the factor keeps the two in proportion if
        // the single step changes.
        controls_.VScroll1->setPageStep(15 * controls_.VScroll1->singleStep());
        controls_.VScroll1->setMaximum(controls_.RegisterDisplay1->ItemCount());
        controls_.VScroll1->hide();
        controls_.RegisterDisplay1->hide();
        DisplayStatusMessage("Select a product or Open File");
        // Must come before the document runs, since OnCommLinkChanged reads the auto-connect
        // preference as soon as a link arrives.
        LoadPreferences();
        SetRegisterCommandsEnabled(false);
        hide();
        AppState::Instance().helpFile = AppPath() + "/Tindrel.hlp";
        doc_ = std::make_unique<Document>(AppPath(), commandLine_);
        // Set before Run, so that a link change during the run already reaches the form. For the
        // same reason doc_ is assigned first: methods called back from within Run find it.
        doc_->OnCommLinkChanged([this](std::shared_ptr<IDevice> device) { OnCommLinkChanged(std::move(device)); });
        doc_->Run(*this);
    } catch (const plat::ProgramError& e) {
        EndLoad(e.Description(), e.Number(), e.Source());
    } catch (const std::exception& e) {
        EndLoad(e.what(), 0, "AdvancedForm::Load");
    }
}

void AdvancedForm::EndLoad(const std::string& description, int32_t number, const std::string& source) {
    // Told in the log and on standard error as well as in the box: the start
    // ends here, and the box may be all an operator never sees.
    LogEndingError(description, number, source);
    plat::Ui().Message(description);
    tdl::EndProgram(4);
}

void AdvancedForm::LayoutStatusBar() { AdvancedCommands::LayoutStatusBar(*this, controls_); }

// When the monitor cannot start, both members stay null and the form works on without removal
// notices. Otherwise the event loop calls OnDeviceChange on the GUI thread whenever the descriptor
// becomes readable.
void AdvancedForm::InstallDeviceChangeHook() {
    deviceChanges_ = std::make_unique<DeviceChangeMonitor>();
    if (!deviceChanges_->Start()) {
        deviceChanges_.reset();
        return;
    }
    deviceChangeNotifier_ = new QSocketNotifier(deviceChanges_->Fd(), QSocketNotifier::Read, this);
    connect(deviceChangeNotifier_, &QSocketNotifier::activated, this, [this] { OnDeviceChange(); });
}

// The notifier goes first because it watches a descriptor obtained from the monitor. Both pointers
// end up null, so a repeated call does no harm.
void AdvancedForm::RemoveDeviceChangeHook() {
    delete deviceChangeNotifier_;
    deviceChangeNotifier_ = nullptr;
    deviceChanges_.reset();
}

void AdvancedForm::OnDeviceChange() {
    // Several notices may have gathered before the event loop got here; each is handled in turn,
    // and a later one returns early if the device is no longer connected.
    const int notices = deviceChanges_ ? deviceChanges_->TakeNotices() : 0;
    try {
        // Errors are shown here because an exception must not leave a slot that Qt's event loop
        // calls.
        for (int i = 0; i < notices; ++i) DeviceRemoved(kDeviceRemovedText);
    } catch (const plat::ProgramError& e) {
        plat::Ui().Message(e.Description());
    } catch (const std::exception& e) {
        plat::Ui().Message(e.what());
    }
}

// prefs refers to the program-wide preferences, so the assignment changes them for all users of
// AppState. The two flags are copied to the menu ticks, which SavePreferences later reads back.
void AdvancedForm::LoadPreferences() {
    UserPreferences& prefs = AppState::Instance().preferences;
    prefs = PreferenceStore().Load();
    AppState::Instance().SerialSettingsFromPreferences();
    // Reached only when reading the store has not thrown; Unload tests it before saving.
    preferencesLoaded_ = true;
    controls_.AutoConnect->setChecked(prefs.autoConnect);
    controls_.AutoLoadFileOpen->setChecked(prefs.autoLoadFileOpen);
    controls_.TXT_ChannelNum->setText(QString::fromStdString(prefs.lastChannel));
    controls_.TXT_KynetID->setText(QString::fromStdString(prefs.lastKynetID));
}

void AdvancedForm::SavePreferences() {
    UserPreferences& prefs = AppState::Instance().preferences;
    prefs.lastKynetID = controls_.TXT_KynetID->text().toStdString();
    prefs.lastChannel = controls_.TXT_ChannelNum->text().toStdString();
    AppState::Instance().SerialSettingsToPreferences();
    // A flag a wizard switched on for its own session is not the operator's
    // choice: the stored flags are what the menu shows.
    UserPreferences stored = prefs;
    // If SetPrefAutoLoadOnOpen(true) was called while the menu item is unticked, prefs holds true
    // but false is stored.
    stored.autoConnect = controls_.AutoConnect->isChecked();
    stored.autoLoadFileOpen = controls_.AutoLoadFileOpen->isChecked();
    PreferenceStore store;
    std::string reason;
    if (store.Save(stored, &reason)) return;
    // Told once, when the view unloads: the settings are written only then.
    const std::string text = "Unable to save the settings to " + store.FilePath() + ": " + reason;
    try {
        LogError(text, 0, "AdvancedForm::SavePreferences");
    } catch (...) {
        // A log that cannot be written does not hide the message.
    }
    plat::Ui().Message(text);
}

void AdvancedForm::SetRegisterCommandsEnabled(bool enabled) { ops_->SetCommandsEnabled(enabled); }

// Returns the first ticked item, or an empty string when none is ticked.
std::string AdvancedForm::SelectedProductName() const {
    for (QAction* item : controls_.Product->actions())
        if (item->isChecked()) return item->text().toStdString();
    return {};
}

void AdvancedForm::Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device) {
    // Must precede the assignment to controller_, which may release the last reference to the old
    // controller and leave eventSource_ dangling.
    if (eventSource_) eventSource_->Unsubscribe(commands_.get());
    controller_ = std::move(controller);
    // Gives null for a missing controller as well as for one of another type; such a controller
    // works without sending events to commands_.
    eventSource_ = dynamic_cast<TindrelController*>(controller_.get());
    if (eventSource_) eventSource_->Subscribe(commands_.get());
    device_ = std::move(device);
    ops_->DeviceChanged();
    // The serial link takes the program-wide serial settings when it arrives
    // with the network device link.
    // The Product menu lists the init file's products, so that the operator
    // can choose one in this view.
    if (controller_) {
        try {
            commands_->DeviceNamesChanged(controller_->GetDeviceNames("Option_Name_All", "CVSignalProcessing"));
        } catch (const plat::ProgramError&) {
            // An init file without products leaves the design item.
        }
    }
}

void AdvancedForm::OnCommLinkChanged(std::shared_ptr<IDevice> device) {
    // Until Init has bound a controller, a new link is ignored; Init brings its own device.
    if (!controller_) return;
    if (!device) {
        // The program released the link and made none: keep no stale device.
        device_.reset();
        ops_->DeviceChanged();
        return;
    }
    // The operator is told only when a real link is replaced. With no earlier device, or with the
    // demo device in any letter case, the change is silent.
    if (device_ && !plat::EqualsNoCase(device_->DeviceType(), "demo device"))
        plat::Ui().Message("Changing underlying communication link.");
    device_ = std::move(device);
    ops_->DeviceChanged();
    // With a pid of 0 or auto-connect off, the new link is only stored, and nothing is connected
    // or read.
    if (controller_->pid() != 0 && AppState::Instance().preferences.autoConnect) {
        // One command: a wait the operator cancels here holds for the read too.
        plat::BusyCursor busy;
        ConnectToProduct(*device_, *controller_);
        ops_->ReadAllRegisters();
    }
}

void AdvancedForm::DeviceRemoved(const std::string& message) {
    // Other link types and unconnected devices are left alone, since a USB removal does not
    // concern them.
    if (!device_ || device_->DeviceType() != "USB-HID Device" || !device_->IsConnected()) return;
    device_->Disconnect();
    // The notice does not say which USB device went away, so the link is dropped and asked for
    // again. Only when it cannot be had is the document told of a failure.
    if (!ops_->EnsureLink(true, *device_) && doc_) doc_->NotifyCommFailure(message);
}

void AdvancedForm::CommFailure(const std::string& /*message*/) {
    DisplayStatusMessage("Comm Failure recieved in Advanced Form");
}

// Errors end in a message instead of reaching the caller, so a failed refresh here does not break
// off the caller's own work.
void AdvancedForm::UpdateUI(int32_t kind, const std::string& name) {
    try {
        ops_->UpdateUI(kind, name);
    } catch (const plat::ProgramError& e) {
        plat::Ui().Message(e.Description());
    } catch (const std::exception& e) {
        plat::Ui().Message(e.what());
    }
}

void AdvancedForm::DisplayStatusMessage(const std::string& text) {
    controls_.StatusMessage->setText(QString::fromStdString(text));
    plat::Ui().ReportStatus("AdvancedForm", text);
}

// Names are matched with exact letter case, and an unknown one raises error 402 instead of
// returning a default.
bool AdvancedForm::GetAppPreference(const std::string& name) const {
    const UserPreferences& prefs = AppState::Instance().preferences;
    if (name == "AutoConnect") return prefs.autoConnect;
    if (name == "AutoLoadFileOpen") return prefs.autoLoadFileOpen;
    throw plat::ProgramError(402, "AdvancedForm::GetAppPreference", "Preference " + name + " not defined");
}

void AdvancedForm::SetKynetID(int32_t id) {
    // Values outside 1 to 65532 leave the field as it was. Others are shown in capital hex digits
    // without padding: 50353 becomes 0xC4B1 and 10 becomes 0xA.
    if (id < 1 || id > 65532) return;
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << id;
    controls_.TXT_KynetID->setText(QString::fromStdString(s.str()));
}

void AdvancedForm::SetChannelNum(int16_t connector) {
    // Outside 1 to 2047 the old text stays; valid numbers are shown in decimal.
    if (connector < 1 || connector > 2047) return;
    controls_.TXT_ChannelNum->setText(QString::number(connector));
}

// Changes the running preference but not the menu tick. As the tick is what gets stored, the
// setting lasts for this session only.
void AdvancedForm::SetPrefAutoLoadOnOpen(bool flag) { AppState::Instance().preferences.autoLoadFileOpen = flag; }

std::string AdvancedForm::Caption() const { return windowTitle().toStdString(); }

void AdvancedForm::LockRealTimeUpdate() {
    controls_.CHK_RealTime->setChecked(true);
    controls_.CHK_RealTime->setEnabled(false);
}

// Showing a window that is already visible does not bring it to the front, hence the raise and the
// activation.
void AdvancedForm::ShowView() {
    show();
    raise();
    activateWindow();
}

void AdvancedForm::HideView() { hide(); }

void AdvancedForm::SetRange(int32_t maximum, int32_t minimum) { ops_->SetRange(maximum, minimum); }

void AdvancedForm::TickProgress(int32_t steps) { ops_->TickProgress(steps); }

// Part of the progress interface: it goes to the operations and leaves the window's own visibility
// alone, which ShowView and HideView control.
void AdvancedForm::Show(bool visible) { ops_->Show(visible); }

void AdvancedForm::UpdateAllViews(int32_t kind, const std::string& name) {
    if (doc_) doc_->UpdateAllViews(*this, kind, name);
}

void AdvancedForm::ValueTyped() {
    if (doc_) doc_->ValueTyped();
}

void AdvancedForm::SelectCommLink(const std::string& linkName) {
    if (doc_) doc_->SelectCommLink(linkName);
}

// Null before Load has created the document and after Unload has released it, so callers must test
// the result.
TindrelData* AdvancedForm::InitFile() { return doc_ ? &doc_->initFile() : nullptr; }

bool AdvancedForm::TestForApplicationReservedFilepath(const std::string& path) {
    // Without a document to ask, each path counts as reserved.
    return doc_ ? doc_->TestForApplicationReservedFilepath(path) : true;
}

void AdvancedForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

// The namespace is needed: without it the call would find this member again and recurse without
// end.
void AdvancedForm::EndProgram(int32_t code) { tdl::EndProgram(code); }

// Returns a reference into the shared preferences, so a write by the caller takes effect at once
// but leaves the menu tick unchanged.
bool& AdvancedForm::AutoConnectPreference() { return AppState::Instance().preferences.autoConnect; }

bool& AdvancedForm::AutoLoadFileOpenPreference() { return AppState::Instance().preferences.autoLoadFileOpen; }

void AdvancedForm::ShowSerialSettings() {
    auto dialog = SerialDialogs::CreateSerialSettings();
    if (!dialog) {
        plat::Ui().Message(SerialDialogs::kNotAvailableText);
        return;
    }
    bool cancelled = false;
    // The settings are stored even when the current link is not a serial one, so a later serial
    // link can use them. The link gets its own copy, and anything it changes there does not reach
    // the stored settings.
    dialog->CommSettingsChanged = [this](const corvane::CVCommMethod& settings) {
        AppState::Instance().serialSettings = settings;
        if (auto* link = dynamic_cast<ISerialLink*>(device_.get())) {
            corvane::CVCommMethod applied = settings;
            link->SetCommParameters(applied);
        }
    };
    dialog->UserCancelled = [&cancelled] { cancelled = true; };
    dialog->SetCommSettings(AppState::Instance().serialSettings);
    bool verified = false;
    // Starting from Yes shows the dialog at least once. After a failed check, Yes brings it up
    // again and No ends the loop; a successful check ends it without a question.
    for (plat::MsgAnswer answer = plat::MsgAnswer::Yes; answer == plat::MsgAnswer::Yes && !verified;) {
        dialog->ShowModal(this);
        if (cancelled) return;
        if (!device_) break;
        // The check asks the enclosure the link talks to (the one it holds,
        // else the one the KynetID field names), not the board product's ID,
        // which no enclosure answers to.
        const int32_t id = device_->IsConnected() ? device_->ProductID() : ops_->GetTargetKynetID(*device_);
        // A typed text that is no KynetID was told as such: nothing is asked of the link.
        if (id == 0 && !device_->IsConnected() && ops_->KynetIdRefused()) break;
        if (id != 0) ConnectToProduct(*device_, id, controller_ ? controller_->vid() : 0);
        // An ID of 0 counts as not verified, and the link is not asked at all.
        verified = id != 0 && device_->VerifyCommunications(0, 0);
        if (!verified) {
            CommFailure("Failed to verify communication to COM " +
                        std::to_string(AppState::Instance().serialSettings.comID));
            answer = plat::Ui().Message(
                "Unable to communicate to hardware. Do you want to continue to change the communication settings?",
                plat::MsgButtons::YesNo);
        }
    }
    dialog->Unload();
    // Brings the view up to date with whatever the dialog changed, also when the operator gave up
    // after a failed check.
    UpdateUI(0, "");
}

void AdvancedForm::ShowVersionDlg() { VersionDlg::ShowModal(this); }

void AdvancedForm::closeEvent(QCloseEvent* event) {
    // The operator's close box while a wizard is open only hides the view.
    if (event->spontaneous() && doc_ && doc_->IsWizardOpen()) {
        hide();
        event->ignore();
        return;
    }
    // The operator's close box asks the save question of Quit; a close by the
    // program (its end) does not.
    if (event->spontaneous() && !unloaded_ && !commands_->AskSaveBeforeClosing()) {
        event->ignore();
        return;
    }
    // Saves and releases the document before the close is accepted; the destructor's later call
    // then finds the work done.
    Unload();
    event->accept();
}

void AdvancedForm::Unload() {
    if (!loaded_ || unloaded_) return;
    // Set before the work starts, so that a call arriving meanwhile, for instance while the save
    // message is open, returns at once.
    unloaded_ = true;
    controls_.StatusBarRefreshTimer->stop();
    // Preferences that were never read are not written over.
    if (preferencesLoaded_) SavePreferences();
    // Comes after the preferences are saved. From here on, calls meant for the document do nothing
    // or give their fallback answer.
    doc_.reset();
}

} // namespace tdl
