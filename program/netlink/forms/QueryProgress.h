#pragma once
// The "Looking for hardware..." window of the serial link, shown while a
// member of the link has waited on the system for more than about a second:
// what the link waits for, the seconds so far, and Cancel, which drops what
// is still to be sent for the operator's command (the request under way runs
// to its end). Application-modal while shown, so that nothing else is
// started meanwhile. GUI thread only.
#include <QWidget>

#include "ui/UiService.h"

class QLabel;
class QPushButton;

namespace tdl {

class QueryProgress : public QWidget, public plat::WaitWindow {
    Q_OBJECT
public:
    explicit QueryProgress(QWidget* parent = nullptr);

    void Show(const std::string& what, int seconds) override;
    bool Cancelled() const override { return cancelled_; }

    QLabel* LBL_Title;
    QLabel* LBL_Seconds;
    QPushButton* BTN_Cancel;

protected:
    // The window's close box cancels as its button does.
    void closeEvent(QCloseEvent* event) override;

private:
    bool cancelled_ = false;
};

} // namespace tdl
