/*
 * Keeps one undo step in value_, either an element value or a negative marker for the timing
 * change to reverse. The change methods fill it and enable Undo; Run carries it out and disables
 * Undo again.
 */
#include "PelderUndo.h"

#include "PelderTiming.h"

namespace tdl {

void PelderUndo::ElementSelected(int32_t value) {
    value_ = value;
    lastValue_ = -1;
}

void PelderUndo::ElementChanged(int32_t value) {
    // With 200 selected, changes to 180 and then 150 leave value_ at 180, so undo goes back one
    // change and not to the selection.
    if (lastValue_ != -1) value_ = lastValue_;
    lastValue_ = value;
    view_.SetUndoEnabled(true);
}

void PelderUndo::ResolutionChanged() {
    value_ = kResolution;
    view_.SetUndoEnabled(true);
}

void PelderUndo::RefreshChanged() {
    value_ = kRefresh;
    view_.SetUndoEnabled(true);
}

void PelderUndo::Clear() {
    value_ = kNothing;
    view_.SetUndoEnabled(false);
}

void PelderUndo::Run(PelderTiming& timing, int32_t currentValue, const std::function<void(int32_t)>& restore) {
    if (value_ == kNothing || value_ == currentValue) {
        view_.ShowMessage("Nothing to undo");
        return;
    }
    if (value_ == kRefresh) {
        timing.UndoRefresh();
    } else if (value_ == kResolution) {
        timing.UndoResolution();
    } else {
        const int32_t value = value_;
        value_ = kNothing;
        restore(value);
        // The restored value is the element's value now; a later change records it.
        lastValue_ = value;
    }
    view_.SetUndoEnabled(false);
}

} // namespace tdl
