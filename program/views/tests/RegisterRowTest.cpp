// A register row (bit boxes and hex field in step, access colours) and the
// item object behind it.
#include "views/controls/HexField.h"
#include "views/controls/ItemObject.h"
#include "views/controls/UI_RegisterItem.h"

#include "error/ProgramError.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace tdl {
namespace {

// Joins the box texts from bit 7 down to bit 0, so the string reads like a written binary number.
// The comma is left out after bit 0.
std::string Bits(const UI_RegisterItem& row) {
    std::string s;
    for (int i = 7; i >= 0; --i) s += row.Bit(i)->text().toStdString() + (i ? "," : "");
    return s;
}

class RegisterRowTest : public ::testing::Test {
protected:
    RegisterRowTest() {
        row.NameCaption("GAIN");
        row.show();
    }
    UI_RegisterItem row;
};

TEST_F(RegisterRowTest, ValueShowsInHexAndBitsAndIsReportedOnce) {
    QSignalSpy changes(&row, &UI_RegisterItem::ValueChange);
    // 5A hex is 90, or 01011010 in bits. Hex field and bit boxes both change, yet the host must
    // hear of it once.
    row.value(0x5A);
    EXPECT_EQ(row.HexField1()->HexText(), "5A");
    EXPECT_EQ(Bits(row), "0,1,0,1,1,0,1,0");
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toString(), "GAIN");
    EXPECT_EQ(changes[0][1].toInt(), 90);
    EXPECT_EQ(row.value(), 90);
    // Above 255 the row keeps its value, and it neither throws nor reports a change.
    row.value(300);
    EXPECT_EQ(row.value(), 90);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(RegisterRowTest, BitBoxEditsSetTheHexField) {
    row.value(0x5A);
    QSignalSpy changes(&row, &UI_RegisterItem::ValueChange);
    // A click flips the bit: 5A with bit 0 set is 5B, or 91.
    QTest::mouseClick(row.Bit(0), Qt::LeftButton);
    EXPECT_EQ(row.Bit(0)->text(), "1");
    EXPECT_EQ(row.HexField1()->HexText(), "5B");
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][1].toInt(), 91);
    // Typing a digit sets the bit to that digit. Bit 7 adds 80 hex, so 5B becomes DB.
    QTest::keyClick(row.Bit(7), Qt::Key_1);
    EXPECT_EQ(row.HexField1()->HexText(), "DB");
    QTest::keyClick(row.Bit(7), Qt::Key_A);  // other keys are discarded
    EXPECT_EQ(row.Bit(7)->text(), "1");
    // A box holding two characters counts as its first.
    row.Bit(6)->setText("11");
    // The box counts as 1, so the click turns it to 0 and takes 40 hex from DB, which leaves 9B.
    QTest::mouseClick(row.Bit(6), Qt::LeftButton);
    EXPECT_EQ(row.HexField1()->HexText(), "9B");
    // An emptied box gives a shorter bit string, read from the right.
    row.Bit(7)->setText("");
    // 9B is 10011011. Without bit 7 the string is 0011011, and the click clears bit 0, giving
    // 0011010, which is 1A.
    QTest::mouseClick(row.Bit(0), Qt::LeftButton);
    EXPECT_EQ(row.HexField1()->HexText(), "1A");
    // A double click toggles once (its first click) and reports again.
    row.value(0);
    // Starting from 0, bit 1 alone is 2. If the double click toggled again, the value would be
    // back at 0.
    QTest::mouseClick(row.Bit(1), Qt::LeftButton);
    QTest::mouseDClick(row.Bit(1), Qt::LeftButton);
    QTest::mouseRelease(row.Bit(1), Qt::LeftButton);
    EXPECT_EQ(row.HexField1()->HexText(), "2");
}

TEST_F(RegisterRowTest, AccessStatusLocksAndColoursTheBits) {
    // A status is a set of flags. 1 and 128 lock the box when they stand alone, but 2 or 4
    // together with 1 unlocks it and decides the colour. 0 leaves the box unlocked and black.
    struct Case {
        uint8_t status;
        bool locked;
        QColor colour;
    };
    const Case cases[] = {{1, true, UI_RegisterItem::kReadOnlyColour},  {2, false, UI_RegisterItem::kReadWriteColour},
                          {4, false, UI_RegisterItem::kWriteOnlyColour}, {128, true, UI_RegisterItem::kReservedColour},
                          {0, false, QColor(0, 0, 0)},                   {1 | 2, false, UI_RegisterItem::kReadWriteColour},
                          {1 | 4, false, UI_RegisterItem::kWriteOnlyColour}};
    for (const Case& c : cases) {
        row.SetBitStatus(3, c.status);
        EXPECT_EQ(row.Bit(3)->isReadOnly(), c.locked) << int(c.status);
        EXPECT_EQ(UI_RegisterItem::BitColour(row.Bit(3)), c.colour) << int(c.status);
    }
    // 10 hex is bit 4 alone, so a click or a typed 0 that got through the lock would change the
    // value to 0.
    row.value(0x10);
    row.SetBitStatus(4, 1);
    QTest::mouseClick(row.Bit(4), Qt::LeftButton);  // a locked box ignores clicks and keys
    QTest::keyClick(row.Bit(4), Qt::Key_0);
    EXPECT_EQ(row.value(), 0x10);
    // The row counts as read only when all eight bits are, and the hex field then takes the read
    // only colour.
    for (int16_t b = 0; b < 8; ++b) row.SetBitStatus(b, 1);
    EXPECT_TRUE(row.ReadOnly());
    EXPECT_EQ(row.HexField1()->BackColor(), UI_RegisterItem::kReadOnlyColour);
    // One writable bit is enough to make the whole row, and its hex field, read-write again.
    row.SetBitStatus(3, 2);
    EXPECT_FALSE(row.ReadOnly());
    EXPECT_EQ(row.HexField1()->BackColor(), UI_RegisterItem::kReadWriteColour);
}

TEST_F(RegisterRowTest, FixedMembersAndBitIndexErrors) {
    EXPECT_EQ(row.uiType(), "UI_LineItem_UI_Type_Register");
    EXPECT_EQ(row.Width(), 6045);
    EXPECT_EQ(row.GetData("a", "b"), "");
    // Bit 0 is the rightmost box, and each higher bit sits one box width further left with no gap.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(row.Bit(i)->x(), row.Bit(0)->x() - i * row.Bit(0)->width());
    try {
        // Valid bits are 0 to 7, so 8 is the first index to be refused.
        row.SetBitStatus(8, 1);
        ADD_FAILURE();
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), int32_t(0x80040001));
        EXPECT_EQ(e.Source(), "UI_RegisterItem::SetBitStatus");
        EXPECT_EQ(e.Description(), "Bit index of 8 out of range. Range is 0 to 7");
    }
    EXPECT_THROW(row.SetBitToolTip(9, "x"), plat::ProgramError);
    QSignalSpy reads(&row, &UI_RegisterItem::RequestReadRegister);
    // The hex field's menu request is raised directly here; the row must pass it on once as its
    // own signal.
    emit row.HexField1()->ReadRegister();
    EXPECT_EQ(reads.count(), 1);
}

// Writes each event as a short text, so one comparison checks kind, order and content. V entries
// carry the item index, R and P entries the bit number, and N only the tip.
struct RecordingEvents : ItemObject::Events {
    std::vector<std::string> log;
    void ValueChanged(ItemObject&, int16_t i, int32_t v) override { log.push_back("V" + std::to_string(i) + "=" + std::to_string(v)); }
    void BitRestrictionChanged(ItemObject&, int16_t, int16_t b, int16_t s) override {
        log.push_back("R" + std::to_string(b) + "=" + std::to_string(s));
    }
    void BitPromptChanged(ItemObject&, int16_t, int16_t b, const std::string& p) override {
        log.push_back("P" + std::to_string(b) + "=" + p);
    }
    void NameTipChanged(ItemObject&, int16_t, const std::string& t) override { log.push_back("N=" + t); }
};

TEST(ItemObjectTest, RangeEventsAndBitCount) {
    RecordingEvents events;
    ItemObject item(&events);
    // The start value 300 is above the maximum of 255, so the item stays at 0, and that 0 is still
    // reported.
    item.Init(4, "GAIN", "10", 300, 255, 0, "UI_LineItem_UI_Type_Register");
    EXPECT_EQ(item.value(), 0) << "a value outside the range is not kept";
    EXPECT_EQ(item.BitCount(), 8);
    item.value(0x40);
    // 256 is one too many: the item keeps 64 and reports it again.
    item.value(256);
    EXPECT_EQ(item.value(), 0x40);
    item.SetRestrictedBit(7, 128);
    EXPECT_EQ(item.GetRestrictedBit(7), 128);
    item.SetBitPrompt(0, "enable");
    item.NameToolTip("tip");
    item.GroupToolTip("no event");
    // The three V entries come from Init, the accepted 64 and the refused 256. The group tip adds
    // no entry.
    EXPECT_EQ(events.log, (std::vector<std::string>{"V4=0", "V4=64", "V4=64", "R7=128", "P0=enable", "N=tip"}));
    try {
        item.SetBitPrompt(8, "x");
        ADD_FAILURE();
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Source(), "ItemObject::SetRestrictedBit");
        EXPECT_EQ(e.Description(), "Bit index of 8 out of range: 0 to 8");
    }
    EXPECT_THROW(item.GetBitPrompt(-1), plat::ProgramError);

    // The bit count is the number of bits the maximum needs: 3 is 11 in binary and gives 2, 16383
    // is 2 to the 14th less 1 and gives 14, and 0 gives 0.
    const std::pair<int32_t, int16_t> counts[] = {{1, 1}, {0, 0}, {3, 2}, {16383, 14}};
    for (auto [max, bits] : counts) {
        ItemObject other;
        other.Init(0, "", "", 0, max, 0, "");
        EXPECT_EQ(other.BitCount(), bits) << max;
    }
    // A maximum of 32767, which would need 15 bits, makes Init throw instead of giving a count.
    ItemObject wide;
    try {
        wide.Init(0, "", "", 0, 32767, 0, "");
        ADD_FAILURE();
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), 6);
    }
}

} // namespace
} // namespace tdl
