#pragma once
// The video-timing commands of the Pelder board: the resolution presets (PLL
// divider, active pixels and lines, and the "VCO/CPMP" byte once a refresh
// rate is known), the refresh rates, their one-step undo, the re-reading of
// the resolution, the monitor re-synchronisation, the output sync pulse
// width, the coarse step of the sampling clock divider, and the test whether
// the board's rotary encoder is on a preset that accepts writes.
// A write that the device reports failed raises error 201 (state after the
// failing step unchanged). GUI thread only.
#include "IPelderView.h"
#include "PelderLink.h"
#include "PelderUndo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

class PelderTiming {
public:
    static constexpr int32_t kErrWriteFailed = 201;

    // Captions of the resolution and refresh-rate menu items, in menu order.
    static const std::vector<std::string>& ResolutionPresets();
    static const std::vector<std::string>& RefreshRates();

    PelderTiming(PelderLink& link, IPelderView& view, PelderUndo& undo) : link_(link), view_(view), undo_(undo) {}

    // "<width>x<height>". False when the operator declined the 60 Hz default
    // or a value does not fit its registers.
    bool ApplyResolution(const std::string& resolution);
    void ApplyRefresh(int16_t rate);
    void UndoResolution();
    void UndoRefresh();
    // Width and height from the model, refreshed from the board first when asked.
    void ReadResolution(int32_t& width, int32_t& height, bool fromBoard);

    void ReSync();
    // Steps "Hsync output pulsewidth" by 10 within 0..255 (a message at an end).
    void ChangePulseWidth(bool increase);
    // Steps "PLL Div MSB" by one; false (after a message) at its end.
    bool StepDividerMsb(bool increase);

    // Changes "DE_TOP" by one, writes it and reads it back: true when the board
    // kept it. The register is given its old value again on the board and in
    // the model, so that nothing changes when the file is not applied.
    bool TestWritablePreset();

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetResolution(int32_t width, int32_t height) { width_ = width; height_ = height; }
    int16_t RefreshRate() const { return refreshRate_; }
    const std::string& PreviousResolution() const { return previousResolution_; }
    int16_t PreviousVcoCpmp() const { return previousVcoCpmp_; }

private:
    bool WriteBytePair(const char* msb, const char* lsb, int32_t value, const char* member);
    void CheckWrites(const char* member, const std::string& what);

    PelderLink& link_;
    IPelderView& view_;
    PelderUndo& undo_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int16_t refreshRate_ = -1;
    std::string previousResolution_ = "0x0";
    int16_t previousVcoCpmp_ = -1;
};

} // namespace tdl
