/*
 * Turns a resolution or a refresh rate into register writes through link_, keeps the values for
 * one undo step, and tells view_ and undo_ what changed. ApplyResolution writes the divider, pixel
 * and line pairs through WriteBytePair and then needs a refresh rate for the clock byte;
 * ApplyRefresh rewrites that byte for the stored size. Both zero link_.failureCount first, because
 * CheckWrites judges success by that count. width_, height_ and refreshRate_ carry the state from
 * one command to the next, with a rate of -1 meaning that none is known. The undo methods write a
 * saved value back and then mark it as used.
 */
#include "PelderTiming.h"

#include "PelderArithmetic.h"

#include "error/ProgramError.h"
#include "model/RuntimeError.h"
#include "ui/Ui.h"

#include <charconv>

namespace tdl {

namespace {

constexpr const char* kVcoRegister = "VCO/CPMP";
constexpr const char* kPulseWidthRegister = "Hsync output pulsewidth";
constexpr const char* kDividerMsb = "PLL Div MSB";
constexpr int32_t kMaxWidth = 1600;
constexpr int32_t kMaxHeight = 1200;
constexpr int32_t kPulseMax = 255;
constexpr int32_t kPulseStep = 10;
constexpr int16_t kDefaultRate = 60;
constexpr int32_t kResyncBit = 0x40;

// A decimal 16-bit number making up the whole text; error 13 otherwise.
int16_t ParseInt16(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars skips no blanks and stops at the first character it cannot use, so the ptr test
    // rejects text such as "768x2". Parsing into an int lets 40000 be noticed, which a 16-bit cast
    // would wrap. A minus sign passes here; WriteBytePair refuses negative values.
    if (ec != std::errc() || ptr != end || text.empty() || value < INT16_MIN || value > INT16_MAX)
        throw RuntimeError(plat::kErrTypeMismatch);
    return static_cast<int16_t>(value);
}

} // namespace

const std::vector<std::string>& PelderTiming::ResolutionPresets() {
    static const std::vector<std::string> presets{"640x480",  "800x600",   "1024x768",  "1152x864", "1280x768",
                                                  "1280x960", "1280x1024", "1600x1200", "1920x1080"};
    return presets;
}

const std::vector<std::string>& PelderTiming::RefreshRates() {
    static const std::vector<std::string> rates{"56", "60", "65", "70", "72", "75", "80", "85"};
    return rates;
}

void PelderTiming::CheckWrites(const char* member, const std::string& what) {
    // The caller must zero link_.failureCount before its first write: a count left over from an
    // earlier transfer would raise the error for a write that worked.
    if (link_.failureCount > 0)
        throw plat::ProgramError(kErrWriteFailed, std::string("PELDER_Wizard::") + member,
                                 "Communication failure writing " + what + " to the board.");
}

bool PelderTiming::WriteBytePair(const char* msb, const char* lsb, int32_t value, const char* member) {
    // An out-of-range value is refused before either register is touched. Otherwise 0x5330 goes
    // out as 0x53 and then 0x30, and the check between the two writes keeps the low byte from
    // following a failed high byte.
    if (value < 0 || value > 0xFFFF) return false;
    auto high = link_.Register(msb);
    auto low = link_.Register(lsb);
    high->value(value >> 8);
    low->value(value & 0xFF);
    link_.Write(*high);
    CheckWrites(member, high->Name());
    link_.Write(*low);
    CheckWrites(member, low->Name());
    return true;
}

bool PelderTiming::ApplyResolution(const std::string& resolution) {
    link_.failureCount = 0;
    const auto x = resolution.find('x');
    if (x == std::string::npos) throw RuntimeError(plat::kErrTypeMismatch);
    const int16_t width = ParseInt16(resolution.substr(0, x));
    const int16_t height = ParseInt16(resolution.substr(x + 1));

    if (!WriteBytePair(kDividerMsb, "PLL Div LSB", pelder::PllDivider(width), "ApplyResolution")) return false;
    if (!WriteBytePair("DE_CNT MSB", "DE_CNT LSB", width, "ApplyResolution")) return false;
    if (!WriteBytePair("DE_LIN MSB", "DE_LIN LSB", height, "ApplyResolution")) return false;

    // The argument must not be read after this line: UndoResolution passes previousResolution_
    // itself by reference, and the assignment overwrites it. The size is recorded only once all
    // three pairs are written, so a failed pair leaves the undo value alone.
    previousResolution_ = std::to_string(width_) + "x" + std::to_string(height_);
    width_ = width;
    height_ = height;
    view_.ShowResolution(width_, height_);
    undo_.ResolutionChanged();

    const int16_t rateBefore = refreshRate_;
    // The rate is unknown at the start and after UndoRefresh. The divider and size registers are
    // already written here, so answering No keeps the new size, and its undo, and leaves only the
    // clock byte as it was.
    if (refreshRate_ == -1) {
        if (plat::Ui().Message("Use a default refresh rate of 60Hz?", plat::MsgButtons::YesNo) != plat::MsgAnswer::Yes)
            return false;
        refreshRate_ = kDefaultRate;
    }
    auto vco = link_.Register(kVcoRegister);
    try {
        link_.Write(*vco, pelder::ComputeVcoChargePump(width, height, refreshRate_));
        CheckWrites("ApplyResolution", vco->Name());
    } catch (...) {
        // Brings back -1 if the default was taken for a write that then failed, so the next
        // attempt asks again.
        refreshRate_ = rateBefore;
        throw;
    }
    view_.ShowRefresh(refreshRate_);
    view_.UpdateAllViews(0, "");
    return true;
}

void PelderTiming::ApplyRefresh(int16_t rate) {
    // These limits bind this command alone: the 1920x1080 preset can be applied, but a new rate
    // for it is refused. Returning before RefreshChanged keeps the earlier undo record.
    if (width_ > kMaxWidth) {
        view_.ShowMessage("Width of " + std::to_string(width_) + " is out of range.");
        return;
    }
    if (height_ > kMaxHeight) {
        view_.ShowMessage("Height of " + std::to_string(height_) + " is out of range.");
        return;
    }
    link_.failureCount = 0;
    auto vco = link_.Register(kVcoRegister);
    // Must be taken before the write below replaces the model's value. A register byte is not
    // negative, which leaves -1 free to mean that there is nothing to undo.
    previousVcoCpmp_ = static_cast<int16_t>(vco->value());
    link_.Write(*vco, pelder::ComputeVcoChargePump(static_cast<int16_t>(width_), static_cast<int16_t>(height_), rate));
    CheckWrites("ApplyRefresh", vco->Name());
    refreshRate_ = rate;
    view_.ShowRefresh(rate);
    undo_.RefreshChanged();
    view_.UpdateAllViews(0, "");
}

void PelderTiming::UndoResolution() {
    if (previousResolution_ == "0x0") {
        view_.ShowMessage("No resolution to undo.");
        return;
    }
    ApplyResolution(previousResolution_);
    // ApplyResolution has just saved the size being left as the previous one; without this reset a
    // second undo would swing back to it.
    previousResolution_ = "0x0";
    view_.ShowMessage("Undoing resolution.");
}

void PelderTiming::UndoRefresh() {
    if (previousVcoCpmp_ == -1) {
        view_.ShowMessage("No refresh to undo.");
        return;
    }
    link_.failureCount = 0;
    auto vco = link_.Register(kVcoRegister);
    link_.Write(*vco, previousVcoCpmp_);
    previousVcoCpmp_ = -1;
    CheckWrites("UndoRefresh", vco->Name());
    // The saved byte does not tell which rate it was computed for, so the rate becomes unknown and
    // the next ApplyResolution offers 60 Hz.
    refreshRate_ = -1;
    view_.ShowRefresh(-1);
    view_.ShowMessage("Undoing refresh.");
}

void PelderTiming::ReadResolution(int32_t& width, int32_t& height, bool fromBoard) {
    link_.failureCount = 0;
    auto cntHigh = link_.Register("DE_CNT MSB");
    auto cntLow = link_.Register("DE_CNT LSB");
    auto linHigh = link_.Register("DE_LIN MSB");
    auto linLow = link_.Register("DE_LIN LSB");
    if (fromBoard) {
        for (auto* reg : {cntHigh.get(), cntLow.get(), linHigh.get(), linLow.get()}) link_.Read(*reg);
    }
    // Bytes 4 and 0 give 4 * 256 + 0 = 1024. The results go to the caller's variables only; width_
    // and height_ stay as they are.
    width = cntHigh->value() * 256 + cntLow->value();
    height = linHigh->value() * 256 + linLow->value();
}

void PelderTiming::ReSync() {
    auto mode = link_.Register("CTL_1_MODE");
    // Kept in a local before the first write, so that the second write can put the mode back as it
    // was.
    const int32_t v = mode->value();
    link_.Write(*mode, v | kResyncBit);
    link_.Write(*mode, v);
}

void PelderTiming::ChangePulseWidth(bool increase) {
    auto reg = link_.Register(kPulseWidthRegister);
    const int32_t v = reg->value();
    int32_t next = 0;
    if (increase) {
        if (v == kPulseMax) {
            plat::Ui().Message("Horizontal Pulse Width is already at its maximum");
            return;
        }
        // The last step is shortened to land on the end: 250 goes to 255, and on the way down 7
        // goes to 0.
        next = v > kPulseMax - kPulseStep ? kPulseMax : v + kPulseStep;
    } else {
        if (v == 0) {
            plat::Ui().Message("Horizontal Pulse Width is already at its minimum");
            return;
        }
        next = v < kPulseStep ? 0 : v - kPulseStep;
    }
    link_.Write(*reg, next);
    view_.UpdateAllViews(1, reg->Name());
}

bool PelderTiming::StepDividerMsb(bool increase) {
    auto reg = link_.Register(kDividerMsb);
    const int32_t v = reg->value();
    if (increase && v == reg->MaxValue()) {
        plat::Ui().Message("Fine Tune MSB Register cannot be incremented above " + std::to_string(v));
        return false;
    }
    if (!increase && v == reg->MinValue()) {
        plat::Ui().Message("Fine Tune MSB Register cannot be decremented below " + std::to_string(v));
        return false;
    }
    // One step of the high byte moves the 16-bit divider by 256.
    link_.Write(*reg, increase ? v + 1 : v - 1);
    view_.UpdateAllViews(1, reg->Name());
    return true;
}

bool PelderTiming::TestWritablePreset() {
    auto top = link_.Register("DE_TOP");
    const int32_t v = top->value();
    // The probe has to differ from the current value, or reading it back would prove nothing; at
    // the maximum it therefore goes down.
    const int32_t probe = v == top->MaxValue() ? v - 1 : v + 1;
    link_.failureCount = 0;
    link_.Write(*top, probe);
    const int32_t back = link_.Read(*top);
    // A read that failed leaves the model at the probe; it proves nothing.
    const bool writable = link_.failureCount == 0 && back == probe;
    // After a failed transfer the model is corrected by hand. When the read worked but gave
    // another value, it has already brought the board's value into the model.
    if (!writable && link_.failureCount > 0) top->value(v);
    // Put the register back: a file that is not applied must leave it as it was.
    if (writable) link_.Write(*top, v);
    return writable;
}

} // namespace tdl
