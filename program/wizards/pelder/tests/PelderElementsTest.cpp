// The Pelder elements against an in-memory board: the element table's
// scaling and ends, the linked brightness and contrast with the
// gain-differential question, and what a failed transfer leads to.
#include "PelderTestBoard.h"
#include "RecordingPelderView.h"

#include "pelder/PelderElements.h"
#include "pelder/PelderLink.h"

#include "devices/testing/ScriptedUi.h"
#include "error/ProgramError.h"

#include <gtest/gtest.h>

namespace tdl::test {
namespace {

// Gives each test a new model, an in-memory board bound to it through the link, and a view that
// records what it is told. Tests change the board directly with Set, or use Load when the model
// must hold the values too.
class PelderElementsTest : public ::testing::Test {
protected:
    PelderElementsTest() {
        board = std::make_shared<PelderTestBoard>();
        link.Bind(model.controller, board);
    }
    IConfigController& C() { return *model.controller; }
    // Puts the values on the board and reads them into the model.
    void Load(const std::vector<std::pair<std::string, int32_t>>& values) {
        for (const auto& [name, value] : values) {
            board->Set(C(), name, value);
            link.Read(*C().GetI2CRegisterByName(name));
        }
    }
    // Turns a ProgramError into its number so that tests can compare it; 0 means that nothing was
    // thrown. An exception of an unrelated type passes through and fails the test.
    int32_t ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const plat::ProgramError& e) {
            return e.Number();
        }
        return 0;
    }

    PelderModel model;
    std::shared_ptr<PelderTestBoard> board;
    PelderLink link;
    RecordingPelderView view;
    // Built from link and view, so it has to stay declared after them: members are constructed in
    // the order of declaration.
    PelderElements elements{link, view};
};

TEST_F(PelderElementsTest, FineTuneAndPhaseAreScaledAndRoundedToEven) {
    const struct {
        const char* element;
        const char* reg;
        int32_t board;
        // Fine Tune divides the register by 16 and Phase Timing by 8. The values ending in a half
        // show the rounding to even: 0x28 is 40 and 2.5 gives 2, while 0x38 is 56 and 3.5 gives 4.
        int32_t value;
    } cases[] = {{"Fine Tune", "PLL Div LSB", 0x28, 2},  {"Fine Tune", "PLL Div LSB", 0x38, 4},
                 {"Fine Tune", "PLL Div LSB", 0x58, 6},  {"Fine Tune", "PLL Div LSB", 0xF0, 15},
                 {"Phase Timing", "Phase Adjust", 0x14, 2}, {"Phase Timing", "Phase Adjust", 0x1C, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + std::to_string(c.board));
        board->Set(C(), c.reg, c.board);
        EXPECT_EQ(elements.ReadElementValue(c.element), c.value);
    }
    // Writing multiplies by the same factor: 5 * 16 = 0x50, and 31 * 8 = 0xF8.
    elements.WriteElementValue("Fine Tune", 5);
    EXPECT_EQ(board->Get(C(), "PLL Div LSB"), 0x50);
    elements.WriteElementValue("Phase Timing", 31);
    EXPECT_EQ(board->Get(C(), "Phase Adjust"), 0xF8);
}

TEST_F(PelderElementsTest, AValueTheSliderCannotShowFailsWithTheRangeError) {
    board->Set(C(), "PLL Div LSB", 0xF8);  // 15.5 rounds to 16, beyond 0..15
    const int32_t value = elements.ReadElementValue("Fine Tune");
    // Reading does not check the range and hands out 16 as it is; the error comes only when
    // ScrollRangeFor fits the value between the ends.
    EXPECT_EQ(value, 16);
    EXPECT_EQ(ErrorOf([&] {
                  PelderElements::ScrollRangeFor(value, elements.RightEnd("Fine Tune"), elements.LeftEnd("Fine Tune"));
              }),
              PelderElements::kErrOutOfRange);
    // An element the table does not know reads 50 against ends of 100.
    EXPECT_EQ(elements.ReadElementValue("Clamp"), 50);
    // With both ends at 100 the range is a single point, and 50 lies outside it.
    EXPECT_EQ(ErrorOf([&] { PelderElements::ScrollRangeFor(50, elements.RightEnd("Clamp"), elements.LeftEnd("Clamp")); }),
              PelderElements::kErrOutOfRange);
}

TEST_F(PelderElementsTest, EndsAndDirectionOfTheSlider) {
    const struct {
        const char* element;
        int32_t left, right;
        bool reversed;
    } cases[] = {{"Brightness", 254, 0, true},       {"Contrast", 254, 0, true},
                 {"Red Gain", 254, 0, true},         {"Horizontal Position", 254, 0, true},
                 {"Vertical Position", 0, 254, false}, {"Height", 1, 2047, false},
                 {"Width", 1, 2047, false},          {"Fine Tune", 0, 15, false},
                 {"Phase Timing", 0, 31, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_EQ(elements.LeftEnd(c.element), c.left);
        EXPECT_EQ(elements.RightEnd(c.element), c.right);
        // The arguments are value, right end, left end. Passing the left end as the value must
        // give the slider's minimum in both directions; a left end larger than the right one makes
        // the slider reversed.
        const auto s = PelderElements::ScrollRangeFor(c.left, c.right, c.left);
        EXPECT_EQ(s.reversed, c.reversed);
        EXPECT_EQ(s.position, s.minimum);  // the left end sits at the slider's left
    }
    // A gain of 0 sits at the right end (254 of 0..254), 254 at the left.
    auto gain0 = PelderElements::ScrollRangeFor(0, 0, 254);
    EXPECT_EQ(gain0.position, 254);
    // ValueAt is the way back from a position to an element value, and has to mirror a reversed
    // range in the same manner.
    EXPECT_EQ(PelderElements::ValueAt(gain0, 254), 0);
    EXPECT_EQ(PelderElements::ScrollRangeFor(254, 0, 254).position, 0);
    // The large step is a tenth of the range, cut to a whole number: 15 / 10 gives 1 and 2046 / 10
    // gives 204.
    EXPECT_EQ(PelderElements::ScrollRangeFor(5, 15, 0).largeChange, 1);
    EXPECT_EQ(PelderElements::ScrollRangeFor(5, 2047, 1).largeChange, 204);
}

TEST_F(PelderElementsTest, BrightnessAveragesAndMovesTheThreeOffsets) {
    Load({{"Red Offset", 10}, {"Green Offset", 11}, {"Blue Offset", 13}});
    // The mean of 10, 11 and 13 is 11.33, read as 11. Writing 20 therefore adds 9 to each offset,
    // which keeps the distances between them.
    EXPECT_EQ(elements.ReadElementValue("Brightness"), 11);
    EXPECT_EQ(elements.WriteElementValue("Brightness", 20), PelderElements::WriteOutcome::Written);
    EXPECT_EQ(board->Get(C(), "Red Offset"), 19);
    EXPECT_EQ(board->Get(C(), "Green Offset"), 20);
    EXPECT_EQ(board->Get(C(), "Blue Offset"), 22);
    // The clamp stops at 254 and 0.
    Load({{"Red Offset", 250}, {"Green Offset", 100}, {"Blue Offset", 2}});
    elements.WriteElementValue("Brightness", 200);  // current 117, +83
    EXPECT_EQ(board->Get(C(), "Red Offset"), 254);
    EXPECT_EQ(board->Get(C(), "Green Offset"), 183);
    // The offsets are now 254, 183 and 85 with a mean of 174, so 174 is taken from each. Blue
    // would fall to -89 and stops at 0.
    elements.WriteElementValue("Brightness", 0);
    EXPECT_EQ(board->Get(C(), "Blue Offset"), 0);
    EXPECT_EQ(view.updates.back(), "2 Brightness");
}

TEST_F(PelderElementsTest, ContrastAsksOnceBeforeLosingAGainDifferential) {
    testing::ScriptedUi ui({"Yes"});
    Load({{"Red Gain", 250}, {"Green Gain", 200}, {"Blue Gain", 150}});
    EXPECT_EQ(elements.ReadElementValue("Contrast"), 200);
    // The mean is 200, so 240 adds 40 to each gain. Red would reach 290 and is cut to 254, which
    // shrinks its lead over green from 50 to 14; that loss is what the question asks about. Green
    // and blue stay in range, so a single question is expected.
    EXPECT_EQ(elements.WriteElementValue("Contrast", 240), PelderElements::WriteOutcome::Written);
    EXPECT_EQ(board->Get(C(), "Red Gain"), 254);
    EXPECT_EQ(board->Get(C(), "Green Gain"), 240);
    EXPECT_EQ(board->Get(C(), "Blue Gain"), 190);
    const auto t = ui.Transcript();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0][1], "Continue setting Gain?");
    EXPECT_EQ(t[0][2], "This contrast setting will cause the current gain differential in Red Gain to be lost. Continue?");
}

TEST_F(PelderElementsTest, ContrastAnsweredNoWritesNothingAndKeepsRefusing) {
    testing::ScriptedUi ui({"No"});
    Load({{"Red Gain", 10}, {"Green Gain", 20}, {"Blue Gain", 30}});
    const int32_t contrast = elements.ReadElementValue("Contrast");  // 255 - (245+235+225)/3 = 20
    const int writes = board->Writes();
    // 15 less would take red from 10 to -5, so the question comes up and is answered No. The next
    // value, 14 less, also takes red below 0, but the remembered No refuses it without asking; the
    // script has no second answer.
    EXPECT_EQ(elements.WriteElementValue("Contrast", contrast - 15), PelderElements::WriteOutcome::Refused);
    EXPECT_EQ(elements.WriteElementValue("Contrast", contrast - 14), PelderElements::WriteOutcome::Refused);
    // The count was taken after loading, so it proves that neither attempt wrote a gain, not even
    // the two that would have stayed in range.
    EXPECT_EQ(board->Writes(), writes);
    EXPECT_EQ(ui.Transcript().size(), 1u);
    EXPECT_EQ(elements.GainAnswer("Red Gain"), PelderElements::kAnswerNo);
    // A refusal by the operator must not be reported as a communication failure.
    EXPECT_EQ(view.commFailures, 0);
}

TEST_F(PelderElementsTest, ContrastWithEqualGainsOrAtItsEndsAsksNothing) {
    // No answers are scripted, because equal gains move together and have no differential to lose,
    // even when all of them reach 254 or 0.
    testing::ScriptedUi ui({});
    Load({{"Red Gain", 100}, {"Green Gain", 100}, {"Blue Gain", 100}});
    elements.WriteElementValue("Contrast", 254);
    for (const char* g : {"Red Gain", "Green Gain", "Blue Gain"}) EXPECT_EQ(board->Get(C(), g), 254);
    elements.WriteElementValue("Contrast", 0);
    for (const char* g : {"Red Gain", "Green Gain", "Blue Gain"}) EXPECT_EQ(board->Get(C(), g), 0);
    EXPECT_TRUE(ui.Transcript().empty());
}

TEST_F(PelderElementsTest, HeightIsWrittenHighByteFirst) {
    elements.WriteElementValue("Height", 1080);
    // 1080 is 0x0438, split into 0x04 and 0x38.
    EXPECT_EQ(board->Get(C(), "DE_LIN MSB"), 0x04);
    EXPECT_EQ(board->Get(C(), "DE_LIN LSB"), 0x38);
    const auto msb = board->AddressOf(C(), "DE_LIN MSB");
    ASSERT_FALSE(board->transfers.empty());
    // Reads may come before the write in the transfer list, so the first entry of kind 'W' is
    // looked up; its address must be that of the high byte.
    const auto& first = *std::find_if(board->transfers.begin(), board->transfers.end(),
                                      [](const auto& t) { return t.kind == 'W'; });
    EXPECT_EQ(std::make_pair(first.processor, first.parameter), msb);
    EXPECT_EQ(elements.ReadElementValue("Height"), 1080);
    // Nothing was stored for Width, so it reads 0, which also shows that writing Height left it
    // alone.
    EXPECT_EQ(elements.ReadElementValue("Width"), 0);
}

TEST_F(PelderElementsTest, FailedTransfersGiveError11OrTheCommunicationFailureState) {
    board->failReads.insert(board->AddressOf(C(), "DE_DLY"));
    // A failed read is thrown as an error, whereas a failed write below comes back as an outcome
    // and is counted by the view as a communication failure.
    EXPECT_EQ(ErrorOf([&] { elements.ReadElementValue("Horizontal Position"); }), PelderElements::kErrReadFailed);
    view.connected = false;
    EXPECT_EQ(ErrorOf([&] { elements.ReadElementValue("Red Gain"); }), PelderElements::kErrReadFailed);
    EXPECT_EQ(elements.WriteElementValue("Red Gain", 3), PelderElements::WriteOutcome::Failed);
    EXPECT_EQ(view.commFailures, 1);
    view.connected = true;
    // Cleared by hand so that the check after the failed write shows whether that write marked the
    // settings as modified.
    view.modified = false;
    board->failWrites.insert(board->AddressOf(C(), "Red Gain"));
    EXPECT_EQ(elements.WriteElementValue("Red Gain", 3), PelderElements::WriteOutcome::Failed);
    EXPECT_EQ(view.commFailures, 2);
    EXPECT_FALSE(view.modified);
    // Views are told about successful writes only, so the two failed ones leave no update behind.
    EXPECT_TRUE(view.updates.empty());
}

} // namespace
} // namespace tdl::test
