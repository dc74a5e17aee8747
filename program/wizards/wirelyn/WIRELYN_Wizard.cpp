/*
 * Runs the setup window for a Wirelyn or Tarn-HD15 board: it connects to an enclosure, shows its
 * connectors as a tree, and edits, copies, loads and saves register values per connector. Init
 * comes first, because SetCurrentProduct fills the enclosure that Init creates and then has
 * BuildTree draw it. A click on a leaf puts its number in m_connector, from which Address finds
 * the place of a register on the board. checking_ mutes the tree's change handler while code
 * alters check boxes. Opening a file inspects it first and then writes, and errors are handled
 * differently in each phase.
 */
#include "WIRELYN_Wizard.h"

#include "frame/DataFileCheck.h"
#include "frame/DocumentWizardHost.h"
#include "frame/ElementValueText.h"
#include "shell/SerialDialogs.h"

#include "error/ProgramError.h"
#include "model/ConnectorAddress.h"
#include "model/Globals.h"
#include "model/RuntimeError.h"
#include "model/Tarn_HD15.h"
#include "model/WirelynIOBoard.h"
#include "shell/AppState.h"
#include "text/TextCase.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

#include <QAction>
#include <QLabel>
#include <QTextEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

namespace tdl {

namespace {

// Said when a command needs a connector and none is selected.
constexpr const char* kSelectConnector = "Select a leaf of the navigation tree";
constexpr const char* kPulseWidthElement = "Horizontal Pulse Width";
constexpr const char* kPulseWidthRegister = "HS_Out_Width";

// Writes upper-case digits without a prefix or padding; the callers put 0x in front. The cast
// shows a negative number by its bit pattern, so 255 gives FF and -1 gives FFFFFFFF.
std::string Hex(int32_t value) {
    std::ostringstream s;
    s << std::uppercase << std::hex << static_cast<uint32_t>(value);
    return s.str();
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

const std::vector<WizardMenu> kMenus = {
    {"File", "&File", ""},          {"Edit", "&Edit", ""},
    {"Options", "&Options", ""},    {"Selected", "&Copy to Selected", "Options"},
    {"View", "&View", ""},          {"Help", "&Help", ""},
};

} // namespace

// The second field of an item is the key that the constructor passes to Item, so renaming one
// means changing both places.
std::vector<WizardMenuItem> WIRELYN_Wizard::MenuItems() {
    // The pulse-width items are hidden; their hot keys work all the same.
    WizardMenuItem decrease{"Options", "DecreaseHSyncPulseWidth", "DecreaseHSyncPulseWidth", "Ctrl+F7",
                            [this] { DecreaseHSyncPulseWidth_Click(); }};
    decrease.visible = false;
    WizardMenuItem increase{"Options", "IncreaseHSyncPulseWidth", "IncreaseHSyncPulseWidth", "Ctrl+F6",
                            [this] { IncreaseHSyncPulseWidth_Click(); }};
    increase.visible = false;
    WizardMenuItem multiple{"Options", "SelectMultiChannels", "Enable &Multiple Selection", "Ctrl+M",
                            [this] { SelectMultiChannels_Click(); }};
    multiple.checkable = true;
    return WithViewAndHelpItems({
        {"File", "Open", "&Open", "Ctrl+O", [this] { Open_Click(); }},
        {"File", "Save", "&Save", "Ctrl+S", [this] { Save_Click(); }},
        {"File", "SaveAs", "Save &As", "Ctrl+A", [this] { SaveAs_Click(); }},
        {"File", "Quit", "&Quit", "Ctrl+Q", [this] { Quit_Click(); }},
        {"Edit", "Undo", "&Undo last change", "Ctrl+Z", [this] { Undo_Click(); }},
        multiple,
        {"Selected", "LoadAllConfigElements", "Current &Profile", "", [this] { LoadAllConfigElements_Click(); }},
        {"Options", "SyncToFlash", "&Save to System", "", [this] { SyncToFlash_Click(); }},
        {"Options", "RestoreFlash", "&Restore Current System Settings", "", [this] { RestoreFlash_Click(); }},
        {"Options", "SerialPortSettings", "Serial &Port Settings", "", [this] { SerialPortSettings_Click(); }},
        {"Options", "Enable_DisableCOM", "&Enable COM x", "", [this] { Enable_DisableCOM_Click(); }},
        decrease,
        increase,
        {"Options", "StartLogging", "Start &Logging", "", [this] { StartLogging_Click(); }},
    }, "F1");
}

WIRELYN_Wizard::WIRELYN_Wizard(QWidget* parent) : SerialWizardFrame(kFormName, kCaption, parent) {
    // The menus and items have to be built before the lookups by name below can find them.
    BuildMenus(kMenus, MenuItems());
    Selected = Menu("Selected");
    SelectMultiChannels = Item("SelectMultiChannels");
    LoadAllConfigElements = Item("LoadAllConfigElements");
    BindSerialItems();
    // A cancelled serial-settings dialog keeps its dialog and changes nothing.
    keepSettingsDialogOnCancel_ = true;
    commFailureHelpTip_ = "CommunicationFailure_SerialKynet.rtf";
    undoMoveWritesAgain_ = true;
    refreshIsOwnMove_ = true;
    DecreaseHSyncPulseWidth = Item("DecreaseHSyncPulseWidth");
    IncreaseHSyncPulseWidth = Item("IncreaseHSyncPulseWidth");
    AddPingTimer();
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node, int) { NodeClick(node); });
    // Qt emits itemChanged for changes made by code as well as by the user. The test of checking_
    // keeps the updates that NodeCheck and SelectMultiChannels_Click make themselves from running
    // NodeCheck again for each node.
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
        if (!checking_) Guarded([this, node] { NodeCheck(node); });
    });
    Selected->setEnabled(false);
}

// An unknown class name gives null, which Init stores as it is. Code that needs the product's
// name, such as SaveToSystem, tests for null and uses an empty name instead.
std::shared_ptr<IProduct> WIRELYN_Wizard::CreateProduct(const std::string& productClass) {
    if (productClass == "WirelynIOBoard") return std::make_shared<WirelynIOBoard>();
    if (productClass == "Tarn_HD15" || productClass == "Tarn_HD15IOBoard") return std::make_shared<Tarn_HD15>();
    return nullptr;
}

// --- life cycle -----------------------------------------------------------

bool WIRELYN_Wizard::Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                          Document& document, const std::string& productClass) {
    return Init(std::move(controller), std::move(device), std::make_shared<DocumentWizardHost>(document),
                CreateProduct(productClass));
}

// Puts the window back to a known start: multiple selection off, copy menu disabled, and a new
// Enclosure without data that SetCurrentProduct later fills. The serial items are set after
// BindSerialWizard because they depend on ehSerialKynet, and they are disabled when it is null.
bool WIRELYN_Wizard::Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                          std::shared_ptr<IWizardHost> host, std::shared_ptr<IProduct> product) {
    m_loadedRegisterFile = false;
    BindSerialWizard(std::move(controller), std::move(device), std::move(host));
    multiSelect_ = false;
    SelectMultiChannels->setChecked(false);
    Selected->setEnabled(false);
    const bool serial = ehSerialKynet != nullptr;
    Enable_DisableCOM->setEnabled(serial);
    SerialPortSettings->setEnabled(serial);
    if (serial) SetComCaption(plat::ContainsNoCase(Enable_DisableCOM->text().toStdString(), "&Disable COM"));

    m_product = std::move(product);
    m_enclosure = std::make_unique<Enclosure>();
    return ShowLinkState();
}

// Connects for the named product and fills the tree. A name outside the three known ones clears
// m_productName, which leads BuildTree to leave the tree empty; on the demo device such a name
// stops the program with code 9 instead.
void WIRELYN_Wizard::SetCurrentProduct(const std::string& productName) {
    if (productName == "Tarn-HD15" || productName == "Wirelyn" || productName == "Gristan-Optical")
        m_productName = productName;
    else
        m_productName.clear();

    if (deviceType_ == "Demo device") {
        if (productName == "Tarn-HD15") {
            demoBrowse_.AddDeviceName("SorvikTarn videoCage (0x1234)");
            demoBrowse_.AddDeviceName("SorvikTarn cage1 (0xc234)");
        } else if (productName == "Wirelyn") {
            demoBrowse_.AddDeviceName("Gristan videoCage (0x32C3)");
            demoBrowse_.AddDeviceName("Gristan cage1 (0x1234)");
        } else if (productName == "Gristan-Optical") {
            demoBrowse_.AddDeviceName("Gristan videoCage(0x32C3)");
            demoBrowse_.AddDeviceName("Gristan cage1 (0x1234)");
        } else {
            plat::Ui().Message("Demo mode is not supported for " + productName);
            EndProgram(9);
        }
    }

    // ConnectAndDiscover returns false only when the operator cancelled without picking an
    // enclosure; a failed connection to a picked one ends the program inside it. Retry starts the
    // whole search again, and any other answer ends the program with code 7.
    while (!ConnectAndDiscover(*m_enclosure)) {
        const plat::MsgAnswer answer = AskCommunicationRetry("Unable to establish communication on " + deviceType_);
        if (answer != plat::MsgAnswer::Retry) EndProgram(7);
    }
    BuildTree(m_productName);
}

void WIRELYN_Wizard::CommFailure(const std::string& /*message*/) {
    ShowCommFailure();
    if (m_device) m_device->Disconnect();
}

QPixmap WIRELYN_Wizard::GetProductPicture(const std::string& name) {
    const char* splash = name == "Wirelyn" ? "WIRELYN_splash.jpg" : name == "Tarn-HD15" ? "Tarn_HD15_splash.jpg" : nullptr;
    if (!splash) return WizardFrame::GetProductPicture(name);
    if (!AllElementsHaveImages()) return {};
    return QPixmap(Q(ImagePath(splash)));
}

// The serial link is released before the device. An error while disconnecting is swallowed so that
// the pointer is still reset, and a second call finds no device and leaves that part out.
void WIRELYN_Wizard::ReleaseDevice() {
    ReleaseSerialLink();
    if (m_device) {
        try {
            m_device->Disconnect();
        } catch (...) {
        }
        m_device.reset();
    }
}

void WIRELYN_Wizard::AdvancedViewOpened() {
    host_->SetKynetID(m_enclosure ? m_enclosure->KynetAddress() : 0);
    host_->SetChannelNum(m_connector);
}

// --- serial link ------------------------------------------------------------

void WIRELYN_Wizard::SerialSettingChanged(const corvane::CVCommMethod& settings) {
    AppState::Instance().serialSettings = settings;
}

// --- connection, discovery and link state -----------------------------------

std::string WIRELYN_Wizard::BrowseForEnclosure() {
    // A real device does its own browsing. On both paths an empty result means that nothing was
    // chosen, and ConnectAndDiscover answers it with the help dialog.
    if (deviceType_ != "Demo device") return m_device->Browse();
    // The demo device offers the demo enclosures in the device chooser.
    const auto& names = demoBrowse_.DeviceNames();
    if (names.empty()) return {};
    const std::optional<std::size_t> picked =
        plat::Ui().PickItem("Select Device", "Select the enclosure to connect to:", names);
    if (!picked || *picked >= names.size()) return {};
    return names[*picked];
}

// Creates the dialog on the first call and reuses it later. The outcome reaches ConnectAndDiscover
// through m_commHelpCancelled rather than a return value: true ends its search loop, and while it
// stays false the loop browses again.
void WIRELYN_Wizard::ShowNoCommHelp() {
    if (!m_commHelpDlg) {
        m_commHelpDlg = SerialDialogs::CreateNoCommHelp();
        if (!m_commHelpDlg) {
            // Without the serial link's dialog the operator can only stop.
            plat::Ui().Message(SerialDialogs::kNotAvailableText);
            m_commHelpCancelled = true;
            return;
        }
        // Changed settings are stored for the program and, if the serial link exists, given to it
        // at once, so the next browse already runs with them.
        m_commHelpDlg->SettingsChanged = [this](const corvane::CVCommMethod& settings) {
            AppState::Instance().serialSettings = settings;
            if (ehSerialKynet) ehSerialKynet->SetCommParameters(AppState::Instance().serialSettings);
        };
        m_commHelpDlg->UserCancelled = [this] { m_commHelpCancelled = true; };
    }
    m_commHelpDlg->InitSettings(AppState::Instance().serialSettings);
    m_commHelpDlg->ShowModal(this);
}

// Finds an enclosure, connects to it and describes its slots in the object passed in. False means
// only that the operator cancelled; failures after a choice end the program with a message. After
// true the enclosure has its node data and slots, from which it supplies the products that
// BuildTree shows.
bool WIRELYN_Wizard::ConnectAndDiscover(Enclosure& enclosure) {
    m_commHelpCancelled = false;
    std::string browse;
    while (browse.empty() && !m_commHelpCancelled) {
        browse = BrowseForEnclosure();
        if (browse.empty()) ShowNoCommHelp();
    }
    if (m_commHelpCancelled && browse.empty()) return false;

    std::vector<int32_t> slotPops;
    int16_t slotCount = 0;
    bool connected = false;
    try {
        corvane::CVNode node;
        if (deviceType_ == "SerialKynet") {
            HoldSerialLink();
            if (ehSerialKynet) {
                ehSerialKynet->CreateNode(browse, node);
                // The node data has to be in the enclosure before VerifyConnection runs, since
                // that method reconnects by KynetAddress if the device has no product ID yet.
                enclosure.SetNodeBasics(node);
                if (m_device->ConnectToPath(browse) && VerifyConnection()) {
                    connected = true;
                    m_controller->pid(m_device->ProductID());
                    ehSerialKynet->GetIOSlotPops(slotPops, slotCount);
                    // An empty answer gets one second try before the program gives up, since
                    // without slots there are no boards to show.
                    if (slotCount == 0) ehSerialKynet->GetIOSlotPops(slotPops, slotCount);
                    if (slotCount == 0) {
                        plat::Ui().Message("Unable to discover slot populations.  Exiting.");
                        EndProgram(7);
                    }
                }
            }
        } else {
            node.name = browse;
            node.description = "demo enclosure";
            const std::string product = m_product ? m_product->Name() : std::string();
            if (product == "Tarn-HD15") {
                node.deviceType = corvane::CVProductType_SorvikD;
            } else if (product == "Wirelyn" || product == "Gristan-Optical") {
                node.deviceType = corvane::CVProductType_Gristan;
            } else {
                EndProgram(9);
            }
            enclosure.SetNodeBasics(node);
            if (m_device->ConnectToPath(browse) && VerifyConnection()) {
                connected = true;
                m_controller->pid(m_device->ProductID());
                // The demo path asks no hardware for its slots: it makes up three, each holding
                // the controller's own board ID.
                slotCount = 3;
                slotPops.assign(3, m_controller->BoardID());
            }
        }
    } catch (...) {
        // Errors of the discovery are not the operator's: the checks below decide.
    }
    // connected is set only after ConnectToPath and VerifyConnection both succeeded, so an
    // exception before that point, a missing serial link or a declined retry all arrive here.
    if (!connected) {
        plat::Ui().Message("Unexpected Failure to connect to " + browse + ". Closing Tindrel.");
        EndProgram(7);
    }
    enclosure.DefineSlotPops(slotPops, slotCount, host_ ? &host_->initFile() : nullptr);
    return true;
}

// Asks until the device answers or the operator declines a retry. Success refreshes the link
// picture and the board version and enables the commands; giving up clears the firmware text, so
// that the version of a lost board does not stay stored.
bool WIRELYN_Wizard::VerifyConnection() {
    // A device without a product ID is first connected by the address the enclosure already knows;
    // with address 0 this step is left out and the loop goes straight to asking.
    if (m_device->ProductID() == 0 && m_enclosure && m_enclosure->KynetAddress() != 0) {
        int32_t id = m_enclosure->KynetAddress();
        int32_t vid = m_controller->vid();
        m_device->connect(id, vid);
    }
    for (;;) {
        const bool answers = DeviceAnswers();
        if (answers) {
            ShowLinkPicture();
            ShowBoardVersion();
            EnableCommands(true);
            return true;
        }
        SetConnectedPicture("brokenlink_on_grey.jpg");
        if (AskCommunicationRetry("Unable to establish communication with " + m_controller->deviceName()) !=
            plat::MsgAnswer::Retry) {
            AppState::Instance().firmwareVersionText.clear();
            return false;
        }
    }
}

// A known address needs only a check of the link. Address 0 means that no enclosure was found yet,
// so the full discovery runs, which may end the program when it fails.
bool WIRELYN_Wizard::ReconnectEnclosure() {
    if (m_enclosure->KynetAddress() != 0) return VerifyConnection();
    return ConnectAndDiscover(*m_enclosure);
}

bool WIRELYN_Wizard::ShowLinkState() {
    if (deviceType_ == "SerialKynet") HoldSerialLink();
    else if (deviceType_ == "Demo device") SetConnectedPicture("demo_on_grey.jpg");
    return true;
}

void WIRELYN_Wizard::EnableCommands(bool enabled) {
    SerialWizardFrame::EnableLinkCommands(enabled);
    Selected->setEnabled(enabled);
    SelectMultiChannels->setEnabled(enabled);
    LoadAllConfigElements->setEnabled(enabled);
}

// --- tree -------------------------------------------------------------------

void WIRELYN_Wizard::BuildTree(const std::string& productName) {
    checking_ = true;
    TreeView1->clear();
    checking_ = false;
    m_selectedNode = nullptr;
    if (productName == "Gristan-Optical") {
        ShowStatusMessage(productName + " not supported in this version");
        return;
    }
    if (productName != "Tarn-HD15" && productName != "Wirelyn") return;

    auto* root = new QTreeWidgetItem(TreeView1, QStringList(Q(m_enclosure->Name())));
    // Setting the key raises itemChanged with checking_ off. NodeCheck ignores it because the node
    // has no children yet; with children already added it would give the whole branch check boxes.
    root->setData(0, kNodeKeyRole, "root");
    const auto* products = m_enclosure->GetProducts();
    if (!products || products->empty()) {
        plat::Ui().Message("No products discovered.  Exiting.");
        EndProgram(7);
    }
    int n = 0;
    for (const auto& keyed : *products) {
        const std::shared_ptr<IProduct>& product = keyed.second;
        ++n;
        auto* board = new QTreeWidgetItem(root, QStringList(Q(product->Name())));
        board->setData(0, kNodeKeyRole, Q("product" + std::to_string(n)));
        const std::vector<int16_t> channels = product->channels();
        // Both the product's count and its channel list limit the leaves, so a count of 4 with 2
        // channels listed gives 2 and the index below stays in range.
        const int16_t count = std::min<int16_t>(product->Count(), static_cast<int16_t>(channels.size()));
        QTreeWidgetItem* first = nullptr;
        auto addConnectors = [&](const std::string& label) {
            for (int16_t i = 0; i < count; ++i) {
                const std::string number = std::to_string(channels[static_cast<std::size_t>(i)]);
                auto* connector = new QTreeWidgetItem(board, QStringList(Q(label + " " + number)));
                // The key has no space, unlike the label: channel 3 shows as Source 3 and is
                // stored as Source3, the text that ConnectorFromNodeText takes apart.
                connector->setData(0, kNodeKeyRole, Q(label + number));
                if (!first) first = connector;
            }
        };
        addConnectors("Source");
        if (product->Direction() == 2) addConnectors("Destination");
        m_savedChecks.assign(NodesInOrder().size(), false);
        TreeView1->expandItem(root);
        if (first) {
            // setCurrentItem does not raise itemClicked, so NodeClick has to be called to set
            // m_connector.
            TreeView1->setCurrentItem(first);
            NodeClick(first);
        }
        UpdateUI(0, "");
    }
}

int16_t WIRELYN_Wizard::ConnectorOfNode(QTreeWidgetItem* node) const {
    return node ? ConnectorFromNodeText(node->data(0, kNodeKeyRole).toString().toStdString()) : -1;
}

// Makes the clicked node the target of later commands. A leaf sets m_connector and has the current
// element selected again for it; a node with children sets -1, which ValueTargetChosen and the
// copy and pulse-width commands then refuse. A standard exception ends here with a log entry and a
// message and does not leave the handler.
void WIRELYN_Wizard::NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    plat::BusyCursor busy;
    try {
        m_controller->SetProgressBar(this);
        Show(true);
        if (node->childCount() > 0) {
            m_connector = -1;
            busy.Restore();
            HideProgressBar();
            UpdateUI(0, "");
            return;
        }
        m_connector = ConnectorOfNode(node);
        if (m_connector >= 1) {
            host_->SetChannelNum(m_connector);
            if (host_->AdvancedViewVisible()) host_->UpdateAllViews(*this, 0, "");
            SelectElement(ListView1->currentItem());
            m_selectedNode = node;
        }
        busy.Restore();
        HideProgressBar();
    } catch (const std::exception& e) {
        busy.Restore();
        try { LogCurrentError(); } catch (...) {}
        const auto* pe = dynamic_cast<const plat::ProgramError*>(&e);
        plat::Ui().Message(pe ? pe->Description() : std::string(e.what()));
    }
}

// Changes each node of the branch, and a change raises itemChanged, so the caller has to hold
// checking_ at true around the call.
void WIRELYN_Wizard::SetSubtreeCheck(QTreeWidgetItem* node, bool checked) {
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < node->childCount(); ++i) SetSubtreeCheck(node->child(i), checked);
}

// A leaf needs nothing more than its own mark. For a board or the root the new state spreads to
// the whole branch, but the parents above are left as they are.
void WIRELYN_Wizard::NodeCheck(QTreeWidgetItem* node) {
    if (!node || node->childCount() == 0) return;
    checking_ = true;
    SetSubtreeCheck(node, node->checkState(0) == Qt::Checked);
    checking_ = false;
}

// Switches the check boxes on or off for the whole tree. Turning them off saves the marks in
// m_savedChecks and turning them on restores these, matched by position in the tree; BuildTree
// resets them because a new tree has other nodes.
void WIRELYN_Wizard::SelectMultiChannels_Click() {
    const std::vector<QTreeWidgetItem*> nodes = NodesInOrder();
    checking_ = true;
    multiSelect_ = !multiSelect_;
    SelectMultiChannels->setChecked(multiSelect_);
    if (multiSelect_) {
        Selected->setEnabled(true);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i]->setFlags(nodes[i]->flags() | Qt::ItemIsUserCheckable);
            const bool saved = i < m_savedChecks.size() && m_savedChecks[i];
            nodes[i]->setCheckState(0, saved ? Qt::Checked : Qt::Unchecked);
        }
    } else {
        Selected->setEnabled(false);
        m_savedChecks.assign(nodes.size(), false);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            m_savedChecks[i] = nodes[i]->data(0, Qt::CheckStateRole).isValid() &&
                               nodes[i]->checkState(0) == Qt::Checked;
            // An empty QVariant removes the box itself, where Qt::Unchecked would leave an empty
            // one standing. LoadAllConfigElements_Click tells nodes with boxes from others by this
            // data.
            nodes[i]->setData(0, Qt::CheckStateRole, QVariant());
            nodes[i]->setFlags(nodes[i]->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    checking_ = false;
}

// --- value editing ----------------------------------------------------------

int32_t WIRELYN_Wizard::LargeChangeFor(int32_t span) {
    // Picks a coarse step from the width of a range by integer division. A span of 100 gives 10,
    // 255 gives 5, 4095 gives 40 and 20000 gives 40. Spans up to 10, zero and negative ones
    // included, give 1, so the step does not become 0.
    if (span <= 10) return 1;
    if (span <= 100) return span / 10;
    if (span <= 1000) return span / 50;
    if (span <= 10000) return span / 100;
    return span / 500;
}

// --- element read and write -------------------------------------------------

int16_t WIRELYN_Wizard::Address(const RegisterObject& reg, int16_t connector) {
    // The place of a register depends on the connector and the enclosure type as well as the
    // register, so an address has to be worked out afresh for each connector.
    return CalculateASPI(connector, &reg, m_enclosure->EnclosureType());
}

bool WIRELYN_Wizard::ValueTargetChosen() {
    if (m_connector != -1) return true;
    ShowStatusMessage(kSelectConnector);
    ShowValueWarning("Select a channel");
    return false;
}

// Turns a node key into a connector number. Source3 drops 6 characters and Destination12 drops 11,
// which leaves 3 and 12; spaces around the number and a sign are accepted. Other words, missing
// digits or other trailing characters give -1, and so do numbers that do not fit 16 bits.
int16_t WIRELYN_Wizard::ConnectorFromNodeText(const std::string& text) {
    std::string rest;
    if (plat::ContainsNoCase(text, "Source")) {
        rest = text.size() > 6 ? text.substr(6) : std::string();
    } else if (plat::ContainsNoCase(text, "Destination")) {
        rest = text.size() > 11 ? text.substr(11) : std::string();
    } else {
        return -1;
    }
    std::size_t i = rest.find_first_not_of(' ');
    if (i == std::string::npos) return -1;
    bool negative = false;
    if (rest[i] == '-' || rest[i] == '+') negative = rest[i++] == '-';
    if (i >= rest.size() || !std::isdigit(static_cast<unsigned char>(rest[i]))) return -1;
    int32_t number = 0;
    for (; i < rest.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) {
            if (rest.find_first_not_of(' ', i) != std::string::npos) return -1;
            break;
        }
        number = number * 10 + (rest[i] - '0');
        // Stopping above 32768 keeps the sum far from overflow while still admitting the digits of
        // -32768; a positive 32768 is refused by the INT16_MAX test after the loop.
        if (number > 32768) return -1;
    }
    if (negative) number = -number;
    if (number > INT16_MAX) return -1;
    return static_cast<int16_t>(number);
}

// --- communication controls and edit commands -------------------------------

void WIRELYN_Wizard::SerialSettingsApplied() { m_controller->InitDevice(m_productName); }

// Moves the width of the selected connector by 10, held between 0 and the register's maximum: with
// a maximum of 255, 250 goes up to 255, and 7 goes down to 0. It works only while the pulse width
// is the selected element; otherwise a message explains why nothing happened.
void WIRELYN_Wizard::ChangeHSyncWidth(bool increase) {
    if (m_connector < 1) {
        plat::Ui().Message(kSelectConnector);
        return;
    }
    const char* verb = increase ? "Increasing the " : "Decreasing the ";
    if (m_elementName != kPulseWidthElement || SelectedElementText() != m_elementName) {
        plat::Ui().Message(std::string(verb) + kPulseWidthElement + " is only available when the " +
                           kPulseWidthElement + " is the selected configuration element");
        return;
    }
    auto reg = m_controller->GetI2CRegisterByName(kPulseWidthRegister);
    if (!reg) throw RuntimeError(kErrObjectNotSet);
    const int32_t v = reg->value();
    int32_t next = 0;
    if (increase) {
        if (v == reg->MaxValue()) {
            plat::Ui().Message("Horizontal Pulse Width is already at its maximum");
            return;
        }
        next = v + 10 >= reg->MaxValue() ? reg->MaxValue() : v + 10;
    } else {
        if (v == 0) {
            plat::Ui().Message("Horizontal Pulse Width is already at its minimum");
            return;
        }
        next = v < 10 ? 0 : v - 10;
    }
    // The register object is set first because WriteValue takes only the device and the address
    // and so sends the value held in the object.
    reg->value(next);
    int16_t address = Address(*reg, m_connector);
    reg->WriteValue(*m_device, address);
    host_->UpdateAllViews(*this, 1, reg->Name());
    // The advanced view is told; this window re-reads its own element too.
    UpdateUI(1, reg->Name());
}

void WIRELYN_Wizard::DecreaseHSyncPulseWidth_Click() { ChangeHSyncWidth(false); }

void WIRELYN_Wizard::IncreaseHSyncPulseWidth_Click() { ChangeHSyncWidth(true); }

// Copies the registers of m_connector to each checked leaf, one target at a time. Each register is
// read from the source into the register object and written from there to the target, so the read
// has to come before its write. The first failed write ends the work on that target only.
void WIRELYN_Wizard::LoadAllConfigElements_Click() {
    // The profile is the selected connector's: without one there is nothing to copy.
    if (m_connector < 1) {
        plat::Ui().Message(kSelectConnector);
        return;
    }
    plat::BusyCursor busy;
    m_controller->SetProgressBar(this);
    HideProgressBar();
    for (QTreeWidgetItem* node : NodesInOrder()) {
        // Nodes without a box are passed over, so nothing is copied while multiple selection is
        // off; boards and the root fall out below, as their keys give -1.
        if (!node->data(0, Qt::CheckStateRole).isValid() || node->checkState(0) != Qt::Checked) continue;
        const int16_t target = ConnectorOfNode(node);
        if (target < 1) continue;
        m_failureCount = 0;
        const int16_t count = m_controller->GetI2CRegisterCount();
        SetRange(count, 0);
        ShowProgressBar(count, 0);
        ShowStatusMessage("Copying profile to connector " + std::to_string(target));
        try {
            for (int16_t i = 0; i < count; ++i) {
                auto reg = m_controller->GetI2CRegister(i);
                int16_t from = Address(*reg, m_connector);
                reg->ReadValue(*m_device, from);
                int16_t to = Address(*reg, target);
                reg->WriteValue(*m_device, to);
                if (m_failureCount > 0) {
                    plat::Ui().Message("error writing register for connector " + std::to_string(target) + " to " +
                                       m_controller->deviceName());
                    m_failureCount = 0;
                    break;
                }
                TickProgress(1);
            }
        } catch (const plat::ProgramError& e) {
            // A connector that cannot be reached does not stop the others.
            plat::Ui().Message("error writing register for connector " + std::to_string(target) + " to " +
                               m_controller->deviceName() + ". " + e.Description());
        }
    }
    HideProgressBar();
    busy.Restore();
    m_modified = true;
}

// --- files and flash --------------------------------------------------------

void WIRELYN_Wizard::OpenFailed(const std::string& path) {
    // Part of the file reached the enclosure or the board: the settings
    // differ from what was saved. The reason is in the error log.
    plat::Ui().Message("Unexpected error opening file " + path);
    HideProgressBar();
    ShowStatusMessage("");
    m_modified = true;
}

// Handles two kinds of file. One without enclosures is a plain register file, loaded through the
// controller and the advanced view. One with an enclosure must hold exactly one, with one product,
// and match the connected enclosure; its values are then written to the connectors register by
// register. A refusal goes through OpenRefused with its reason.
void WIRELYN_Wizard::Open_Click() {
    const std::optional<std::string> chosen = AskOpenName();
    if (!chosen) return;
    const std::string path = *chosen;

    const char* source = "Wirelyn_Wizard::Open_Click";
    plat::BusyCursor busy;
    m_controller->SetProgressBar(this);
    HideProgressBar();
    ShowStatusMessage("Opening file " + path + " ...");
    // Everything up to the controller's load only looks at the file: a
    // refusal there leaves the enclosure, the settings and the board as they were.
    const std::string product = m_controller->deviceName();
    if (const std::string reason = DataFileCheck::Refusal(path, {product}, product); !reason.empty())
        return OpenRefused(path, reason, source);
    // Tells the handlers at the end which report fits: false leads to OpenRefused, true to
    // OpenFailed, because by then the enclosure or the board may have taken values from the file.
    bool changed = false;
    try {
        // The controller loads a data file only for a component it has listed.
        m_controller->GetDeviceNames("Option_Name_All", "");
        auto file = std::make_unique<TindrelData>();
        std::vector<corvane::CVNode> records;
        if (!file->InitToRead(path)) return OpenRefused(path, file->LastErrorText(), source);
        const int16_t enclosures = file->GetAllEnclosures(records);
        if (enclosures == 0) {
            // A plain register file reaches the board through the advanced
            // view, which writes every opened file (the wizard switched its
            // AutoLoad on); its refresh then brings the value to the slider.
            if (!LoadSettingsFromFile(path, true, source)) return;
            m_dataFile = std::move(file);
            m_loadedRegisterFile = true;
            m_modified = false;
            m_dataFilePath.clear();
            SetCaption("Tindrel");
            ShowStatusMessage("");
            return;
        }
        if (enclosures > 1)
            return OpenRefused(path, "the file holds " + std::to_string(enclosures) + " enclosures, one was expected",
                               source);
        std::vector<int32_t> slotPops;
        const int16_t slotCount = file->GetSlotPops(records[0].kynetID, slotPops);
        Enclosure fromFile;
        fromFile.SetNodeBasics(records[0]);
        fromFile.DefineSlotPops(slotPops, slotCount, &host_->initFile());
        if (!CompatableEnclosureConfig(*m_enclosure, fromFile, *file))
            return OpenRefused(path, "the file's enclosure does not match the discovered enclosure", source);
        const auto* fileProducts = fromFile.GetProducts();
        const std::size_t productCount = fileProducts ? fileProducts->size() : 0;
        if (productCount != 1)
            return OpenRefused(path,
                               "the file's enclosure holds " + std::to_string(productCount) +
                                   " products, one was expected",
                               source);
        // The wizard writes this file to every connector itself: the advanced
        // view must not apply it once more when the controller announces it.
        if (!LoadSettingsFromFile(path, false, source)) return;

        changed = true;
        // The former data file is kept until the checks have passed. After the move file is null,
        // so the loop below reads through m_dataFile.
        m_dataFile = std::move(file);
        m_enclosure->SetNodeBasics(records[0]);
        m_enclosure->DefineSlotPops(slotPops, slotCount, &host_->initFile());
        // front() relies on the test above for exactly one product, since m_enclosure was just
        // defined from the same record and slots.
        std::shared_ptr<IProduct> boardProduct = m_enclosure->GetProducts()->front().second;

        const std::vector<int16_t> channels = boardProduct->channels();
        const int16_t count = std::min<int16_t>(boardProduct->Count(), static_cast<int16_t>(channels.size()));
        SetRange(count, 0);
        ShowProgressBar(count, 0);
        for (int16_t c = 0; c < count; ++c) {
            const int16_t connector = channels[static_cast<std::size_t>(c)];
            m_failureCount = 0;
            const int16_t registers = m_controller->GetI2CRegisterCount();
            for (int16_t r = 0; r < registers; ++r) {
                auto reg = m_controller->GetI2CRegister(r);
                int16_t stored = 0;
                if (!m_dataFile->ReadChannelRegisterValue(stored, *m_enclosure, boardProduct->Name(), connector,
                                                          static_cast<int16_t>(boardProduct->Direction()),
                                                          reg->Name()))
                    break;
                reg->value(stored);
                int16_t address = Address(*reg, connector);
                reg->WriteValue(*m_device, address);
                if (m_failureCount > 0) {
                    plat::Ui().Message("error writing register to " + m_controller->deviceName());
                    m_failureCount = 0;
                    break;
                }
            }
            TickProgress(1);
        }
        SelectElement(ListView1->currentItem());
        ShowStatusMessage("Opened file: " + path);
        m_dataFilePath = path;
        host_->UpdateAllViews(*this, 0, "");
        m_modified = false;
        HideProgressBar();
    } catch (const std::exception& e) {
        try { LogCurrentError(); } catch (...) {}
        if (changed) return OpenFailed(path);
        const auto* pe = dynamic_cast<const plat::ProgramError*>(&e);
        OpenRefused(path, pe ? pe->Description() : std::string(e.what()), source);
    } catch (...) {
        try { LogCurrentError(); } catch (...) {}
        if (changed) return OpenFailed(path);
        OpenRefused(path, "Unexpected error", source);
    }
}

// Compares products and then slots in order, so a different count gives false at once. Slots with
// different IDs may still match, if the file describes both boards and they agree in component,
// name and connectors per slot.
bool WIRELYN_Wizard::CompatableEnclosureConfig(Enclosure& discovered, Enclosure& fromFile, TindrelData& file) {
    const auto* a = discovered.GetProducts();
    const auto* b = fromFile.GetProducts();
    const std::size_t countA = a ? a->size() : 0;
    const std::size_t countB = b ? b->size() : 0;
    if (countA != countB) return false;
    for (std::size_t i = 0; i < countA; ++i) {
        IProduct& p = *(*a)[i].second;
        IProduct& q = *(*b)[i].second;
        if (p.FunctionalComponent() != q.FunctionalComponent() && p.Name() != q.Name()) return false;
    }
    std::vector<int32_t> slotsA, slotsB;
    const int16_t nA = discovered.GetSlotPops(slotsA);
    const int16_t nB = fromFile.GetSlotPops(slotsB);
    if (nA != nB) return false;
    for (int16_t s = 0; s < nA; ++s) {
        const int32_t idA = slotsA[static_cast<std::size_t>(s)];
        const int32_t idB = slotsB[static_cast<std::size_t>(s)];
        if (idA == idB) continue;
        std::shared_ptr<IProduct> pa, pb;
        const auto type = static_cast<corvane::CVProductType>(discovered.EnclosureType());
        // The file being opened: the current one stays as it was until the
        // open succeeds, and is none before a first open or save.
        const bool foundA = file.GetProduct(pa, idA, type) && pa;
        const bool foundB = file.GetProduct(pb, idB, type) && pb;
        // An ID the file does not describe cannot be judged, so this is raised as an error, which
        // Open_Click reports as a refusal, and not returned as a mismatch.
        if (!foundA || !foundB)
            throw plat::ProgramError(203, "Wirelyn_Wizard::CompatableEnclosureConfig",
                                     "Unable to find a product for BaordID(s): 0x" + Hex(idA) + " ,0x" + Hex(idB));
        if (pa->FunctionalComponent() != pb->FunctionalComponent() || pa->Name() != pb->Name() ||
            pa->ConnectorsPerSlot() != pb->ConnectorsPerSlot())
            return false;
    }
    return true;
}

// The chain stops at the first step that returns false, so SaveFile runs only when both kinds of
// data were gathered. A ProgramError becomes a message and false; other exceptions go on to the
// caller.
bool WIRELYN_Wizard::SaveToSystem(TindrelData& dataFile) {
    try {
        dataFile.AddProduct(host_->initFile(), m_product ? m_product->Name() : std::string());
        // Built whole in memory, then written once: a failed step leaves
        // the file on disk as it was.
        return dataFile.WriteEnclosureData(*m_enclosure, *m_controller, *m_device, this) &&
               dataFile.WriteSimpleData(*m_controller) && dataFile.SaveFile();
    } catch (const plat::ProgramError& e) {
        plat::Ui().Message(e.Description());
        return false;
    }
}

void WIRELYN_Wizard::SaveDone() {
    // Asked whether or not the file was written: the flash is the boards' own.
    const plat::MsgAnswer answer = plat::Ui().Message(
        "Save settings to hardware (" + m_enclosure->Name() + ")?", plat::MsgButtons::YesNo, "Save to System");
    if (answer == plat::MsgAnswer::Yes) SyncToFlash_Click();
}

// Does nothing without a serial link. Reboot runs only if ResetCache succeeded, and success is
// reported only when both did, so a failure of either gives the same message.
void WIRELYN_Wizard::SyncToFlash_Click() {
    if (!ehSerialKynet) return;
    plat::BusyCursor busy;
    ShowStatusMessage("Syncing current settings to flash...");
    const bool reset = ehSerialKynet->ResetCache();
    const bool rebooted = reset && ehSerialKynet->Reboot();
    if (reset && rebooted) {
        ShowStatusMessage("Flash synced.");
        plat::Ui().Message("Success saving settings.", plat::MsgButtons::OK, m_productName + " Save To System",
                           plat::MsgIcon::Information);
    } else {
        plat::Ui().Message("Failed to sync to flash", plat::MsgButtons::OK, m_productName + " Save to System",
                           plat::MsgIcon::Exclamation);
    }
}

// Reboots without the ResetCache that SyncToFlash_Click does first, which is what sets restoring
// apart from saving here. If the reboot fails, the method stops before SettingsRestored, so the
// window does not announce restored settings.
void WIRELYN_Wizard::RestoreFlash_Click() {
    if (!ehSerialKynet) return;
    plat::BusyCursor busy;
    ShowStatusMessage("Restoring settings from flash...");
    if (!ehSerialKynet->Reboot()) {
        plat::Ui().Message("Failed to sync to flash.  No response after reboot from 0x" + Hex(m_device->ProductID()),
                           plat::MsgButtons::OK, m_productName + " Save to System", plat::MsgIcon::Exclamation);
        return;
    }
    SettingsRestored("Flash settings restored.", m_productName + " Restore Settings");
}

// --- scripted dump ----------------------------------------------------------

QJsonObject WIRELYN_Wizard::DumpState() {
    // Adds this wizard's own state to the frame's dump. Without an enclosure its name is empty and
    // its type 0, so the same keys are present in either case.
    QJsonObject o = DumpFrameState({Open, Save, SaveAs, Quit, Undo, SelectMultiChannels, LoadAllConfigElements,
                                    SyncToFlash, RestoreFlash, SerialPortSettings, Enable_DisableCOM, StartLogging,
                                    AdvancedView},
                                   {File, Edit, Selected});
    o["product"] = Q(m_productName);
    o["connector"] = m_connector;
    o["element"] = Q(m_elementName);
    o["undoValue"] = m_undoValue;
    o["modified"] = Modified();
    o["dataFile"] = Q(m_dataFilePath);
    o["enclosure"] = Q(m_enclosure ? m_enclosure->Name() : std::string());
    o["enclosureType"] = m_enclosure ? m_enclosure->EnclosureType() : 0;
    return o;
}

} // namespace tdl
