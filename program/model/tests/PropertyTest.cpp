/*
 * Checks how a property is built from bit sets and a bit set from a register. A Bitset marks some
 * bits of a RegisterObject it shares, a TindlProperty holds one Bitset for each name, register and
 * bit string it is given, and reads and writes pass down this chain to a RecordingDevice, whose
 * transfer list the tests inspect. A last test covers the counts and texts of a TindlGroup.
 */
#include "model/Bitset.h"
#include "model/TindlGroup.h"
#include "model/TindlProperty.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

using namespace tdl;
using tdl::test::ErrorOf;
using tdl::test::RecordingDevice;

namespace {

std::shared_ptr<RegisterObject> Register8(const std::string& name, int32_t address = 0)
{
    auto r = std::make_shared<RegisterObject>();
    r->Init(0, address, 0, 8, name, "description");
    // Each bit gets a flag word of its own, 1 << i, so the flags that a bit set returns tell which
    // parent bit they came from.
    for (int16_t i = 0; i < 8; ++i)
        r->SetBitFlags(i, static_cast<int16_t>(1 << i));
    return r;
}

} // namespace

TEST(BitsetTest, KeepsTheMarkedBitsOfTheParent)
{
    struct Case { const char* bits; int16_t count; int32_t value; int16_t expected; };
    // Marked bits keep their place in the parent and are not shifted down: 2:4 marks 4 + 8 + 16 =
    // 28, so 255 gives 28, and 15 gives 12. For 6:9 on an 8-bit register, the marks 8 and 9 are
    // dropped and the count is 2.
    const Case cases[] = {
        {"0:7", 8, 128, 128}, {"3", 1, 7, 0}, {"3", 1, 8, 8},
        {"2:4", 3, 255, 28}, {"2,3,4", 3, 15, 12}, {"1,2,5,6,7", 5, 163, 162},
        {"0:2,5:7", 6, 175, 167}, {"1,4:7", 5, 54, 50}, {"5:7", 3, 0xE5, 0xE0},
        {"6:9", 2, 0xC0, 0xC0},
    };
    for (const Case& c : cases) {
        auto reg = Register8("TestReg");
        Bitset set;
        set.Init("bs", reg, c.bits);
        // Set after Init, so the bit set has to follow its register and cannot work from the value
        // it saw at Init.
        reg->value(c.value);
        EXPECT_EQ(set.Count(), c.count) << c.bits;
        EXPECT_EQ(set.GetValue(), c.expected) << c.bits;
        for (int16_t i = 0; i < set.Count(); ++i) {
            int16_t p = set.GetBitParentIndex(i);
            EXPECT_EQ(set.GetBitValue(i), ((c.value >> p) & 1) != 0);
            EXPECT_EQ(set.GetBitFlags(i), 1 << p);
        }
    }
    auto reg = Register8("TestReg");
    Bitset set;
    set.Init("named", reg, "0:2,5:7");
    // The marks 0:2,5:7 give the parent bits 0, 1, 2, 5, 6, 7, so position 3 is bit 5 and position
    // 6 is the first past the end.
    EXPECT_EQ(set.GetBitParentIndex(3), 5);
    EXPECT_EQ(set.Name(), "named");
    EXPECT_EQ(set.ParentRegister(), "TestReg");
    EXPECT_EQ(ErrorOf([&] { set.GetBitValue(6); }).Number(), 9);
    EXPECT_EQ(ErrorOf([&] { set.GetBitFlags(-1); }).Number(), 9);

    auto wide = std::make_shared<RegisterObject>();
    wide->Init(0, 0, 0, 16, "Wide", "");
    Bitset none;
    EXPECT_EQ(ErrorOf([&] { none.Init("x", reg, ""); }).Number(), 9);
    EXPECT_EQ(ErrorOf([&] { none.Init("x", wide, "0:9"); }).Number(), 9);  // ten bits
    EXPECT_EQ(ErrorOf([&] { none.Init("x", reg, "0;1"); }).Number(), static_cast<int32_t>(0x80040064u));
    // The refused calls above leave the set empty.
    EXPECT_EQ(none.Count(), 0);
}

TEST(BitsetTest, ReadsAndWritesTheWholeParent)
{
    RecordingDevice device;
    auto reg = Register8("R", 4);
    Bitset set;
    set.Init("s", reg, "0:1");
    device.answers[{0, 4}] = {0xF3};
    // The read returns the whole register, 0xF3, while GetValue masks it with the marked bits:
    // 0xF3 & 0x03 = 3.
    EXPECT_EQ(set.ReadBitsetValue(device), 0xF3);
    EXPECT_EQ(set.GetValue(), 3);
    reg->value(0x81);
    // Bit 7 lies outside the set and is sent too, since a write transfers the whole parent.
    EXPECT_EQ(set.WriteBitsetValue(device), 0x81);
    ASSERT_EQ(device.transfers.size(), 2u);
    EXPECT_EQ(device.transfers[1].data, (std::vector<uint8_t>{0x81}));
    EXPECT_EQ(device.transfers[1].connector, -1);
}

TEST(TindlPropertyTest, InitWidgetTypeAndLookups)
{
    TindlProperty p;
    EXPECT_EQ(p.WidgetType(), "None");
    EXPECT_EQ(p.BitsetCount(), 0);
    auto err = ErrorOf([&] { p.GetBitset(0); });
    EXPECT_EQ(err.Number(), 501);
    EXPECT_EQ(err.Source(), "class TindlProperty");
    EXPECT_EQ(err.Description(), "Index was out of range.");

    err = ErrorOf([&] { p.WidgetType("boolean"); });
    EXPECT_EQ(err.Number(), 502);
    EXPECT_EQ(err.Source(), "TindlProperty::WidgetType");
    EXPECT_EQ(err.Description(), "Invalide string of boolean to set WidgetType");
    EXPECT_EQ(p.WidgetType(), "None");
    p.WidgetType("Range");
    EXPECT_EQ(p.WidgetType(), "Range");

    auto a = Register8("A", 1);
    auto b = Register8("B", 2);
    // Two names and two registers against three bit strings: the counts must agree, and the
    // refused call adds no bit set.
    err = ErrorOf([&] { p.Init("P", {"x", "y"}, {a, b}, {"0", "1", "2"}); });
    EXPECT_EQ(err.Number(), static_cast<int32_t>(0x8004000Cu));
    EXPECT_EQ(err.Source(), "TindlProperty::Init");
    EXPECT_EQ(err.Description(), "Container counts did not match");
    EXPECT_EQ(p.BitsetCount(), 0);
    EXPECT_EQ(ErrorOf([&] { p.Init("P", {}, {}, {}); }).Number(), 9);

    // Register A is given twice on purpose, as two bit sets may share a parent.
    p.Init("P", {"low", "high", "again"}, {a, b, a}, {"0:7", "0:3", "7"});
    EXPECT_EQ(p.Name(), "P");
    EXPECT_EQ(p.BitsetCount(), 3);
    EXPECT_EQ(p.GetBitset(1)->Name(), "high");
    EXPECT_EQ(p.GetBitsetByName("high")->Count(), 4);
    EXPECT_EQ(p.GetBitsetByName("HIGH"), nullptr);
    std::vector<std::string> names;
    // One entry for each bit set, in order, with the repeated A kept.
    EXPECT_EQ(p.GetConstituents(names), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A"}));

    RecordingDevice device;
    p.WriteValue(device);
    p.ReadValue(device);
    // Three bit sets give three writes and then three reads; A, being shared, is transferred twice
    // in each pass.
    ASSERT_EQ(device.transfers.size(), 6u);
    EXPECT_EQ(device.transfers[0].parameter, 1);
    EXPECT_EQ(device.transfers[1].parameter, 2);
    EXPECT_EQ(device.transfers[2].parameter, 1);
    EXPECT_FALSE(device.transfers[3].write);

    p.helpTip("tip.rtf");
    p.Description("desc");
    p.ImageFilepath("Images/x.jpg");
    EXPECT_EQ(p.helpTip(), "tip.rtf");
    EXPECT_EQ(p.Description(), "desc");
    EXPECT_EQ(p.ImageFilepath(), "Images/x.jpg");
}

TEST(TindlGroupTest, CountsNames)
{
    TindlGroup g;
    EXPECT_EQ(g.Name(), "");
    EXPECT_EQ(g.RegCount(), 0);
    g.Name("Video");
    g.ID("0x0A00");
    g.AddRegister("A");
    g.AddRegister("B");
    g.AddProperty("P");
    EXPECT_EQ(g.RegCount(), 2);
    EXPECT_EQ(g.PropCount(), 1);
    EXPECT_EQ(g.ID(), "0x0A00");
}
