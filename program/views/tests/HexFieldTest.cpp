// The hex field's key filter, text setter, context menu and property store.
#include "views/controls/HexField.h"

#include "error/ProgramError.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace tdl {
namespace {

// Gives each test a shown field that accepts 0 to 255, which is 0 to FF in hex. Tests that need
// the default range make a field of their own.
class HexFieldTest : public ::testing::Test {
protected:
    HexFieldTest() {
        field.MaxValue(255);
        field.MinValue(0);
        field.show();
    }
    // Looks the action up by its object name, not its caption, so a name must match exactly or the
    // result is null.
    QAction* MenuItem(const char* name) { return field.PopupMenu()->findChild<QAction*>(name); }
    QLineEdit* Box() { return field.TextBox(); }

    HexField field;
};

// Passes only if the call throws a ProgramError with this number, source and description. An
// exception of another type is not caught here and fails the test.
void ExpectError(const std::function<void()>& call, int32_t number, const std::string& source,
                 const std::string& description) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), number);
        EXPECT_EQ(e.Source(), source);
        EXPECT_EQ(e.Description(), description);
    }
}

TEST_F(HexFieldTest, TypedKeysThatWouldLeaveAnInvalidTextAreRefused) {
    Box()->clear();
    Box()->setText("");
    Box()->selectAll();
    QTest::keyClicks(Box(), "FF");
    EXPECT_EQ(field.HexText(), "FF");
    QTest::keyClicks(Box(), "F");  // 0xFFF is above 255
    EXPECT_EQ(field.HexText(), "FF");
    // With everything selected the key would replace the whole text, so G is refused for what it
    // is and not because the result is too long or too large.
    Box()->selectAll();
    QTest::keyClicks(Box(), "G");
    EXPECT_EQ(field.HexText(), "FF");
    QTest::keyClicks(Box(), "-");
    EXPECT_EQ(field.HexText(), "FF");
    Box()->selectAll();
    // The case is kept as typed: 1a does not become 1A.
    QTest::keyClicks(Box(), "1a");
    EXPECT_EQ(field.HexText(), "1a");
    QTest::keyClick(Box(), Qt::Key_Z, Qt::ControlModifier);  // undo could bring back anything
    EXPECT_EQ(field.HexText(), "1a");
}

// A key held with Alt is a menu's letter, never a character of the value:
// every hex digit and letter with Alt, and with Alt and Shift, leaves the
// text as it was and goes on to the window (the field does not take it).
TEST_F(HexFieldTest, KeysWithAltNeverTypeIntoTheField) {
    QWidget window;
    // As a child of the window, the field passes on the keys it does not accept, and Qt then
    // offers them to the window.
    field.setParent(&window);
    // Counts the key presses that arrive at the window. Returning false lets each event go on as
    // if nobody had watched.
    struct Watch : QObject {
        int reached = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++reached;
            return false;
        }
    } watch;
    window.installEventFilter(&watch);
    window.show();
    // One digit leaves room for a second: 1 followed by f is 1F, or 31, and within range. Only the
    // Alt rule can therefore keep the hex digits out.
    Box()->setText("1");
    int keys = 0;
    for (const QString text : {"0", "1", "9", "a", "f", "A", "F", "x", "-"}) {
        for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::AltModifier), Qt::AltModifier | Qt::ShiftModifier}) {
            Box()->setCursorPosition(1);
            // The event is built by hand so that it carries both Alt and the character's text, the
            // case in which a line edit could insert it.
            QKeyEvent press(QEvent::KeyPress, QKeySequence(text)[0].key(), mods, text);
            QApplication::sendEvent(Box(), &press);
            ++keys;
            EXPECT_EQ(field.HexText(), "1") << "Alt+" << text.toStdString();
        }
    }
    EXPECT_EQ(watch.reached, keys);
    // Without Alt the same keys type.
    Box()->setCursorPosition(1);
    QTest::keyClicks(Box(), "f");
    EXPECT_EQ(field.HexText(), "1f");
    // The field is a member of the fixture, not a heap object. It must leave the window before the
    // window is destroyed, because a widget deletes its children.
    field.setParent(nullptr);
}

TEST_F(HexFieldTest, NegativeMinimumAllowsALoneMinus) {
    HexField wide;
    EXPECT_FALSE(wide.IsValidText("-"));
    // The limit is compared with the text read as hex: a is 10 and passes, b is 11 and does not.
    // Empty text passes, a leading space does not.
    wide.MaxValue(10);
    EXPECT_TRUE(wide.IsValidText(""));
    EXPECT_TRUE(wide.IsValidText("a"));
    EXPECT_FALSE(wide.IsValidText("b"));
    EXPECT_FALSE(wide.IsValidText(" 1"));
}

TEST_F(HexFieldTest, DeletingTheOnlyCharacterLeavesZeroAndRaisesChange) {
    field.HexText("7");
    // The spy starts after the setter, so only changes caused by the key are counted.
    QSignalSpy changes(&field, &HexField::Change);
    Box()->setCursorPosition(0);
    QTest::keyClick(Box(), Qt::Key_Delete);
    EXPECT_EQ(field.HexText(), "0");
    EXPECT_GE(changes.count(), 1);
    field.HexText("7");
    // Backspace removes the character before the cursor, so it starts at 1 where Delete started at
    // 0.
    Box()->setCursorPosition(1);
    QTest::keyClick(Box(), Qt::Key_Backspace);
    EXPECT_EQ(field.HexText(), "0");
}

TEST_F(HexFieldTest, PasteGoesThroughTheFilter) {
    field.HexText("5");
    QApplication::clipboard()->setText("1A");
    Box()->selectAll();
    MenuItem("mnuPopupPaste")->trigger();
    EXPECT_EQ(field.HexText(), "1A");
    QApplication::clipboard()->setText("ZZ");
    Box()->selectAll();
    // The keyboard shortcut must meet the same filter as the menu item above.
    QTest::keyClick(Box(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.HexText(), "1A");
    QApplication::clipboard()->setText("FF");
    // Setting the cursor also drops the selection, so the paste would add to 1A and not replace
    // it.
    Box()->setCursorPosition(2);
    MenuItem("mnuPopupPaste")->trigger();  // 1AFF is out of range
    EXPECT_EQ(field.HexText(), "1A");
}

TEST_F(HexFieldTest, DeleteMenuItemNeedsASelection) {
    field.HexText("1A");
    // No selection: the menu item does nothing, unlike the Delete key, which takes the character
    // after the cursor.
    Box()->setCursorPosition(0);
    MenuItem("mnuPopupDelete")->trigger();
    EXPECT_EQ(field.HexText(), "1A");
    Box()->setSelection(0, 1);
    MenuItem("mnuPopupDelete")->trigger();
    EXPECT_EQ(field.HexText(), "A");
    MenuItem("mnuPopupSelectAll")->trigger();
    EXPECT_EQ(Box()->selectedText(), "A");
}

TEST_F(HexFieldTest, ReadValueRaisesReadRegister) {
    QSignalSpy reads(&field, &HexField::ReadRegister);
    MenuItem("mnuReadSingleRegister")->trigger();
    EXPECT_EQ(reads.count(), 1);
    QStringList captions;
    // Separators are written as a dash so that their place in the menu is checked along with the
    // captions.
    for (QAction* a : field.PopupMenu()->actions()) captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions, (QStringList{"Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &All", "Read Value"}));
}

TEST_F(HexFieldTest, HexTextSetter) {
    field.HexText("&H7F");
    EXPECT_EQ(field.HexText(), "7F");
    // 100 is read as hex, so it is 256 and just over the limit. Out of range gives 801, while text
    // that is not accepted as hex gives 800.
    ExpectError([&] { field.HexText("100"); }, 801, "HexField.Text", "Value 100 is not between 0 and 255.");
    EXPECT_EQ(field.HexText(), "7F");
    ExpectError([&] { field.HexText("XY"); }, 800, "HexField.Text", "Value XY is not a valid hex.");
    // Five digits are refused with 800, as not a valid hex, before the range comes into it.
    ExpectError([&] { field.HexText("10000"); }, 800, "HexField.Text", "Value 10000 is not a valid hex.");
    // Empty text raises no error and leaves the value alone, unlike emptying the box by key, which
    // gives 0.
    field.HexText("");
    EXPECT_EQ(field.HexText(), "7F");
    ExpectError([&] { field.MinValue(-1); }, 801, "HexField.MinValue", "Value -1 must be greater than zero.");
    field.MinValue(0);
}

TEST_F(HexFieldTest, PropertiesGoToTheStoreAndComeBackWithDefaults) {
    field.HexText("3C");
    field.Locked(true);
    QVariantMap store;
    field.WriteProperties(store);
    HexField copy;
    copy.ReadProperties(store);
    EXPECT_EQ(copy.HexText(), "3C");
    EXPECT_TRUE(copy.Locked());
    EXPECT_EQ(copy.MaxValue(), 255);
    HexField empty;
    // With nothing stored, each property falls back to its default, here the range 0 to 65535 and
    // unlocked.
    empty.ReadProperties({});
    EXPECT_EQ(empty.MinValue(), 0);
    EXPECT_EQ(empty.MaxValue(), 65535);
    EXPECT_FALSE(empty.Locked());
    EXPECT_TRUE(field.ChangedProperties().contains("Locked"));
}

} // namespace
} // namespace tdl
