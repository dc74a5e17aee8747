#pragma once
// The configuration elements of the Pelder and Lorvet boards and how each is
// read from and written to the board's registers: the slider's two ends
// (reversed elements run from high to low), the scaling of "Fine Tune" and
// "Phase Timing", the two-byte "Height" and "Width" (high byte written
// first), and "Brightness" and "Contrast", which move the three colour
// channels together (contrast asks before it loses a gain differential).
// GUI thread only.
#include "IPelderView.h"
#include "PelderLink.h"

#include <cstdint>
#include <map>
#include <string>

namespace tdl {

class PelderElements {
public:
    // Error numbers the element operations raise.
    static constexpr int32_t kErrReadFailed = 11;
    static constexpr int32_t kErrOutOfRange = 12;
    // Remembered answers to the gain-differential question.
    static constexpr int16_t kAnswerNone = 0;
    static constexpr int16_t kAnswerYes = 6;
    static constexpr int16_t kAnswerNo = 7;
    static constexpr int32_t kGainQuestionHelpContext = 524288;

    // How the slider shows an element value.
    struct ScrollSetup {
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t position = 0;
        bool reversed = false;
        int32_t largeChange = 1;
    };

    PelderElements(PelderLink& link, IPelderView& view) : link_(link), view_(view) {}

    // The element value at the slider's left end (minimum) and right end.
    int32_t LeftEnd(const std::string& element);
    int32_t RightEnd(const std::string& element);

    // The slider for a value between the ends; error 12 when the value lies
    // outside them (the slider is then left alone).
    static ScrollSetup ScrollRangeFor(int32_t value, int32_t rightEnd, int32_t leftEnd);
    // The element value a slider position stands for, and back.
    static int32_t ValueAt(const ScrollSetup& setup, int32_t position);
    static int32_t PositionOf(const ScrollSetup& setup, int32_t value);

    // The element's value read from the board; error 11 when the link is
    // down or a transfer failed.
    int32_t ReadElementValue(const std::string& element);
    enum class WriteOutcome {
        Written,  // on the board; the other views were told
        Refused,  // the operator kept a gain differential: nothing written
        Failed,   // link down or a transfer failed: the communication-failure state is shown
    };
    WriteOutcome WriteElementValue(const std::string& element, int32_t value);

    float ReadBrightness();
    float ReadContrast();
    void WriteBrightness(int32_t value);
    // False when the operator keeps a gain differential (nothing written).
    bool WriteContrast(int32_t value);

    // The remembered answer for one gain ("Red Gain", "Green Gain", "Blue Gain").
    int16_t GainAnswer(const std::string& gain) const;

private:
    int32_t ComputeValue(const std::string& element);
    bool WriteByTable(const std::string& element, int32_t value);
    void WriteClamped(RegisterObject& reg, int32_t delta);
    int32_t ReadTwoBytes(const char* msb, const char* lsb);
    void WriteTwoBytes(const char* msb, const char* lsb, int32_t value);

    PelderLink& link_;
    IPelderView& view_;
    std::map<std::string, int16_t> gainAnswers_;
};

} // namespace tdl
