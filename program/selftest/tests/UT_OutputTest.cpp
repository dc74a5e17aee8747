// The report window: what it shows before and after its range and file link
// are set, how it scrolls and advances, and its two buttons.
#include "selftest/UT_Output.h"

#include "GuiTestApp.h"

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tdl::test {
namespace {

QApplication* App() { return GuiTestApp(); }

TEST(UT_OutputTest, StartsWithoutBarAndOpenFileButton) {
    App();
    UT_Output window;
    window.show();
    EXPECT_EQ(window.objectName(), "UT_Output");
    EXPECT_FALSE(window.ProgressBar1->isVisible());
    EXPECT_FALSE(window.BTN_OpenFile->isVisible());
    EXPECT_TRUE(window.Close->isVisible());
    // No range yet: lines leave the bar as it is.
    window.AddReportLine("one");
    EXPECT_EQ(window.ProgressBar1->value(), 0);
    EXPECT_EQ(window.LST_Output->count(), 1);
    // With an empty path the button does nothing.
    int launched = 0;
    window.SetLauncher([&launched](const std::string&) { ++launched; });
    window.SetFileLink("");
    EXPECT_TRUE(window.BTN_OpenFile->isVisible());
    window.BTN_OpenFile->click();
    EXPECT_EQ(launched, 0);
}

TEST(UT_OutputTest, RangeScrollingAndAdvanceNeverPastTheMaximum) {
    App();
    UT_Output window;
    window.show();
    window.SetProgressRange(10, 2);
    EXPECT_TRUE(window.ProgressBar1->isVisible());
    EXPECT_EQ(window.ProgressBar1->maximum(), 10);
    EXPECT_EQ(window.ProgressBar1->value(), 2);
    for (int i = 1; i <= 12; ++i) {
        window.AddReportLine("line " + std::to_string(i));
        // From the ninth line on the list moves down one line per line.
        EXPECT_EQ(window.TopIndex(), i >= 9 ? i - 8 : 0) << i;
        EXPECT_EQ(window.ProgressBar1->value(), std::min(2 + i, 10)) << i;
    }
    EXPECT_EQ(window.LST_Output->item(11)->text(), "line 12");
}

TEST(UT_OutputTest, OpenFileShowsTheReportAndCloseClosesTheWindow) {
    App();
    auto* window = new UT_Output;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<UT_Output> alive(window);
    std::vector<std::string> launched;
    window->SetLauncher([&launched](const std::string& command) { launched.push_back(command); });
    window->SetFileLink("c:\\Tindrel_UT.txt");
    window->show();
    window->BTN_OpenFile->click();
    EXPECT_EQ(launched, std::vector<std::string>{"notepad c:\\Tindrel_UT.txt"});
    window->Close->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

} // namespace
} // namespace tdl::test
