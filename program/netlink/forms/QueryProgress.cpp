#include "netlink/forms/QueryProgress.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tdl {

QueryProgress::QueryProgress(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("QueryProgress");
    setWindowTitle("Tindrel");
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    // The window is never smaller than its whole text: it grows when a longer
    // text comes ("... after its reboot: ping 6 of 6"). A wrapped label would
    // not make the window taller, and its lines would be cut.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addStrut(320);
    LBL_Title = new QLabel("Looking for hardware...", this);
    LBL_Title->setObjectName("LBL_Title");
    LBL_Seconds = new QLabel(this);
    LBL_Seconds->setObjectName("LBL_Seconds");
    BTN_Cancel = new QPushButton("Cancel", this);
    BTN_Cancel->setObjectName("BTN_Cancel");
    layout->addWidget(LBL_Title);
    layout->addWidget(LBL_Seconds);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BTN_Cancel);
    layout->addLayout(buttons);
    connect(BTN_Cancel, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        BTN_Cancel->setEnabled(false);
    });
}

void QueryProgress::Show(const std::string& what, int seconds) {
    LBL_Title->setText(QString::fromStdString(what));
    LBL_Seconds->setText(QString("%1 s").arg(seconds));
    // Laid out for the new text now, before the window is drawn with it.
    layout()->activate();
    if (!isVisible()) {
        show();
        raise();
    }
}

void QueryProgress::closeEvent(QCloseEvent* event) {
    // The window stays until its wait ends; closing it is a Cancel.
    if (!cancelled_) BTN_Cancel->click();
    event->ignore();
}

} // namespace tdl
