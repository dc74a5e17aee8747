#include "netlink/forms/QueryProgress.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tdl {

QueryProgress::QueryProgress(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("QueryProgress");
    setWindowTitle("Tindrel");
    auto* layout = new QVBoxLayout(this);
    LBL_Title = new QLabel("Looking for hardware...", this);
    LBL_Title->setObjectName("LBL_Title");
    layout->addWidget(LBL_Title);
}

} // namespace tdl
