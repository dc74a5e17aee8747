#include "Fendra_Wizard.h"

#include "frame/DataFileCheck.h"
#include "frame/DocumentWizardHost.h"
#include "frame/ElementRegisters.h"
#include "frame/ElementValueText.h"

#include "error/ProgramError.h"
#include "model/ConnectToProduct.h"
#include "model/Globals.h"
#include "model/RuntimeError.h"
#include "shell/AppState.h"
#include "shell/Document.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tdl {

namespace {


QString Q(const std::string& s) { return QString::fromStdString(s); }

const std::vector<WizardMenu> kMenus = {
    {"File", "&File", ""}, {"Edit", "Edit", ""}, {"Options", "Options", ""}, {"View", "&View", ""}, {"Help", "&Help", ""},
};

} // namespace

std::vector<WizardMenuItem> Fendra_Wizard::MenuItems() {
    return WithViewAndHelpItems({
        {"File", "Open", "&Open", "", [this] { Open_Click(); }},
        {"File", "Save", "Save", "", [this] { Save_Click(); }},
        {"File", "SaveAs", "&Save As", "", [this] { SaveAs_Click(); }},
        {"File", "Quit", "&Quit", "", [this] { Quit_Click(); }},
        {"Edit", "Undo", "Undo last change", "", [this] { Undo_Click(); }},
        {"Options", "SyncToFlash", "Save to System", "", [this] { SyncToFlash_Click(); }},
        {"Options", "RestoreFlash", "Restore Current System Settings", "", [this] { RestoreFlash_Click(); }},
        {"Options", "SerialPortSettings", "Serial Port Settings", "", [this] { SerialPortSettings_Click(); }},
        {"Options", "Enable_DisableCOM", "&Disable COM x", "", [this] { Enable_DisableCOM_Click(); }},
        {"Options", "StartLogging", "Start Logging", "", [this] { StartLogging_Click(); }},
    }, "");
}

Fendra_Wizard::Fendra_Wizard(QWidget* parent) : SerialWizardFrame(kFormName, kCaption, parent) {
    BuildMenus(kMenus, MenuItems());
    BindSerialItems();
    // Load: nothing to undo, nothing changed.
    m_undoValue = -1;
    Undo->setEnabled(false);
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node, int) { Guarded([this, node] { TreeClick(node); }); });
}

// --- life cycle -----------------------------------------------------------

bool Fendra_Wizard::Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                         Document& document, const std::string& /*productClass*/) {
    const bool result = Init(std::move(controller), std::move(device), std::make_shared<DocumentWizardHost>(document));
    document_ = &document;
    documentLifetime_ = document.Lifetime();
    commLinkSubscription_ = document.OnCommLinkChanged([this](std::shared_ptr<IDevice>) {
        Guarded([this] { Connected(); });
    });
    return result;
}

bool Fendra_Wizard::Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                         std::shared_ptr<IWizardHost> host) {
    BindSerialWizard(std::move(controller), std::move(device), std::move(host));
    SetLinkMenus();
    ShowProductPicture(m_controller->deviceName());
    // The window opens on the first element the slider can edit.
    for (int i = 0; i < ListView1->count(); ++i) {
        if (SliderHolds(ListView1->item(i)->text().toStdString())) {
            ListView1->setCurrentRow(i);
            break;
        }
    }
    SelectElement(ListView1->currentItem());
    return true;
}

void Fendra_Wizard::SetCurrentProduct(const std::string& productName) {
    TreeView1->clear();
    if (productName != kProduct) return;
    auto* node = new QTreeWidgetItem(TreeView1, QStringList(Q(productName)));
    TreeView1->setCurrentItem(node);
}

void Fendra_Wizard::CommFailure(const std::string& /*message*/) { ShowCommFailure(); }

void Fendra_Wizard::Dispose() {
    ReleaseDocument();
    WizardFrame::Dispose();
}

void Fendra_Wizard::ReleaseDocument() {
    // A closed window must not hear of link changes any more.
    // The application object may have ended before this window is let go.
    if (document_ && commLinkSubscription_ != 0 && !documentLifetime_.expired())
        document_->RemoveCommLinkChanged(commLinkSubscription_);
    document_ = nullptr;
    commLinkSubscription_ = 0;
}

void Fendra_Wizard::ReleaseDevice() {
    ReleaseDocument();
    ReleaseSerialLink();
}

void Fendra_Wizard::AdvancedViewOpened() {
    host_->SetKynetID(m_device ? m_device->ProductID() : 0);
    host_->SetChannelNum(0);
}

QPixmap Fendra_Wizard::GetProductPicture(const std::string& name) {
    const bool allImages = AllElementsHaveImages();
    if (m_controller && name == m_controller->deviceName())
        return QPixmap(Q(ImagePath(allImages ? "Brask_Fnr_splash.jpg" : "blank.jpg")));
    QPixmap element = allImages ? WizardFrame::GetProductPicture(name) : QPixmap();
    return element.isNull() ? QPixmap(Q(ImagePath("blank.jpg"))) : element;
}

// --- tree -------------------------------------------------------------------

void Fendra_Wizard::TreeClick(QTreeWidgetItem* node) {
    if (!node) return;
    const std::string text = node->text(0).toStdString();
    if (text == m_lastNodeText) return;
    m_lastNodeText = text;
    plat::BusyCursor busy;
    try {
        m_controller->SetProgressBar(this);
        if (m_controller->deviceName() == kProduct && !CheckConnection()) ShowCommFailure();
    } catch (...) {
        try { LogCurrentError(); } catch (...) {}
    }
    HideProgressBar();
}

// --- link state -------------------------------------------------------------

void Fendra_Wizard::SetMenusEnabled(bool enabled) {
    SerialWizardFrame::EnableLinkCommands(enabled);
    // Serial settings only mean something for the serial link: with any other
    // device the item stays disabled whatever the link's state.
    SerialPortSettings->setEnabled(ehSerialKynet != nullptr && !enabled);
}

void Fendra_Wizard::SetLinkMenus() {
    if (!m_device) return;
    const bool serial = ehSerialKynet != nullptr;
    Enable_DisableCOM->setEnabled(serial);
    SerialPortSettings->setEnabled(serial);
    // The COM item says what it will do to the link as it is now.
    ShowComState();
}

bool Fendra_Wizard::CheckConnection() {
    if (!m_device) return false;
    // A link that found no board has none to check: it connects first, and
    // again on each Retry.
    auto connectIfDown = [this] {
        if (m_device->IsConnected()) return;
        ConnectToProduct(*m_device, *m_controller);
    };
    connectIfDown();
    for (;;) {
        const bool answers = DeviceAnswers();
        if (answers) {
            ShowLinkPicture();
            SetDeviceDescription();
            break;
        }
        SetConnectedPicture("brokenlink_on_grey.jpg");
        ShowComState();
        if (AskCommunicationRetry("Unable to establish communication with " + m_controller->deviceName()) !=
            plat::MsgAnswer::Retry) {
            AppState::Instance().firmwareVersionText.clear();
            return false;
        }
        connectIfDown();
    }
    SetMenusEnabled(true);
    return true;
}

// --- element editing --------------------------------------------------------

void Fendra_Wizard::ListView1_ItemClick(QListWidgetItem* item) {
    if (m_device && !m_device->IsConnected()) {
        ConnectToProduct(*m_device, *m_controller);
    }
    SelectElement(item);
}

int32_t Fendra_Wizard::LargeChangeFor(int32_t span) { return span < 11 ? 1 : span / 10; }

std::string Fendra_Wizard::FormatElementValue(const std::string& name, int32_t value) const {
    return ElementValueText::FormatValueText(name, value);
}

bool Fendra_Wizard::SliderHolds(const std::string& name) {
    try {
        return ElementRegisters::Maximum(*m_controller, name) <= kSliderMaximum;
    } catch (...) {
        return false;
    }
}

bool Fendra_Wizard::SliderRefuses(const std::string& name, int32_t maximum) {
    if (maximum <= kSliderMaximum) return false;
    // Nothing of this element may be written: the slider no longer shows it.
    ClearSliderElement();
    {
        ProgramMove quiet(*this);
        HScroll1->setRange(0, 0);
        HScroll1->setValue(0);
    }
    HScroll1->setEnabled(false);
    ShowStatusMessage(name + " has the range 0 to " + std::to_string(maximum) +
                      ", wider than the slider's 0 to " + std::to_string(kSliderMaximum) +
                      "; it cannot be edited here.");
    ShowValueWarning("Not editable here");
    return true;
}

// --- register paths ---------------------------------------------------------

int16_t Fendra_Wizard::ConnectorForDevice(IDevice* device) const {
    if (device && device->DeviceType() == "SerialKynet" && m_controller && m_controller->deviceName() == kProduct)
        return 1;
    return -1;
}

// --- files, flash and logging -----------------------------------------------

void Fendra_Wizard::Open_Click() {
    const std::optional<std::string> chosen = AskOpenName();
    if (!chosen) return;
    const std::string path = *chosen;

    plat::BusyCursor busy;
    const char* source = "Fendra_Wizard::Open_Click";
    // A file this board cannot take is refused before the settings or the
    // board see any of it.
    if (const std::string reason = DataFileCheck::Refusal(path, {kProduct}, kProduct); !reason.empty())
        return OpenRefused(path, reason, source);
    try {
        m_controller->SetProgressBar(this);
        // The controller loads a data file only for a component it has listed.
        m_controller->GetDeviceNames("Option_Name_All", "");
        // The wizard writes every register of the file itself: the advanced
        // view must not write them once more when the controller announces it.
        if (!LoadSettingsFromFile(path, false, source)) return;
        m_failureCount = 0;
        const int16_t n = m_controller->GetI2CRegisterCount();
        SetRange(n, 0);
        ShowProgressBar(n, 0);
        int32_t failed = 0;
        for (int16_t i = 0; i < n; ++i) {
            auto reg = m_controller->GetI2CRegister(i);
            int16_t connector = ConnectorForDevice(m_device.get());
            try {
                reg->WriteValue(*m_device, connector);
            } catch (...) {
                ++m_failureCount;
            }
            // A register that fails does not stop the others.
            if (m_failureCount > 0) {
                ++failed;
                m_failureCount = 0;
            }
            TickProgress(1);
        }
        // The settings are now the file's, unless the board holds less than
        // the model: then they differ from the board's.
        m_modified = failed > 0;
        if (failed > 0) {
            plat::Ui().Message("error writing register to " + m_controller->deviceName() + " (" +
                               std::to_string(failed) + " of " + std::to_string(n) + " registers failed)");
        }
        HideProgressBar();
        SelectElement(ListView1->currentItem());
        ShowStatusMessage("Opened file: " + path);
        host_->UpdateAllViews(*this, 0, "");
    } catch (...) {
        try { LogCurrentError(); } catch (...) {}
        // The settings may hold part of the file by now: they differ from the board's.
        m_modified = true;
        plat::Ui().Message("Unexpected error opening file " + path);
    }
    HideProgressBar();
}

void Fendra_Wizard::SyncToFlash_Click() {
    if (!ehSerialKynet) return;
    plat::BusyCursor busy;
    ShowStatusMessage("Syncing current settings to flash...");
    if (!ehSerialKynet->ResetCache()) {
        plat::Ui().Message("Failed to sync to flash", plat::MsgButtons::OK, "Fendra Save to System",
                           plat::MsgIcon::Exclamation);
        return;
    }
    ShowStatusMessage("Flash synced.");
    plat::Ui().Message("Success saving settings.", plat::MsgButtons::OK, "Fendra Save To System",
                       plat::MsgIcon::Information);
}

void Fendra_Wizard::RestoreFlash_Click() {
    if (!ehSerialKynet) return;
    plat::BusyCursor busy;
    ShowStatusMessage("Syncing current settings to flash...");
    ShowStatusMessage("Restoring settings from flash...");
    if (!ehSerialKynet->RestoreCache()) {
        plat::Ui().Message("Failed to restore from flash.", plat::MsgButtons::OK, " Fendra Restore Settings",
                           plat::MsgIcon::Exclamation);
        return;
    }
    SettingsRestored("Settings restored.", " Fendra Restore Settings");
}

// --- link commands ----------------------------------------------------------

void Fendra_Wizard::SerialSettingsApplied() {
    if (ehSerialKynet) m_controller->InitDevice(kProduct);
}

// --- scripted dump ----------------------------------------------------------

QJsonObject Fendra_Wizard::DumpState() {
    // The one node of the tree has no key.
    WizardDumpOptions options;
    options.treeKeys = false;
    QJsonObject o = DumpFrameState({Open, Save, SaveAs, Quit, Undo, SyncToFlash, RestoreFlash, SerialPortSettings,
                                    Enable_DisableCOM, StartLogging, AdvancedView},
                                   {File, Edit}, options);
    o["productPicture"] = Q(ProductPictureName());
    o["element"] = Q(m_elementName);
    o["undoValue"] = m_undoValue;
    o["modified"] = Modified();
    o["dataFile"] = Q(m_dataFilePath);
    return o;
}

} // namespace tdl
