/*
 * Checks the register model alone and against a RecordingDevice. The first tests cover the value
 * range, the dirty mark and the index checks, with the exact error numbers and sources that
 * callers see. The later ones link registers by AddDependency and follow a read or write from the
 * first register through its dependents, using the recorded transfers to prove order, byte count
 * and connector.
 */
#include "model/RegisterObject.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

using namespace tdl;
using tdl::test::ErrorOf;
using tdl::test::RecordingDevice;
using tdl::test::Transfer;

TEST(RegisterObjectTest, NewObjectAndValueRules)
{
    RegisterObject r;
    EXPECT_EQ(r.MaxBits(), 8);
    EXPECT_EQ(r.MaxValue(), 255);
    EXPECT_EQ(r.MinValue(), 0);
    EXPECT_EQ(r.Reference(), 8);
    EXPECT_EQ(r.value(), 0);
    EXPECT_FALSE(r.IsDirty());

    r.value(0);
    EXPECT_FALSE(r.IsDirty());  // the same value changes nothing
    // SetBit changes the value to 8 without marking the register dirty; assigning a different
    // value, as below, does mark it.
    r.SetBit(3, true);
    EXPECT_FALSE(r.IsDirty());
    EXPECT_EQ(r.value(), 8);
    r.value(0x81);
    EXPECT_TRUE(r.IsDirty());
    EXPECT_TRUE(r.GetBit(7));
    EXPECT_FALSE(r.GetBit(3));

    // With 8 bits the range is 0 to 255. A refused value raises and leaves the old one, 0x81, in
    // place.
    for (int32_t bad : {256, -1, 300}) {
        auto err = ErrorOf([&] { r.value(bad); });
        EXPECT_EQ(err.Number(), 10);
        EXPECT_EQ(err.Source(), "RegisterObject::LetValue");
        EXPECT_EQ(err.Description(), "Value " + std::to_string(bad) + " out of range for register with 8 bits");
    }
    EXPECT_EQ(r.value(), 0x81);

    RegisterObject wide;
    wide.Init(0x0A00, 0x10, 3, 16, "Wide", "desc");
    wide.value(0x1234);
    // A smaller value replaces the whole register: the high byte 0x12 does not survive.
    wide.value(0x56);
    EXPECT_EQ(wide.value(), 0x56);
    EXPECT_EQ(wide.ByteCount(), 2);
    EXPECT_EQ(wide.MaxValue(), 0xFFFF);

    RegisterObject odd;
    odd.Init(0, 0, 0, 12, "Odd", "");
    // Twelve bits round up to two bytes.
    EXPECT_EQ(odd.ByteCount(), 2);
    odd.value(0xFFF);
    EXPECT_EQ(odd.value(), 0xFFF);

    RegisterObject huge;
    huge.Init(0, 0, 0, 32, "Huge", "");
    // Init accepts 32 bits, and the error comes only when the largest value is asked for. A width
    // of 0 is refused by Init itself.
    EXPECT_EQ(ErrorOf([&] { huge.MaxValue(); }).Number(), 6);
    EXPECT_EQ(ErrorOf([&] { huge.Init(0, 0, 0, 0, "", ""); }).Number(), 9);
}

TEST(RegisterObjectTest, BitIndexChecks)
{
    RegisterObject r;
    struct Case { const char* source; const char* what; std::function<void()> call; };
    // The sources are pinned as callers see them, and two differ from the method called:
    // ChangeBitFlags reports SetFlags, and GetBitFlags reports GetBitFlag.
    const Case cases[] = {
        {"RegisterObject::SetFlags", "Flag index", [&] { r.ChangeBitFlags(8, 1, 0); }},
        {"RegisterObject::SetBit", "Flag index", [&] { r.SetBit(-1, true); }},
        {"RegisterObject::GetBit", "Flag index", [&] { r.GetBit(8); }},
        {"RegisterObject::GetBitFlag", "Flag index", [&] { r.GetBitFlags(8); }},
        {"RegisterObject::SetBitDescription", "Bit index", [&] { r.SetBitDescription(8, "x"); }},
        {"RegisterObject::GetBitDescription", "Bit index", [&] { r.GetBitDescription(8); }},
    };
    for (const Case& c : cases) {
        auto err = ErrorOf(c.call);
        EXPECT_EQ(err.Number(), 10) << c.source;
        EXPECT_EQ(err.Source(), c.source);
        EXPECT_NE(err.Description().find(std::string(c.what) + ", "), std::string::npos);
        EXPECT_NE(err.Description().find(", out of range"), std::string::npos);
    }
    // SetBitFlags reports a bad index with number 9, where the methods above use 10.
    EXPECT_EQ(ErrorOf([&] { r.SetBitFlags(8, 1); }).Number(), 9);

    r.SetBitFlags(2, RegisterObject::kReadWrite);
    // The second argument is the flags to set and the third the flags to clear, so the read-write
    // flags are gone afterwards.
    r.ChangeBitFlags(2, RegisterObject::kReserved, RegisterObject::kReadWrite);
    EXPECT_EQ(r.GetBitFlags(2), RegisterObject::kReserved);
    r.SetBitDescription(2, "two");
    EXPECT_EQ(r.GetBitDescription(2), "two");
}

TEST(RegisterObjectTest, ReadsAndWritesThroughTheDeviceWithDependents)
{
    RecordingDevice device;
    auto main = std::make_shared<RegisterObject>();
    auto first = std::make_shared<RegisterObject>();
    auto second = std::make_shared<RegisterObject>();
    main->Init(0x40, 1, 0, 16, "Main", "");
    first->Init(0x40, 2, 1, 8, "First", "");
    second->Init(0x41, 3, 2, 8, "Second", "");
    main->AddDependency(first);
    main->AddDependency(second);

    main->value(0x1234);
    first->value(7);
    int16_t connector = 5;
    main->WriteValue(device, connector);
    ASSERT_EQ(device.transfers.size(), 3u);
    // The low byte goes first: 0x1234 is sent as 0x34, 0x12.
    EXPECT_EQ(device.transfers[0].data, (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(device.transfers[0].byteCount, 2);
    EXPECT_EQ(device.transfers[0].connector, 5);
    EXPECT_EQ(device.transfers[0].processor, 0x40);
    // The dependents are on the parent's connector.
    EXPECT_EQ(device.transfers[1].parameter, 2);
    // First and Second were set up with the references 1 and 2, yet both go out on 5: the
    // connector comes from the call, not from the register.
    EXPECT_EQ(device.transfers[1].connector, 5);
    EXPECT_EQ(device.transfers[2].parameter, 3);
    EXPECT_EQ(device.transfers[2].connector, 5);
    EXPECT_FALSE(main->IsDirty());
    EXPECT_FALSE(first->IsDirty());  // written as a dependent, its own write cleared it
    device.transfers.clear();

    // A device that returns fewer bytes leaves the higher ones; more bytes
    // than the register holds are ignored.
    device.answers[{0x40, 1}] = {0xA5};
    // First holds 8 bits, so it takes 0x11 and drops the other two bytes.
    device.answers[{0x40, 2}] = {0x11, 0x22, 0x33};
    // The device answers one byte of two, so the low byte becomes 0xA5 and the high byte 0xFF
    // stays, giving 0xFFA5.
    main->value(0xFF00);
    EXPECT_EQ(main->ReadValue(device, connector), 0xFFA5);
    EXPECT_FALSE(main->IsDirty());
    EXPECT_EQ(first->value(), 0x11);
    // Second has no answer in the map, but its read is still made and counted.
    ASSERT_EQ(device.transfers.size(), 3u);
    // The count asked for, although the device returned a single byte.
    EXPECT_EQ(device.transfers[0].byteCount, 2);
    for (const Transfer& t : device.transfers)
        EXPECT_EQ(t.connector, 5) << "parameter " << t.parameter;
}

// A chain of dependents, for a link without connectors (-1) and for two
// connectors: every register of the chain is read and written on the
// connector that the caller named for the first one.
TEST(RegisterObjectTest, DependentsOfDependentsUseTheConnectorOfTheFirst)
{
    for (int16_t named : {int16_t{-1}, int16_t{1}, int16_t{40}}) {
        RecordingDevice device;
        auto top = std::make_shared<RegisterObject>();
        auto middle = std::make_shared<RegisterObject>();
        auto bottom = std::make_shared<RegisterObject>();
        top->Init(0x0B00, 1, 0, 8, "Top", "");
        middle->Init(0x0B00, 0, 1, 8, "Middle", "");
        bottom->Init(0x0B00, 2, 2, 8, "Bottom", "");
        top->AddDependency(middle);
        middle->AddDependency(bottom);

        int16_t connector = named;
        top->WriteValue(device, connector);
        top->ReadValue(device, connector);
        ASSERT_EQ(device.transfers.size(), 6u) << named;
        // Parameters of top, middle and bottom, first written and then read. They are not in
        // rising order, so the test would notice registers being visited by address instead of
        // along the chain.
        const int32_t order[] = {1, 0, 2, 1, 0, 2};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(device.transfers[i].write, i < 3) << named << " transfer " << i;
            EXPECT_EQ(device.transfers[i].parameter, order[i]) << named << " transfer " << i;
            EXPECT_EQ(device.transfers[i].connector, named) << named << " transfer " << i;
        }
        // The device takes the connector by reference, so this checks that the caller's variable
        // comes back unchanged.
        EXPECT_EQ(connector, named);
    }
}
