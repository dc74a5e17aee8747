/*
 * Drives the wizard window of a display board: menu, tree, element list and slider actions are
 * turned into register reads and writes through one shared controller and device. Init binds these
 * and reads the registers once. Selecting an element then reads its value and fixes the slider
 * range, and an operator's slider move is converted through that same range and written back.
 * Resolution, refresh rate and pulse width go through the timing object instead, while the undo
 * record covers both paths. Slider moves made by the program run under ProgramMove, so that the
 * change handler shows them without writing.
 */
#include "PELDER_Wizard.h"

#include "frame/DataFileCheck.h"
#include "frame/DocumentWizardHost.h"

#include "error/ProgramError.h"
#include "model/ConnectToProduct.h"
#include "model/Globals.h"
#include "model/RuntimeError.h"
#include "shell/AppState.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>

namespace fs = std::filesystem;

namespace tdl {

namespace {

// A change to one of these registers, reported to UpdateUI with hint 1, means the resolution has
// to be read afresh.
constexpr const char* kResolutionRegisters[] = {"DE_CNT MSB", "DE_CNT LSB", "DE_LIN MSB", "DE_LIN LSB"};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Each row gives a key, a caption and the key of the parent menu; the four rows that name
// "Options" become its submenus. The constructor looks menus up by the first column, so a key
// changed here has to change there too.
const std::vector<WizardMenu> kMenus = {
    {"File", "&File", ""},
    {"Edit", "Edit", ""},
    {"Options", "Options", ""},
    {"Resolution", "Set Resolution", "Options"},
    {"Refresh", "Set Refresh", "Options"},
    {"PulseWidth", "Horizontal Pulse Width", "Options"},
    {"FineTuneScale", "Fine Tune Shift", "Options"},
    {"View", "&View", ""},
    {"Help", "&Help", ""},
};

// A ProgramError carries its own description, which is preferred to what(). The cast is on a
// pointer, so another exception type gives null instead of throwing.
std::string ErrorText(const std::exception& e) {
    const auto* pe = dynamic_cast<const plat::ProgramError*>(&e);
    return pe ? pe->Description() : std::string(e.what());
}

} // namespace

// Builds the item list that BuildMenus turns into actions. The presets share the name
// "Resolution0" and the rates the name "Refresh0"; the index tells them apart, and Item(name, i)
// finds them again by that pair.
std::vector<WizardMenuItem> PELDER_Wizard::MenuItems() {
    std::vector<WizardMenuItem> items = {
        {"File", "Open", "&Open", "Ctrl+O", [this] { Open_Click(); }},
        {"File", "Save", "Save", "Ctrl+S", [this] { Save_Click(); }},
        {"File", "SaveAs", "&Save As", "Ctrl+A", [this] { SaveAs_Click(); }},
        {"File", "Quit", "&Quit", "Ctrl+Q", [this] { Quit_Click(); }},
        {"Edit", "Undo", "Undo last change", "Ctrl+Z", [this] { Undo_Click(); }},
    };
    const auto& presets = PelderTiming::ResolutionPresets();
    for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
        // The caption is the preset text itself. ShowTimingMarks compares it with a text built as
        // width, "x", height, so a preset must be written exactly like "1024x768" to get its tick.
        // The handler captures i by value because it runs long after this loop has ended.
        WizardMenuItem item{"Resolution", "Resolution0", presets[static_cast<std::size_t>(i)], "",
                            [this, i] { Resolution0_Click(i); }};
        item.checkable = true;
        item.index = i;
        items.push_back(item);
    }
    const auto& rates = PelderTiming::RefreshRates();
    for (int i = 0; i < static_cast<int>(rates.size()); ++i) {
        WizardMenuItem item{"Refresh", "Refresh0", rates[static_cast<std::size_t>(i)], "",
                            [this, i] { Refresh0_Click(i); }};
        item.checkable = true;
        item.index = i;
        items.push_back(item);
    }
    const std::vector<WizardMenuItem> rest = {
        {"Options", "ReSync", "ReSync Monitor", "Ctrl+R", [this] { ReSync_Click(); }},
        {"PulseWidth", "IncreaseHSyncPulseWidth", "Increase", "Ctrl+F7", [this] { IncreaseHSyncPulseWidth_Click(); }},
        {"PulseWidth", "DecreaseHSyncPulseWidth", "Decrease", "Ctrl+F6", [this] { DecreaseHSyncPulseWidth_Click(); }},
        {"FineTuneScale", "PLL_MSBIncrement", "Increment", "Ctrl+I", [this] { PLL_MSBIncrement_Click(); }},
        {"FineTuneScale", "PLL_MSBDecrement", "Decrement", "Ctrl+D", [this] { PLL_MSBDecrement_Click(); }},
    };
    items.insert(items.end(), rest.begin(), rest.end());
    return WithViewAndHelpItems(items, "");
}

PELDER_Wizard::PELDER_Wizard(QWidget* parent) : WizardFrame(kFormName, kCaption, parent) {
    // Has to come first: Menu() and Item() below look up what this call has built.
    BuildMenus(kMenus, MenuItems());
    Resolution = Menu("Resolution");
    Refresh = Menu("Refresh");
    PulseWidth = Menu("PulseWidth");
    FineTuneScale = Menu("FineTuneScale");
    ReSync = Item("ReSync");
    IncreaseHSyncPulseWidth = Item("IncreaseHSyncPulseWidth");
    DecreaseHSyncPulseWidth = Item("DecreaseHSyncPulseWidth");
    PLL_MSBIncrement = Item("PLL_MSBIncrement");
    PLL_MSBDecrement = Item("PLL_MSBDecrement");
    // A write the board took marks the settings modified.
    link_.written = [this] { MarkModified(); };
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node, int) { Guarded([this, node] { NodeClick(node); }); });
}

// The body runs before the members and the frame base are torn down, so the link lets go while the
// window is still whole.
PELDER_Wizard::~PELDER_Wizard() { link_.Release(); }

// --- life cycle -------------------------------------------------------------

bool PELDER_Wizard::Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                         Document& document, const std::string& /*productClass*/) {
    // The product class is not used: the tree is built from the name handed to SetCurrentProduct.
    // The document is wrapped in a host, so both forms of Init share one path.
    return Init(std::move(controller), std::move(device), std::make_shared<DocumentWizardHost>(document));
}

bool PELDER_Wizard::Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                         std::shared_ptr<IWizardHost> host) {
    BindWizard(std::move(controller), std::move(device), std::move(host));
    // The arguments have been moved from by now, so the link is bound to the members. The result
    // is false when the operator gives up connecting.
    link_.Bind(m_controller, m_device);
    return ReadAllFromDevice();
}

void PELDER_Wizard::SetCurrentProduct(const std::string& productName) { BuildTree(productName); }

void PELDER_Wizard::CommFailure(const std::string& /*message*/) { ShowCommFailure(); }

// With a hint other than 1 just the selected element is read again. Hint 1 also renews the
// resolution panel: for one of the four resolution registers the size is read again and stored in
// timing_ first, for another name the size timing_ already holds is shown.
void PELDER_Wizard::UpdateUI(int32_t hint, const std::string& name) {
    try {
        SelectElement(ListView1->currentItem());
        if (hint != 1) return;
        bool fromBoard = false;
        for (const char* reg : kResolutionRegisters) fromBoard = fromBoard || name == reg;
        if (fromBoard) {
            int32_t width = 0, height = 0;
            timing_.ReadResolution(width, height, true);
            timing_.SetResolution(width, height);
        }
        ShowResolution(timing_.Width(), timing_.Height());
    } catch (...) {
        // A refresh that fails leaves the window as it was.
    }
}

void PELDER_Wizard::changeEvent(QEvent* event) {
    WizardFrame::changeEvent(event);
    // Qt sends ActivationChange both when the window gains and when it loses activation; the
    // second test keeps the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The panels show a blank until they have something to show; what
        // they show stays (the window is activated again and again).
        for (const char* key : {"Refresh", "Resolution"})
            if (PanelText(key).empty()) SetPanelText(key, " ");
    }
}

// The link is released before the device is disconnected. An exception from Disconnect is
// swallowed so that the pointer is still dropped; from then on EnsureConnected returns false.
void PELDER_Wizard::ReleaseDevice() {
    link_.Release();
    if (m_device) {
        try {
            m_device->Disconnect();
        } catch (...) {
        }
        m_device.reset();
    }
}

// --- status display -----------------------------------------------------------

std::vector<WizardStatusPanel> PELDER_Wizard::StatusPanels() const {
    return {{"Message", false, 1}, {"Resolution", false, 0}, {"Refresh", false, 0}, {"Connected", true, 0}};
}

// 1024 and 768 give "1024x768", the text the preset captions are compared with. A size that
// matches no preset is still shown in the panel but leaves all presets unticked.
void PELDER_Wizard::ShowResolution(int32_t width, int32_t height) {
    shownResolution_ = std::to_string(width) + "x" + std::to_string(height);
    SetPanelText("Resolution", shownResolution_);
    ShowTimingMarks();
}

// A rate of 60 shows "60Hz" and ticks the item captioned "60"; -1 shows a single space and ticks
// none.
void PELDER_Wizard::ShowRefresh(int16_t rate) {
    shownRefresh_ = rate;
    SetPanelText("Refresh", rate == -1 ? std::string(" ") : std::to_string(rate) + "Hz");
    ShowTimingMarks();
}

// Sets each mark from what is shown and not from what was clicked. Qt has already toggled a
// checkable item when its handler runs, so this is what takes back the tick of a command that
// failed.
void PELDER_Wizard::ShowTimingMarks() {
    for (int i = 0; i < static_cast<int>(PelderTiming::ResolutionPresets().size()); ++i)
        if (QAction* item = Item("Resolution0", i)) item->setChecked(item->text().toStdString() == shownResolution_);
    for (int i = 0; i < static_cast<int>(PelderTiming::RefreshRates().size()); ++i)
        if (QAction* item = Item("Refresh0", i))
            item->setChecked(shownRefresh_ != -1 && item->text().toStdString() == std::to_string(shownRefresh_));
}

void PELDER_Wizard::SetUndoEnabled(bool enabled) {
    if (Undo) Undo->setEnabled(enabled);
}

void PELDER_Wizard::UpdateAllViews(int32_t hint, const std::string& name) {
    if (host_) host_->UpdateAllViews(*this, hint, name);
}

void PELDER_Wizard::SetMenusEnabled(bool enabled) {
    // View and Help are left out and so keep their state when communication is lost.
    for (QMenu* menu : {File, Edit, Options}) {
        if (!menu) continue;
        menu->setEnabled(enabled);
        menu->menuAction()->setEnabled(enabled);
    }
}

void PELDER_Wizard::ShowConnectedPicture() {
    // Another device type, or no device at all, leaves the picture as it was.
    const std::string type = m_device ? m_device->DeviceType() : std::string();
    if (type == "USB-HID Device") SetConnectedPicture("connected_on_grey.jpg");
    else if (type == "Demo device") SetConnectedPicture("demo_on_grey.jpg");
}

// The File, Edit and Options menus stay disabled until ConnectAndVerify or EnsureConnected
// succeeds, as both enable them again. The tree and the element list are not disabled here, so a
// click on a tree node is a way back.
void PELDER_Wizard::ShowCommFailure() {
    ShowValueWarning("Communication Failure");
    ShowStatusMessage("Communication to device lost");
    SetConnectedPicture("brokenlink_on_grey.jpg");
    LoadHelpTip((fs::path(ProgramFolder()) / "HelpTips" / "CommunicationFailure.rtf").string());
    SetMenusEnabled(false);
}

// --- link ---------------------------------------------------------------------

bool PELDER_Wizard::ConnectAndVerify() {
    // The register at index 2 serves as the probe: its two addresses are what the device is asked
    // to verify. The loop repeats until the board answers or the operator declines to retry. The
    // first pass expects the caller to have connected the device already; a connection is made
    // here just for a retry.
    auto reg = m_controller->GetI2CRegister(2);
    if (!reg) throw RuntimeError(kErrObjectNotSet);
    for (;;) {
        bool verified = false;
        try {
            verified = m_device->VerifyCommunications(reg->BaseAddress(), reg->Address());
        } catch (const std::exception& e) {
            // An exception counts as a failed attempt: verified stays false and the retry question
            // follows.
            plat::Ui().Message("Unexpected error: " + ErrorText(e));
        }
        if (verified) {
            ShowConnectedPicture();
            ShowBoardVersion();
            break;
        }
        SetConnectedPicture("brokenlink_on_grey.jpg");
        if (AskCommunicationRetry("Unable to establish communication with " + m_controller->deviceName()) !=
            plat::MsgAnswer::Retry) {
            // No board answers, so no firmware version is left standing in the shared application
            // state.
            AppState::Instance().firmwareVersionText.clear();
            return false;
        }
        // The old connection is dropped before a new one is made. Whether that worked is decided
        // by the verification at the top of the next pass.
        m_device->Disconnect();
        ConnectToProduct(*m_device, *m_controller);
    }
    SetMenusEnabled(true);
    return true;
}

bool PELDER_Wizard::EnsureConnected() {
    if (!m_device) return false;
    // A link that reports itself connected is taken at its word, with no verification round trip.
    // The slower path through ConnectAndVerify, which may ask the operator to retry, is for a
    // dropped link.
    if (!m_device->IsConnected()) {
        ConnectToProduct(*m_device, *m_controller);
        const bool verified = ConnectAndVerify();
        if (!verified || !m_device->IsConnected()) {
            ShowStatusMessage("Communication failure");
            // The change that met the dead link is taken back. Undo_Click tests
            // UndoingAfterFailure() and then puts the old value back on the slider even when its
            // own write does not get through.
            UndoOnceAfterFailure([this] { Undo_Click(); });
            return false;
        }
    }
    SetMenusEnabled(true);
    ShowConnectedPicture();
    return true;
}

void PELDER_Wizard::ReadAllRegisters() { m_controller->ReadI2CRegister(*m_device, ""); }

void PELDER_Wizard::ReadAndShowResolution() {
    int32_t width = 0, height = 0;
    timing_.ReadResolution(width, height, false);
    // The size is stored as well as shown, because UpdateUI later takes Width() and Height() from
    // timing_ without reading again.
    timing_.SetResolution(width, height);
    ShowResolution(width, height);
}

bool PELDER_Wizard::ReadAllFromDevice() {
    // The full read is done once per window; a later call returns true at once. The flag is set
    // after the link has been verified, so a call that ended at the retry question can be
    // repeated.
    if (m_registersRead) return true;
    plat::BusyCursor busy;
    if (!ConnectAndVerify()) return false;
    m_registersRead = true;
    // Failures counted while connecting would otherwise end the loop below at its first register.
    link_.failureCount = 0;
    link_.successCount = 0;
    const int16_t count = m_controller->GetI2CRegisterCount();
    m_controller->SetProgressBar(this);
    Show(true);
    SetRange(count, 0);
    for (int16_t i = 0; i < count; ++i) {
        auto reg = m_controller->GetI2CRegister(i);
        m_controller->ReadI2CRegister(*m_device, reg->Name());
        TickProgress(1);
        // The read call returns nothing that is tested here; a failure shows in the link's
        // counter. The first one ends the loop, so the registers after it are not read.
        if (link_.failureCount > 0) {
            plat::Ui().Message("failure reading " + reg->Name() + " from device " + m_device->DeviceType() +
                               ". Aborting read.");
            link_.failureCount = 0;
            break;
        }
    }
    Show(false);
    ReadAndShowResolution();
    SelectElement(ListView1->currentItem());
    ShowStatusMessage("Success connecting and retrieving data.");
    return true;
}

// --- tree ---------------------------------------------------------------------

void PELDER_Wizard::BuildTree(const std::string& productName) {
    // Rebuilds the tree for a product name. "Pelder" gives a single root, while a name containing
    // "Lorvet" gives a root with three channels. For example, "Lorvet_Channel2" sets channel to 2,
    // cuts the name to "Lorvet" and makes the second child current. Another name leaves the tree
    // empty.
    TreeView1->clear();
    std::string name = productName;
    int channel = 0;
    if (name.find("Lorvet") != std::string::npos) {
        for (int n = 1; n <= 3; ++n)
            if (name.find("Channel" + std::to_string(n)) != std::string::npos) channel = n;
        name = "Lorvet";
    }
    if (name == "Pelder") {
        auto* root = new QTreeWidgetItem(TreeView1, QStringList(Q(name)));
        root->setData(0, kNodeKeyRole, Q(name));
        TreeView1->setCurrentItem(root);
    } else if (name == "Lorvet") {
        auto* root = new QTreeWidgetItem(TreeView1, QStringList("Lorvet"));
        root->setData(0, kNodeKeyRole, "Lorvet");
        std::vector<QTreeWidgetItem*> channels;
        for (int n = 1; n <= 3; ++n) {
            auto* child = new QTreeWidgetItem(root, QStringList(Q("Lorvet Channel " + std::to_string(n))));
            // The key is the product name NodeClick hands to InitDevice, and it differs from the
            // caption: "Lorvet Channel 2" is shown, "Lorvet_Channel2" is stored.
            child->setData(0, kNodeKeyRole, Q("Lorvet_Channel" + std::to_string(n)));
            channels.push_back(child);
        }
        TreeView1->expandItem(root);
        // A name without a channel number leaves channel at 0 and selects the first child, as 1
        // does; 3 selects channels[2]. Setting the current item does not emit itemClicked, so
        // building the tree starts no reconnection.
        TreeView1->setCurrentItem(channel >= 2 ? channels[static_cast<std::size_t>(channel - 1)] : channels.front());
    }
}

void PELDER_Wizard::NodeClick(QTreeWidgetItem* node) {
    if (!node || TreeView1->topLevelItemCount() == 0) return;
    plat::BusyCursor busy;
    // Taken before InitDevice changes the controller's product: this is the name to fall back to.
    const std::string lastGood = m_controller->deviceName();
    m_controller->SetProgressBar(this);
    Show(true);
    // The other views are told last, when the registers, the selected element and the resolution
    // have been renewed.
    auto refresh = [this] {
        ReadAllRegisters();
        SelectElement(ListView1->currentItem());
        ReadAndShowResolution();
        UpdateAllViews(0, "");
    };
    try {
        const std::string board = TreeView1->topLevelItem(0)->text(0).toStdString();
        // Drops the link even when it is up, because the target may have changed. Verification,
        // with its retry question, is skipped when the connection itself fails.
        auto reconnect = [this] {
            m_device->Disconnect();
            return ConnectToProduct(*m_device, *m_controller) && ConnectAndVerify();
        };
        if (board == "Pelder") {
            if (!reconnect()) ShowCommFailure();
            else refresh();
        } else if (board == "Lorvet") {
            // The Lorvet root just groups the channels and is no target itself. The link is
            // dropped here; a later click on a leaf or on a list element connects again.
            if (node->childCount() > 0) {
                plat::Ui().Message("Please select a Leaf node in the tree.");
                m_device->Disconnect();
            } else {
                const std::string key = node->data(0, kNodeKeyRole).toString().toStdString();
                m_controller->InitDevice(key);
                // A channel that cannot be reached sends the controller back to the last good
                // product and moves the tree selection with it. If that connection fails too, the
                // exception goes to the handler below, which logs and shows it.
                if (!reconnect()) {
                    plat::Ui().Message("Unable to connect to " + key + ". Restoring last good target.");
                    m_controller->InitDevice(lastGood);
                    if (!ConnectToProduct(*m_device, *m_controller))
                        throw plat::ProgramError(201, "PELDER_Wizard::TreeView1.NodeClick",
                                                 "Communication failure returning back to last known good target.");
                    for (QTreeWidgetItem* n : NodesInOrder()) {
                        if (n->data(0, kNodeKeyRole).toString().toStdString() == lastGood) {
                            node->setSelected(false);
                            TreeView1->setCurrentItem(n);
                            break;
                        }
                    }
                }
                // Needed for the new channel and for the restored one alike, since InitDevice has
                // been called in both cases.
                refresh();
            }
        }
    } catch (const std::exception& e) {
        // The normal cursor comes back before the message box opens. A failure of the logging
        // itself must not keep the operator from seeing the message.
        busy.Restore();
        HideProgressBar();
        try { LogCurrentError(); } catch (...) {}
        plat::Ui().Message(ErrorText(e));
        return;
    }
    HideProgressBar();
}

// --- elements -----------------------------------------------------------------

std::string PELDER_Wizard::HelpPictureFile(const std::string& name) {
    // Exact names are tried first, then names containing "Lorvet", then blank.jpg, so a file name
    // comes back for unknown names too. The "HelpPicture" prefix separates two uses of one
    // element: "Fine Tune" gives its list icon, "HelpPictureFine Tune" the picture beside the help
    // text.
    static const std::pair<const char*, const char*> kPictures[] = {
        {"Horizontal Position", "horizontal_shift.jpg"},
        {"Vertical Position", "vertical_shift.jpg"},
        {"Fine Tune", "fine_tune.jpg"},
        {"Phase Timing", "phase_timing.jpg"},
        {"Brightness", "brightness.jpg"},
        {"Contrast", "Contrast.jpg"},
        {"Red Gain", "red_gain.jpg"},
        {"Green Gain", "green_gain.jpg"},
        {"Blue Gain", "blue_gain.jpg"},
        {"Pelder", "PELDER.jpg"},
        {"HelpPictureFine Tune", "noiseLines.jpg"},
        {"HelpPicturePhase Timing", "phase_help.jpg"},
    };
    for (const auto& [key, file] : kPictures)
        if (name == key) return file;
    if (name.find("Lorvet") != std::string::npos) return "Fiber_Tx.jpg";
    return "blank.jpg";
}

QPixmap PELDER_Wizard::GetProductPicture(const std::string& name) { return QPixmap(Q(ImagePath(HelpPictureFile(name)))); }

void PELDER_Wizard::FillElementList(IConfigController& controller) {
    WizardFrame::FillElementList(controller);
    // The frame's own filling wins; the list is built here just when that left it empty.
    if (ListView1->count() > 0) return;
    // Not every property names a picture: the built-in ones serve them all.
    const int16_t count = controller.GetPropertyCount();
    for (int16_t i = 0; i < count; ++i) {
        auto property = controller.GetProperty(i);
        if (!property) continue;
        auto* item = new QListWidgetItem(QIcon(GetProductPicture(property->Name())), Q(property->Name()), ListView1);
        // The item text is the key for GetPropertyByName and ReadElementValue, so the operator
        // must not be able to edit it.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    // SelectElement does nothing without a current item, and the first read passes it
    // currentItem().
    if (ListView1->count() > 0) ListView1->setCurrentRow(0);
}

void PELDER_Wizard::ShowElementHelpAndPicture(const std::string& element) {
    // An unknown element throws; SelectElement swallows that and goes on to read the value.
    auto property = m_controller->GetPropertyByName(element);
    if (!property) throw RuntimeError(kErrObjectNotSet);
    LoadHelpTip(property->helpTip());
    const std::string picture =
        element == "Fine Tune" || element == "Phase Timing" ? "HelpPicture" + element : m_controller->deviceName();
    try {
        HelpPicture->setPixmap(GetProductPicture(picture));
        // Kept beside the pixmap so that DumpState can report which file was chosen.
        helpPictureName_ = HelpPictureFile(picture);
    } catch (const std::exception& e) {
        // Neither a picture that fails to load nor a failing log may stop the selection of the
        // element.
        try {
            LogError("unable to load " + picture + " help picture. " + e.what(), 0, "unknown");
        } catch (...) {
        }
    }
}

void PELDER_Wizard::SetSliderQuietly(const PelderElements::ScrollSetup& setup) {
    // setRange can clamp the old position and emit a change before the real one is set. Without
    // this guard such an in-between position could be written to the board as if the operator had
    // chosen it.
    ProgramMove quiet(*this);
    HScroll1->setRange(setup.minimum, setup.maximum);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(setup.largeChange);
    HScroll1->setValue(setup.position);
}

// Loads an element into the window in three stages that fail differently. Trouble with pictures
// and help is ignored, a failed read of the value or its ends puts the window in the
// communication-failure state, and a value outside the range locks the slider. Nothing is written
// to the board here.
void PELDER_Wizard::SelectElement(QListWidgetItem* item) {
    if (!item) return;
    plat::BusyCursor busy;
    const std::string text = item->text().toStdString();
    try {
        Picture1->setPixmap(GetProductPicture(text));
        elementPictureName_ = HelpPictureFile(text);
        ShowElementHelpAndPicture(text);
        ShowElementDescription(text);
    } catch (...) {
    }
    int32_t value = 0, right = 0, left = 0;
    try {
        value = elements_.ReadElementValue(text);
        right = elements_.RightEnd(text);
        left = elements_.LeftEnd(text);
    } catch (...) {
        // m_elementName, scroll_ and currentValue_ keep the previous element's state. If another
        // item is now current, HScroll1_Change sees that the names differ and ignores the slider.
        ShowCommFailure();
        ShowStatusMessage("Failed to get current status of " + text + " setting.");
        return;
    }
    try {
        scroll_ = PelderElements::ScrollRangeFor(value, right, left);
    } catch (const plat::ProgramError& e) {
        // Just the out-of-range error is handled here; others go on to the caller.
        if (e.Number() != PelderElements::kErrOutOfRange) throw;
        // The board answered with a value the slider cannot show: said as
        // such; nothing is written and there is nothing to change or undo.
        {
            ProgramMove quiet(*this);
            // A range of 1 to 1 leaves the slider nowhere to move.
            HScroll1->setRange(1, 1);
            HScroll1->setValue(1);
        }
        scroll_ = {};
        // With the name empty, HScroll1_Change returns at once and Undo_Click passes -1 as the
        // shown value.
        m_elementName.clear();
        currentValue_ = -1;
        undo_.Clear();
        // The right end can be the smaller number, so the two are put in order for the message.
        ShowRangeFailure(text, value, std::min(left, right), std::max(left, right));
        return;
    }
    SetSliderQuietly(scroll_);
    ShowStatusMessage("");
    // Written out here because the slider's change handler cannot be relied on: it returns early
    // while m_elementName still names the previous element, and Qt sends no change at all when the
    // position stays the same.
    ShowValueText(std::to_string(HScroll1->value()));
    m_elementName = text;
    // This is the board's value and not the slider position; ValueAt and PositionOf convert
    // between the two through scroll_.
    currentValue_ = value;
    undo_.ElementSelected(value);
}

void PELDER_Wizard::ListView1_ItemClick(QListWidgetItem* item) {
    // The result is not tested here: if the link is still down, the read in SelectElement fails
    // and shows the failure.
    if (m_device && !m_device->IsConnected()) {
        ConnectToProduct(*m_device, *m_controller);
    }
    SelectElement(item);
}

void PELDER_Wizard::HScroll1_Change() {
    QListWidgetItem* item = ListView1->currentItem();
    // scroll_ belongs to m_elementName. When the list has moved on to another item, a position
    // converted through it would be wrong for that item.
    if (!item || item->text().toStdString() != m_elementName) return;
    ShowValueText(std::to_string(HScroll1->value()));
    // The wizard's own moves show a value; only the operator's write it.
    if (m_updating) return;
    const int32_t value = PelderElements::ValueAt(scroll_, HScroll1->value());
    // Saved before ElementChanged alters the record, so that a refused write can put it back
    // exactly.
    const PelderUndo::State before = undo_.Save();
    const int32_t previous = currentValue_;
    // Recorded ahead of the write, so that an undo run during it, as EnsureConnected does after a
    // failed reconnection, finds this change.
    undo_.ElementChanged(value);
    const auto outcome = elements_.WriteElementValue(m_elementName, value);
    // An outcome that is neither Written nor Refused changes nothing here: the slider keeps the
    // new position, while currentValue_ still holds the board's value.
    if (outcome == PelderElements::WriteOutcome::Written) {
        currentValue_ = value;
    } else if (outcome == PelderElements::WriteOutcome::Refused) {
        // Nothing reached the board: the slider and the undo record go back.
        undo_.Restore(before);
        // setValue enters this handler again; the guard makes that nested call stop before it
        // writes.
        ProgramMove quiet(*this);
        HScroll1->setValue(PelderElements::PositionOf(scroll_, previous));
        ShowValueText(std::to_string(HScroll1->value()));
    }
}

void PELDER_Wizard::Undo_Click() {
    RunTiming([this] {
        // The value the slider shows: after a change that did not reach the
        // board it differs from the board's, and undo puts the board's back.
        const int32_t shown = m_elementName.empty() ? -1 : PelderElements::ValueAt(scroll_, HScroll1->value());
        // The record is given both timing_ and a callback for element values. The callback moves
        // currentValue_ and the slider when the value was written, or when the undo follows a lost
        // link.
        undo_.Run(timing_, shown, [this](int32_t value) {
            ShowStatusMessage("Undoing " + m_elementName);
            const auto outcome = elements_.WriteElementValue(m_elementName, value);
            // After a failed reconnection the board still holds the value being restored.
            if (outcome != PelderElements::WriteOutcome::Written && !UndoingAfterFailure()) return;
            currentValue_ = value;
            ProgramMove quiet(*this);
            HScroll1->setValue(PelderElements::PositionOf(scroll_, value));
            ShowValueText(std::to_string(HScroll1->value()));
        });
    });
}

// --- timing commands ----------------------------------------------------------------

void PELDER_Wizard::RunTiming(const std::function<void()>& command) {
    // Turns a failed timing write into a log entry, a status text and a message, and then returns
    // normally. Other exceptions pass through, which is why the preset and rate commands restore
    // their marks on both ways out.
    try {
        command();
    } catch (const plat::ProgramError& e) {
        if (e.Number() != PelderTiming::kErrWriteFailed) throw;
        try { LogCurrentError(); } catch (...) {}
        ShowStatusMessage(e.Description());
        plat::Ui().Message(e.Description());
    }
}

void PELDER_Wizard::Resolution0_Click(int index) {
    const auto& presets = PelderTiming::ResolutionPresets();
    if (index < 0 || index >= static_cast<int>(presets.size())) return;
    // The menu ticked the item it ran; the marks show what the board has.
    try {
        RunTiming([&] { timing_.ApplyResolution(presets[static_cast<std::size_t>(index)]); });
    } catch (...) {
        ShowTimingMarks();
        throw;
    }
    ShowTimingMarks();
}

void PELDER_Wizard::Refresh0_Click(int index) {
    const auto& rates = PelderTiming::RefreshRates();
    if (index < 0 || index >= static_cast<int>(rates.size())) return;
    // The caption must be the bare number: "60" becomes 60 here, and ShowTimingMarks turns the
    // rate back into "60" to find the item. A text that does not start with a number makes stoi
    // throw.
    const int16_t rate = static_cast<int16_t>(std::stoi(rates[static_cast<std::size_t>(index)]));
    // A refused rate leaves the marks as they were, not the item just ticked.
    try {
        RunTiming([&] { timing_.ApplyRefresh(rate); });
    } catch (...) {
        ShowTimingMarks();
        throw;
    }
    ShowTimingMarks();
}

void PELDER_Wizard::ReSync_Click() { timing_.ReSync(); }

bool PELDER_Wizard::ElementSelectedIs(const char* element) const {
    // Two things have to agree: the item selected in the list and the element last loaded into the
    // slider. They differ after a read that failed or a value out of range.
    return m_elementName == SelectedElementText() && m_elementName == element;
}

void PELDER_Wizard::IncreaseHSyncPulseWidth_Click() { StepPulseWidth(true); }

void PELDER_Wizard::DecreaseHSyncPulseWidth_Click() { StepPulseWidth(false); }

void PELDER_Wizard::StepPulseWidth(bool increase) {
    if (!ElementSelectedIs("Horizontal Position")) {
        plat::Ui().Message(std::string(increase ? "Increasing" : "Decreasing") +
                           " the HSync pulse width is only available when the Horizontal Position is the selected "
                           "configuration element");
        return;
    }
    timing_.ChangePulseWidth(increase);
}

void PELDER_Wizard::PLL_MSBIncrement_Click() { StepFineTune(true); }

void PELDER_Wizard::PLL_MSBDecrement_Click() { StepFineTune(false); }

void PELDER_Wizard::StepFineTune(bool increase) {
    if (!ElementSelectedIs("Fine Tune")) {
        plat::Ui().Message(std::string(increase ? "Increment" : "Decrement") +
                           " Fine Tune option only works when the Fine Tune configuration element is selected");
        return;
    }
    // The high byte goes first; if it was not stepped, the low byte and the slider stay as they
    // are.
    if (!timing_.StepDividerMsb(increase)) return;
    // A step up of the high byte starts the low byte from its bottom, a step
    // down continues from its top.
    const int32_t position = increase ? scroll_.minimum : scroll_.maximum;
    // scroll_ is Fine Tune's range here, since the check above has matched m_elementName. The
    // position goes through ValueAt because a reversed slider has its lowest position at the other
    // end of the values.
    const int32_t value = PelderElements::ValueAt(scroll_, position);
    if (elements_.WriteElementValue("Fine Tune", value) != PelderElements::WriteOutcome::Written) return;
    currentValue_ = value;
    ProgramMove quiet(*this);
    HScroll1->setValue(position);
    ShowValueText(std::to_string(HScroll1->value()));
}

// --- view and help --------------------------------------------------------------

void PELDER_Wizard::AdvancedView_Click() {
    if (!host_ || !host_->OpenView("AdvancedForm", *this)) {
        plat::Ui().Message("Unable to open Advanced View.");
        return;
    }
    // The views are refreshed from the board model, this one too.
    UpdateUI(0, "");
}


// --- files ------------------------------------------------------------------------

void PELDER_Wizard::OpenFailed(const std::string& path) {
    plat::Ui().Message("Unexpected error opening file " + path);
    // The failure may have come after some registers were written, so the settings count as
    // differing from the data file.
    m_modified = true;
    HideProgressBar();
}

std::vector<std::string> PELDER_Wizard::ProductsServed() const {
    // A Lorvet board takes the file of any of its three channels, whichever one is selected now;
    // other boards take just their own.
    if (Board() == "Lorvet") return {"Lorvet_Channel1", "Lorvet_Channel2", "Lorvet_Channel3"};
    return {Board()};
}

std::string PELDER_Wizard::Board() const {
    // The root caption names the board. Before a tree has been built the controller's product is
    // used, with "Lorvet_Channel2" cut down to "Lorvet".
    if (TreeView1->topLevelItemCount() > 0) return TreeView1->topLevelItem(0)->text(0).toStdString();
    const std::string product = m_controller ? m_controller->deviceName() : std::string();
    return product.find("Lorvet") != std::string::npos ? "Lorvet" : product;
}

void PELDER_Wizard::SelectProductNode() {
    const std::string product = m_controller->deviceName();
    for (QTreeWidgetItem* node : NodesInOrder()) {
        // Testing for no children leaves out the Lorvet root. Without a match the selection stays
        // where it was.
        if (node->childCount() == 0 && node->data(0, kNodeKeyRole).toString().toStdString() == product) {
            // This does not emit itemClicked, so NodeClick does not run and reinitialise the
            // product over the settings just loaded.
            TreeView1->setCurrentItem(node);
            return;
        }
    }
}

void PELDER_Wizard::Open_Click() {
    const char* source = "PELDER_Wizard::Open_Click";
    std::string path;
    try {
        const std::optional<std::string> chosen = AskOpenName();
        // No name means the dialog was cancelled, and nothing has been changed.
        if (!chosen) return;
        path = *chosen;
        // A file this board cannot take is refused before the board is
        // asked for a writable preset: nothing reaches the board.
        if (const std::string reason = DataFileCheck::Refusal(path, ProductsServed(), Board()); !reason.empty())
            return OpenRefused(path, reason, source);
        if (!timing_.TestWritablePreset()) {
            plat::Ui().Message("You must select one of the writable presets (0-2) on the rotary encoder to apply the "
                               "file settings");
            return;
        }
    } catch (...) {
        return;
    }

    plat::BusyCursor busy;
    m_controller->SetProgressBar(this);
    HideProgressBar();
    try {
        // The controller loads a data file only for a component it has listed.
        m_controller->GetDeviceNames("Option_Name_All", "");
        bool loaded = false;
        // Both a false result and a ProgramError count as a refusal of the file. Other exceptions
        // go to the handler at the end, which marks the settings modified.
        try {
            loaded = m_controller->InitDeviceFromFile(path);
        } catch (const plat::ProgramError& e) {
            return OpenRefused(path, e.Description(), source);
        }
        if (!loaded) return OpenRefused(path, "the settings could not be loaded", source);
        // Replaced once the file has loaded; a refused file leaves the earlier object in place.
        m_dataFile = std::make_unique<TindrelData>();
        // A Lorvet file may be another channel's: the tree shows the channel
        // the settings now are.
        SelectProductNode();
        // An earlier failure still in the counter would stop the loop below after its first
        // register.
        link_.failureCount = 0;
        const int16_t count = m_controller->GetI2CRegisterCount();
        SetRange(count, 0);
        ShowProgressBar(count, 0);
        std::string stoppedAt;
        for (int16_t i = 0; i < count; ++i) {
            auto reg = m_controller->GetI2CRegister(i);
            m_controller->WriteI2CRegister(*m_device, reg->Name());
            // A failed write is seen through the link's counter. The register's name is kept for
            // the status text, and those after it are not written.
            if (link_.failureCount > 0) {
                plat::Ui().Message("error writing register to Pelder");
                link_.failureCount = 0;
                stoppedAt = reg->Name();
                break;
            }
            TickProgress(1);
        }
        HideProgressBar();
        SelectElement(ListView1->currentItem());
        ReadAndShowResolution();
        // The rate shown so far belonged to the previous settings; -1 blanks the panel and clears
        // the rate marks.
        ShowRefresh(-1);
        m_dataFilePath = path;
        if (stoppedAt.empty()) {
            ShowStatusMessage("Opened file: " + path);
            // Has to come after the loop, because each write the board took has called
            // MarkModified through link_.written.
            m_modified = false;
        } else {
            // The board holds only part of the file: the settings stay modified.
            ShowStatusMessage("Opened file: " + path + ". The board did not take " + stoppedAt +
                              " and the registers after it.");
            m_modified = true;
        }
        UpdateAllViews(0, "");
        HideProgressBar();
    } catch (...) {
        try { LogCurrentError(); } catch (...) {}
        OpenFailed(path);
    }
}

// --- scripted dump ----------------------------------------------------------------

QJsonObject PELDER_Wizard::DumpState() {
    // The slider is never disabled here; the hot keys are part of the menus' state.
    WizardDumpOptions options;
    options.sliderEnabled = false;
    options.commandShortcuts = true;
    QJsonObject o = DumpFrameState({Open, Save, SaveAs, Quit, Undo, ReSync, IncreaseHSyncPulseWidth,
                                    DecreaseHSyncPulseWidth, PLL_MSBIncrement, PLL_MSBDecrement, AdvancedView},
                                   {File, Edit, Options}, options);
    o["resolutionPanel"] = Q(PanelText("Resolution"));
    o["refreshPanel"] = Q(PanelText("Refresh"));
    o["helpPicture"] = Q(helpPictureName_);
    o["elementPicture"] = Q(elementPictureName_);
    o["product"] = Q(m_controller ? m_controller->deviceName() : std::string());
    o["element"] = Q(m_elementName);
    // The board's value, which can differ from the slider position; -1 after a value the slider
    // could not show.
    o["elementValue"] = currentValue_;
    o["undoValue"] = undo_.Value();
    o["modified"] = Modified();
    o["dataFile"] = Q(m_dataFilePath);
    o["width"] = timing_.Width();
    o["height"] = timing_.Height();
    o["refreshRate"] = timing_.RefreshRate();
    // toObject() returns a copy, so the extended slider object has to be stored back below.
    QJsonObject slider = o["slider"].toObject();
    slider["reversed"] = scroll_.reversed;
    o["slider"] = slider;
    // Gives the caption of the ticked item, or an empty text when none is ticked.
    auto checked = [this](const char* name, std::size_t count) {
        QString text;
        for (int i = 0; i < static_cast<int>(count); ++i)
            if (QAction* a = Item(name, i); a && a->isChecked()) text = a->text();
        return text;
    };
    o["checkedResolution"] = checked("Resolution0", PelderTiming::ResolutionPresets().size());
    o["checkedRefresh"] = checked("Refresh0", PelderTiming::RefreshRates().size());
    QJsonObject registers;
    // The values are those the controller holds; no register is read from the board for the dump.
    if (m_controller) {
        const int16_t count = m_controller->GetI2CRegisterCount();
        for (int16_t i = 0; i < count; ++i) {
            auto reg = m_controller->GetI2CRegister(i);
            if (reg) registers[Q(reg->Name())] = reg->value();
        }
    }
    o["registers"] = registers;
    return o;
}

} // namespace tdl
