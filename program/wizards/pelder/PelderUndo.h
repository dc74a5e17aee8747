#pragma once
// The Pelder wizard's one-step undo record: the element value before the
// last slider change, or the last resolution or refresh-rate change. The
// record holds element values, never slider positions, so that a reversed
// element is restored to what it was. GUI thread only.
#include "IPelderView.h"

#include <cstdint>
#include <functional>

namespace tdl {

class PelderTiming;

class PelderUndo {
public:
    static constexpr int32_t kNothing = -1;
    static constexpr int32_t kRefresh = -2;
    static constexpr int32_t kResolution = -3;

    explicit PelderUndo(IPelderView& view) : view_(view) {}

    int32_t Value() const { return value_; }
    int32_t LastValue() const { return lastValue_; }

    // An element was selected with this value: a first change restores it.
    void ElementSelected(int32_t value);
    // The operator changed the element to this value; Undo is enabled.
    void ElementChanged(int32_t value);
    void ResolutionChanged();
    void RefreshChanged();
    void Clear();

    // The record as it is, to be put back when a change did not happen.
    struct State {
        int32_t value;
        int32_t lastValue;
    };
    State Save() const { return {value_, lastValue_}; }
    void Restore(const State& state) { value_ = state.value; lastValue_ = state.lastValue; }

    // Undoes the recorded change. currentValue: the selected element's value;
    // restore writes an element value back (and shows it). Errors of the
    // timing undo pass to the caller with the record as the failing step left it.
    void Run(PelderTiming& timing, int32_t currentValue, const std::function<void(int32_t)>& restore);

private:
    IPelderView& view_;
    int32_t value_ = kNothing;
    int32_t lastValue_ = -1;
};

} // namespace tdl
