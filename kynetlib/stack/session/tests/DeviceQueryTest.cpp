/*
 * Feeds hand-built reply bodies to DispatchDeviceInfo and checks three stages: which handler
 * callback a reply reaches, what CVQueryHandler then records for the sending address, and the
 * lookup tables for device kinds and node types. Reply lays out the bytes, and SlotRecorder stands
 * in for a real handler where only the choice of callback matters. The CVQueryHandler tests go
 * through the same dispatcher, so they cover dispatch and recording together. Recorded devices are
 * keyed by the address given to the dispatcher.
 */
#include "CVQueryHandler.h"
#include "DeviceInfoDispatch.h"
#include "DeviceKinds.h"
#include "ProductTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ky;
using namespace ky::product;

// Builds a body with the sub-kind high byte first in bytes 3 to 6, the version in bytes 9 to 11
// and the name from byte 12 on. Bytes 7 and 8 stay zero. The length must be at least 12, because
// the fixed bytes are written without a check and length - 12 would wrap below zero.
std::vector<uint8_t> Reply(uint8_t family, uint8_t format, uint8_t letter, uint32_t subKind = 0,
                           const char* name = "node", size_t length = 36) {
    std::vector<uint8_t> body(length, 0);
    body[0] = family, body[1] = format, body[2] = letter;
    body[3] = static_cast<uint8_t>(subKind >> 24), body[4] = static_cast<uint8_t>(subKind >> 16);
    body[5] = static_cast<uint8_t>(subKind >> 8), body[6] = static_cast<uint8_t>(subKind);
    body[9] = 1, body[10] = 0, body[11] = 12;
    // The zero fill ends a short name. A name that fills the room gets no terminator: with length
    // 36 there are 24 bytes, so 24 characters leave none.
    std::memcpy(body.data() + 12, name, std::min<size_t>(std::strlen(name), length - 12));
    return body;
}

// Notes which slot was called.
struct SlotRecorder : KynetQueryHandler {
    // Keeps its initial value until a callback runs, which is how the tests see that a reply was
    // dropped.
    std::string slot;
    // 99 is none of the error codes expected below (1 and 2), so finding it afterwards shows that
    // RxQueryError did not run.
    uint32_t status = 99;
    uint16_t ext36 = 0;
    void RxEnclosureReply(uint32_t, const uint8_t*, uint32_t, const uint8_t* e, uint32_t n) override {
        slot = "0";
        // Reads the first two extension bytes as a number in the host's byte order, so the result
        // shows whether the dispatcher converted them. Without two extension bytes ext36 stays 0.
        if (e && n >= 2) std::memcpy(&ext36, e, 2);
    }
    void RxEnclosure40Reply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override { slot = "1"; }
    void RxEnclosure4EReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override { slot = "9"; }
    void RxControllerReply(uint32_t, const uint8_t*, uint32_t) override { slot = "10"; }
    void RxControllerAReply(uint32_t, const uint8_t*, uint32_t) override { slot = "11"; }
    void RxControllerHReply(uint32_t, const uint8_t*, uint32_t) override { slot = "12"; }
    void RxControllerFReply(uint32_t, const uint8_t*, uint32_t) override { slot = "13"; }
    void RxAccessoryCReply(uint32_t, const uint8_t*, uint32_t) override { slot = "14"; }
    void RxAccessoryJReply(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) override { slot = "15"; }
    void RxPowerSupplyReply(uint32_t, const uint8_t*, uint32_t) override { slot = "16"; }
    void RxQueryError(uint32_t, const KynetQueryStatus& s) override {
        slot = "17";
        status = s.status;
    }
};

// An unlisted letter falls back to the general slot for families 1 and 2 ('A' gives 0, 'Z' gives
// 10), but family 3 drops it. A wrong format beats a known letter: {2, 2, 'A'} ends in error 2,
// not slot 11. Family 4 takes format 7 and any of the letters tried here, family 0 is dropped
// silently, and 5 and 255 report error 1.
TEST(DeviceInfoDispatch, FamilyFormatAndLetterChooseTheSlot) {
    struct Case {
        uint8_t family, format, letter;
        const char* slot;
        uint32_t status;
    } cases[] = {
        {0, 1, 'A', "", 99},  {1, 1, 0x40, "1", 99}, {1, 1, 0x4E, "9", 99}, {1, 1, 'A', "0", 99},
        {2, 1, 'Z', "10", 99}, {2, 1, 'A', "11", 99}, {2, 1, 'H', "12", 99}, {2, 1, 'F', "13", 99},
        {3, 1, 'C', "14", 99}, {3, 1, 'J', "15", 99}, {3, 1, 'Z', "", 99},  {2, 2, 'A', "17", 2},
        {1, 0, 0x40, "17", 2}, {4, 7, 'x', "16", 99}, {5, 1, 'A', "17", 1}, {255, 1, 'A', "17", 1},
    };
    for (const auto& c : cases) {
        // A new recorder for each row, since a dropped reply would otherwise show the slot of the
        // row before.
        SlotRecorder handler;
        auto body = Reply(c.family, c.format, c.letter);
        ky::DispatchDeviceInfo(handler, 0x123, body.data(), static_cast<uint32_t>(body.size()));
        EXPECT_EQ(handler.slot, c.slot) << int(c.family) << "/" << int(c.format) << "/" << c.letter;
        EXPECT_EQ(handler.status, c.status);
    }
}

// 36 bytes is the smallest body accepted, so 35 reaches no callback. What follows byte 35 is the
// extension: a body of 42 bytes carries 6 of them.
TEST(DeviceInfoDispatch, ShortRepliesAreIgnoredAndExtensionsConverted) {
    SlotRecorder handler;
    auto body = Reply(1, 1, 'A', 0, "n", 35);
    ky::DispatchDeviceInfo(handler, 1, body.data(), 35);
    EXPECT_EQ(handler.slot, "");

    auto extended = Reply(1, 1, 'A', 0, "n", 42);
    extended[36] = 0x12, extended[37] = 0x34;
    ky::DispatchDeviceInfo(handler, 1, extended.data(), 42);
    // Bytes 0x12, 0x34 come high byte first. A little-endian host would read them as 0x3412 if the
    // dispatcher passed them on unconverted.
    EXPECT_EQ(handler.ext36, 0x1234);
    EXPECT_EQ(extended[36], 0x12);  // the caller's bytes are left alone
}

TEST(CVQueryHandler, RecordsProductTypeVersionAndName) {
    CVQueryHandler handler;
    auto sorvik = Reply(1, 1, 0x40, 3, "Rack A");
    ky::DispatchDeviceInfo(handler, 0x10, sorvik.data(), 36);
    auto later = Reply(2, 1, 'Z', 0, "other");
    ky::DispatchDeviceInfo(handler, 0x10, later.data(), 36);  // same address: first reply wins
    auto grid = Reply(2, 1, 'H', 4);
    ky::DispatchDeviceInfo(handler, 0x11, grid.data(), 36);
    auto unrefined = Reply(2, 1, 'H', 7);
    ky::DispatchDeviceInfo(handler, 0x12, unrefined.data(), 36);
    auto longName = Reply(3, 1, 'C', 0, "ABCDEFGHIJKLMNOPQRSTUVWX");  // 24 characters, no terminator
    ky::DispatchDeviceInfo(handler, 0x13, longName.data(), 36);
    auto unrecorded = Reply(1, 1, 0x42);
    ky::DispatchDeviceInfo(handler, 0x14, unrecorded.data(), 36);

    const auto& devices = handler.GetDevices();
    // Six replies leave four records: the second one for 0x10 is dropped, and letter 0x42 at 0x14
    // is not recorded.
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices.at(0x10).productType, Sorvik);
    EXPECT_STREQ(devices.at(0x10).name, "Rack A");
    // Body bytes 9 to 11 hold 1, 0 and 12, printed in decimal with dots.
    EXPECT_STREQ(devices.at(0x10).version, "1.0.12");
    EXPECT_EQ(devices.at(0x10).subKind, 3);
    EXPECT_EQ(devices.at(0x11).productType, Grid8x8);
    // Letter 'H' has no product for sub-kind 7, so the device is still recorded, but only with its
    // class.
    EXPECT_EQ(devices.at(0x12).productType, Class_Controller);
    // The last character, X, gives way to the terminator: 23 of the 24 are kept.
    EXPECT_STREQ(devices.at(0x13).name, "ABCDEFGHIJKLMNOPQRSTUVW");
}

// Controllers and accessory 'J' need the sub-kind to name a product and fall back otherwise: 'A'
// with 4 is TQ20, with 5 just Class_Controller. The enclosure rows are told apart by letter alone,
// with sub-kind 0. The 0x100 row sets a bit above the lowest byte, so the sub-kind must not be cut
// to 8 bits on its way.
TEST(CVQueryHandler, RefinedSlotsByTheirSubKind) {
    struct Case {
        uint8_t family;
        char letter;
        uint32_t subKind, type;
    } cases[] = {
        {2, 'A', 1, SorvikFP}, {2, 'A', 2, TQ10},     {2, 'A', 4, TQ20},          {2, 'A', 5, Class_Controller},
        {2, 'H', 1, Grid8x4},  {2, 'H', 2, Grid12x8}, {2, 'H', 3, TQ32},          {2, 'F', 3, Key3RVK},
        {2, 'F', 6, Key12RVK}, {2, 'F', 0x100, Class_Controller},                 {3, 'J', 1, WLM16},
        {3, 'J', 2, Class_Controller}, {1, 1, 0, Class_Enclosure},                {4, 'P', 0, Sorvik_PowerSupply},
        {1, 0x45, 0, Gristan}, {1, 0x47, 0, Lumeth},  {1, 0x49, 0, Bay8a},        {1, 0x4B, 0, Daverin},
        {1, 0x4C, 0, SorvikD}, {3, 'C', 0, Sorvik_StatusPanel},
    };
    for (const auto& c : cases) {
        CVQueryHandler handler;
        auto body = Reply(c.family, 1, static_cast<uint8_t>(c.letter), c.subKind);
        ky::DispatchDeviceInfo(handler, 7, body.data(), 36);
        // Stops the test here if nothing was recorded, because at(7) below would throw.
        ASSERT_EQ(handler.GetDevices().size(), 1u) << int(c.family) << c.letter;
        EXPECT_EQ(handler.GetDevices().at(7).productType, c.type) << int(c.family) << c.letter << c.subKind;
    }
}

TEST(DeviceKinds, Tables) {
    EXPECT_EQ(ky::DeviceKindToProductType(24), TQ32);
    EXPECT_EQ(ky::DeviceKindToProductType(14), SorvikD);
    EXPECT_EQ(ky::DeviceKindToProductType(0), Sorvik);
    EXPECT_EQ(ky::DeviceKindToProductType(9), Lumeth);
    EXPECT_EQ(ky::DeviceKindToProductType(29), Key12RVK);
    // Gaps in the numbering give a result that tests false, not some default product.
    for (uint32_t kind : {12u, 20u, 21u, 22u, 30u, 34u}) EXPECT_FALSE(ky::DeviceKindToProductType(kind)) << kind;

    EXPECT_EQ(ky::NodeTypeProductClass(1), Class_Enclosure);
    EXPECT_EQ(ky::NodeTypeProductClass(4), Class_Accessory);
    EXPECT_EQ(ky::NodeTypeProductClass(5), Class_Controller);
    EXPECT_EQ(ky::NodeTypeProductClass(18), Class_All);
    EXPECT_FALSE(ky::NodeTypeProductClass(19));

    EXPECT_TRUE(ky::ProductTypeMatchesNodeType(24, 1));
    EXPECT_TRUE(ky::ProductTypeMatchesNodeType(18, 5));
    EXPECT_TRUE(ky::ProductTypeMatchesNodeType(14, 4));
    EXPECT_TRUE(ky::ProductTypeMatchesNodeType(20, 0));
    EXPECT_FALSE(ky::ProductTypeMatchesNodeType(6, 5));
    EXPECT_FALSE(ky::ProductTypeMatchesNodeType(0, 5));

    // The short time is not one range: 19 and 24 get 1 while their neighbours 18, 20 and 25 get 7,
    // as does a number as large as 1000.
    for (uint32_t t : {0u, 1u, 2u, 3u, 4u, 19u, 24u}) EXPECT_EQ(ky::QueryListeningTime(t), 1u);
    for (uint32_t t : {5u, 18u, 20u, 25u, 1000u}) EXPECT_EQ(ky::QueryListeningTime(t), 7u);
}

}  // namespace
