#include "AdvancedForm.h"

#include "AppState.h"
#include "DependencyCheck.h"
#include "DeviceChangeMonitor.h"
#include "Document.h"
#include "PreferenceStore.h"
#include "VersionDlg.h"

#include "error/ProgramError.h"
#include "model/Globals.h"
#include "model/IConfigController.h"
#include "model/IDevice.h"
#include "ui/Ui.h"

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
#include <cctype>
#include <exception>
#include <sstream>

namespace tdl {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// "0x1A2B" (any case, blanks around it) as a number; nothing when the text is
// no such number or does not fit 32 bits.
std::optional<int32_t> ParseKynetID(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (t.size() < 3 || t.size() > 10 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) return std::nullopt;
    uint32_t value = 0;
    for (std::size_t i = 2; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (!std::isxdigit(c)) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return static_cast<int32_t>(value);
}

} // namespace

AdvancedForm::AdvancedForm(std::string commandLine, QWidget* parent)
    : QMainWindow(parent), commandLine_(std::move(commandLine)) {
    setObjectName("AdvancedForm");
    setWindowTitle("Tindrel - Advanced");
    BuildControls();
    BuildMenus();
}

AdvancedForm::~AdvancedForm() {
    RemoveDeviceChangeHook();
    Unload();
}

void AdvancedForm::BuildControls() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    CHK_RealTime = new QCheckBox("Real Time Update");
    CHK_RealTime->setObjectName("CHK_RealTime");
    BTN_Read = new QPushButton("Read Configuration");
    BTN_Read->setObjectName("BTN_Read");
    BTN_Load = new QPushButton("Load Configuration");
    BTN_Load->setObjectName("BTN_Load");
    LBL_KynetID = new QLabel("KynetID:");
    LBL_KynetID->setObjectName("LBL_KynetID");
    TXT_KynetID = new QLineEdit("0x000000");
    TXT_KynetID->setObjectName("TXT_KynetID");
    VScroll1 = new QScrollBar(Qt::Vertical);
    VScroll1->setObjectName("VScroll1");
    grid->addWidget(BTN_Read, 0, 0);
    grid->addWidget(BTN_Load, 0, 1);
    grid->addWidget(CHK_RealTime, 0, 2);
    grid->addWidget(LBL_KynetID, 0, 3);
    grid->addWidget(TXT_KynetID, 0, 4);
    grid->addWidget(VScroll1, 1, 5);
    grid->setRowStretch(1, 1);
    setCentralWidget(central);

    TXT_ChannelLabel = new QLabel("Channel:");
    TXT_ChannelLabel->setObjectName("TXT_ChannelLabel");
    TXT_ChannelNum = new QLineEdit;
    TXT_ChannelNum->setObjectName("TXT_ChannelNum");
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName("ProgressBar1");
    StatusMessage = new QLabel;
    StatusMessage->setObjectName("Message");
    statusBar()->setObjectName("StatusBar1");
    StatusBarRefreshTimer = new QTimer(this);
    StatusBarRefreshTimer->setObjectName("StatusBarRefreshTimer");
    // A status message stays at most about one timer period.
    connect(StatusBarRefreshTimer, &QTimer::timeout, this, [this] { StatusMessage->clear(); });
}

void AdvancedForm::BuildMenus() {
    File = menuBar()->addMenu("File");
    File->setObjectName("File");
    Quit = File->addAction("Quit");
    Quit->setObjectName("Quit");
    connect(Quit, &QAction::triggered, this, [this] { QuitCommand(); });

    Product = menuBar()->addMenu("&Product");
    Product->setObjectName("Product");
    QAction* noProducts = Product->addAction("No Products");
    noProducts->setObjectName("ProductMenu");

    Options = menuBar()->addMenu("&Options");
    Options->setObjectName("Options");
    QMenu* preferences = Options->addMenu("&Preferences");
    preferences->setObjectName("PreferenceMenu");
    AutoLoadFileOpen = preferences->addAction("AutoLoad on File Open");
    AutoLoadFileOpen->setObjectName("AutoLoadFileOpen");
    AutoLoadFileOpen->setCheckable(true);
    AutoConnect = preferences->addAction("AutoConnect");
    AutoConnect->setObjectName("AutoConnect");
    AutoConnect->setCheckable(true);
    connect(AutoLoadFileOpen, &QAction::triggered, this, [this] {
        bool& flag = AppState::Instance().preferences.autoLoadFileOpen;
        flag = !flag;
        AutoLoadFileOpen->setChecked(flag);
    });
    connect(AutoConnect, &QAction::triggered, this, [this] {
        bool& flag = AppState::Instance().preferences.autoConnect;
        flag = !flag;
        AutoConnect->setChecked(flag);
    });
    SerialPortSettings = Options->addAction("Serial Settings");
    SerialPortSettings->setObjectName("SerialPortSettings");

    Communication = menuBar()->addMenu("Communication");
    Communication->setObjectName("Communication");
    QAction* selectProduct = Communication->addAction("Select Product");
    selectProduct->setObjectName("CommLinkMenu");

    Help = menuBar()->addMenu("Help");
    Help->setObjectName("Help");
    VersionDlgItem = Help->addAction("Version Info");
    VersionDlgItem->setObjectName("VersionDlg");
    connect(VersionDlgItem, &QAction::triggered, this, [this] { ShowVersionDlg(); });
}

void AdvancedForm::Initialize() {
    const std::string programFolder = AppPath();
    AppState& state = AppState::Instance();
    state.dependencyHint = DependencyCheck::HintFor(programFolder);
    DependencyCheck check(state.dependencyHint);
    if (!check.Run()) EndProgram(8);
    secondaryView_ = false;
    writeOnChange_ = true;
    state.libraryVersionText.clear();
    state.firmwareVersionText.clear();
    MinimumDataFileVersion("2.4.0");
    state.dataFileVersion = "2.4.0";
    TXT_KynetID->hide();
    LBL_KynetID->hide();
    SerialPortSettings->setVisible(false);
    SerialPortSettings->setEnabled(false);
}

void AdvancedForm::Load() {
    loaded_ = true;
    modified_ = false;
    failureCount_ = 0;
    successCount_ = 0;
    // Serial settings start from their defaults; the preferences then apply.
    AppState::Instance().serialSettings = AppState::DefaultSerialSettings();
    LayoutStatusBar();
    StatusBarRefreshTimer->setInterval(4000);
    StatusBarRefreshTimer->start();
    InstallDeviceChangeHook();
    try {
        VScroll1->setMinimum(0);
        VScroll1->setSingleStep(1);
        VScroll1->setPageStep(15 * VScroll1->singleStep());
        VScroll1->setMaximum(0);
        VScroll1->hide();
        DisplayStatusMessage("Select a product or Open File");
        LoadPreferences();
        SetRegisterCommandsEnabled(false);
        hide();
        AppState::Instance().helpFile = AppPath() + "/Tindrel.hlp";
        doc_ = std::make_unique<Document>(AppPath(), commandLine_);
        doc_->OnCommLinkChanged([this](std::shared_ptr<IDevice> device) { OnCommLinkChanged(std::move(device)); });
        doc_->Run(*this);
    } catch (const plat::ProgramError& e) {
        plat::Ui().Message(e.Description());
        EndProgram(4);
    } catch (const std::exception& e) {
        plat::Ui().Message(e.what());
        EndProgram(4);
    }
}

void AdvancedForm::LayoutStatusBar() {
    QStatusBar* bar = statusBar();
    bar->addWidget(StatusMessage, 1);
    bar->addWidget(TXT_ChannelLabel);
    bar->addWidget(TXT_ChannelNum);
    bar->addPermanentWidget(ProgressBar1, 1);
    ProgressBar1->hide();
}

void AdvancedForm::InstallDeviceChangeHook() {
    deviceChanges_ = std::make_unique<DeviceChangeMonitor>();
    if (!deviceChanges_->Start()) {
        deviceChanges_.reset();
        return;
    }
    deviceChangeNotifier_ = new QSocketNotifier(deviceChanges_->Fd(), QSocketNotifier::Read, this);
    connect(deviceChangeNotifier_, &QSocketNotifier::activated, this, [this] { OnDeviceChange(); });
}

void AdvancedForm::RemoveDeviceChangeHook() {
    delete deviceChangeNotifier_;
    deviceChangeNotifier_ = nullptr;
    deviceChanges_.reset();
}

void AdvancedForm::OnDeviceChange() {
    const int notices = deviceChanges_ ? deviceChanges_->TakeNotices() : 0;
    try {
        for (int i = 0; i < notices; ++i) DeviceRemoved(kDeviceRemovedText);
    } catch (const plat::ProgramError& e) {
        plat::Ui().Message(e.Description());
    } catch (const std::exception& e) {
        plat::Ui().Message(e.what());
    }
}

void AdvancedForm::LoadPreferences() {
    UserPreferences& prefs = AppState::Instance().preferences;
    prefs = PreferenceStore().Load();
    AppState::Instance().SerialSettingsFromPreferences();
    preferencesLoaded_ = true;
    AutoConnect->setChecked(prefs.autoConnect);
    AutoLoadFileOpen->setChecked(prefs.autoLoadFileOpen);
    TXT_ChannelNum->setText(QString::fromStdString(prefs.lastChannel));
    TXT_KynetID->setText(QString::fromStdString(prefs.lastKynetID));
}

void AdvancedForm::SavePreferences() {
    UserPreferences& prefs = AppState::Instance().preferences;
    prefs.lastKynetID = TXT_KynetID->text().toStdString();
    prefs.lastChannel = TXT_ChannelNum->text().toStdString();
    AppState::Instance().SerialSettingsToPreferences();
    PreferenceStore().Save(prefs);
}

void AdvancedForm::SetRegisterCommandsEnabled(bool enabled) {
    BTN_Load->setEnabled(enabled);
    BTN_Read->setEnabled(enabled);
    CHK_RealTime->setEnabled(enabled);
}

std::string AdvancedForm::SelectedProductName() const {
    for (QAction* item : Product->actions())
        if (item->isChecked()) return item->text().toStdString();
    return {};
}

void AdvancedForm::Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device) {
    controller_ = std::move(controller);
    device_ = std::move(device);
    // The serial link takes the program-wide serial settings when it arrives
    // with the network device link.
}

void AdvancedForm::OnCommLinkChanged(std::shared_ptr<IDevice> device) {
    if (!controller_) return;
    if (!device) {
        // The program released the link and made none: keep no stale device.
        device_.reset();
        return;
    }
    if (device_ && Lower(device_->DeviceType()) != "demo device")
        plat::Ui().Message("Changing underlying communication link.");
    device_ = std::move(device);
    if (controller_->pid() != 0 && AppState::Instance().preferences.autoConnect) {
        int32_t pid = controller_->pid();
        int32_t vid = controller_->vid();
        device_->connect(pid, vid);
        // Reading every register follows with the register operations.
    }
}

void AdvancedForm::DeviceRemoved(const std::string& message) {
    if (!device_ || device_->DeviceType() != "USB-HID Device" || !device_->IsConnected()) return;
    device_->Disconnect();
    if (!EnsureLink(true) && doc_) doc_->NotifyCommFailure(message);
}

int32_t AdvancedForm::GetTargetKynetID() {
    if (device_->DeviceType() != "SerialKynet") return device_->ProductID();
    int32_t id = 0;
    if (!TXT_KynetID->text().isEmpty()) id = ParseKynetID(TXT_KynetID->text().toStdString()).value_or(0);
    if (id == 0) {
        const std::string answer = plat::Ui().InputBox(
            "Enter the KynetID of the target enclosure: (Use the format 0x123456)", "Kynet ID", "0x000000");
        TXT_KynetID->setText(QString::fromStdString(answer));
        if (auto parsed = ParseKynetID(answer)) {
            id = *parsed;
        } else {
            plat::Ui().Message("Bad format for Kynet ID.  Use '0x' as the prefix next time");
            TXT_KynetID->setText("0x000000");
            id = 0;
        }
    }
    return id;
}

bool AdvancedForm::EnsureLink(bool connectLink) {
    if (!device_) return false;
    if (!connectLink) {
        if (device_->IsConnected()) device_->Disconnect();
        return !device_->IsConnected();
    }
    if (!device_->IsConnected()) {
        int32_t target = GetTargetKynetID();
        if (target == 0) return false;
        int32_t vid = controller_ ? controller_->vid() : 0;
        device_->connect(target, vid);
    }
    bool verified = false;
    if (controller_ && controller_->GetI2CRegisterCount() > 1) {
        auto reg = controller_->GetI2CRegister(1);
        verified = device_->VerifyCommunications(reg->BaseAddress(), reg->Address());
    }
    if (!verified) device_->Disconnect();
    return device_->IsConnected();
}

void AdvancedForm::CommFailure(const std::string& /*message*/) {
    DisplayStatusMessage("Comm Failure recieved in Advanced Form");
}

void AdvancedForm::UpdateUI(int32_t /*kind*/, const std::string& /*name*/) {
    // The register display is refreshed here once it is part of this view.
}

void AdvancedForm::DisplayStatusMessage(const std::string& text) {
    StatusMessage->setText(QString::fromStdString(text));
    plat::Ui().ReportStatus("AdvancedForm", text);
}

bool AdvancedForm::GetAppPreference(const std::string& name) const {
    const UserPreferences& prefs = AppState::Instance().preferences;
    if (name == "AutoConnect") return prefs.autoConnect;
    if (name == "AutoLoadFileOpen") return prefs.autoLoadFileOpen;
    throw plat::ProgramError(402, "AdvancedForm::GetAppPreference", "Preference " + name + " not defined");
}

void AdvancedForm::SetKynetID(int32_t id) {
    if (id < 1 || id > 65532) return;
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << id;
    TXT_KynetID->setText(QString::fromStdString(s.str()));
}

void AdvancedForm::SetChannelNum(int16_t connector) {
    if (connector < 1 || connector > 2047) return;
    TXT_ChannelNum->setText(QString::number(connector));
}

void AdvancedForm::SetPrefAutoLoadOnOpen(bool flag) { AppState::Instance().preferences.autoLoadFileOpen = flag; }

std::string AdvancedForm::Caption() const { return windowTitle().toStdString(); }

void AdvancedForm::LockRealTimeUpdate() {
    CHK_RealTime->setChecked(true);
    CHK_RealTime->setEnabled(false);
}

void AdvancedForm::ShowView() {
    show();
    raise();
    activateWindow();
}

void AdvancedForm::HideView() { hide(); }

void AdvancedForm::SetRange(int32_t maximum, int32_t minimum) {
    ProgressBar1->setRange(minimum, maximum);
    ProgressBar1->setValue(minimum);
}

void AdvancedForm::TickProgress(int32_t steps) {
    ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + steps));
}

void AdvancedForm::Show(bool visible) { ProgressBar1->setVisible(visible); }

void AdvancedForm::QuitCommand() {
    // Unsaved register changes are offered for saving here once the register
    // display can change them.
    EndProgram(0);
}

void AdvancedForm::ShowVersionDlg() {
    auto* dlg = new VersionDlg(QString::fromStdString(AppVersionString()), this);
    dlg->exec();
}

void AdvancedForm::closeEvent(QCloseEvent* event) {
    // The operator's close box while a wizard is open only hides the view.
    if (event->spontaneous() && doc_ && doc_->IsWizardOpen()) {
        hide();
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void AdvancedForm::Unload() {
    if (!loaded_ || unloaded_) return;
    unloaded_ = true;
    StatusBarRefreshTimer->stop();
    // Preferences that were never read are not written over.
    if (preferencesLoaded_) SavePreferences();
    doc_.reset();
}

} // namespace tdl
