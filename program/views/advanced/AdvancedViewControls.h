#pragma once
// The controls and menus of the advanced view, by their design names. The
// start-up window owns them (Qt parents); the register operations and the
// menu commands work on them through this record. GUI thread only.
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTimer;

namespace tdl {

class RegisterDisplay;

struct AdvancedViewControls {
    RegisterDisplay* RegisterDisplay1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QCheckBox* CHK_RealTime = nullptr;
    QPushButton* BTN_Read = nullptr;
    QPushButton* BTN_Load = nullptr;
    QLabel* LBL_KynetID = nullptr;
    QLineEdit* TXT_KynetID = nullptr;
    QLabel* TXT_ChannelLabel = nullptr;
    QLineEdit* TXT_ChannelNum = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* StatusMessage = nullptr;  // the status bar's "Message" panel
    QTimer* StatusBarRefreshTimer = nullptr;

    QMenu* File = nullptr;
    QAction* Open = nullptr;
    QAction* Save = nullptr;
    QAction* SaveAs = nullptr;
    QAction* Quit = nullptr;
    QMenu* Product = nullptr;
    QMenu* Options = nullptr;
    QMenu* PreferenceMenu = nullptr;
    QAction* AutoLoadFileOpen = nullptr;
    QAction* AutoConnect = nullptr;
    QAction* SerialPortSettings = nullptr;
    QMenu* Communication = nullptr;
    QMenu* Help = nullptr;
    QAction* VersionDlg = nullptr;

    // Creates every control and menu in the window (its central widget, menu
    // bar and status bar) with the design captions; the Product and
    // Communication menus hold their design items "No Products" and "Select
    // Product". The status bar gets its "Message" panel, the progress bar
    // (hidden) and the channel fields.
    static AdvancedViewControls Build(QMainWindow& window);
};

// Object names of the menu items that are control arrays.
inline const QString kProductMenuName = QStringLiteral("ProductMenu");
inline const QString kCommLinkMenuName = QStringLiteral("CommLinkMenu");

} // namespace tdl
