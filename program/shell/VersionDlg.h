#pragma once
// The about box: program title and version, build date, copyright, and the
// library, firmware and init-file version texts as the program last recorded
// them (AppState). Opened modally from the Help menus (ShowModal); it deletes
// itself when it closes, so it is always made with new.
#include <QDialog>

class QLabel;
class QPushButton;

namespace tdl {

class VersionDlg : public QDialog {
    Q_OBJECT
public:
    // versionText: the program's version text ("v" + major.minor.revision).
    explicit VersionDlg(const QString& versionText, QWidget* parent = nullptr);

    // Shows the about box modally, owned by `owner`, and returns once it is
    // closed. It goes through the UI service like every prompt: a scripted
    // run shows no window and takes its button from the script.
    static void ShowModal(QWidget* owner);

    QLabel* LBL_Name;
    QLabel* LBL_Built;
    QLabel* LBL_Copyright;
    QLabel* LBL_LibVersion;
    QLabel* LBL_FirmwareVersion;
    QLabel* LBL_InitFileVersion;
    QPushButton* BTN_OK;
};

} // namespace tdl
