#pragma once
// The about box: program title and version, build date, copyright, and the
// library, firmware and init-file version texts as the program last recorded
// them (AppState). Opened modally from the Help menus.
#include <QDialog>

class QLabel;
class QPushButton;

namespace tdl {

class VersionDlg : public QDialog {
    Q_OBJECT
public:
    // versionText: the program's version text ("v" + major.minor.revision).
    explicit VersionDlg(const QString& versionText, QWidget* parent = nullptr);

    QLabel* LBL_Name;
    QLabel* LBL_Built;
    QLabel* LBL_Copyright;
    QLabel* LBL_LibVersion;
    QLabel* LBL_FirmwareVersion;
    QLabel* LBL_InitFileVersion;
    QPushButton* BTN_OK;
};

} // namespace tdl
