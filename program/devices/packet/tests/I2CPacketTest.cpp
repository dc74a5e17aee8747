/*
 * Checks the packet from both sides: Init must produce exact wire bytes that the readers turn back
 * into the arguments, and CreatePacket must take received bytes whose count may not fit them.
 * Errors are compared by number, source and full text through ExpectError, so a changed message
 * fails here too. Refused calls are followed by checks that the packet kept its former content.
 */
#include <gtest/gtest.h>

#include <vector>

#include "error/ProgramError.h"
#include "devices/packet/I2CPacket.h"

using tdl::I2CPacket;
using Bytes = std::vector<uint8_t>;

namespace {

// Runs f, expecting a ProgramError with this number, source and description.
template <typename F>
void ExpectError(F f, int32_t number, const std::string& source, const std::string& description) {
    try {
        f();
        // Reached only when f returns normally; without it a call that raises nothing would pass.
        ADD_FAILURE() << "no error raised, expected " << number;
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), number);
        EXPECT_EQ(e.Source(), source);
        EXPECT_EQ(e.Description(), description);
    }
}

} // namespace

TEST(I2CPacket, NewPacketIsFourZeroBytes) {
    I2CPacket p;
    EXPECT_EQ(p.size(), 4);
    EXPECT_EQ(p.buffer(), Bytes(4, 0));
    EXPECT_EQ(p.dataSize(), 0);
    EXPECT_EQ(p.dataWidth(), 0);
    ExpectError([&] { p.data(); }, 703, "I2CPacket::data", "Data array is empty");
}

TEST(I2CPacket, InitBuildsTheWireLayout) {
    struct Case {
        int32_t processor, parameter;
        Bytes data;
        uint8_t widthCode;
        Bytes wire;
        int16_t width;
    };
    // In the first row 0x1234 goes out as 0x34, 0x12, and two items of width 1 give count byte
    // 0x22. In the 0x40 row six bytes are three items of width 2, hence 0x43.
    const std::vector<Case> cases = {
        {0x1234, 0x0056, {0xAA, 0xBB}, 0x20, {0x34, 0x12, 0x56, 0x00, 0x22, 0xAA, 0xBB}, 1},
        {1, 0x10, {0x2A}, 0x20, {0x01, 0x00, 0x10, 0x00, 0x21, 0x2A}, 1},
        {0, 0, {}, 0x20, {0, 0, 0, 0, 0}, 1}, // no data: count byte 0 whatever the width
        {0, 0, {}, 0x00, {0, 0, 0, 0, 0}, 0},
        {7, 0xFFFF, {1, 2, 3, 4, 5, 6}, 0x40, {7, 0, 0xFF, 0xFF, 0x43, 1, 2, 3, 4, 5, 6}, 2},
        {0xFFFF, 1, Bytes(31, 9), 0x20, {}, 1},
    };
    for (const auto& c : cases) {
        I2CPacket p;
        p.Init(c.processor, c.parameter, c.data, static_cast<uint8_t>(c.data.size()), c.widthCode);
        EXPECT_EQ(p.size(), static_cast<int32_t>(c.data.size()) + 5);
        // An empty wire means the bytes are not compared; the 31-byte row relies on the readers
        // alone.
        if (!c.wire.empty()) {
            EXPECT_EQ(p.buffer(), c.wire);
        }
        EXPECT_EQ(p.ProcessorID(), c.processor);
        EXPECT_EQ(p.ParameterID(), c.parameter);
        EXPECT_EQ(p.dataSize(), static_cast<int16_t>(c.data.size()));
        // Without data the count byte is 0, so the width code is lost and data() would raise 703.
        if (!c.data.empty()) {
            EXPECT_EQ(p.dataWidth(), c.width);
            EXPECT_EQ(p.data(), c.data);
        }
    }
}

TEST(I2CPacket, EveryWidthCodeTakesUpToThirtyOneItems) {
    for (int width = 1; width <= 7; ++width) {
        const uint8_t code = static_cast<uint8_t>(width * 32);
        I2CPacket p;
        // The largest case is 7 * 31 = 217 bytes, which still fits the uint8_t size.
        p.Init(1, 2, Bytes(width * 31, 0x5A), static_cast<uint8_t>(width * 31), code);
        EXPECT_EQ(p.buffer()[4], code | 31) << width;
        EXPECT_EQ(p.dataWidth(), width);
        EXPECT_EQ(p.dataSize(), width * 31);
        // One byte over the limit, such as 32 for width 1. The 255 bytes supplied rule out the
        // short-data error as the cause.
        EXPECT_THROW(p.Init(1, 2, Bytes(255, 0), static_cast<uint8_t>(width * 31 + 1), code), plat::ProgramError);
    }
}

TEST(I2CPacket, InitErrorsComeInOrderAndLeaveThePacketAlone) {
    struct Case {
        int32_t processor, parameter;
        uint8_t size, widthCode;
        int32_t number;
        const char* source;
        const char* description;
    };
    // Rows with several bad arguments fix the order of the checks: a bad parameter ID wins over a
    // bad processor ID, and in the last row the processor ID wins over width code 0x21.
    const std::vector<Case> cases = {
        {0, 0x10000, 0, 0x20, 700, "I2CPacket: Init", "Parameter ID of 65536 out of range.  Range is 0 to 0xffff"},
        {0, -1, 0, 0x20, 700, "I2CPacket: Init", "Parameter ID of -1 out of range.  Range is 0 to 0xffff"},
        {0x10000, -1, 0, 0x20, 700, "I2CPacket: Init", "Parameter ID of -1 out of range.  Range is 0 to 0xffff"},
        {0x10000, 0, 0, 0x20, 701, "I2CPacket: Init",
         "Signal Processor ID of 65536 out of range.  Range is 0 to 0xffff"},
        {0, 0, 32, 0x20, 702, "I2CPacket: Init",
         "Number of data bytes of 32 too big for width of 1.  Max number of bytes is width * 31"},
        {0, 0, 1, 0x00, 702, "I2CPacket: Init",
         "Number of data bytes of 1 too big for width of 0.  Max number of bytes is width * 31"},
        {0, 0, 1, 0x10, 704, "I2CPacket::dataWidth",
         "Invalid data width of 16.  Must be hex: 00, 20, 40, 60, 80, A0, C0, or E0.  See protocol definition."},
        {0x10000, 0, 99, 0x21, 701, "I2CPacket: Init",
         "Signal Processor ID of 65536 out of range.  Range is 0 to 0xffff"},
    };
    for (const auto& c : cases) {
        I2CPacket p;
        // A valid packet of five header bytes and one data byte, so the size must still be 6 after
        // the failed Init.
        p.Init(3, 4, {0x11}, 1, 0x20);
        const Bytes before = p.buffer();
        ExpectError([&] { p.Init(c.processor, c.parameter, Bytes(255, 0), c.size, c.widthCode); }, c.number,
                    c.source, c.description);
        EXPECT_EQ(p.buffer(), before);
        EXPECT_EQ(p.size(), 6);
    }
    // Three bytes fit width 1, so Init passes the size check and fails only because data holds
    // two.
    I2CPacket p;
    ExpectError([&] { p.Init(1, 1, Bytes(2, 0), 3, 0x20); }, 9, "I2CPacket: Init", "Subscript out of range");
}

TEST(I2CPacket, CreatePacketTakesWhatArrived) {
    I2CPacket p;
    EXPECT_FALSE(p.CreatePacket({1, 2, 3, 4}, 4));
    EXPECT_EQ(p.size(), 4);
    EXPECT_EQ(p.buffer(), Bytes(4, 0));

    // Seven bytes are given but length 5 ends the packet after its header, although count byte
    // 0x21 announces one data byte.
    EXPECT_TRUE(p.CreatePacket({0x34, 0x12, 0x56, 0x00, 0x21, 0x7F, 0xEE}, 5));
    EXPECT_EQ(p.size(), 5);
    EXPECT_EQ(p.ProcessorID(), 0x1234);
    EXPECT_EQ(p.ParameterID(), 0x56);
    EXPECT_EQ(p.dataSize(), 1);
    // The count byte promises a data byte beyond the packet's size.
    ExpectError([&] { p.data(); }, 9, "I2CPacket::data", "Subscript out of range");

    EXPECT_TRUE(p.CreatePacket({0x34, 0x12, 0x56, 0x00, 0x21, 0x7F}, 6));
    EXPECT_EQ(p.data(), Bytes{0x7F});

    // A length beyond the bytes given is refused.
    EXPECT_FALSE(p.CreatePacket({1, 2, 3, 4, 5}, 9));
    // Still the size from the last accepted packet.
    EXPECT_EQ(p.size(), 6);

    // A count byte of 0xFF promises 217 bytes.
    EXPECT_TRUE(p.CreatePacket({1, 0, 2, 0, 0xFF, 1, 2, 3}, 8));
    // 31 items of width 7 make 217, while only three data bytes arrived, so data() must raise
    // instead of reading on.
    EXPECT_EQ(p.dataSize(), 217);
    EXPECT_THROW(p.data(), plat::ProgramError);
}
