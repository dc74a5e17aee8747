/*
 * Supplies the window that the wizards build on: element list, tree, slider, status bar, help
 * panel, menus and the commands for data files. The constructor creates the controls, BuildMenus
 * adds the wizard's commands from tables, and BindWizard fills the list from the controller and
 * attaches device and host. Signals from controls, menu items and the status timer reach their
 * handlers through Guarded, which turns an exception into a logged message box. Saving depends on
 * the current path, the path not yet written, the data file object and the modified flag, which
 * must change together. Closing releases the device once and then informs the application before
 * the other forms are unloaded.
 */
#include "WizardFrame.h"

#include "ElementValueText.h"
#include "rtf/RtfText.h"

#include "error/ProgramError.h"
#include "model/Globals.h"
#include "model/RuntimeError.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"
#include "paths/ContainedPath.h"
#include "preferences/DataFileFolder.h"
#include "shell/AppState.h"
#include "shell/VersionDlg.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"
#include "views/SaveQuestion.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextEdit>
#include <QLayout>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tdl {

namespace {

constexpr int kPingMs = 60000;
// Context numbers handed to the help viewer; they have to match the topics in the help file.
constexpr int32_t kHelpContextHotKeys = 3014;
constexpr int32_t kHelpContextCommFailure = 3002;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Reads in binary, so the bytes reach the RTF reader without line-end translation. A file that
// cannot be opened raises an error; an empty one gives an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw plat::ProgramError(53, "WizardFrame::LoadHelpTip", "File not found");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

WizardFrame::WizardFrame(const std::string& formName, const std::string& caption, QWidget* parent)
    : QMainWindow(parent), formName_(formName), programFolder_(AppPath()) {
    setObjectName(Q(formName));
    setWindowTitle(Q(caption));
    // The controls come before the panels and the timer, whose handlers already use them.
    BuildControls();
    // The panels every wizard has, until Init builds the wizard's own.
    BuildPanels(WizardFrame::StatusPanels());

    // Form load: the status message is cleared every few seconds. The
    // interval is always a real one: a zero interval would fire on every
    // pass of the event loop.
    StatusBarRefreshTimer = new QTimer(this);
    StatusBarRefreshTimer->setObjectName("StatusBarRefreshTimer");
    StatusBarRefreshTimer->setInterval(kStatusRefreshMs);
    // The slot calls through Guarded because an exception must not travel through Qt's event loop.
    connect(StatusBarRefreshTimer, &QTimer::timeout, this, [this] { Guarded([this] { StatusBarRefreshTimer_Timer(); }); });
    StatusBarRefreshTimer->start();
}

WizardFrame::~WizardFrame() {
    // BindWizard subscribed this window to the controller, which may outlive it through other
    // owners of the shared pointer.
    if (auto* controller = dynamic_cast<TindrelController*>(subscribedController_)) controller->Unsubscribe(this);
}

void WizardFrame::BindWizard(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                             std::shared_ptr<IWizardHost> host) {
    m_controller = std::move(controller);
    // The controller must not be null here. Filling the list selects its first row, which emits no
    // click, so the board is not read although the device is attached only further down.
    FillElementList(*m_controller);
    SetUpTree();
    SetUpStatusBar();
    m_updating = false;
    m_device = std::move(device);
    SetHost(std::move(host));
    if (auto* c = dynamic_cast<TindrelController*>(m_controller.get())) {
        c->Subscribe(this);
        // Remembered for the destructor, which ends this same subscription.
        subscribedController_ = c;
    }
    // A new object is not yet set up for writing; WriteCurrentFile does that with the path current
    // at the first save.
    m_dataFile = std::make_unique<TindrelData>();
}

void WizardFrame::DataFileOpened(const std::string& path, const std::string& /*productName*/) {
    m_dataFilePath = path;
    // The file exists with these settings, so the question at closing may offer to save straight
    // back to it.
    unwrittenPath_.clear();
    SetCaption("Tindrel-" + path);
}

void WizardFrame::AddPingTimer() {
    // Kept for its interval only: the ping is never switched on.
    PingTimer = new QTimer(this);
    PingTimer->setObjectName("PingTimer");
    // Set without start(), so the timer has an interval but does not fire.
    PingTimer->setInterval(kPingMs);
}

void WizardFrame::Dispose() {
    // The owner is letting the window go, so a close that still follows must not call back into
    // it.
    onUnload_ = nullptr;
    // Deleted from the event loop and not at once, as Dispose may be called while an event of this
    // very window is still being handled.
    deleteLater();
}

void WizardFrame::BuildControls() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);

    // Most controls are created without a parent; the layouts below take them into the window,
    // which then owns them.
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    ListView1 = new QListWidget;
    ListView1->setObjectName("ListView1");
    Frame1 = new QFrame;
    Frame1->setObjectName("Frame1");
    Frame1->setFrameShape(QFrame::StyledPanel);
    auto* frameGrid = new QGridLayout(Frame1);
    Picture1 = new QLabel;
    Picture1->setObjectName("Picture1");
    Picture1->setMinimumSize(64, 64);
    Description = new QLabel;
    Description->setObjectName("Description");
    Description->setWordWrap(true);
    HScroll1 = new WizardScrollBar;
    HScroll1->setObjectName("HScroll1");
    StatusText = new QLabel;
    StatusText->setObjectName("StatusText");
    StatusText->setAlignment(Qt::AlignCenter);
    // Never narrower than its text: a centred text in a narrower panel loses
    // letters at both ends ("ommunication Failur").
    StatusText->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    HelpPicture = new QLabel;
    HelpPicture->setObjectName("HelpPicture");
    HelpPicture->setMinimumSize(64, 64);
    HelpTipPanel = new QTextEdit;
    HelpTipPanel->setObjectName("HelpTipPanel");
    HelpTipPanel->setReadOnly(true);
    // Tool-tip background, as the system draws tool tips.
    HelpTipPanel->setStyleSheet("QTextEdit#HelpTipPanel { background-color: palette(tooltip-base); }");

    // The picture spans two rows beside the description and the slider, and the value line sits
    // under the slider.
    frameGrid->addWidget(Picture1, 0, 0, 2, 1);
    frameGrid->addWidget(Description, 0, 1);
    frameGrid->addWidget(HScroll1, 1, 1);
    frameGrid->addWidget(StatusText, 2, 1);
    // The tree fills the left side over both rows, list and frame share the middle, and the help
    // picture and tip stand at the right.
    grid->addWidget(TreeView1, 0, 0, 2, 1);
    grid->addWidget(ListView1, 0, 1);
    grid->addWidget(Frame1, 1, 1);
    grid->addWidget(HelpPicture, 0, 2);
    grid->addWidget(HelpTipPanel, 1, 2);
    // Extra width goes to the middle column, where the element list and the slider are.
    grid->setColumnStretch(1, 1);
    setCentralWidget(central);

    ListView1->setViewMode(QListView::IconMode);
    // The same size to which FillElementList scales the pictures.
    ListView1->setIconSize(QSize(32, 32));
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setMovement(QListView::Static);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The text of an item is the element's name, by which the controller is asked for it, so the
    // operator must not be able to edit it.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ListView1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Guarded([this, item] { ListView1_ItemClick(item); }); });
    // The signal comes for moves made by the program as well as by the operator; the handler has
    // to tell them apart.
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int) { Guarded([this] { HScroll1_Change(); }); });

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName("ProgressBar1");
    statusBar()->setObjectName("StatusBar1");
    statusBar()->addPermanentWidget(ProgressBar1, 1);
    // Stays hidden until Show or ShowProgressBar; SetRange alone does not bring it up.
    ProgressBar1->hide();
    resize(760, 520);
}

void WizardFrame::BuildMenus(const std::vector<WizardMenu>& menus, const std::vector<WizardMenuItem>& items) {
    for (const WizardMenu& spec : menus) {
        // A submenu's parent must stand earlier in the table. A parent that is not found gives a
        // menu directly in the menu bar.
        QMenu* parentMenu = spec.parent.empty() ? nullptr : Menu(spec.parent);
        QMenu* menu = parentMenu ? parentMenu->addMenu(Q(spec.caption)) : menuBar()->addMenu(Q(spec.caption));
        menu->setObjectName(Q(spec.name));
        // The action gets its own name, "FileMenu" for the menu "File", so a search for items does
        // not confuse the two.
        menu->menuAction()->setObjectName(Q(spec.name + "Menu"));
    }
    for (const WizardMenuItem& spec : items) {
        QMenu* menu = Menu(spec.menu);
        // An item whose menu is not found still becomes an action of the window, so Item can find
        // it and its shortcut can be kept.
        QAction* item = menu ? menu->addAction(Q(spec.caption)) : new QAction(Q(spec.caption), this);
        item->setObjectName(Q(spec.name));
        // Tells apart several items that share one name; Item looks at this property.
        if (spec.index >= 0) item->setProperty("index", spec.index);
        item->setCheckable(spec.checkable);
        const QKeySequence keys(Q(spec.shortcut));
        if (!keys.isEmpty() && spec.visible) item->setShortcut(keys);
        if (spec.handler) {
            // The connection outlives the table passed in, so it keeps its own copy of the
            // handler.
            std::function<void()> handler = spec.handler;
            connect(item, &QAction::triggered, this, [this, handler] { Guarded(handler); });
        }
        if (!spec.visible) {
            item->setVisible(false);
            // A hidden item's own hot key is switched off with it, and as a
            // second holder of the key it would make the key ambiguous; so the
            // window alone holds the key and runs the item unless it was disabled.
            if (!keys.isEmpty()) {
                // The action itself carries no shortcut in this case; the property keeps the key
                // readable from the item.
                item->setProperty("hotKey", keys);
                auto* hotKey = new QShortcut(keys, this);
                hotKey->setObjectName(Q(spec.name + "HotKey"));
                hotKey->setContext(Qt::WindowShortcut);
                // A hidden item reads as disabled; trigger() still refuses
                // one that the wizard has disabled itself.
                connect(hotKey, &QShortcut::activated, item, &QAction::trigger);
            }
        }
    }
    // Looked up once, after the tables are built. A name the tables lack leaves its pointer null,
    // so code that uses the pointer must know that its wizard has the item.
    File = Menu("File");
    Edit = Menu("Edit");
    Options = Menu("Options");
    View = Menu("View");
    Help = Menu("Help");
    Open = Item("Open");
    Save = Item("Save");
    SaveAs = Item("SaveAs");
    Quit = Item("Quit");
    Undo = Item("Undo");
    AdvancedView = Item("AdvancedView");
    HelpContents = Item("HelpContents");
    HotKeys = Item("HotKeys");
    Version = Item("Version");
    // Nothing to undo at load.
    if (Undo) Undo->setEnabled(false);
}

std::vector<WizardMenuItem> WizardFrame::WithViewAndHelpItems(std::vector<WizardMenuItem> items,
                                                              const std::string& contentsShortcut) {
    // The names have to match the ones BuildMenus looks up, and the tables must contain the menus
    // "View" and "Help".
    items.push_back({"View", "AdvancedView", "&Advanced", "", [this] { AdvancedView_Click(); }});
    items.push_back({"Help", "HelpContents", "&Contents", contentsShortcut, [this] { HelpContents_Click(); }});
    items.push_back({"Help", "HotKeys", "Hot &Keys", "", [this] { HotKeys_Click(); }});
    items.push_back({"Help", "Version", "&Version Info", "", [this] { Version_Click(); }});
    return items;
}

QMenu* WizardFrame::Menu(const std::string& name) const {
    // The search goes through nested menus as well, and the first one of that name is taken.
    for (QMenu* menu : findChildren<QMenu*>(Q(name)))
        if (menu->objectName() == Q(name)) return menu;
    return nullptr;
}

QAction* WizardFrame::Item(const std::string& name, int index) const {
    // Without an index only an item that has no index property matches; with one, the stored
    // number is compared. Item("Open") therefore passes over numbered items of the same name.
    for (QAction* item : findChildren<QAction*>(Q(name)))
        if (index < 0 ? !item->property("index").isValid() : item->property("index").toInt() == index) return item;
    return nullptr;
}

// The boundary between Qt and the handlers: no exception leaves it from the handler itself.
// ProgramError comes first for its Description(), and each log call has its own try block, so a
// log that cannot be written does not suppress the message to the operator.
void WizardFrame::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const plat::ProgramError& e) {
        try { LogCurrentError(); } catch (...) {}
        plat::Ui().Message(e.Description());
    } catch (const std::exception& e) {
        try { LogCurrentError(); } catch (...) {}
        plat::Ui().Message(e.what());
    } catch (...) {
        try { LogCurrentError(); } catch (...) {}
        plat::Ui().Message("Unexpected error");
    }
}

std::string WizardFrame::Caption() const { return windowTitle().toStdString(); }

void WizardFrame::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void WizardFrame::ShowModeless() { show(); }

void WizardFrame::BringUp() {
    show();
    raise();
    activateWindow();
}

void WizardFrame::HideView() { hide(); }

// A close made by the program is not spontaneous, so closeEvent does not ask to save here.
void WizardFrame::Unload() { close(); }

void WizardFrame::changeEvent(QEvent* event) {
    // Each activation lays the element icons out again from the top.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ListView1->doItemsLayout();
    QMainWindow::changeEvent(event);
}

void WizardFrame::closeEvent(QCloseEvent* event) {
    // A second close can arrive while the forms are being unloaded; it is accepted without
    // releasing the device or calling the handler again.
    if (unloaded_) {
        event->accept();
        return;
    }
    // The operator's close box asks to save, and the window stays with its
    // settings unless they may go; a close by the program does not ask.
    if (event->spontaneous()) {
        // Stays false when QueryUnload raises an error, because Guarded swallows it after the
        // message; the window then remains open with its settings.
        bool mayClose = false;
        Guarded([&] { mayClose = QueryUnload(); });
        if (!mayClose) {
            event->ignore();
            return;
        }
    }
    // Guarded, so an error while the device is released is reported but does not stop the window
    // from closing.
    Guarded([this] { ReleaseDevice(); });
    // Set before the calls below, which may close this window again.
    unloaded_ = true;
    event->accept();
    // The application object hears of the unload first: unloading the other
    // forms ends it, and with it its hold on this window.
    if (onUnload_) {
        // Moved to a local first: the handler may call Dispose, which clears onUnload_, and a
        // function object must not be destroyed while it runs.
        const std::function<void()> handler = std::move(onUnload_);
        onUnload_ = nullptr;
        handler();
    }
    // Nothing of this window is touched after this: the window may already
    // be on its way out (Dispose).
    UnloadAllForms(static_cast<const QWidget*>(this));
}

// --- IProgress ----------------------------------------------------------

void WizardFrame::SetRange(int32_t maximum, int32_t minimum) {
    ProgressBar1->setMaximum(maximum);
    ProgressBar1->setMinimum(minimum);
    // The value follows the limits, since QProgressBar ignores a value outside its current range.
    ProgressBar1->setValue(minimum);
}

void WizardFrame::TickProgress(int32_t steps) {
    const int value = ProgressBar1->value();
    // A full bar takes no further steps.
    if (value >= ProgressBar1->maximum()) return;
    // Added in 64 bits so that a large step cannot overflow. At 90 of 100 a step of 25 gives 115,
    // which is cut to 100; passed on unclamped it would be ignored by QProgressBar and the bar
    // would stay at 90.
    const int64_t next = static_cast<int64_t>(value) + steps;
    ProgressBar1->setValue(static_cast<int>(std::min<int64_t>(next, ProgressBar1->maximum())));
}

void WizardFrame::Show(bool visible) { ProgressBar1->setVisible(visible); }

void WizardFrame::ShowProgressBar(int32_t maximum, int32_t minimum) {
    // Unlike SetRange this does not put the bar back to its minimum.
    ProgressBar1->setMaximum(maximum);
    ProgressBar1->setMinimum(minimum);
    ProgressBar1->show();
}

void WizardFrame::HideProgressBar() { ProgressBar1->hide(); }

// --- status display -----------------------------------------------------

QLabel* WizardFrame::StatusPanel(const std::string& key) const {
    for (const auto& [panelKey, panel] : panels_)
        if (panelKey == key) return panel;
    return nullptr;
}

void WizardFrame::SetPanelText(const std::string& key, const std::string& text) {
    // A wizard may do without a panel: text for a missing key is dropped, and PanelText reads it
    // as empty.
    if (QLabel* panel = StatusPanel(key)) panel->setText(Q(text));
}

std::string WizardFrame::PanelText(const std::string& key) const {
    QLabel* panel = StatusPanel(key);
    return panel ? panel->text().toStdString() : std::string();
}

void WizardFrame::ShowStatusMessage(const std::string& text) {
    SetPanelText("Message", text);
    // An empty text only clears the panel and is not reported, so the refresh timer adds nothing
    // to the reported messages.
    if (!text.empty()) plat::Ui().ReportStatus(formName_, text);
}

std::string WizardFrame::StatusMessageText() const { return PanelText("Message"); }

std::string WizardFrame::RangeMessage(const std::string& element, int32_t value, int32_t minimum, int32_t maximum) {
    // For a value of 300 and a range of 0 to 255 this reads "The board holds 300 for", the
    // element's name, "outside its range 0 to 255."
    return "The board holds " + std::to_string(value) + " for " + element + ", outside its range " +
           std::to_string(minimum) + " to " + std::to_string(maximum) + ".";
}

void WizardFrame::ShowRangeFailure(const std::string& element, int32_t value, int32_t minimum, int32_t maximum) {
    ShowStatusMessage(RangeMessage(element, value, minimum, maximum));
    // The status message is cleared by the timer after a few seconds; the warning in the value
    // line stays until the next value text.
    ShowValueWarning("Out of range");
}

void WizardFrame::ShowValueText(const std::string& text) {
    // Sets the colour back each time, as a warning shown before leaves its own colour on the
    // label.
    StatusText->setStyleSheet(QString("color: %1").arg(kButtonTextColour));
    StatusText->setText(Q(ElementValueText::TrimToTwoDecimals(text)));
    FitValuePanel();
}

void WizardFrame::ShowValueWarning(const std::string& text) {
    // The colour is also how DumpFrameState recognises a warning, so both must use the same
    // constant.
    StatusText->setStyleSheet(QString("color: %1").arg(kWarningColour));
    StatusText->setText(Q(ElementValueText::TrimToTwoDecimals(text)));
    FitValuePanel();
}

void WizardFrame::FitValuePanel() {
    // The layouts make room for a longer text now, innermost first, not at
    // some later turn of the event loop: the window is never drawn with the
    // text cut.
    for (QWidget* w = StatusText->parentWidget(); w; w = w->parentWidget())
        if (QLayout* layout = w->layout()) layout->activate();
}

std::string WizardFrame::ImagePath(const std::string& fileName) const {
    return (fs::path(programFolder_) / "Images" / fileName).string();
}

QPixmap WizardFrame::ElementPicture(const std::string& imageFilepath) const {
    // The init file names the picture from the program's folder; one that
    // leaves Images/ is a missing picture.
    const fs::path folder(programFolder_);
    // The name is resolved from the program's folder but must end up in Images, so "Images/a.jpg"
    // is accepted while "a.jpg" alone counts as missing.
    const auto path = plat::ContainedPath::Inside(folder / "Images", folder / imageFilepath);
    return path ? QPixmap(Q(path->string())) : QPixmap();
}

void WizardFrame::SetConnectedPicture(const std::string& fileName) {
    // Kept before the panel is looked up, so the name is recorded even in a wizard without a
    // "Connected" panel.
    connectedPicture_ = fileName;
    QLabel* panel = StatusPanel("Connected");
    if (!panel) return;
    panel->setPixmap(QPixmap(Q(ImagePath(fileName))));
    panel->setToolTip(Q(fileName));
}

std::vector<WizardStatusPanel> WizardFrame::StatusPanels() const {
    return {{"Message", false, 1}, {"Connected", true, 0}};
}

void WizardFrame::SetUpStatusBar() {
    // StatusPanels is virtual: here the wizard's own panels replace the basic ones from the
    // constructor, which could not reach an override.
    BuildPanels(StatusPanels());
    // After BuildPanels, because the new labels start empty.
    SetConnectedPicture("connected_on_grey.jpg");
    HideProgressBar();
}

void WizardFrame::BuildPanels(const std::vector<WizardStatusPanel>& specs) {
    for (auto& entry : panels_) {
        // removeWidget takes the label out of the bar but does not delete it, so that is done
        // separately, later from the event loop.
        statusBar()->removeWidget(entry.second);
        entry.second->deleteLater();
    }
    // Emptied before the new labels are added, so StatusPanel cannot return one that is waiting to
    // be deleted.
    panels_.clear();
    for (const WizardStatusPanel& spec : specs) {
        auto* panel = new QLabel;
        panel->setObjectName(Q(spec.key));
        statusBar()->addWidget(panel, spec.stretch);
        panels_.emplace_back(spec.key, panel);
    }
}

void WizardFrame::SetUpTree() {
    TreeView1->setIndentation(5 * 3);
    TreeView1->setRootIsDecorated(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selected node stays highlighted without the focus.
    QPalette p = TreeView1->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    TreeView1->setPalette(p);
}

std::string WizardFrame::HelpFile() const {
    const std::string& file = AppState::Instance().helpFile;
    // A help file set for the whole program goes before the one in the program's folder.
    return file.empty() ? (fs::path(programFolder_) / "Tindrel.hlp").string() : file;
}

// --- element list, pictures and help tips --------------------------------

bool WizardFrame::AllElementsHaveImages() {
    // One element without an image name is enough for false, the same rule by which
    // FillElementList decides whether to show pictures.
    if (!m_controller) return false;
    const int16_t count = m_controller->GetPropertyCount();
    for (int16_t i = 0; i < count; ++i) {
        auto property = m_controller->GetProperty(i);
        if (!property || property->ImageFilepath().empty()) return false;
    }
    return true;
}

// All or nothing: the first pass looks for an element without an image name, and if there is one
// the list stays empty. Otherwise each element gets an entry in the controller's order.
void WizardFrame::FillElementList(IConfigController& controller) {
    imageList1_.clear();
    ListView1->clear();
    bool allImages = true;
    const int16_t count = controller.GetPropertyCount();
    for (int16_t i = 0; i < count; ++i) {
        auto property = controller.GetProperty(i);
        if (!property || property->ImageFilepath().empty()) allImages = false;
    }
    if (allImages) {
        for (int16_t i = 0; i < count; ++i) {
            auto property = controller.GetProperty(i);
            QPixmap picture = ElementPicture(property->ImageFilepath());
            // A picture that could not be loaded is left as it is; the element still gets its
            // entry, only without an icon.
            if (!picture.isNull()) picture = picture.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            imageList1_.push_back({property->Name(), property->Name(), picture});
        }
    }
    for (const ImageEntry& image : imageList1_) {
        // Passing the list as parent both inserts the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(QIcon(image.picture), Q(image.tag), ListView1);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    // This makes the row current without a click signal, so showing the element's value is left to
    // a later SelectElement or refresh.
    if (ListView1->count() > 0) ListView1->setCurrentRow(0);
}

QPixmap WizardFrame::GetProductPicture(const std::string& name) {
    // Looks up elements as well as the device name passed by ShowElementHelp. Every failure gives
    // an empty picture, so callers need only test isNull().
    if (!AllElementsHaveImages()) return {};
    try {
        auto property = m_controller->GetPropertyByName(name);
        if (!property) return {};
        return ElementPicture(property->ImageFilepath());
    } catch (...) {
        return {};
    }
}

void WizardFrame::ShowProductPicture(const std::string& name) {
    try {
        const QPixmap picture = GetProductPicture(name);
        // An empty picture clears the panel, so the picture of an earlier product does not remain.
        HelpPicture->setPixmap(picture);
        // The name is kept only for a picture that is really shown.
        productPictureName_ = picture.isNull() ? std::string() : name;
    } catch (const std::exception& e) {
        try {
            LogError("unable to load " + name + " help picture. " + e.what(), 0, "unknown");
        } catch (...) {
        }
    }
}

void WizardFrame::ShowElementHelp(const std::string& elementName) {
    auto property = m_controller->GetPropertyByName(elementName);
    // An unknown element is an error here, while ShowElementDescription merely leaves the old
    // text; callers that go on to write depend on this stop.
    if (!property) throw RuntimeError(kErrObjectNotSet);
    LoadHelpTip(property->helpTip());
    ShowProductPicture(m_controller->deviceName());
}

// Tries the named tip, then the default tip, then a plain sentence in the panel. helpTipFile_
// records what is really shown and is empty when neither file could be loaded.
void WizardFrame::LoadHelpTip(const std::string& file) {
    try {
        auto load = [this](const std::string& path) {
            HelpTipPanel->setPlainText(Q(plat::RtfText::ToPlainText(ReadWholeFile(path))));
        };
        std::error_code ec;
        // A full path or a name in HelpTips/; a name from the init file that
        // leaves that folder is taken as a missing file.
        const fs::path tips = fs::path(programFolder_) / "HelpTips";
        // An empty name is sorted out first, since joining it would give the HelpTips folder
        // itself.
        const auto inside = file.empty() ? std::nullopt : plat::ContainedPath::Inside(tips, tips / file);
        // The error code form is used so that a path that cannot be examined counts as missing and
        // raises nothing.
        if (inside && fs::is_regular_file(*inside, ec)) {
            load(inside->string());
            helpTipFile_ = file;
            return;
        }
        SetPanelText("Message", "Unable to find Help Tip file " + file);
        plat::Ui().ReportStatus(formName_, "Unable to find Help Tip file " + file);
        const fs::path fallback = tips / "defaultHelpTip.rtf";
        if (fs::is_regular_file(fallback, ec)) {
            load(fallback.string());
            helpTipFile_ = "defaultHelpTip.rtf";
        } else {
            HelpTipPanel->setPlainText(Q("Unable to locate the default Help Tip " + fallback.string()));
            helpTipFile_.clear();
        }
    } catch (const std::exception& e) {
        // Logging may fail in turn; the panel must still receive its text below.
        try {
            LogError("Help Tip " + file + " could not be loaded." + e.what(), 0, "unknown");
        } catch (...) {
        }
        HelpTipPanel->setPlainText(Q("Help Tip " + file + " could not be loaded."));
        helpTipFile_.clear();
    }
}

void WizardFrame::ShowElementDescription(const std::string& elementName) {
    auto property = m_controller->GetPropertyByName(elementName);
    if (!property) return;
    Description->setText(Q(property->Description()));
}

std::string WizardFrame::SelectedElementText() const {
    QListWidgetItem* item = ListView1->currentItem();
    return item ? item->text().toStdString() : std::string();
}

// Gives back the operator's choice and does nothing about the link itself; the caller has to
// repeat or abandon its check.
plat::MsgAnswer WizardFrame::AskCommunicationRetry(const std::string& text) {
    plat::MessageBoxRequest request;
    request.text = text;
    request.buttons = plat::MsgButtons::RetryCancel;
    request.title = "Communication Failure";
    request.help = plat::HelpTopic{"Tindrel.hlp", kHelpContextCommFailure};
    return plat::Ui().MessageBox(request);
}

bool WizardFrame::CheckFileNotReserved(const std::string& path) {
    // The host's test gives true for a path that may be used and false for a reserved one. Without
    // a host each path passes.
    if (host_ && !host_->TestForApplicationReservedFilepath(path)) {
        plat::Ui().Message(path + " is a reserved complete filename. Please select another file.", plat::MsgButtons::OK,
                           "Reserved File Selected");
        return false;
    }
    return true;
}

void WizardFrame::UndoOnceAfterFailure(const std::function<void()>& undo) {
    // The undo may itself write, fail and arrive here again; the flag ends that second round at
    // once.
    if (undoingAfterFailure_) return;
    undoingAfterFailure_ = true;
    // Errors of the undo are dropped, so the flag is reset in every case and a later failure can
    // be undone again.
    try {
        undo();
    } catch (...) {
    }
    undoingAfterFailure_ = false;
}

void WizardFrame::OpenRefused(const std::string& path, const std::string& reason, const std::string& source) {
    const std::string text = "Unable to open " + path + ": " + reason;
    // A load that broke off may have left the progress bar and a status text standing, so both are
    // cleared before the box appears.
    HideProgressBar();
    ShowStatusMessage("");
    try { LogError(text, 0, source); } catch (...) {}
    plat::Ui().Message(text);
}

void WizardFrame::ShowBoardVersion() {
    if (!m_controller || !m_device) return;
    // Kept in the program's shared state, with the device name in front of the firmware version.
    AppState::Instance().firmwareVersionText = m_controller->deviceName() + " " + m_device->FirmwareVersion();
}

// --- the settings' data file ----------------------------------------------

bool WizardFrame::AskSaveBeforeClosing() {
    // A path counts as written only if a save or an open succeeded with it. After a failed Save As
    // to a new name, path and unwrittenPath_ are equal, so a Yes leads to Save As again and not to
    // a plain save.
    const bool written = !m_dataFilePath.empty() && m_dataFilePath != unwrittenPath_;
    return SaveQuestion::MayDiscard(m_modified, SaveQuestion::Text(m_dataFilePath, SaveQuestionEnding()),
                                    plat::MsgButtons::YesNo, [&] {
                                        return written && YesSavesToCurrentFile() ? Save_Click() : SaveAs_Click();
                                    });
}

void WizardFrame::Quit_Click() {
    // A refused or failed save leaves the program running.
    if (AskSaveBeforeClosing()) EndProgram(0);
}

namespace {

plat::FileDialogRequest DataFileDialog(const char* title, const std::string& fileName = {}) {
    plat::FileDialogRequest request;
    request.title = title;
    request.initialFolder = DataFileFolder::Offered();
    request.fileName = fileName;
    request.defaultExtension = "xml";
    request.filter = "XML (*.xml)|*.xml|All (*.*)|*.*";
    return request;
}

} // namespace

std::optional<std::string> WizardFrame::AskOpenName() {
    // Asked before the file dialog, so settings not yet saved are dealt with before another file
    // is chosen.
    if (!AskSaveBeforeClosing()) return std::nullopt;
    const std::optional<std::string> chosen = plat::Ui().OpenFile(DataFileDialog("Open"));
    if (!chosen || chosen->empty() || !CheckFileNotReserved(*chosen)) return std::nullopt;
    // Remembered only for an accepted name, so a cancelled dialog or a reserved file does not
    // change the folder offered next time.
    DataFileFolder::Remember(*chosen);
    return chosen;
}

bool WizardFrame::Save_Click() {
    // Without a current file there is no path to write to, so the operator chooses one.
    if (m_dataFilePath.empty()) return SaveAs_Click();
    return WriteCurrentFile("", "Save_Click");
}

bool WizardFrame::SaveAs_Click() {
    const std::optional<std::string> chosen = plat::Ui().SaveFile(DataFileDialog("Save As", ProposedSaveName()));
    if (!chosen || chosen->empty() || !CheckFileNotReserved(*chosen)) return false;
    DataFileFolder::Remember(*chosen);
    lastSaveAsName_ = *chosen;
    // The name becomes current before it is written: a Save tries it again.
    m_dataFilePath = *chosen;
    // Marks the new path as not yet written; WriteCurrentFile clears the mark when the file has
    // been saved.
    unwrittenPath_ = *chosen;
    // An object already set up belongs to an earlier path, and WriteCurrentFile would go on using
    // it. A fresh one is set up with the new path.
    if (!m_dataFile || m_dataFile->IsInitialized()) m_dataFile = std::make_unique<TindrelData>();
    if (!WriteCurrentFile(". Please try again with a different name.", "SaveAs_Click")) return false;
    // Only after success, so following a failed attempt the caption still names the earlier file
    // although the current path has changed.
    SetCaption("Tindrel-" + m_dataFilePath);
    return true;
}

bool WizardFrame::WriteDataFile(TindrelData& file) {
    try {
        // The product entry must exist before its data is written, and SaveFile runs only when the
        // data was taken over completely.
        file.AddProduct(host_->initFile(), m_controller->deviceName());
        return file.WriteSimpleData(*m_controller) && file.SaveFile();
    } catch (...) {
        // An exception is logged and turned into false, so the caller reports it like any other
        // failed save.
        try { LogCurrentError(); } catch (...) {}
        return false;
    }
}

bool WizardFrame::WriteCurrentFile(const std::string& advice, const char* command) {
    if (!m_dataFile) m_dataFile = std::make_unique<TindrelData>();
    TindrelData& file = *m_dataFile;
    // The first save sets the object up with the current path; later saves reuse it. If this fails
    // nothing is written and SaveDone is not called.
    const bool started = file.IsInitialized() || file.InitToWrite(host_->initFile(), m_dataFilePath);
    bool saved = false;
    if (started) {
        plat::BusyCursor busy;
        ShowStatusMessage("Saving file " + file.Path() + " ...");
        saved = WriteDataFile(file);
    }
    if (saved) {
        // Cleared only after the file is written, so a failed save still leads to the question at
        // closing.
        m_modified = false;
        unwrittenPath_.clear();
        ShowStatusMessage(m_dataFilePath + " saved.");
    } else {
        // The system's reason (a full disk, a folder that may not be written)
        // after the path, as the advanced view says it; in the status bar
        // (no "Saving file" left standing), the box and the error log.
        std::string text = "Unable to save " + file.Path();
        if (!file.LastErrorReason().empty()) text += ": " + file.LastErrorReason();
        ShowStatusMessage(text);
        try { LogError(text, 0, formName_ + "::" + command); } catch (...) {}
        plat::Ui().Message(text + advice);
    }
    // Only once the operator knows what became of the file.
    if (started) SaveDone();
    return saved;
}

// --- help and view commands ---------------------------------------------

void WizardFrame::AdvancedView_Click() {
    if (!host_ || !host_->OpenView("AdvancedForm", *this)) {
        plat::Ui().Message("Unable to open Advanced View.");
        return;
    }
    plat::BusyCursor busy;
    // Comes after OpenView, since there must be a view to mark as the secondary one.
    host_->SetAsSecondaryView(true);
    AdvancedViewOpened();
}

void WizardFrame::HelpContents_Click() { plat::Ui().Help(HelpFile(), plat::HelpCommand::Finder, 0); }

void WizardFrame::HotKeys_Click() {
    plat::Ui().Help(HelpFile(), plat::HelpCommand::Context, kHelpContextHotKeys);
}

void WizardFrame::Version_Click() { VersionDlg::ShowModal(this); }

void WizardFrame::StatusBarRefreshTimer_Timer() { ShowStatusMessage(""); }

// --- scripted dump ------------------------------------------------------

std::vector<QTreeWidgetItem*> WizardFrame::NodesInOrder() const {
    std::vector<QTreeWidgetItem*> nodes;
    // The iterator goes depth first, each parent before its children, and includes nodes under
    // collapsed parents.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) nodes.push_back(*it);
    return nodes;
}

QJsonObject WizardFrame::DumpFrameState(const std::vector<QAction*>& commands, const std::vector<QMenu*>& menus,
                                        const WizardDumpOptions& options) const {
    QJsonObject o;
    o["form"] = objectName();
    o["caption"] = windowTitle();
    o["status"] = Q(StatusMessageText());
    o["valueText"] = StatusText->text();
    // The label holds no separate flag, so the style set by ShowValueWarning is examined.
    o["valueWarning"] = StatusText->styleSheet().contains(kWarningColour);
    o["description"] = Description->text();
    o["connectedPicture"] = Q(ConnectedPicture());
    o["helpTip"] = Q(HelpTipFile());
    o["helpTipText"] = HelpTipPanel->toPlainText();
    o["selectedElement"] = Q(SelectedElementText());
    QJsonObject slider;
    slider["min"] = HScroll1->minimum();
    slider["max"] = HScroll1->maximum();
    slider["value"] = HScroll1->value();
    slider["largeChange"] = HScroll1->pageStep();
    if (options.sliderEnabled) slider["enabled"] = HScroll1->isEnabled();
    o["slider"] = slider;
    QJsonArray elements;
    for (int i = 0; i < ListView1->count(); ++i) elements.append(ListView1->item(i)->text());
    o["elements"] = elements;
    QJsonArray nodes;
    for (QTreeWidgetItem* node : NodesInOrder()) {
        QJsonObject n;
        if (options.treeKeys) n["key"] = node->data(0, kNodeKeyRole).toString();
        n["text"] = node->text(0);
        // Only a node that was given a check state gets the entry, so a missing "checked" differs
        // from false.
        if (node->data(0, Qt::CheckStateRole).isValid()) n["checked"] = node->checkState(0) == Qt::Checked;
        n["selected"] = TreeView1->currentItem() == node;
        nodes.append(n);
    }
    o["tree"] = nodes;
    QJsonObject state;
    for (QAction* a : commands) {
        // Item gives null for a command the wizard does not have; such entries are skipped. The
        // menus below are used without this test and must not be null.
        if (!a) continue;
        QJsonObject c;
        c["caption"] = a->text();
        c["enabled"] = a->isEnabled();
        if (a->isCheckable()) c["checked"] = a->isChecked();
        if (options.commandShortcuts) c["shortcut"] = a->shortcut().toString();
        state[a->objectName()] = c;
    }
    // Menus share one object with the commands and take the same suffix as their actions in
    // BuildMenus, for example "FileMenu".
    for (QMenu* m : menus) state[m->objectName() + "Menu"] = m->isEnabled();
    o["commands"] = state;
    // isVisible() is also false while the window itself is hidden, whatever the bar's own state.
    o["progressVisible"] = ProgressBar1->isVisible();
    return o;
}

} // namespace tdl
