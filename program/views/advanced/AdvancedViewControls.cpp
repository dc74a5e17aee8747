#include "views/advanced/AdvancedViewControls.h"

#include "views/controls/RegisterDisplay.h"
#include "views/controls/HexField.h"
#include "views/controls/UI_RegisterItem.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace tdl {

namespace {

template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(name);
    return object;
}

QAction* Item(QMenu* menu, const char* caption, const char* name) {
    return Named(menu->addAction(caption), name);
}

// The column headings, laid out over the columns of a register row: each
// begins where its column begins and reaches to the next column, the last
// at least as far as its column and its whole text. The row and the headings
// start at the same left edge, so they stay over their columns at any width,
// and the window can never be narrower than the whole text of every heading.
QWidget* Headings(const UI_RegisterItem& row) {
    auto* headings = new QWidget;
    headings->setObjectName("Headings");
    auto* layout = new QHBoxLayout(headings);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QWidget* hex = row.HexField1();
    const std::pair<const char*, const QWidget*> columns[] = {
        {"Address", row.GroupLabel()}, {"Name", row.NameLabel()}, {"Bit(s) 7:0", row.Bit(7)}, {"Hex", hex}};
    layout->addSpacing(columns[0].second->x());
    const int count = static_cast<int>(std::size(columns));
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(columns[i].first);
        label->setObjectName(QString("Heading%1").arg(i));
        if (i + 1 < count) {
            label->setFixedWidth(columns[i + 1].second->x() - columns[i].second->x());
        } else {
            label->setMinimumWidth(std::max(hex->width(), label->sizeHint().width()));
        }
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return headings;
}

} // namespace

AdvancedViewControls AdvancedViewControls::Build(QMainWindow& window) {
    AdvancedViewControls c;
    auto* central = new QWidget(&window);
    central->setObjectName("AdvancedViewPanel");
    auto* grid = new QGridLayout(central);

    c.BTN_Read = Named(new QPushButton("Read Configuration"), "BTN_Read");
    c.BTN_Load = Named(new QPushButton("Load Configuration"), "BTN_Load");
    c.CHK_RealTime = Named(new QCheckBox("Real Time Update"), "CHK_RealTime");
    c.LBL_KynetID = Named(new QLabel("KynetID:"), "LBL_KynetID");
    c.TXT_KynetID = Named(new QLineEdit("0x000000"), "TXT_KynetID");
    c.TXT_KynetID->setMinimumWidth(90);
    auto* commands = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{c.BTN_Read, c.BTN_Load, c.CHK_RealTime, c.LBL_KynetID, c.TXT_KynetID})
        commands->addWidget(w);
    commands->addStretch(1);
    grid->addLayout(commands, 0, 0, 1, 2);

    c.RegisterDisplay1 = new RegisterDisplay;
    c.VScroll1 = Named(new QScrollBar(Qt::Vertical), "VScroll1");
    grid->addWidget(Headings(*c.RegisterDisplay1->Row(0)), 1, 0, 1, 2);

    // The rows and their scroll bar share one panel that grows with the
    // window up to the height of all rows in use, and shrinks with it.
    auto* panel = new QWidget;
    panel->setObjectName("RegisterPanel");
    auto* rows = new QHBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->setSizeConstraint(QLayout::SetMinAndMaxSize);
    rows->addWidget(c.RegisterDisplay1);
    rows->addWidget(c.VScroll1);
    grid->addWidget(panel, 2, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    window.setCentralWidget(central);

    QStatusBar* bar = window.statusBar();
    bar->setObjectName("StatusBar1");
    c.StatusMessage = Named(new QLabel, "Message");
    c.TXT_ChannelLabel = Named(new QLabel("Channel:"), "TXT_ChannelLabel");
    c.TXT_ChannelNum = Named(new QLineEdit, "TXT_ChannelNum");
    c.TXT_ChannelNum->setMaximumWidth(60);
    c.ProgressBar1 = Named(new QProgressBar, "ProgressBar1");
    c.StatusBarRefreshTimer = Named(new QTimer(&window), "StatusBarRefreshTimer");

    QMenuBar* menus = window.menuBar();
    // Every menu and item can be reached from the keyboard (Alt and the
    // underlined letter).
    c.File = Named(menus->addMenu("&File"), "File");
    c.Open = Item(c.File, "&Open", "Open");
    c.Save = Item(c.File, "&Save", "Save");
    c.SaveAs = Item(c.File, "Save &As", "SaveAs");
    c.Quit = Item(c.File, "&Quit", "Quit");
    c.Product = Named(menus->addMenu("&Product"), "Product");
    Item(c.Product, "No Products", "ProductMenu")->setCheckable(true);
    c.Options = Named(menus->addMenu("&Options"), "Options");
    c.PreferenceMenu = Named(c.Options->addMenu("&Preferences"), "PreferenceMenu");
    c.AutoLoadFileOpen = Item(c.PreferenceMenu, "Auto&Load on File Open", "AutoLoadFileOpen");
    c.AutoLoadFileOpen->setCheckable(true);
    c.AutoConnect = Item(c.PreferenceMenu, "Auto&Connect", "AutoConnect");
    c.AutoConnect->setCheckable(true);
    c.SerialPortSettings = Item(c.Options, "&Serial Settings", "SerialPortSettings");
    c.Communication = Named(menus->addMenu("&Communication"), "Communication");
    Item(c.Communication, "Select Product", "CommLinkMenu")->setCheckable(true);
    c.Help = Named(menus->addMenu("&Help"), "Help");
    c.VersionDlg = Item(c.Help, "&Version Info", "VersionDlg");
    return c;
}

} // namespace tdl
