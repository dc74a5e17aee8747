/*
 * Turns menu clicks and controller events into product, link and data-file changes in the register
 * view. A product click asks about unsaved values, has the controller load the product, then sets
 * up its link, fields and data-file version. The event handlers refill the rows, move the
 * product's check mark and set the current file path. That path and the modified flag held by the
 * register operations decide together where Save writes and whether the save question appears. The
 * check marks are state too: a link or product item already checked is not selected again.
 */
#include "views/advanced/AdvancedCommands.h"

#include "preferences/DataFileFolder.h"
#include "views/advanced/IAdvancedViewHost.h"
#include "views/advanced/RegisterOperations.h"
#include "views/SaveQuestion.h"
#include "views/controls/RegisterDisplay.h"

#include "error/ProgramError.h"
#include "model/Globals.h"
#include "model/IConfigController.h"
#include "model/TindrelData.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"
#include "xml/XmlElement.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tdl {

namespace {

// Matches anywhere in the text, case-sensitively. "Tarn-HD15" is not found in "Tarnex-HD15", which
// is why SetupProductLink tests both names.
bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Why a data file was refused, as the wizards' check tells it: the system's
// reason for a file that cannot be read, the parser's for one that is not
// XML, else what the load raised.
std::string RefusalReason(const std::string& path, const std::string& raised) {
    {
        // The inner block closes the probe before the parser opens the same path.
        std::ifstream probe(path, std::ios::binary);
        // errno has to be read straight after the failed open, before another library call can
        // overwrite it.
        if (!probe) return std::strerror(errno);
    }
    // The file is parsed a second time only to get the parser's own error text; if it parses now,
    // the refusal had another cause and the raised text is returned.
    plat::XmlElement root = plat::XmlElement::Create();
    if (!root.LoadXmlFile(path)) return root.LastErrorText();
    return raised;
}

// A checkable menu item flips its own check mark when chosen; the commands
// decide the mark themselves, so the flip is taken back first.
void UndoAutoCheck(QAction* item) {
    // setChecked emits toggled but not triggered, so taking the flip back does not run the command
    // again. A click on a checked item thus reaches the handler still checked, and
    // CommLinkMenuClick can return early.
    if (item->isCheckable()) item->setChecked(!item->isChecked());
}

} // namespace

// The host and the register operations are held by reference and must outlive this object. The
// controls struct is copied, but its pointers still refer to the window's own widgets and actions.
AdvancedCommands::AdvancedCommands(IAdvancedViewHost& host, const AdvancedViewControls& controls,
                                   RegisterOperations& ops, QObject* parent)
    : QObject(parent), host_(host), c_(controls), ops_(ops) {
    // Passing this as the context object ends the connection when this object is destroyed, so the
    // captured pointer is not used afterwards.
    connect(c_.Open, &QAction::triggered, this, [this] { Guard([this] { OpenCommand(); }); });
    connect(c_.Save, &QAction::triggered, this, [this] { Guard([this] { SaveCommand(); }); });
    connect(c_.SaveAs, &QAction::triggered, this, [this] { Guard([this] { SaveAsCommand(); }); });
    connect(c_.Quit, &QAction::triggered, this, [this] { Guard([this] { QuitCommand(); }); });
    connect(c_.AutoConnect, &QAction::triggered, this, [this] {
        // The reference writes straight into the host's preference. The check mark is then set
        // from the flag, whatever Qt's own flip left, so menu and preference agree.
        bool& flag = host_.AutoConnectPreference();
        flag = !flag;
        c_.AutoConnect->setChecked(flag);
    });
    connect(c_.AutoLoadFileOpen, &QAction::triggered, this, [this] {
        bool& flag = host_.AutoLoadFileOpenPreference();
        flag = !flag;
        c_.AutoLoadFileOpen->setChecked(flag);
    });
    connect(c_.SerialPortSettings, &QAction::triggered, this, [this] { Guard([this] { host_.ShowSerialSettings(); }); });
    connect(c_.VersionDlg, &QAction::triggered, this, [this] { Guard([this] { host_.ShowVersionDlg(); }); });
    // Called with the present item count, ResizeArray adds and deletes nothing here; it only
    // connects the items already in the menu.
    ResizeArray(c_.Product, kProductMenuName, Items(c_.Product, kProductMenuName).size(),
                &AdvancedCommands::ProductMenuClick);
    ResizeArray(c_.Communication, kCommLinkMenuName, Items(c_.Communication, kCommLinkMenuName).size(),
                &AdvancedCommands::CommLinkMenuClick);
}

// The ProgramError handler stands first so that its Description() is shown rather than the general
// what(). Calls may nest: an inner Guard shows the error and the outer body carries on, so a
// result set inside the body needs a cautious starting value, as in AskSaveBeforeClosing.
void AdvancedCommands::Guard(const std::function<void()>& body) {
    try {
        body();
    } catch (const plat::ProgramError& e) {
        plat::Ui().Message(e.Description());
    } catch (const std::exception& e) {
        plat::Ui().Message(e.what());
    }
}

void AdvancedCommands::LayoutStatusBar(QMainWindow& window, const AdvancedViewControls& c) {
    QStatusBar* bar = window.statusBar();
    c.StatusMessage->setText({});
    // Integer division makes 400 / 15 equal 26, so a window 800 wide gives 400 - 26 = 374. The
    // lower bound of 0 keeps a very narrow window from asking for a negative width.
    c.StatusMessage->setMinimumWidth(std::max(0, window.width() / 2 - 400 / 15));
    bar->addWidget(c.StatusMessage);
    bar->addWidget(c.TXT_ChannelLabel);
    bar->addWidget(c.TXT_ChannelNum);
    // Permanent widgets sit at the right end of the bar and are not covered by temporary status
    // messages; the stretch of 1 lets the progress bar take the spare width.
    bar->addPermanentWidget(c.ProgressBar1, 1);
    c.ProgressBar1->hide();
}

// Items of one array share an object name and are returned in menu order, so the position in the
// result is the index the click handlers receive.
std::vector<QAction*> AdvancedCommands::Items(QMenu* menu, const QString& name) {
    std::vector<QAction*> items;
    for (QAction* a : menu->actions())
        if (a->objectName() == name) items.push_back(a);
    return items;
}

std::vector<QAction*> AdvancedCommands::ProductItems() const { return Items(c_.Product, kProductMenuName); }
std::vector<QAction*> AdvancedCommands::CommLinkItems() const { return Items(c_.Communication, kCommLinkMenuName); }

// With one item present and a count of 3, the first loop deletes nothing, item 0 is connected
// afresh, and items 1 and 2 are added. With three present and a count of 0, items 2 and 1 are
// deleted and item 0 stays. Removing only from the end keeps the remaining indexes unchanged.
void AdvancedCommands::ResizeArray(QMenu* menu, const QString& name, std::size_t count,
                                   void (AdvancedCommands::*click)(int)) {
    std::vector<QAction*> items = Items(menu, name);
    // The design item always stays, as a control array keeps its member 0.
    const std::size_t keep = std::max<std::size_t>(count, 1);
    while (items.size() > keep) {
        delete items.back();
        items.pop_back();
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        // Drops the connection from an earlier call; without this, one click would run the handler
        // once for each resize.
        item->disconnect(this);
        item->setVisible(true);
        const int index = static_cast<int>(i);
        // The index is captured by value, since the loop variable is gone by the time the item is
        // clicked.
        connect(item, &QAction::triggered, this, [this, item, index, click] {
            UndoAutoCheck(item);
            Guard([&] { (this->*click)(index); });
        });
    }
    while (items.size() < count) {
        QAction* item = menu->addAction(QString());
        item->setObjectName(name);
        item->setCheckable(true);
        const int index = static_cast<int>(items.size());
        connect(item, &QAction::triggered, this, [this, item, index, click] {
            UndoAutoCheck(item);
            Guard([&] { (this->*click)(index); });
        });
        items.push_back(item);
    }
}

// Controller events.

void AdvancedCommands::DeviceNamesChanged(const std::vector<std::string>& productNames) {
    Guard([&] {
        // An empty list still leaves one item, which keeps its former text because the loop below
        // has no name to give it.
        ResizeArray(c_.Product, kProductMenuName, productNames.size(), &AdvancedCommands::ProductMenuClick);
        std::vector<QAction*> items = ProductItems();
        for (std::size_t i = 0; i < productNames.size() && i < items.size(); ++i)
            items[i]->setText(QString::fromStdString(productNames[i]));
    });
}

// The event's arguments are ignored; the product is read from the controller instead.
void AdvancedCommands::CurrentProductChanged(int32_t&, int32_t&, std::string&) {
    Guard([&] {
        IConfigController* controller = host_.Controller();
        if (!controller) return;
        ops_.FillRegisterDisplay();
        SelectProductMenuItem(controller->deviceName());
        // The values shown are the new product's: no data file holds them.
        dataFileName_.clear();
        // With the path cleared, the next Save goes to Save As instead of overwriting the former
        // product's file.
        host_.SetCaption("Tindrel");
        // Only this exact product name presets the two fields; for other products they keep what
        // they hold.
        if (controller->deviceName() == "Tarnex-HD15") {
            c_.TXT_KynetID->setText("0x333");
            c_.TXT_ChannelNum->setText("1");
        }
        // Reading comes after the rows were filled for the new product, so the values have their
        // rows to go to.
        if (host_.AutoConnectPreference()) ops_.ReadAllRegisters();
        ops_.SetCommandsEnabled(true);
    });
}

void AdvancedCommands::DataFileOpened(const std::string& path, const std::string&) {
    Guard([&] {
        IConfigController* controller = host_.Controller();
        if (!controller) return;
        // From here on Save writes to this path without asking for a name.
        dataFileName_ = path;
        ops_.FillRegisterDisplay();
        SelectProductMenuItem(controller->deviceName());
        host_.SetCaption(std::string("Tindrel") + "-" + "Advanced View" + "-" + path);
        // Every opened file is applied, whichever view opened it. A wizard
        // that writes a file to the board itself turns the preference off
        // while it loads the file, so that it reaches the board once.
        if (host_.AutoLoadFileOpenPreference()) ops_.WriteAllRegisters();
        ops_.SetCommandsEnabled(true);
    });
}

// Product and link.

void AdvancedCommands::ProductMenuClick(int index) {
    // The index is checked against the menu as it is now. Choosing the current product ends here,
    // with no save question and no reload.
    IConfigController* controller = host_.Controller();
    std::vector<QAction*> items = ProductItems();
    if (!controller || index < 0 || index >= static_cast<int>(items.size())) return;
    const std::string caption = items[static_cast<std::size_t>(index)]->text().toStdString();
    if (caption == controller->deviceName()) return;
    // The other product's registers replace the values shown.
    if (!AskSaveBeforeClosing()) return;
    try {
        host_.DisplayStatusMessage({});
        // A refused product hides the rows, and they stay hidden until a later choice loads. The
        // error raised here is caught at the end of this same method, so the link, fields and
        // version steps are skipped.
        if (!controller->InitDevice(caption)) {
            c_.RegisterDisplay1->hide();
            throw plat::ProgramError(101, "AdvancedForm::ProductMenu_Click",
                                     "Invalid XML file.  Product " + caption + " not found.");
        }
        c_.RegisterDisplay1->show();
        ops_.FitWindowToRows();
        SetupProductLink(caption);
        ShowKynetFields(caption);
        SetProductDataVersion(caption);
    } catch (const plat::ProgramError& e) {
        plat::Ui().Message(e.Description());
    } catch (const std::exception& e) {
        plat::Ui().Message(e.what());
    }
}

// A product that matches no name leaves the link empty, so the selected link stays as it is, but
// the device change, the serial item and the link menu are still handled. The link is selected
// before BuildCommLinkMenu, which looks at the host's device.
void AdvancedCommands::SetupProductLink(const std::string& product) {
    std::string link;
    bool serial = false;
    if (Contains(product, "Pelder") || Contains(product, "Lorvet")) {
        link = "USB-HID Device";
    } else if (Contains(product, "Wirelyn") || Contains(product, "Tarn-HD15") || Contains(product, "Tarnex-HD15")) {
        link = "SerialKynet";
        serial = true;
    }
    if (!link.empty()) host_.SelectCommLink(link);
    ops_.DeviceChanged();
    ShowSerialSettingsMenu(serial);
    BuildCommLinkMenu(product);
}

void AdvancedCommands::ShowSerialSettingsMenu(bool flag) {
    c_.SerialPortSettings->setVisible(flag);
    c_.SerialPortSettings->setEnabled(flag);
}

void AdvancedCommands::ShowKynetFields(const std::string& product) {
    // The test is for exclusion: a product unknown to SetupProductLink still shows the channel and
    // ID fields.
    const bool show = !(Contains(product, "Pelder") || Contains(product, "Lorvet"));
    for (QWidget* w : std::initializer_list<QWidget*>{c_.TXT_ChannelNum, c_.TXT_KynetID, c_.TXT_ChannelLabel, c_.LBL_KynetID})
        w->setVisible(show);
}

// The whole name must match here, unlike the substring tests above, so a longer name that merely
// contains "Pelder" gets the final 2.4.0.
std::string AdvancedCommands::DataFileVersionFor(const std::string& product) {
    if (product == "Pelder" || product == "Lorvet") return "2.0.0";
    if (product == "Wirelyn") return "2.4.0";
    if (product == "Tarn-HD15") return "2.4.10";
    return "2.4.0";
}

void AdvancedCommands::SetProductDataVersion(const std::string& product) {
    MinimumDataFileVersion(DataFileVersionFor(product));
}

void AdvancedCommands::SelectProductMenuItem(const std::string& product) {
    IConfigController* controller = host_.Controller();
    if (!controller) return;
    // The item is looked up by the controller's device name; the argument only chooses the links
    // for the Communication menu.
    const QString name = QString::fromStdString(controller->deviceName());
    QAction* found = nullptr;
    std::vector<QAction*> items = ProductItems();
    for (QAction* item : items)
        if (item->text() == name) {
            found = item;
            break;
        }
    // An item already checked also means the link menu is left alone, so a repeated event does not
    // rebuild it.
    if (!found || found->isChecked()) return;
    for (QAction* item : items) item->setChecked(false);
    found->setChecked(true);
    BuildCommLinkMenu(product);
}

void AdvancedCommands::BuildCommLinkMenu(const std::string& product) {
    std::shared_ptr<IDevice> device = host_.Device();
    IConfigController* controller = host_.Controller();
    if (device && device->DeviceType() == "Demo device") {
        // ResizeArray never removes the first item, so front() has an item to return.
        QAction* first = CommLinkItems().front();
        first->setText("Demo device");
        first->setChecked(true);
        return;
    }
    if (!controller) return;
    const std::vector<std::string> links = controller->GetCommLinkNames(product, "CVSignalProcessing");
    std::vector<QAction*> items = CommLinkItems();
    // When the menu already lists the same links in the same order, it is kept with its check
    // mark, and the operator is not asked to choose again.
    if (items.size() == links.size()) {
        bool same = true;
        for (std::size_t i = 0; i < links.size(); ++i) same = same && items[i]->text().toStdString() == links[i];
        if (same) return;
    }
    ResizeArray(c_.Communication, kCommLinkMenuName, links.size(), &AdvancedCommands::CommLinkMenuClick);
    items = CommLinkItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->setText(i < links.size() ? QString::fromStdString(links[i]) : QString());
        items[i]->setChecked(false);
    }
    // A single link is selected at once. The marks were cleared just above, as CommLinkMenuClick
    // would otherwise return early for a checked item.
    if (links.size() == 1)
        CommLinkMenuClick(0);
    else
        plat::Ui().Message(product + " supports multiple communication links.  Select one on the Communication menu to connect.");
}

void AdvancedCommands::CommLinkMenuClick(int index) {
    std::vector<QAction*> items = CommLinkItems();
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    QAction* item = items[static_cast<std::size_t>(index)];
    if (item->isChecked()) return;
    // The menu has no exclusive action group, so the other marks are cleared by hand to keep one
    // link checked.
    for (QAction* other : items) other->setChecked(false);
    item->setChecked(true);
    host_.SelectCommLink(item->text().toStdString());
    ops_.DeviceChanged();
}

// Data files.

bool AdvancedCommands::IsReservedDataFile(const std::string& path) {
    // Despite the name, true means the path may be used; false means it was refused and the
    // operator has been told. Callers go on only with true.
    if (host_.TestForApplicationReservedFilepath(path)) return true;
    plat::Ui().Message(path + " is a reserved complete filename. Please select another file.", plat::MsgButtons::OK,
                       "Reserved File Selected");
    return false;
}

void AdvancedCommands::OpenCommand() {
    // The opened file replaces the values shown.
    if (!AskSaveBeforeClosing()) return;
    // Real-time update goes off before the dialog opens, and nothing here turns it on again, even
    // if the dialog is cancelled.
    c_.CHK_RealTime->setChecked(false);
    plat::FileDialogRequest request;
    request.defaultExtension = "xml";
    request.filter = "XML (*.xml)|*.xml|All (*.*)|*.*";
    request.initialFolder = DataFileFolder::Offered();
    const std::optional<std::string> name = plat::Ui().OpenFile(request);
    if (!name || name->empty() || !IsReservedDataFile(*name)) return;
    DataFileFolder::Remember(*name);
    IConfigController* controller = host_.Controller();
    if (!controller) return;
    try {
        // The busy cursor lives inside the try block, so when the load raises, it is destroyed
        // before the catch shows its message.
        plat::BusyCursor busy;
        const bool opened = controller->InitDeviceFromFile(*name);
        if (!opened) plat::Ui().Message("Unable to open file " + *name + ". See TindrelError.log for details");
    } catch (const std::exception& e) {
        // The fixed text, then why, as the wizards tell it; logged once, as shown.
        const auto* error = dynamic_cast<const plat::ProgramError*>(&e);
        const std::string text = "Unable to open " + *name + ". Please try again with a different name.\n\n" +
                                 RefusalReason(*name, error ? error->Description() : std::string(e.what()));
        // A failure to write the log is swallowed so that the operator still gets the message
        // below.
        try {
            LogError(text, error ? error->Number() : 0, error ? error->Source() : "AdvancedForm::OpenCommand");
        } catch (...) {
        }
        plat::Ui().Message(text);
    }
}

void AdvancedCommands::SaveCommand() {
    if (dataFileName_.empty()) {
        SaveAsCommand();
        return;
    }
    // With a file name known and nothing modified, nothing is written.
    if (ops_.Modified()) SaveDataFile(dataFileName_);
}

void AdvancedCommands::SaveAsCommand() {
    plat::FileDialogRequest request;
    request.defaultExtension = "xml";
    request.filter = "XML (*.xml)|*.xml|All (*.*)|*.*";
    request.initialFolder = DataFileFolder::Offered();
    const std::optional<std::string> name = plat::Ui().SaveFile(request);
    if (!name || name->empty() || !IsReservedDataFile(*name)) return;
    DataFileFolder::Remember(*name);
    // The new path becomes current before the write, because the error text in SaveDataFile names
    // dataFileName_.
    dataFileName_ = *name;
    // Marking the values modified first means a failed save leaves them marked; only a successful
    // write clears the flag. AskSaveBeforeClosing depends on this.
    ops_.Modified(true);
    try {
        SaveDataFile(*name);
    } catch (const std::exception&) {
        plat::Ui().Message("Failed to save " + dataFileName_ + ".");
    }
}

bool AdvancedCommands::SaveDataFile(const std::string& path) {
    IConfigController* controller = host_.Controller();
    TindrelData* initFile = host_.InitFile();
    std::string reason;
    TindrelData file;
    try {
        // Built in memory, then written once; a large product takes a while.
        plat::BusyCursor busy;
        // The chain stops at the first step that fails, so SaveFile runs only when the file was
        // set up, the product added and the values written into it.
        if (controller && initFile && file.InitToWrite(*initFile, path) &&
            file.AddProduct(*initFile, controller->deviceName()) && file.WriteSimpleData(*controller) &&
            file.SaveFile()) {
            ops_.Modified(false);
            return true;
        }
        // A write that failed without raising left its reason with the file.
        reason = file.LastErrorText();
    } catch (const plat::ProgramError& e) {
        reason = e.Description();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    // Logging errors are ignored here so that the status line and the message still appear.
    try { LogError("Error while saving file " + path + ". " + reason, 0, "AdvancedForm::SaveDataFile"); } catch (...) {}
    const std::string text = "Error while saving file " + dataFileName_ + ". " + reason;
    host_.DisplayStatusMessage(text);
    plat::Ui().Message(text);
    return false;
}

void AdvancedCommands::QuitCommand() {
    if (AskSaveBeforeClosing()) host_.EndProgram(0);
}

bool AdvancedCommands::AskSaveBeforeClosing() {
    // Starts as false so that an error raised by the question or the save, which Guard shows,
    // keeps the values.
    bool mayGo = false;
    Guard([&] {
        mayGo = SaveQuestion::MayDiscard(ops_.Modified(), SaveQuestion::Text(dataFileName_),
                                         plat::MsgButtons::YesNoCancel, [this] {
                                             SaveAsCommand();
                                             // SaveAsCommand returns nothing, so the modified flag
                                             // tells the outcome: a cancelled dialog, a refused
                                             // path or a failed write leaves it set, and the
                                             // values stay.
                                             return !ops_.Modified();
                                         });
    });
    return mayGo;
}

} // namespace tdl
