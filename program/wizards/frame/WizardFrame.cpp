#include "WizardFrame.h"

#include "ElementValueText.h"
#include "RtfText.h"

#include "error/ProgramError.h"
#include "model/Globals.h"
#include "model/RuntimeError.h"
#include "shell/AppState.h"
#include "shell/VersionDlg.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tdl {

namespace {

constexpr int kStatusRefreshMs = 4000;
constexpr int kPingMs = 60000;
constexpr int32_t kHelpContextHotKeys = 3014;

QString Q(const std::string& s) { return QString::fromStdString(s); }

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
    BuildControls();
    BuildMenus();

    // Form load.
    StatusBarRefreshTimer = new QTimer(this);
    StatusBarRefreshTimer->setObjectName("StatusBarRefreshTimer");
    PingTimer = new QTimer(this);
    PingTimer->setObjectName("PingTimer");
    if (InDevelopmentEnvironment()) {
        StatusBarRefreshTimer->setInterval(0);
        StartLogging->setEnabled(false);
    } else {
        StatusBarRefreshTimer->setInterval(kStatusRefreshMs);
        StatusBarRefreshTimer->start();
        StartLogging->setEnabled(true);
    }
    connect(StatusBarRefreshTimer, &QTimer::timeout, this, [this] { StatusBarRefreshTimer_Timer(); });
    // Kept for its interval only: the ping is never switched on.
    PingTimer->setInterval(InDevelopmentEnvironment() ? 0 : kPingMs);
    Undo->setEnabled(false);
}

WizardFrame::~WizardFrame() = default;

void WizardFrame::BuildControls() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);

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
    HelpPicture = new QLabel;
    HelpPicture->setObjectName("HelpPicture");
    HelpPicture->setMinimumSize(64, 64);
    HelpTipPanel = new QTextEdit;
    HelpTipPanel->setObjectName("HelpTipPanel");
    HelpTipPanel->setReadOnly(true);
    // Tool-tip background, as the system draws tool tips.
    HelpTipPanel->setStyleSheet("QTextEdit#HelpTipPanel { background-color: palette(tooltip-base); }");

    frameGrid->addWidget(Picture1, 0, 0, 2, 1);
    frameGrid->addWidget(Description, 0, 1);
    frameGrid->addWidget(HScroll1, 1, 1);
    frameGrid->addWidget(StatusText, 2, 1);
    grid->addWidget(TreeView1, 0, 0, 2, 1);
    grid->addWidget(ListView1, 0, 1);
    grid->addWidget(Frame1, 1, 1);
    grid->addWidget(HelpPicture, 0, 2);
    grid->addWidget(HelpTipPanel, 1, 2);
    grid->setColumnStretch(1, 1);
    setCentralWidget(central);

    ListView1->setViewMode(QListView::IconMode);
    ListView1->setIconSize(QSize(32, 32));
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setMovement(QListView::Static);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ListView1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Guarded([this, item] { ListView1_ItemClick(item); }); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int) { Guarded([this] { HScroll1_Change(); }); });

    MessagePanel = new QLabel;
    MessagePanel->setObjectName("Message");
    ConnectedPanel = new QLabel;
    ConnectedPanel->setObjectName("Connected");
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName("ProgressBar1");
    statusBar()->setObjectName("StatusBar1");
    statusBar()->addWidget(MessagePanel, 1);
    statusBar()->addWidget(ConnectedPanel);
    statusBar()->addPermanentWidget(ProgressBar1, 1);
    ProgressBar1->hide();
    resize(760, 520);
}

QAction* WizardFrame::AddItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                              void (WizardFrame::*handler)()) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    if (!shortcut.isEmpty()) item->setShortcut(shortcut);
    if (handler) connect(item, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    return item;
}

void WizardFrame::BuildMenus() {
    File = menuBar()->addMenu("&File");
    File->setObjectName("File");
    Open = AddItem(File, "Open", "&Open", QKeySequence("Ctrl+O"), &WizardFrame::Open_Click);
    Save = AddItem(File, "Save", "&Save", QKeySequence("Ctrl+S"), &WizardFrame::Save_Click);
    SaveAs = AddItem(File, "SaveAs", "Save &As", QKeySequence("Ctrl+A"), &WizardFrame::SaveAs_Click);
    Quit = AddItem(File, "Quit", "&Quit", QKeySequence("Ctrl+Q"), &WizardFrame::Quit_Click);

    Edit = menuBar()->addMenu("&Edit");
    Edit->setObjectName("Edit");
    Undo = AddItem(Edit, "Undo", "&Undo last change", QKeySequence("Ctrl+Z"), &WizardFrame::Undo_Click);

    Options = menuBar()->addMenu("&Options");
    Options->setObjectName("Options");
    SelectMultiChannels = AddItem(Options, "SelectMultiChannels", "Enable &Multiple Selection",
                                  QKeySequence("Ctrl+M"), &WizardFrame::SelectMultiChannels_Click);
    SelectMultiChannels->setCheckable(true);
    Selected = Options->addMenu("&Copy to Selected");
    Selected->setObjectName("Selected");
    Selected->menuAction()->setObjectName("SelectedMenu");
    LoadAllConfigElements = AddItem(Selected, "LoadAllConfigElements", "Current &Profile", {},
                                    &WizardFrame::LoadAllConfigElements_Click);
    SyncToFlash = AddItem(Options, "SyncToFlash", "&Save to System", {}, &WizardFrame::SyncToFlash_Click);
    RestoreFlash = AddItem(Options, "RestoreFlash", "&Restore Current System Settings", {},
                           &WizardFrame::RestoreFlash_Click);
    SerialPortSettings = AddItem(Options, "SerialPortSettings", "Serial &Port Settings", {},
                                 &WizardFrame::SerialPortSettings_Click);
    Enable_DisableCOM = AddItem(Options, "Enable_DisableCOM", "&Enable COM x", {},
                                &WizardFrame::Enable_DisableCOM_Click);
    DecreaseHSyncPulseWidth = AddItem(Options, "DecreaseHSyncPulseWidth", "DecreaseHSyncPulseWidth",
                                      QKeySequence("Ctrl+F7"), &WizardFrame::DecreaseHSyncPulseWidth_Click);
    DecreaseHSyncPulseWidth->setVisible(false);
    IncreaseHSyncPulseWidth = AddItem(Options, "IncreaseHSyncPulseWidth", "IncreaseHSyncPulseWidth",
                                      QKeySequence("Ctrl+F6"), &WizardFrame::IncreaseHSyncPulseWidth_Click);
    IncreaseHSyncPulseWidth->setVisible(false);
    // Hidden items keep their hot keys only when they belong to the window.
    addAction(DecreaseHSyncPulseWidth);
    addAction(IncreaseHSyncPulseWidth);
    StartLogging = AddItem(Options, "StartLogging", "Start &Logging", {}, &WizardFrame::StartLogging_Click);

    View = menuBar()->addMenu("&View");
    View->setObjectName("View");
    AdvancedView = AddItem(View, "AdvancedView", "&Advanced", {}, &WizardFrame::AdvancedView_Click);

    Help = menuBar()->addMenu("&Help");
    Help->setObjectName("Help");
    HelpContents = AddItem(Help, "HelpContents", "&Contents", QKeySequence("F1"), &WizardFrame::HelpContents_Click);
    HotKeys = AddItem(Help, "HotKeys", "Hot &Keys", {}, &WizardFrame::HotKeys_Click);
    Version = AddItem(Help, "Version", "&Version Info", {}, &WizardFrame::Version_Click);
}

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

void WizardFrame::Unload() { close(); }

void WizardFrame::changeEvent(QEvent* event) {
    // Each activation lays the element icons out again from the top.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ListView1->doItemsLayout();
    QMainWindow::changeEvent(event);
}

void WizardFrame::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    // The operator's close box asks to save; a close by the program does not.
    if (event->spontaneous()) Guarded([this] { QueryUnload(); });
    Guarded([this] { ReleaseDevice(); });
    unloaded_ = true;
    event->accept();
    UnloadAllForms(static_cast<const QWidget*>(this));
    if (onUnload_) {
        auto handler = onUnload_;
        handler();
    }
}

// --- IProgress ----------------------------------------------------------

void WizardFrame::SetRange(int32_t maximum, int32_t minimum) {
    ProgressBar1->setMaximum(maximum);
    ProgressBar1->setMinimum(minimum);
    ProgressBar1->setValue(minimum);
}

void WizardFrame::TickProgress(int32_t steps) {
    const int value = ProgressBar1->value();
    if (value >= ProgressBar1->maximum()) return;
    const int64_t next = static_cast<int64_t>(value) + steps;
    ProgressBar1->setValue(static_cast<int>(std::min<int64_t>(next, ProgressBar1->maximum())));
}

void WizardFrame::Show(bool visible) { ProgressBar1->setVisible(visible); }

void WizardFrame::ShowProgressBar(int32_t maximum, int32_t minimum) {
    ProgressBar1->setMaximum(maximum);
    ProgressBar1->setMinimum(minimum);
    ProgressBar1->show();
}

void WizardFrame::HideProgressBar() { ProgressBar1->hide(); }

// --- status display -----------------------------------------------------

void WizardFrame::ShowStatusMessage(const std::string& text) {
    MessagePanel->setText(Q(text));
    if (!text.empty()) plat::Ui().ReportStatus(formName_, text);
}

std::string WizardFrame::StatusMessageText() const { return MessagePanel->text().toStdString(); }

void WizardFrame::ShowValueText(const std::string& text) {
    StatusText->setStyleSheet(QString("color: %1").arg(kButtonTextColour));
    StatusText->setText(Q(ElementValueText::TrimToTwoDecimals(text)));
}

void WizardFrame::ShowValueWarning(const std::string& text) {
    StatusText->setStyleSheet(QString("color: %1").arg(kWarningColour));
    StatusText->setText(Q(ElementValueText::TrimToTwoDecimals(text)));
}

std::string WizardFrame::ImagePath(const std::string& fileName) const {
    return (fs::path(programFolder_) / "Images" / fileName).string();
}

void WizardFrame::SetConnectedPicture(const std::string& fileName) {
    connectedPicture_ = fileName;
    QPixmap picture(Q(ImagePath(fileName)));
    ConnectedPanel->setPixmap(picture);
    ConnectedPanel->setToolTip(Q(fileName));
}

void WizardFrame::SetUpStatusBar() {
    MessagePanel->clear();
    SetConnectedPicture("connected_on_grey.jpg");
    HideProgressBar();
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
    return file.empty() ? (fs::path(programFolder_) / "Tindrel.hlp").string() : file;
}

// --- element list, pictures and help tips --------------------------------

bool WizardFrame::AllElementsHaveImages() {
    if (!m_controller) return false;
    const int16_t count = m_controller->GetPropertyCount();
    for (int16_t i = 0; i < count; ++i) {
        auto property = m_controller->GetProperty(i);
        if (!property || property->ImageFilepath().empty()) return false;
    }
    return true;
}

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
            QPixmap picture(Q((fs::path(programFolder_) / property->ImageFilepath()).string()));
            if (!picture.isNull()) picture = picture.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            imageList1_.push_back({property->Name(), property->Name(), picture});
        }
    }
    for (const ImageEntry& image : imageList1_) {
        auto* item = new QListWidgetItem(QIcon(image.picture), Q(image.tag), ListView1);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    if (ListView1->count() > 0) ListView1->setCurrentRow(0);
}

QPixmap WizardFrame::GetProductPicture(const std::string& name) {
    if (!AllElementsHaveImages()) return {};
    try {
        std::string path;
        if (name == "Wirelyn") {
            path = ImagePath("WIRELYN_splash.jpg");
        } else if (name == "Tarn-HD15") {
            path = ImagePath("Tarn_HD15_splash.jpg");
        } else {
            auto property = m_controller->GetPropertyByName(name);
            if (!property) return {};
            path = (fs::path(programFolder_) / property->ImageFilepath()).string();
        }
        return QPixmap(Q(path));
    } catch (...) {
        return {};
    }
}

void WizardFrame::ShowProductPicture(const std::string& name) {
    try {
        const QPixmap picture = GetProductPicture(name);
        HelpPicture->setPixmap(picture);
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
    if (!property) throw RuntimeError(kErrObjectNotSet);
    LoadHelpTip(property->helpTip());
    ShowProductPicture(m_controller->deviceName());
}

void WizardFrame::LoadHelpTip(const std::string& file) {
    try {
        auto load = [this](const std::string& path) {
            HelpTipPanel->setPlainText(Q(RtfText::ToPlainText(ReadWholeFile(path))));
        };
        std::error_code ec;
        if (!file.empty() && fs::is_regular_file(file, ec)) {
            load(file);
            helpTipFile_ = file;
            return;
        }
        const fs::path tips = fs::path(programFolder_) / "HelpTips";
        if (!file.empty() && fs::is_regular_file(tips / file, ec)) {
            load((tips / file).string());
            helpTipFile_ = file;
            return;
        }
        MessagePanel->setText(Q("Unable to find Help Tip file " + file));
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

bool WizardFrame::CheckFileNotReserved(const std::string& path) {
    if (host_ && !host_->TestForApplicationReservedFilepath(path)) {
        plat::Ui().Message(path + " is a reserved complete filename. Please select another file.", plat::MsgButtons::OK,
                           "Reserved File Selected");
        return false;
    }
    return true;
}

// --- help and view commands ---------------------------------------------

void WizardFrame::AdvancedView_Click() {
    if (!host_ || !host_->OpenView("AdvancedForm", *this)) {
        plat::Ui().Message("Unable to open Advanced View.");
        return;
    }
    plat::BusyCursor busy;
    host_->SetAsSecondaryView(true);
    AdvancedViewOpened();
}

void WizardFrame::HelpContents_Click() { plat::Ui().Help(HelpFile(), plat::HelpCommand::Finder, 0); }

void WizardFrame::HotKeys_Click() {
    plat::Ui().Help(HelpFile(), plat::HelpCommand::Context, kHelpContextHotKeys);
}

void WizardFrame::Version_Click() {
    VersionDlg dialog(Q(AppVersionString()), this);
    dialog.exec();
}

void WizardFrame::StatusBarRefreshTimer_Timer() { ShowStatusMessage(""); }

} // namespace tdl
