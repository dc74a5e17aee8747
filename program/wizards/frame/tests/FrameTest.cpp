// The frame's own behaviour: value text, help-tip text, the slider's keys,
// the progress sink and help-tip lookup.
#include "frame/ElementValueText.h"
#include "frame/RtfText.h"
#include "frame/WizardFrame.h"
#include "frame/WizardScrollBar.h"

#include "model/Globals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tdl {
namespace {

TEST(ElementValueTextTest, SkewCountsTwoNanosecondsPerStepOtherElementsTheirValue) {
    EXPECT_EQ(ElementValueText::FormatValueText("Red_Skew", 7), "14 ns");
    EXPECT_EQ(ElementValueText::FormatValueText("green SKEW", 0), "0 ns");
    EXPECT_EQ(ElementValueText::FormatValueText("Color_Gain", 7), "7");
    EXPECT_EQ(ElementValueText::TrimToTwoDecimals("3.14159"), "3.14");
    EXPECT_EQ(ElementValueText::TrimToTwoDecimals("3.1"), "3.1");
    EXPECT_EQ(ElementValueText::TrimToTwoDecimals("14 ns"), "14 ns");
}

TEST(RtfTextTest, KeepsTextParagraphsAndEscapesDropsTables) {
    EXPECT_EQ(RtfText::ToPlainText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                                   "\\f0 {\\b Title}\\par Caf\\'e9 \\{x\\}\\tab y\\par}"),
              "Title\nCaf\xC3\xA9 {x}\ty\n");
    EXPECT_EQ(RtfText::ToPlainText("{\\rtf1{\\*\\generator Writer;}Hello}"), "Hello");
    EXPECT_EQ(RtfText::ToPlainText("plain text"), "plain text");
    // Cut short: what was read so far, nothing beyond the input.
    EXPECT_EQ(RtfText::ToPlainText("{\\rtf1 abc\\'4"), "abc");
    EXPECT_EQ(RtfText::ToPlainText("{\\rtf1 abc\\"), "abc");
}

struct KeyCase {
    int key;
    int before;
    int after;
    int beeps;
};

class ScrollBarKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ScrollBarKeys, RaiseLowerClampAndBeep) {
    const KeyCase c = GetParam();
    WizardScrollBar bar;
    int beeps = 0;
    bar.SetBeep([&] { ++beeps; });
    bar.setRange(0, 100);
    bar.setPageStep(10);
    bar.setSingleStep(1);
    bar.setValue(c.before);
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    QApplication::sendEvent(&bar, &press);
    EXPECT_EQ(bar.value(), c.after);
    EXPECT_EQ(beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScrollBarKeys,
    ::testing::Values(KeyCase{Qt::Key_Right, 50, 51, 0}, KeyCase{Qt::Key_Right, 100, 100, 1},
                      KeyCase{Qt::Key_Left, 50, 49, 0}, KeyCase{Qt::Key_Left, 0, 0, 1},
                      // Page Up raises; within LargeChange of the end it clamps at once and beeps.
                      KeyCase{Qt::Key_PageUp, 50, 60, 0}, KeyCase{Qt::Key_PageUp, 97, 100, 1},
                      KeyCase{Qt::Key_PageDown, 50, 40, 0}, KeyCase{Qt::Key_PageDown, 3, 0, 1},
                      // Up raises by one, but clamps by LargeChange.
                      KeyCase{Qt::Key_Up, 50, 51, 0}, KeyCase{Qt::Key_Up, 99, 100, 1},
                      KeyCase{Qt::Key_Down, 50, 49, 0}, KeyCase{Qt::Key_Down, 5, 0, 1},
                      // The move that reaches the end beeps only on the next press.
                      KeyCase{Qt::Key_Right, 99, 100, 0}, KeyCase{Qt::Key_A, 50, 50, 0}));

// The frame with the product-specific members a wizard adds left empty.
class BareWizard : public WizardFrame {
public:
    BareWizard() : WizardFrame("TestWizard", "Test") {}
    bool Init(std::shared_ptr<IConfigController>, std::shared_ptr<IDevice>, Document&, const std::string&) override {
        return true;
    }
    void SetCurrentProduct(const std::string&) override {}
    void CommFailure(const std::string&) override {}
    void UpdateUI(int32_t, const std::string&) override {}
};

TEST(WizardFrameTest, ProgressTicksStopAtTheMaximum) {
    BareWizard frame;
    frame.SetRange(3, 0);
    EXPECT_EQ(frame.ProgressBar1->value(), 0);
    frame.TickProgress(2);
    frame.TickProgress(5);
    EXPECT_EQ(frame.ProgressBar1->value(), 3);
    frame.TickProgress(1);
    EXPECT_EQ(frame.ProgressBar1->value(), 3);
    frame.Show(true);
    EXPECT_FALSE(frame.ProgressBar1->isHidden());
    frame.Show(false);
    EXPECT_TRUE(frame.ProgressBar1->isHidden());
}

class HelpTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("wizard_tips_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "HelpTips");
        frame_.SetProgramFolder(folder_.string());
    }
    void TearDown() override { fs::remove_all(folder_); }
    void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path folder_;
    BareWizard frame_;
};

TEST_F(HelpTipTest, FullPathThenHelpTipsFolderThenDefault) {
    Write(folder_ / "own.rtf", "{\\rtf1 Own tip}");
    Write(folder_ / "HelpTips" / "tip.rtf", "{\\rtf1 Folder tip}");
    frame_.LoadHelpTip((folder_ / "own.rtf").string());
    EXPECT_EQ(frame_.HelpTipPanel->toPlainText().toStdString(), "Own tip");
    frame_.LoadHelpTip("tip.rtf");
    EXPECT_EQ(frame_.HelpTipPanel->toPlainText().toStdString(), "Folder tip");

    Write(folder_ / "HelpTips" / "defaultHelpTip.rtf", "{\\rtf1 Default tip}");
    frame_.LoadHelpTip("missing.rtf");
    EXPECT_EQ(frame_.HelpTipPanel->toPlainText().toStdString(), "Default tip");
    EXPECT_EQ(frame_.StatusMessageText(), "Unable to find Help Tip file missing.rtf");
}

TEST_F(HelpTipTest, WithoutTheDefaultThePanelNamesItsPath) {
    frame_.LoadHelpTip("missing.rtf");
    EXPECT_EQ(frame_.HelpTipPanel->toPlainText().toStdString(),
              "Unable to locate the default Help Tip " + (folder_ / "HelpTips" / "defaultHelpTip.rtf").string());
    EXPECT_EQ(frame_.StatusMessageText(), "Unable to find Help Tip file missing.rtf");
}

} // namespace
} // namespace tdl
