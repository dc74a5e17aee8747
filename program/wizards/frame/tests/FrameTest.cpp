// The frame's own behaviour: value text, the slider's keys,
// the progress sink, help-tip lookup, menus built from a table, the status
// panels by key, the status timer and the about box.
#include "frame/ElementValueText.h"
#include "frame/WizardFrame.h"
#include "frame/WizardScrollBar.h"

#include "model/Globals.h"
#include "shell/VersionDlg.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tdl {
namespace {

TEST(ElementValueTextTest, SkewCountsTwoNanosecondsPerStepOtherElementsTheirValue) {
    EXPECT_EQ(ElementValueText::FormatValueText("Red_Skew", 7), "14 ns");
    // The match on the name ignores case, and a zero still gets its unit.
    EXPECT_EQ(ElementValueText::FormatValueText("green SKEW", 0), "0 ns");
    EXPECT_EQ(ElementValueText::FormatValueText("Color_Gain", 7), "7");
    // Digits after the second decimal are dropped, a shorter fraction is not padded, and text
    // without a decimal point comes back as it was.
    EXPECT_EQ(ElementValueText::TrimToTwoDecimals("3.14159"), "3.14");
    EXPECT_EQ(ElementValueText::TrimToTwoDecimals("3.1"), "3.1");
    EXPECT_EQ(ElementValueText::TrimToTwoDecimals("14 ns"), "14 ns");
}

// One key press on a bar from 0 to 100 with page step 10 and single step 1: the value before, then
// the value and the number of beeps expected after it.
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
    // Replaces the system beep with a counter before the key is sent.
    bar.SetBeep([&] { ++beeps; });
    bar.setRange(0, 100);
    bar.setPageStep(10);
    bar.setSingleStep(1);
    bar.setValue(c.before);
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    // keyPressEvent is protected, so the key goes through Qt's event delivery, as it does in a
    // running program.
    QApplication::sendEvent(&bar, &press);
    EXPECT_EQ(bar.value(), c.after);
    EXPECT_EQ(beeps, c.beeps);
}

// Up at 99 tries 99 + 10 = 109, clamps to 100 and beeps; Down at 5 tries -5 and ends at 0 the same
// way. Page Up at 50 only reaches 60, so it steps without a clamp. Key_A takes the default branch
// to the base class, which leaves the value alone.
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

// The frame with the product-specific members a wizard adds left empty, and
// a small menu table of its own.
class BareWizard : public WizardFrame {
public:
    BareWizard() : WizardFrame("TestWizard", "Test") {
        // Built apart from the table because its visible flag must be off before BuildMenus reads
        // the row.
        WizardMenuItem hidden{"Tools", "Hidden", "Hidden", "Ctrl+F9", [this] { ++hiddenRuns; }};
        hidden.visible = false;
        // The first table gives each menu's key, caption and parent key, so Presets hangs below
        // Tools. In the second, a row starts with its menu, item name, caption, shortcut and
        // handler; the last number tells apart the two rows named Preset0.
        BuildMenus({{"File", "&File", ""}, {"Tools", "&Tools", ""}, {"Presets", "Set &Preset", "Tools"},
                    {"Help", "&Help", ""}},
                   {{"File", "Quit", "&Quit", "Ctrl+Q", [this] { ++quitRuns; }},
                    {"Presets", "Preset0", "640x480", "", [this] { lastPreset = 0; }, true, false, 0},
                    {"Presets", "Preset0", "800x600", "", [this] { lastPreset = 1; }, true, false, 1},
                    hidden,
                    {"Help", "Version", "&Version Info", "", [this] { Version_Click(); }}});
    }
    // There is no panel named Refresh, and the test of the panels by key relies on that.
    std::vector<WizardStatusPanel> StatusPanels() const override {
        return {{"Message", false, 1}, {"Resolution", false, 0}, {"Connected", true, 0}};
    }
    // Called by a test once the object is complete: from the base class constructor a virtual call
    // would not reach the StatusPanels override above.
    void BuildStatusBar() { SetUpStatusBar(); }
    int quitRuns = 0;
    int hiddenRuns = 0;
    int lastPreset = -1;
    // Stubs for the wizard's product side; Init reports success without touching its arguments.
    bool Init(std::shared_ptr<IConfigController>, std::shared_ptr<IDevice>, Document&, const std::string&) override {
        return true;
    }
    void SetCurrentProduct(const std::string&) override {}
    void CommFailure(const std::string&) override {}
    void UpdateUI(int32_t, const std::string&) override {}
    void MarkModified() override {}
};

TEST(WizardFrameTest, ProgressTicksStopAtTheMaximum) {
    BareWizard frame;
    frame.SetRange(3, 0);
    EXPECT_EQ(frame.ProgressBar1->value(), 0);
    // 2 and 5 add up to 7, past the maximum of 3, so the bar must stop at 3, and a further tick
    // must not move it.
    frame.TickProgress(2);
    frame.TickProgress(5);
    EXPECT_EQ(frame.ProgressBar1->value(), 3);
    frame.TickProgress(1);
    EXPECT_EQ(frame.ProgressBar1->value(), 3);
    frame.Show(true);
    // isHidden reads the bar's own flag. isVisible would also need the frame to be on screen,
    // which this test does not ask for.
    EXPECT_FALSE(frame.ProgressBar1->isHidden());
    frame.Show(false);
    EXPECT_TRUE(frame.ProgressBar1->isHidden());
}

class HelpTipTest : public ::testing::Test {
protected:
    // The process id keeps parallel runs apart. The folder starts without a default tip, so a test
    // writes just the files it needs.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("wizard_tips_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "HelpTips");
        frame_.SetProgramFolder(folder_.string());
    }
    // Removing the folder after each test keeps one test's default tip from reaching the next.
    void TearDown() override { fs::remove_all(folder_); }
    void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path folder_;
    BareWizard frame_;
};

TEST_F(HelpTipTest, FullPathThenHelpTipsFolderThenDefault) {
    Write(folder_ / "HelpTips" / "own.rtf", "{\\rtf1 Own tip}");
    Write(folder_ / "HelpTips" / "tip.rtf", "{\\rtf1 Folder tip}");
    frame_.LoadHelpTip((folder_ / "HelpTips" / "own.rtf").string());
    EXPECT_EQ(frame_.HelpTipPanel->toPlainText().toStdString(), "Own tip");
    frame_.LoadHelpTip("tip.rtf");
    EXPECT_EQ(frame_.HelpTipPanel->toPlainText().toStdString(), "Folder tip");

    // Written only now: the two lookups above had no default to fall back on, so their text must
    // come from the files asked for.
    Write(folder_ / "HelpTips" / "defaultHelpTip.rtf", "{\\rtf1 Default tip}");
    frame_.LoadHelpTip("missing.rtf");
    EXPECT_EQ(frame_.HelpTipPanel->toPlainText().toStdString(), "Default tip");
    // The fallback is still reported, under the name that was asked for.
    EXPECT_EQ(frame_.StatusMessageText(), "Unable to find Help Tip file missing.rtf");
}

// Two messages for two missing files: the panel names the full path of the default tip, the status
// line names the file asked for.
TEST_F(HelpTipTest, WithoutTheDefaultThePanelNamesItsPath) {
    frame_.LoadHelpTip("missing.rtf");
    EXPECT_EQ(frame_.HelpTipPanel->toPlainText().toStdString(),
              "Unable to locate the default Help Tip " + (folder_ / "HelpTips" / "defaultHelpTip.rtf").string());
    EXPECT_EQ(frame_.StatusMessageText(), "Unable to find Help Tip file missing.rtf");
}

TEST(WizardFrameTest, MenusComeFromTheWizardsTable) {
    BareWizard frame;
    ASSERT_NE(frame.File, nullptr);
    EXPECT_EQ(frame.File->title().toStdString(), "&File");
    EXPECT_EQ(frame.Edit, nullptr);  // this wizard has none
    ASSERT_NE(frame.Menu("Presets"), nullptr);
    // A submenu sits in its parent as its menuAction, so that is what the parent's list must
    // contain.
    EXPECT_TRUE(frame.Menu("Tools")->actions().contains(frame.Menu("Presets")->menuAction()));
    EXPECT_EQ(frame.Quit->shortcut(), QKeySequence("Ctrl+Q"));
    ASSERT_NE(frame.Item("Preset0", 1), nullptr);
    EXPECT_EQ(frame.Item("Preset0", 1)->text().toStdString(), "800x600");
    EXPECT_EQ(frame.Item("Preset0"), nullptr);  // an array member needs its index
    // Running the handler shows that index 1 picked the second row: lastPreset starts at -1, and
    // the first row would set it to 0.
    frame.Item("Preset0", 1)->trigger();
    EXPECT_EQ(frame.lastPreset, 1);
    frame.Quit->trigger();
    EXPECT_EQ(frame.quitRuns, 1);
}

TEST(WizardFrameTest, HiddenItemKeepsItsHotKeyWindowWide) {
    BareWizard frame;
    frame.show();
    frame.activateWindow();
    // Shortcuts fire only in the active window, and the window system may grant activation late,
    // so the test waits for it and stops here without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    EXPECT_FALSE(frame.Item("Hidden")->isVisible());
    QTest::keyClick(&frame, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(frame.hiddenRuns, 1);
    // From whichever control has the focus.
    frame.HScroll1->setFocus();
    QTest::keyClick(frame.HScroll1, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(frame.hiddenRuns, 2);
    // Hiding keeps the key alive, but disabling must not: the count stays at 2.
    frame.Item("Hidden")->setEnabled(false);
    QTest::keyClick(&frame, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(frame.hiddenRuns, 2);
}

TEST(WizardFrameTest, StatusPanelsAreTheWizardsByKey) {
    BareWizard frame;
    frame.BuildStatusBar();
    ASSERT_NE(frame.StatusPanel("Resolution"), nullptr);
    frame.SetPanelText("Resolution", "1024x768");
    EXPECT_EQ(frame.PanelText("Resolution"), "1024x768");
    frame.ShowStatusMessage("hello");
    EXPECT_EQ(frame.StatusMessageText(), "hello");
    // Looking up a key that StatusPanels does not list gives null.
    EXPECT_EQ(frame.StatusPanel("Refresh"), nullptr);
    frame.SetPanelText("Refresh", "60Hz");  // a panel this wizard lacks: nothing happens
    EXPECT_EQ(frame.ConnectedPicture(), "connected_on_grey.jpg");
}

TEST(WizardFrameTest, StatusTimerClearsTheMessageEveryFourSeconds) {
    BareWizard frame;
    EXPECT_EQ(frame.StatusBarRefreshTimer->interval(), 4000);
    EXPECT_TRUE(frame.StatusBarRefreshTimer->isActive());
    frame.ShowStatusMessage("shown for a while");
    QTest::qWait(200);
    // 200 ms lies well inside the 4000 ms interval, which was already running when the frame was
    // built, so the message must still stand.
    EXPECT_EQ(frame.StatusMessageText(), "shown for a while");
    // qWaitFor runs the event loop so that the timer can fire; its 5000 ms leave a margin of over
    // a second beyond the interval.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.StatusMessageText().empty(); }, 5000));
}

// A UI service for the about box: the operator's window is shown (the
// default of Form); every other prompt is refused.
class WindowUi : public plat::UiService {
public:
    // The prompts here answer at once without waiting for input, so a stray one cannot hang the
    // test.
    plat::MsgAnswer MessageBox(const plat::MessageBoxRequest&) override { return plat::MsgAnswer::OK; }
    std::string InputBox(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> OpenFile(const plat::FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> SaveFile(const plat::FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::size_t> PickItem(const std::string&, const std::string&,
                                        const std::vector<std::string>&) override {
        return std::nullopt;
    }
    void Help(const std::string&, plat::HelpCommand, int32_t) override {}
    void ReportStatus(const std::string&, const std::string&) override {}
    void BeginBusy() override {}
    void EndBusy() override {}
    int BusyDepth() const override { return 0; }
};

class AboutBoxTest : public ::testing::Test {
protected:
    // Shared by the fixture and the pending timer callbacks, so a callback that fires after the
    // fixture is gone still has valid state to read.
    struct Watch {
        std::vector<std::string> shown;
        bool stopped = false;
    };
    // Stops the polling first, so that a leftover timer cannot press a button in a later test,
    // then puts back the service that the test replaced.
    void TearDown() override {
        watch_->stopped = true;
        plat::SetUiService(previous_);
    }
    // Presses OK on the about box once it is up (polling for a few seconds);
    // records what was up.
    void PressOkWhenShown() { Poll(watch_, 100); }
    // A look comes 30 ms after the one before and schedules the next itself, up to 101 looks or
    // about three seconds. Static, without `this`: the callback holds only the shared state and a
    // counter.
    static void Poll(std::shared_ptr<Watch> watch, int attempts) {
        QTimer::singleShot(30, [watch, attempts] {
            if (watch->stopped) return;
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                if (attempts > 0) Poll(watch, attempts - 1);
                return;
            }
            // Recorded before the click, which closes the window and may delete it.
            watch->shown.push_back(modal->objectName().toStdString());
            // A modal window without BTN_OK is closed instead, since leaving it open would keep
            // the test waiting.
            if (auto* ok = modal->findChild<QPushButton*>("BTN_OK")) QTest::mouseClick(ok, Qt::LeftButton);
            else modal->close();
        });
    }
    const std::vector<std::string>& Shown() const { return watch_->shown; }
    std::shared_ptr<plat::UiService> previous_;
    std::shared_ptr<Watch> watch_ = std::make_shared<Watch>();
};

TEST_F(AboutBoxTest, VersionInfoOpensTheAboutBoxAndReturns) {
    previous_ = plat::SetUiService(std::make_shared<WindowUi>());
    BareWizard frame;
    frame.show();
    for (int round = 0; round < 2; ++round) {
        // Must come before trigger, which returns only when the box is closed: the timer fires
        // inside the box's own event loop. The second round shows that the box can be opened
        // again.
        PressOkWhenShown();
        frame.Version->trigger();
        ASSERT_EQ(Shown().size(), static_cast<std::size_t>(round + 1));
        EXPECT_EQ(Shown().back(), "VersionDlg");
        // The box is gone once closed, and the wizard is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Holds only if the closed box was deleted; the call above carries out deletions that were
        // put off with deleteLater.
        EXPECT_EQ(frame.findChild<VersionDlg*>(), nullptr);
        EXPECT_TRUE(frame.isVisible());
    }
}

TEST_F(AboutBoxTest, ScriptedRunRecordsTheAboutBoxAndShowsNone) {
    const fs::path transcript = fs::temp_directory_path() / ("about_" + std::to_string(::getpid()) + ".txt");
    // One script line for one window: the "OK" is the answer to the about box.
    auto scripted = std::make_shared<plat::ScriptedUiService>(std::vector<std::string>{"OK"},
                                                              std::make_shared<plat::UiTranscript>(transcript.string()));
    int exitCode = -1;
    scripted->SetExitHandler([&](int code) { exitCode = code; });
    previous_ = plat::SetUiService(scripted);
    BareWizard frame;
    frame.show();
    PressOkWhenShown();  // would close a window shown by mistake
    frame.Version->trigger();
    // Several polls of 30 ms fit in here, enough to record a window that opened by mistake.
    QTest::qWait(200);
    EXPECT_TRUE(Shown().empty());
    // Still -1, so the exit handler was not called; HasLines then shows that the one answer was
    // used up.
    EXPECT_EQ(exitCode, -1);
    EXPECT_FALSE(scripted->HasLines());
    // The service is uninstalled and the test's own reference dropped before the file is read, so
    // that the transcript is let go first.
    plat::SetUiService(previous_);
    scripted.reset();
    std::ifstream in(transcript);
    std::string line;
    std::getline(in, line);
    // The fields are, in order, the kind, the title, the text and the answer; the text must
    // contain the program's version.
    const auto fields = plat::UiTranscript::ParseLine(line);
    EXPECT_EQ(fields[0], "window");
    EXPECT_EQ(fields[1], "About Tindrel");
    EXPECT_NE(fields[2].find(AppVersionString()), std::string::npos) << fields[2];
    EXPECT_EQ(fields[3], "OK");
    fs::remove(transcript);
}

} // namespace
} // namespace tdl
