#pragma once
// The modeless "Looking for hardware..." window that the serial link shows
// while it searches for enclosures; closed when the search ends.
#include <QWidget>

#include "netlink/SerialKynet.h"

class QLabel;

namespace tdl {

class QueryProgress : public QWidget, public SerialKynet::ProgressWindow {
    Q_OBJECT
public:
    explicit QueryProgress(QWidget* parent = nullptr);
    QLabel* LBL_Title;
};

} // namespace tdl
