#include "PelderElements.h"

#include "PelderArithmetic.h"

#include "error/ProgramError.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

#include <cstdlib>

namespace tdl {

namespace {

constexpr const char* kHelpFileName = "Tindrel.hlp";
constexpr const char* kOffsets[] = {"Red Offset", "Green Offset", "Blue Offset"};
// The order in which contrast asks about the gains, and the order it writes them.
constexpr const char* kGainsAskOrder[] = {"Red Gain", "Blue Gain", "Green Gain"};
constexpr const char* kGainsWriteOrder[] = {"Red Gain", "Green Gain", "Blue Gain"};
constexpr int32_t kTwoByteLow = 1;
constexpr int32_t kTwoByteHigh = 2047;

bool IsGain(const std::string& e) { return e == "Red Gain" || e == "Green Gain" || e == "Blue Gain"; }

plat::ProgramError ElementError(int32_t number, const char* member, const std::string& text) {
    return plat::ProgramError(number, std::string("PELDER_Wizard::") + member, text);
}

} // namespace

// --- slider ends -------------------------------------------------------------

int32_t PelderElements::LeftEnd(const std::string& e) {
    if (e == "Brightness") return link_.Register("Red Offset")->MaxValue() - 1;
    if (e == "Contrast") return link_.Register("Red Gain")->MaxValue() - 1;
    if (IsGain(e)) return link_.Register(e)->MaxValue() - 1;
    if (e == "Horizontal Position") return link_.Register("DE_DLY")->MaxValue() - 1;
    if (e == "Vertical Position") return link_.Register("DE_TOP")->MinValue();
    if (e == "Height" || e == "Width") return kTwoByteLow;
    if (e == "Fine Tune" || e == "Phase Timing") return 0;
    return 100;
}

int32_t PelderElements::RightEnd(const std::string& e) {
    if (e == "Brightness") return link_.Register("Red Offset")->MinValue();
    if (e == "Contrast") return link_.Register("Red Gain")->MinValue();
    if (IsGain(e)) return link_.Register(e)->MinValue();
    if (e == "Horizontal Position") return link_.Register("DE_DLY")->MinValue();
    if (e == "Vertical Position") return link_.Register("DE_TOP")->MaxValue() - 1;
    if (e == "Height" || e == "Width") return kTwoByteHigh;
    if (e == "Fine Tune") return 15;
    if (e == "Phase Timing") return 31;
    return 100;
}

PelderElements::ScrollSetup PelderElements::ScrollRangeFor(int32_t value, int32_t rightEnd, int32_t leftEnd) {
    ScrollSetup s;
    const int64_t span = std::llabs(static_cast<int64_t>(rightEnd) - leftEnd);
    s.reversed = rightEnd < leftEnd;
    s.minimum = s.reversed ? rightEnd : leftEnd;
    s.maximum = s.reversed ? leftEnd : rightEnd;
    if (value < s.minimum || value > s.maximum)
        throw ElementError(kErrOutOfRange, "SetScrollRange",
                           "The value " + std::to_string(value) + " lies outside the range " +
                               std::to_string(s.minimum) + " to " + std::to_string(s.maximum) + ".");
    s.position = s.reversed ? leftEnd - value : value;
    s.largeChange = span < 11 ? 1 : static_cast<int32_t>(span / 10);
    return s;
}

int32_t PelderElements::ValueAt(const ScrollSetup& s, int32_t position) {
    return s.reversed ? s.maximum - position : position;
}

int32_t PelderElements::PositionOf(const ScrollSetup& s, int32_t value) {
    return s.reversed ? s.maximum - value : value;
}

// --- reading -----------------------------------------------------------------

int32_t PelderElements::ReadTwoBytes(const char* msb, const char* lsb) {
    auto high = link_.Register(msb);
    auto low = link_.Register(lsb);
    link_.Read(*high);
    link_.Read(*low);
    return high->value() * 256 + low->value();
}

int32_t PelderElements::ComputeValue(const std::string& e) {
    if (e == "Brightness") return static_cast<int32_t>(ReadBrightness());
    if (e == "Contrast") return static_cast<int32_t>(pelder::RoundHalfEven(ReadContrast()));
    if (IsGain(e)) return link_.Read(*link_.Register(e));
    if (e == "Horizontal Position") return link_.Read(*link_.Register("DE_DLY"));
    if (e == "Vertical Position") return link_.Read(*link_.Register("DE_TOP"));
    if (e == "Height") return ReadTwoBytes("DE_LIN MSB", "DE_LIN LSB");
    if (e == "Width") return ReadTwoBytes("DE_CNT MSB", "DE_CNT LSB");
    if (e == "Fine Tune")
        return static_cast<int32_t>(pelder::RoundHalfEven(link_.Read(*link_.Register("PLL Div LSB")) / 16.0));
    if (e == "Phase Timing")
        return static_cast<int32_t>(pelder::RoundHalfEven(link_.Read(*link_.Register("Phase Adjust")) / 8.0));
    return 50;
}

int32_t PelderElements::ReadElementValue(const std::string& element) {
    plat::BusyCursor busy;
    if (!view_.EnsureConnected()) throw ElementError(kErrReadFailed, "ReadElementValue", "Communication failure");
    link_.failureCount = 0;
    link_.successCount = 0;
    int32_t value = 0;
    try {
        value = ComputeValue(element);
    } catch (...) {
        throw ElementError(kErrReadFailed, "ReadElementValue", "Unable to read " + element);
    }
    if (link_.failureCount > 0) throw ElementError(kErrReadFailed, "ReadElementValue", "Unable to read " + element);
    return value;
}

float PelderElements::ReadBrightness() {
    int32_t sum = 0;
    for (const char* name : kOffsets) sum += link_.Read(*link_.Register(name));
    return static_cast<float>(sum / 3);
}

float PelderElements::ReadContrast() {
    float lost = 0;
    for (const char* name : kGainsAskOrder) {
        auto gain = link_.Register(name);
        lost += static_cast<float>(gain->MaxValue() - gain->value());
    }
    return 255.0f - lost / 3.0f;
}

// --- writing -----------------------------------------------------------------

void PelderElements::WriteClamped(RegisterObject& reg, int32_t delta) {
    const int64_t candidate = static_cast<int64_t>(reg.value()) + delta;
    int32_t next = static_cast<int32_t>(candidate);
    if (candidate >= reg.MaxValue()) next = reg.MaxValue() - 1;
    else if (candidate <= reg.MinValue()) next = reg.MinValue();
    link_.Write(reg, next);
}

void PelderElements::WriteBrightness(int32_t value) {
    const float current = ReadBrightness();
    const auto delta = static_cast<int32_t>(pelder::RoundHalfEven(value - current));
    for (const char* name : kOffsets) WriteClamped(*link_.Register(name), delta);
}

int16_t PelderElements::GainAnswer(const std::string& gain) const {
    auto found = gainAnswers_.find(gain);
    return found == gainAnswers_.end() ? kAnswerNone : found->second;
}

bool PelderElements::WriteContrast(int32_t value) {
    const float current = ReadContrast();
    const auto delta = static_cast<int32_t>(pelder::RoundHalfEven(value - current));
    auto red = link_.Register("Red Gain");
    auto green = link_.Register("Green Gain");
    auto blue = link_.Register("Blue Gain");
    const bool allEqual = red->value() == blue->value() && blue->value() == green->value();

    for (const char* name : kGainsAskOrder) {
        auto gain = link_.Register(name);
        const int64_t candidate = static_cast<int64_t>(gain->value()) + delta;
        const bool inRange = candidate < gain->MaxValue() && candidate > gain->MinValue();
        int16_t& answer = gainAnswers_[name];
        if (inRange || allEqual) {
            answer = kAnswerNone;
            continue;
        }
        if (answer == kAnswerNone) {
            plat::MessageBoxRequest question;
            question.text = "This contrast setting will cause the current gain differential in " + gain->Name() +
                            " to be lost. Continue?";
            question.buttons = plat::MsgButtons::YesNo;
            question.title = "Continue setting Gain?";
            question.help = plat::HelpTopic{kHelpFileName, kGainQuestionHelpContext};
            answer = plat::Ui().MessageBox(question) == plat::MsgAnswer::Yes ? kAnswerYes : kAnswerNo;
        }
        if (answer == kAnswerNo) return false;
    }

    if (value == red->MaxValue() - 1) {
        for (const char* name : kGainsWriteOrder) {
            auto gain = link_.Register(name);
            gain->value(gain->MaxValue() - 1);
        }
        for (const char* name : kGainsWriteOrder) link_.Write(*link_.Register(name));
    } else if (value == red->MinValue()) {
        for (const char* name : kGainsWriteOrder) {
            auto gain = link_.Register(name);
            gain->value(gain->MinValue());
        }
        for (const char* name : kGainsWriteOrder) link_.Write(*link_.Register(name));
    } else {
        for (const char* name : kGainsWriteOrder) WriteClamped(*link_.Register(name), delta);
    }
    return true;
}

void PelderElements::WriteTwoBytes(const char* msb, const char* lsb, int32_t value) {
    // A value that needs more than two bytes is not written at all.
    if (value < 0 || value > 0xFFFF) return;
    auto high = link_.Register(msb);
    auto low = link_.Register(lsb);
    // Both model values first: writing the high byte may take its low byte along.
    high->value(value >> 8);
    low->value(value & 0xFF);
    link_.Write(*high);
    if (link_.failureCount > 0) return;
    link_.Write(*low);
}

bool PelderElements::WriteByTable(const std::string& e, int32_t value) {
    if (e == "Brightness") {
        WriteBrightness(value);
    } else if (e == "Contrast") {
        return WriteContrast(value);
    } else if (IsGain(e)) {
        link_.Write(*link_.Register(e), value);
    } else if (e == "Horizontal Position") {
        link_.Write(*link_.Register("DE_DLY"), value);
    } else if (e == "Vertical Position") {
        link_.Write(*link_.Register("DE_TOP"), value);
    } else if (e == "Height") {
        WriteTwoBytes("DE_LIN MSB", "DE_LIN LSB", value);
    } else if (e == "Width") {
        WriteTwoBytes("DE_CNT MSB", "DE_CNT LSB", value);
    } else if (e == "Fine Tune") {
        link_.Write(*link_.Register("PLL Div LSB"), value * 16);
    } else if (e == "Phase Timing") {
        link_.Write(*link_.Register("Phase Adjust"), value * 8);
    }
    return true;
}

PelderElements::WriteOutcome PelderElements::WriteElementValue(const std::string& element, int32_t value) {
    plat::BusyCursor busy;
    if (!view_.EnsureConnected()) {
        view_.ShowCommFailure();
        return WriteOutcome::Failed;
    }
    link_.failureCount = 0;
    bool written = false;
    bool failed = false;
    try {
        written = WriteByTable(element, value);
    } catch (...) {
        failed = true;
    }
    if (failed || link_.failureCount > 0) {
        view_.ShowCommFailure();
        return WriteOutcome::Failed;
    }
    if (!written) return WriteOutcome::Refused;
    view_.MarkModified();
    view_.UpdateAllViews(2, element);
    return WriteOutcome::Written;
}

} // namespace tdl
