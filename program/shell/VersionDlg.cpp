/*
 * Fills the about box from the texts recorded in AppState and runs it as a modal form through the
 * UI service. ShowModal builds the box twice: a short-lived instance supplies the title and label
 * texts for the transcript, and a second one, made only if the service calls the function it is
 * given, is the window on screen. Both read AppState in the constructor, so texts recorded later
 * do not reach an open box.
 */
#include "VersionDlg.h"

#include "AppState.h"

#include "model/Globals.h"
#include "ui/Ui.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tdl {

namespace {

// The label starts without a parent; adding it to a layout already set on the dialog makes the
// dialog its owner.
QLabel* AddLabel(QVBoxLayout* layout, const char* name, const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    return label;
}

} // namespace

VersionDlg::VersionDlg(const QString& versionText, QWidget* parent) : QDialog(parent) {
    setObjectName("VersionDlg");
    setAttribute(Qt::WA_DeleteOnClose);
    const AppState& state = AppState::Instance();
    setWindowTitle(QString("About ") + AppState::kTitle);
    auto* layout = new QVBoxLayout(this);
    LBL_Name = AddLabel(layout, "LBL_Name", std::string(AppState::kTitle) + "  " + versionText.toStdString());
    LBL_Built = AddLabel(layout, "LBL_Built", "Built: November 23, 2009");
    LBL_Copyright = AddLabel(layout, "LBL_Copyright", AppState::kCopyright);
    LBL_LibVersion = AddLabel(layout, "LBL_LibVersion", state.libraryVersionText);
    LBL_FirmwareVersion = AddLabel(layout, "LBL_FirmwareVersion", state.firmwareVersionText);
    LBL_InitFileVersion = AddLabel(layout, "LBL_InitFileVersion", state.initFileVersionText);
    BTN_OK = new QPushButton("OK");
    BTN_OK->setObjectName("BTN_OK");
    BTN_OK->setDefault(true);
    layout->addWidget(BTN_OK, 0, Qt::AlignRight);
    connect(BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
}

void VersionDlg::ShowModal(QWidget* owner) {
    const QString version = QString::fromStdString(AppVersionString());
    // The texts it shows, for the transcript.
    std::string title, text;
    {
        VersionDlg texts(version);
        // This instance lives on the stack, so Qt must not delete it on a close.
        texts.setAttribute(Qt::WA_DeleteOnClose, false);
        title = texts.windowTitle().toStdString();
        for (QLabel* label : {texts.LBL_Name, texts.LBL_Built, texts.LBL_Copyright, texts.LBL_LibVersion,
                              texts.LBL_FirmwareVersion, texts.LBL_InitFileVersion}) {
            // An empty label still adds its line break, so a missing firmware version leaves a
            // blank line in the text.
            if (!text.empty())
                text += '\n';
            text += label->text().toStdString();
        }
    }
    plat::Ui().Form(
        "window", title, text,
        [owner, version] {
            // Deletes itself on close; the guard tells whether it is still there.
            QPointer<VersionDlg> dialog = new VersionDlg(version, owner);
            dialog->exec();
            // The answer is the same whether the button or the close box ended the dialog.
            return std::string("OK");
        },
        // Its one button.
        [](const std::string& answer) { return answer == "OK"; });
}

} // namespace tdl
