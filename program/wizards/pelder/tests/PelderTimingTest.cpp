// The Pelder timing commands against an in-memory board: register values of
// the presets (worked out by hand), the 60 Hz question, refused refresh
// rates, the one-step undo, error 201, the pulse width and divider steps,
// and the writable-preset test.
#include "PelderTestBoard.h"
#include "RecordingPelderView.h"

#include "pelder/PelderElements.h"
#include "pelder/PelderLink.h"
#include "pelder/PelderTiming.h"
#include "pelder/PelderUndo.h"

#include "devices/testing/ScriptedUi.h"
#include "error/ProgramError.h"

#include <gtest/gtest.h>

namespace tdl::test {
namespace {

// Undo and timing are built from members declared above them, so the member order matters. The
// board is made in the constructor body and bound to the link before the first read goes through
// it.
class PelderTimingTest : public ::testing::Test {
protected:
    PelderTimingTest() {
        board = std::make_shared<PelderTestBoard>();
        link.Bind(model.controller, board);
        // The board's model as a first read leaves it: 1024x768, VCO 0x48.
        for (auto [name, value] : std::vector<std::pair<std::string, int32_t>>{
                 {"DE_CNT MSB", 4}, {"DE_CNT LSB", 0}, {"DE_LIN MSB", 3}, {"DE_LIN LSB", 0}, {"VCO/CPMP", 0x48}}) {
            // Set fills the board's store alone; reading through the link is what brings the value
            // into the model.
            board->Set(C(), name, value);
            link.Read(*C().GetI2CRegisterByName(name));
        }
        int32_t w = 0, h = 0;
        timing.ReadResolution(w, h, false);
        timing.SetResolution(w, h);
    }
    IConfigController& C() { return *model.controller; }
    int32_t B(const char* name) { return board->Get(C(), name); }

    PelderModel model;
    std::shared_ptr<PelderTestBoard> board;
    PelderLink link;
    RecordingPelderView view;
    PelderUndo undo{view};
    PelderTiming timing{link, view, undo};
};

TEST_F(PelderTimingTest, PresetWritesDividerActiveAreaAndVcoAfterThe60HzQuestion) {
    testing::ScriptedUi ui({"Yes"});
    EXPECT_TRUE(timing.ApplyResolution("640x480"));
    EXPECT_EQ(B("PLL Div MSB"), 0x34);
    EXPECT_EQ(B("PLL Div LSB"), 0x00);
    // The active area is split into high and low bytes: 640 is 0x0280 and 480 is 0x01E0.
    EXPECT_EQ(B("DE_CNT MSB"), 0x02);
    EXPECT_EQ(B("DE_CNT LSB"), 0x80);
    EXPECT_EQ(B("DE_LIN MSB"), 0x01);
    EXPECT_EQ(B("DE_LIN LSB"), 0xE0);
    EXPECT_EQ(B("VCO/CPMP"), 0x10);
    EXPECT_EQ(timing.RefreshRate(), 60);
    EXPECT_EQ(timing.PreviousResolution(), "1024x768");
    EXPECT_EQ(view.resolutions.back(), "640x480");
    EXPECT_EQ(view.refreshes.back(), 60);
    EXPECT_EQ(undo.Value(), PelderUndo::kResolution);
    EXPECT_EQ(ui.Transcript().at(0)[2], "Use a default refresh rate of 60Hz?");
    // A known rate is not asked again.
    EXPECT_TRUE(timing.ApplyResolution("1024x768"));
    EXPECT_EQ(B("PLL Div MSB"), 0x53);
    EXPECT_EQ(B("PLL Div LSB"), 0x30);
    EXPECT_EQ(B("VCO/CPMP"), 0x60);
    // Still the one question from the first preset; the script holds no second answer.
    EXPECT_EQ(ui.Transcript().size(), 1u);
}

TEST_F(PelderTimingTest, DecliningThe60HzDefaultLeavesVcoAndRefreshUnset) {
    testing::ScriptedUi ui({"No"});
    EXPECT_FALSE(timing.ApplyResolution("1280x1024"));
    // The active area (1280 = 0x0500, 1024 = 0x0400) is on the board although the call returned
    // false: the refusal holds back VCO/CPMP and the rate, which stays at -1 for unknown, but not
    // the area.
    EXPECT_EQ(B("DE_CNT MSB"), 0x05);
    EXPECT_EQ(B("DE_LIN MSB"), 0x04);
    EXPECT_EQ(B("VCO/CPMP"), 0x48);
    EXPECT_TRUE(board->WritesTo(C(), "VCO/CPMP").empty());
    EXPECT_EQ(timing.RefreshRate(), -1);
    EXPECT_TRUE(view.refreshes.empty());
}

TEST_F(PelderTimingTest, RefreshRateAndItsUndo) {
    timing.ApplyRefresh(85);
    EXPECT_EQ(B("VCO/CPMP"), 0x98);
    EXPECT_EQ(timing.RefreshRate(), 85);
    EXPECT_EQ(timing.PreviousVcoCpmp(), 0x48);
    EXPECT_EQ(undo.Value(), PelderUndo::kRefresh);
    EXPECT_TRUE(view.undoEnabled);
    // The callback is for element changes; failing in it proves that Run took the refresh path.
    // The rate was unknown before ApplyRefresh(85), so the undo goes back to -1, not to a default
    // of 60.
    undo.Run(timing, 0, [](int32_t) { FAIL() << "no element undo expected"; });
    EXPECT_EQ(B("VCO/CPMP"), 0x48);
    EXPECT_EQ(timing.RefreshRate(), -1);
    EXPECT_EQ(view.refreshes.back(), -1);
    EXPECT_EQ(view.LastMessage(), "Undoing refresh.");
    EXPECT_FALSE(view.undoEnabled);
    timing.UndoRefresh();
    EXPECT_EQ(view.LastMessage(), "No refresh to undo.");
}

TEST_F(PelderTimingTest, WideModesRefuseARefreshRate) {
    testing::ScriptedUi ui({"Yes"});
    timing.ApplyResolution("1920x1080");
    EXPECT_EQ(B("PLL Div MSB"), 0x9C);
    EXPECT_EQ(B("VCO/CPMP"), 0xF0);
    const int writes = board->Writes();
    timing.ApplyRefresh(75);
    EXPECT_EQ(view.LastMessage(), "Width of 1920 is out of range.");
    EXPECT_EQ(board->Writes(), writes);
    // A width of 1600 passes, so the height check gets its turn and names 1250.
    timing.SetResolution(1600, 1250);
    timing.ApplyRefresh(75);
    EXPECT_EQ(view.LastMessage(), "Height of 1250 is out of range.");
}

TEST_F(PelderTimingTest, UndoOfAResolutionReappliesThePreviousOneOnce) {
    testing::ScriptedUi ui({"Yes"});
    timing.ApplyResolution("800x600");
    // Goes back to the fixture's 1024x768. The 60 Hz accepted for 800x600 is known by now, so the
    // single Yes suffices. The previous resolution then becomes 0x0, which UndoResolution takes as
    // nothing to undo.
    undo.Run(timing, 0, [](int32_t) {});
    EXPECT_EQ(B("DE_CNT MSB"), 0x04);
    EXPECT_EQ(B("DE_CNT LSB"), 0x00);
    EXPECT_EQ(B("DE_LIN MSB"), 0x03);
    EXPECT_EQ(view.LastMessage(), "Undoing resolution.");
    EXPECT_EQ(timing.PreviousResolution(), "0x0");
    timing.UndoResolution();
    EXPECT_EQ(view.LastMessage(), "No resolution to undo.");
}

TEST_F(PelderTimingTest, AFailedWriteRaises201AndKeepsTheRefreshRate) {
    testing::ScriptedUi ui({"Yes"});
    // Only VCO/CPMP fails, so the preset breaks off at its refresh part. The rate, the view and
    // the undo state must not claim a rate the board did not take.
    board->failWrites.insert(board->AddressOf(C(), "VCO/CPMP"));
    try {
        timing.ApplyResolution("640x480");
        FAIL() << "error 201 expected";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), PelderTiming::kErrWriteFailed);
    }
    EXPECT_EQ(timing.RefreshRate(), -1);
    EXPECT_TRUE(view.refreshes.empty());
    EXPECT_THROW(timing.ApplyRefresh(60), plat::ProgramError);
    EXPECT_EQ(timing.RefreshRate(), -1);
    EXPECT_NE(undo.Value(), PelderUndo::kRefresh);
}

TEST_F(PelderTimingTest, PulseWidthStepsAndBounds) {
    testing::ScriptedUi ui({"OK", "OK"});
    auto reg = C().GetI2CRegisterByName("Hsync output pulsewidth");
    // Steps are 10 wide and clamped to 0..255: 246 + 10 = 256 becomes 255, 245 + 10 is 255
    // exactly, 9 - 10 becomes 0.
    const struct {
        bool increase;
        int32_t from, to;
    } cases[] = {{true, 246, 255}, {true, 245, 255}, {true, 20, 30}, {false, 9, 0}, {false, 30, 20}};
    for (const auto& c : cases) {
        // The step starts from the model's value, so setting it there is enough; the board's
        // register need not match beforehand.
        reg->value(c.from);
        timing.ChangePulseWidth(c.increase);
        EXPECT_EQ(B("Hsync output pulsewidth"), c.to) << c.from;
    }
    const int writes = board->Writes();
    // At a bound the command brings up a box instead of a write, so the write count stays put.
    reg->value(255);
    timing.ChangePulseWidth(true);
    reg->value(0);
    timing.ChangePulseWidth(false);
    EXPECT_EQ(board->Writes(), writes);
    const auto t = ui.Transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0][2], "Horizontal Pulse Width is already at its maximum");
    EXPECT_EQ(t[1][2], "Horizontal Pulse Width is already at its minimum");
    EXPECT_EQ(view.updates.back(), "1 Hsync output pulsewidth");
}

TEST_F(PelderTimingTest, DividerStepStopsAtItsEndsWithTheNumber) {
    testing::ScriptedUi ui({"OK"});
    auto msb = C().GetI2CRegisterByName("PLL Div MSB");
    msb->value(0);
    EXPECT_FALSE(timing.StepDividerMsb(false));
    EXPECT_EQ(ui.Transcript().at(0)[2], "Fine Tune MSB Register cannot be decremented below 0");
    EXPECT_TRUE(board->WritesTo(C(), "PLL Div MSB").empty());
    EXPECT_TRUE(timing.StepDividerMsb(true));
    EXPECT_EQ(B("PLL Div MSB"), 1);
}

TEST_F(PelderTimingTest, ReSyncPulsesBit6AndPutsTheModeBack) {
    board->Set(C(), "CTL_1_MODE", 0x05);
    link.Read(*C().GetI2CRegisterByName("CTL_1_MODE"));
    timing.ReSync();
    // 0x05 with bit 6 (0x40) set is 0x45; the second write ends the pulse.
    EXPECT_EQ(board->WritesTo(C(), "CTL_1_MODE"), (std::vector<int32_t>{0x45, 0x05}));
}

TEST_F(PelderTimingTest, WritablePresetTestLeavesTopAsItWas) {
    auto top = C().GetI2CRegisterByName("DE_TOP");
    board->Set(C(), "DE_TOP", 0x20);
    link.Read(*top);
    EXPECT_TRUE(timing.TestWritablePreset());
    // The probe writes a neighbouring value, 0x20 + 1, reads it back and restores the old one, so
    // board and model end where they began.
    EXPECT_EQ(board->WritesTo(C(), "DE_TOP").front(), 0x21);
    EXPECT_EQ(B("DE_TOP"), 0x20);
    EXPECT_EQ(top->value(), 0x20);
    // At the register's maximum the probe goes down.
    board->Set(C(), "DE_TOP", 255);
    link.Read(*top);
    EXPECT_TRUE(timing.TestWritablePreset());
    // A successful run writes twice, probe and restore, so index 2 is the probe of the second run:
    // 255 - 1 = 254.
    EXPECT_EQ(board->WritesTo(C(), "DE_TOP").at(2), 254);
    // A read-only preset keeps its value and says so.
    board->readOnly.insert(board->AddressOf(C(), "DE_TOP"));
    // The board reports this write done but keeps 255, so the read-back differs from the probe's
    // 254.
    EXPECT_FALSE(timing.TestWritablePreset());
    EXPECT_EQ(B("DE_TOP"), 255);
    EXPECT_EQ(top->value(), 255);
    // A read-back that fails proves nothing.
    board->readOnly.clear();
    board->failReads.insert(board->AddressOf(C(), "DE_TOP"));
    EXPECT_FALSE(timing.TestWritablePreset());
    EXPECT_EQ(top->value(), 255);
}

TEST_F(PelderTimingTest, ElementUndoRestoresTheElementValueOfAReversedElement) {
    // Red Gain runs reversed: the slider position is 254 minus the value.
    PelderElements elements(link, view);
    board->Set(C(), "Red Gain", 200);
    const int32_t before = elements.ReadElementValue("Red Gain");
    undo.ElementSelected(before);
    elements.WriteElementValue("Red Gain", 190);
    undo.ElementChanged(190);
    elements.WriteElementValue("Red Gain", 180);
    undo.ElementChanged(180);
    // Only one step is remembered: of 200, 190 and 180 the undo brings back 190. The callback gets
    // the element value itself; the slider position, 254 - 190 = 64, would land on the board as a
    // wrong gain.
    undo.Run(timing, 180, [&](int32_t v) { elements.WriteElementValue("Red Gain", v); });
    EXPECT_EQ(B("Red Gain"), 190);
    EXPECT_EQ(undo.Value(), PelderUndo::kNothing);
    undo.Run(timing, 190, [](int32_t) { FAIL(); });
    EXPECT_EQ(view.LastMessage(), "Nothing to undo");
}

} // namespace
} // namespace tdl::test
