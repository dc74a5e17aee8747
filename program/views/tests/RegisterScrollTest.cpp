// The advanced view over a product of 40 registers, in a shown window of
// several heights: the rows follow the window, and the scroll bar, driven by
// its keys, brings every register up to the last one wholly into view; at
// several widths the column headings stay whole over their columns.
#include "FakeUi.h"
#include "GeneratedInit.h"
#include "TestAdvancedHost.h"
#include "ViewGeometry.h"

#include "views/controls/RegisterDisplay.h"
#include "views/controls/UI_RegisterItem.h"
#include "views/script/RegisterViewActions.h"

#include "devices/DemoDevice.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace tdl::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRegisters = 40;

std::string RegisterName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "Reg %03d", index);
    return name;
}

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class FortyRegisters : public ::testing::Test {
protected:
    FortyRegisters() {
        folder = fs::temp_directory_path() / ("register_scroll_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        const std::string init = WriteGeneratedInit(folder / "Tindrel.xml", {{"Forty", kRegisters, {"Demo"}}});
        host = std::make_unique<TestAdvancedHost>(init, std::make_shared<DemoDevice>());
        for (QAction* item : host->commands->ProductItems())
            if (item->text() == "Forty") item->trigger();
        Settle();
    }
    ~FortyRegisters() override {
        host.reset();
        fs::remove_all(folder);
    }

    RegisterDisplay& Display() { return *host->controls.RegisterDisplay1; }
    QScrollBar& Bar() { return *host->controls.VScroll1; }

    // The rows the operator can read whole: shown, and inside the control.
    std::vector<std::string> WhollyVisibleRows() {
        std::vector<std::pair<int, std::string>> rows;
        for (int r = 0; r < RegisterDisplay::kRows; ++r) {
            UI_RegisterItem* row = Display().Row(r);
            if (row->isVisible() && Display().rect().contains(row->geometry()))
                rows.emplace_back(row->y(), row->NameCaption());
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> names;
        for (auto& [y, name] : rows) names.push_back(name);
        return names;
    }
    std::vector<std::string> Expected(int first, int count) {
        std::vector<std::string> names;
        for (int i = first; i < first + count; ++i) names.push_back(RegisterName(i));
        return names;
    }

    FakeUiScope ui;
    fs::path folder;
    std::unique_ptr<TestAdvancedHost> host;
};

class RegisterScrollTest : public FortyRegisters, public ::testing::WithParamInterface<int> {};

// Window heights: short (a few rows), middle, and taller than all 16 rows.
TEST_P(RegisterScrollTest, KeysReachTheLastRegisterAtAnyWindowHeight) {
    host->resize(host->width(), GetParam());
    Settle();
    RegisterDisplay& display = Display();
    ASSERT_EQ(display.ItemCount(), kRegisters);
    const int visible = display.VisibleRows();
    EXPECT_EQ(display.height() >= display.Height(), visible == RegisterDisplay::kRows);
    EXPECT_LE(display.geometry().bottom(), host->centralWidget()->height()) << "the rows stay inside the window";
    ASSERT_TRUE(Bar().isVisible());
    EXPECT_EQ(Bar().maximum(), kRegisters - visible);
    EXPECT_EQ(WhollyVisibleRows(), Expected(0, visible));

    // Page by page with the keys, every page shows whole rows in order.
    Bar().setFocus();
    while (Bar().value() < Bar().maximum()) {
        const int before = Bar().value();
        QTest::keyClick(&Bar(), Qt::Key_PageDown);
        ASSERT_GT(Bar().value(), before);
        EXPECT_EQ(WhollyVisibleRows(), Expected(Bar().value(), visible)) << "at " << Bar().value();
    }
    EXPECT_EQ(WhollyVisibleRows().back(), RegisterName(kRegisters - 1));

    // Back to the top row by row, then straight to the end.
    while (Bar().value() > 0) {
        QTest::keyClick(&Bar(), Qt::Key_Up);
        EXPECT_EQ(WhollyVisibleRows(), Expected(Bar().value(), visible)) << "at " << Bar().value();
    }
    QTest::keyClick(&Bar(), Qt::Key_End);
    EXPECT_EQ(WhollyVisibleRows(), Expected(kRegisters - visible, visible));
    EXPECT_TRUE(ui.ui->Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(WindowHeights, RegisterScrollTest, ::testing::Values(260, 400, 900));

TEST_F(FortyRegisters, RowsGrowAndShrinkWithTheWindow) {
    RegisterDisplay& display = Display();
    host->resize(host->width(), 260);
    Settle();
    const int few = display.VisibleRows();
    EXPECT_LT(few, RegisterDisplay::kRows);
    Bar().setFocus();
    QTest::keyClick(&Bar(), Qt::Key_End);
    EXPECT_EQ(Bar().value(), kRegisters - few);

    // Taller: all 16 rows, the scroll range shrinks and the end still shows
    // the last register at the bottom.
    host->resize(host->width(), 900);
    Settle();
    EXPECT_EQ(display.VisibleRows(), RegisterDisplay::kRows);
    EXPECT_EQ(display.height(), display.Height());
    EXPECT_EQ(Bar().maximum(), kRegisters - RegisterDisplay::kRows);
    EXPECT_EQ(Bar().value(), Bar().maximum());
    EXPECT_EQ(WhollyVisibleRows(), Expected(kRegisters - RegisterDisplay::kRows, RegisterDisplay::kRows));

    // Shorter again: fewer rows, and the scroll bar reaches the end again.
    host->resize(host->width(), 260);
    Settle();
    EXPECT_EQ(display.VisibleRows(), few);
    EXPECT_EQ(Bar().maximum(), kRegisters - few);
    QTest::keyClick(&Bar(), Qt::Key_End);
    EXPECT_EQ(WhollyVisibleRows(), Expected(kRegisters - few, few));
}

// The headings follow the rows' columns at any width of the window: one below
// its least width (which its layouts refuse), one near it, and a wide one.
TEST_F(FortyRegisters, HeadingsStayWholeOverTheirColumnsAtEveryWidth) {
    for (int width : {120, 430, 1000}) {
        SCOPED_TRACE(width);
        host->resize(width, 500);
        Settle();
        ExpectHeadingsOverTheirColumns(DumpRegisterView(*host)["geometry"].toObject());
    }
}

} // namespace
} // namespace tdl::test
