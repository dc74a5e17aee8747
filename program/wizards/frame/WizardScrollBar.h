#pragma once
// The value slider of the wizard windows (HScroll1): a horizontal scroll bar
// whose keyboard raises the value with Right, Up and Page Up and lowers it
// with Left, Down and Page Down. Up, Down, Page Up and Page Down first clamp
// to the end when the value is within LargeChange of it; a key beeps when the
// value already stood at the end it moves towards. The same in every wizard.
#include <QScrollBar>

#include <functional>

namespace tdl {

class WizardScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit WizardScrollBar(QWidget* parent = nullptr);

    // The system beep by default; tests count the beeps.
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> beep_;
};

} // namespace tdl
