// The register display: rows as a ring over the items, steps and jumps,
// subscription events, and its range errors.
#include "views/controls/HexField.h"
#include "views/controls/RegisterDisplay.h"
#include "views/controls/UI_RegisterItem.h"

#include "error/ProgramError.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

namespace tdl {
namespace {

class RegisterDisplayTest : public ::testing::Test {
protected:
    void Fill(int16_t count) {
        display.CreateRegisters(count);
        for (int16_t i = 0; i < count; ++i)
            display.SetRegister(i, "R" + std::to_string(i), std::to_string(i), static_cast<int16_t>(i % 256));
    }
    // Every visible row shows the item that belongs at its place on screen.
    void ExpectWindowShows(int16_t top) {
        const int n = display.MaxDisplayItems();
        const int h = display.RowHeight();
        for (int r = 0; r < n; ++r) {
            const UI_RegisterItem* row = display.Row(r);
            const int place = row->y() / h;
            ASSERT_EQ(row->y() % h, 0) << "row " << r;
            ASSERT_GE(place, 0);
            ASSERT_LT(place, n);
            const int item = top + place;
            EXPECT_EQ(item % n, r) << "item k sits in row k mod N";
            EXPECT_EQ(row->NameCaption(), "R" + std::to_string(item)) << "row " << r << " at " << place;
            EXPECT_EQ(row->value(), item % 256);
        }
        EXPECT_EQ(display.TopItem(), top);
        EXPECT_EQ(display.TopRow(), top % n);
    }
    RegisterDisplay display;
};

TEST_F(RegisterDisplayTest, FewItemsHideTheSpareRows) {
    const int before = RegisterDisplay::RowsCreated();
    Fill(3);
    EXPECT_EQ(display.MaxDisplayItems(), 3);
    EXPECT_EQ(display.Height(), 75);
    EXPECT_EQ(display.RowHeight(), 25);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(display.Row(r)->Visible(), r < 3) << r;
    display.MaxDisplayItems(20);
    EXPECT_EQ(display.MaxDisplayItems(), 16);
    EXPECT_EQ(RegisterDisplay::RowsCreated(), before);
}

TEST_F(RegisterDisplayTest, StepMovesRowsAndRebindsOnlyTheNewOne) {
    Fill(40);
    EXPECT_EQ(display.MaxDisplayItems(), 16);
    display.Scroll(0, 1);
    EXPECT_EQ(display.TopItem(), 1);
    EXPECT_EQ(display.TopRow(), 1);
    EXPECT_EQ(display.Row(0)->NameCaption(), "R16");
    EXPECT_EQ(display.Row(0)->y(), 15 * 25);
    EXPECT_EQ(display.Row(1)->y(), 0);
    EXPECT_EQ(display.Row(1)->TabIndex(), 0);
    ExpectWindowShows(1);
    display.Scroll(0, 8);  // 7 is a step
    ExpectWindowShows(8);
    display.Scroll(0, 0);  // 8 is a jump
    ExpectWindowShows(0);
    display.Scroll(0, 10);
    ExpectWindowShows(10);
    display.Scroll(0, 13);
    ExpectWindowShows(13);
}

TEST_F(RegisterDisplayTest, SweepOverTheWholeRangeAlwaysShowsTheRightItems) {
    const int before = RegisterDisplay::RowsCreated();
    Fill(100);
    const int16_t last = 100 - 16;
    const int16_t moves[] = {1, 2, 3, 7, 8, 15, 1, 30, 84, 83, 60, 0, 5, 84, 77, 70, 0};
    for (int16_t p = 0; p <= last; ++p) {
        display.Scroll(0, p);
        ExpectWindowShows(p);
    }
    for (int16_t p : moves) {
        display.Scroll(0, p);
        ExpectWindowShows(p);
    }
    EXPECT_EQ(RegisterDisplay::RowsCreated(), before) << "rows are moved, never created";
}

TEST_F(RegisterDisplayTest, EditsAndValuesThroughItems) {
    Fill(40);
    QSignalSpy changes(&display, &RegisterDisplay::ValueChange);
    display.Scroll(0, 3);
    EXPECT_EQ(changes.count(), 0) << "values shown while scrolling are not reported";
    // An edit in a row reaches its item and the host under the item's name.
    display.Row(4)->value(0x21);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toString(), "R4");
    EXPECT_EQ(display.Item(4)->value(), 0x21);
    // A value set on a shown item is reported from the row and from the item.
    changes.clear();
    display.SetRegisterValue(5, 0x33);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(display.Row(5)->value(), 0x33);
    // Above 255: the item keeps its value and still reports it.
    changes.clear();
    display.SetRegisterValue(5, 300);
    EXPECT_EQ(display.Item(5)->value(), 0x33);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][1].toInt(), 0x33);
    // A hidden item changes without a report.
    changes.clear();
    display.SetRegisterValue(30, 7);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(display.Item(30)->value(), 7);
    // SetRegister on an existing item keeps its name and value, sets the row.
    display.SetRegister(6, "OTHER", "x", 0x44);
    EXPECT_EQ(display.Item(6)->Name(), "R6");
    EXPECT_EQ(display.Row(6)->value(), 0x44);
    EXPECT_EQ(display.Item(6)->value(), 0x44) << "the row's own change reaches the item";
    // Bit status and prompts go to shown rows and stay with the item.
    display.SetBitInputStatus(30, 2, 1);
    display.SetBitPrompt(30, 2, "lock");
    display.SetRegisterPrompt(7, "seven");
    EXPECT_EQ(display.Row(7)->NameLabel()->toolTip(), "seven");
    display.Scroll(0, 24);
    EXPECT_TRUE(display.Row(30 % 16)->Bit(2)->isReadOnly());
    EXPECT_EQ(display.Row(30 % 16)->Bit(2)->toolTip(), "lock");
}

TEST_F(RegisterDisplayTest, ReadRequestNamesTheRow) {
    Fill(20);
    QSignalSpy reads(&display, &RegisterDisplay::RequestReadRegisterValue);
    display.Row(2)->HexField1()->PopupMenu()->findChild<QAction*>("mnuReadSingleRegister")->trigger();
    ASSERT_EQ(reads.count(), 1);
    EXPECT_EQ(reads[0][0].toString(), "R2");
}

TEST_F(RegisterDisplayTest, RangeErrors) {
    Fill(4);
    auto expect = [](const std::function<void()>& call, int32_t number, const char* source, const char* text) {
        try {
            call();
            ADD_FAILURE() << source;
        } catch (const plat::ProgramError& e) {
            EXPECT_EQ(e.Number(), number);
            EXPECT_EQ(e.Source(), source);
            EXPECT_EQ(e.Description(), text);
        }
    };
    const int32_t plus1 = int32_t(0x80040001), plus2 = int32_t(0x80040002);
    expect([&] { display.SetRegister(-1, "a", "b", 0); }, plus1, "RegisterDisplay::CheckItemIndex",
           "ItemObject array index of -1 is out of range: 0 to 4");
    expect([&] { display.SetRegister(4, "a", "b", 0); }, plus1, "RegisterDisplay::CheckItemIndex",
           "ItemObject array index of 4 is out of range: 0 to 4");
    expect([&] { display.MaxDisplayItems(0); }, plus1, "RegisterDisplay::MaxDisplayItems",
           "UI_LineItem array index of 0 is not allowed.");
    expect([&] { display.Scroll(1, 2); }, plus2, "RegisterDisplay::Scroll", "Horizontal scrolling not implemented");
    display.Scroll(2, 5);
    display.Scroll(0, 0);  // the window stays: Scroll(2, ...) left the last position alone
    EXPECT_EQ(display.TopItem(), 0);
    EXPECT_EQ(display.Row(0)->y(), 0);
}

} // namespace
} // namespace tdl
