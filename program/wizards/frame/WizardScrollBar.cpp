/*
 * Maps the slider's keys to Qt slider actions in three ordered steps: an optional jump to the end,
 * the beep test, then the action itself.
 */
#include "WizardScrollBar.h"

#include <QApplication>
#include <QKeyEvent>

namespace tdl {

WizardScrollBar::WizardScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    setFocusPolicy(Qt::StrongFocus);
    beep_ = [] { QApplication::beep(); };
}

void WizardScrollBar::keyPressEvent(QKeyEvent* event) {
    // Sums are taken in 32 bits: a value near the 16-bit end cannot wrap.
    const long large = pageStep();
    bool raise = false;
    bool clamp = false;
    SliderAction action = SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Right: raise = true; action = SliderSingleStepAdd; break;
    case Qt::Key_Left: action = SliderSingleStepSub; break;
    case Qt::Key_PageUp: raise = true; clamp = true; action = SliderPageStepAdd; break;
    case Qt::Key_PageDown: clamp = true; action = SliderPageStepSub; break;
    case Qt::Key_Up: raise = true; clamp = true; action = SliderSingleStepAdd; break;
    case Qt::Key_Down: clamp = true; action = SliderSingleStepSub; break;
    default: QScrollBar::keyPressEvent(event); return;
    }
    // With range 0 to 100 and page step 10, Page Up at 97 gives 107 and jumps to 100; at 90 it
    // gives exactly 100, so nothing is clamped.
    if (clamp) {
        if (raise && static_cast<long>(value()) + large > maximum()) setValue(maximum());
        if (!raise && static_cast<long>(value()) - large < minimum()) setValue(minimum());
    }
    // Tested after the clamp and before the move, so a clamping key beeps while a step that just
    // arrives at the end stays silent.
    if (raise ? value() >= maximum() : value() <= minimum()) {
        if (beep_) beep_();
    }
    triggerAction(action);
    event->accept();
}

} // namespace tdl
