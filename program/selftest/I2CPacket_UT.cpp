/*
 * Checks the parameter packet by building it with Init and reading back its IDs, data size and
 * data width. Values at and just beyond each limit are tried: the refused ones go through
 * ExpectError, which wants one particular error number, and the accepted ones are read back and
 * compared. The range tests reuse one packet, so they also show that it still works after a
 * refused Init.
 */
#include "selftest/I2CPacket_UT.h"

#include "devices/packet/I2CPacket.h"
#include "error/ProgramError.h"

#include <vector>

namespace tdl {

namespace {
const std::vector<uint8_t> kOneByte{255};
constexpr uint8_t kWidth1 = 32;
} // namespace

I2CPacket_UT::I2CPacket_UT() : UT_TestCase("I2CPacket", kTestCount) {
    AddProcedure("TestConstructors", [this] { TestConstructors(); });
    AddProcedure("TestSigProcRange", [this] { TestSigProcRange(); });
    AddProcedure("TestParamIDRange", [this] { TestParamIDRange(); });
    AddProcedure("TestWidthAndLength", [this] { TestWidthAndLength(); });
}

void I2CPacket_UT::VerifyProcessorID(const I2CPacket& packet, int32_t id) {
    AssertFalse(packet.ProcessorID() > 0xFFFF, "I2CPacket_UT::VerifyProcessorID packet.ProcessorID > &HFFFF.");
    AssertFalse(packet.ProcessorID() < 0, "I2CPacket_UT::VerifyProcessorID packet.ProcessorID < 0.");
    // With -1 only the two range checks above apply; it is used after a refused Init, when there
    // is no particular ID to expect.
    if (id != -1) AssertTrue(packet.ProcessorID() == id, "I2CPacket_UT::VerifyProcessorID packet.ProcessorID = id.");
}

void I2CPacket_UT::VerifyParameterID(const I2CPacket& packet, int32_t id) {
    AssertFalse(packet.ParameterID() > 0xFFFF, "I2CPacket_UT::VerifyParameterID packet.ParameterID > &HFFFF.");
    AssertFalse(packet.ParameterID() < 0, "I2CPacket_UT::VerifyParameterID packet.ParameterID < 0.");
    if (id != -1) AssertTrue(packet.ParameterID() == id, "I2CPacket_UT::VerifyParameterID packet.ParameterID = id.");
}

void I2CPacket_UT::ComparePackets(const I2CPacket& p1, const I2CPacket& p2) {
    LogFailure(p1.ProcessorID() == p2.ProcessorID(), "I2CPacket_UT::ComparePackets p1.ProcessorID = p2.ProcessorID");
    LogFailure(p1.ParameterID() == p2.ParameterID(), "I2CPacket_UT::ComparePackets p1.ParameterID  = p2.ParameterID");
    LogFailure(p1.dataSize() == p2.dataSize(), "I2CPacket_UT::ComparePackets p1.dataSize = p2.dataSize");
    LogFailure(p1.size() == p2.size(), "I2CPacket_UT::ComparePackets p1.size = p2.size");
}

void I2CPacket_UT::ExpectError(int32_t number, const std::function<void()>& init, const std::string& failureText,
                               bool withDescription) {
    std::string description;
    try {
        init();
    } catch (const plat::ProgramError& e) {
        // The expected number is the only quiet way out. Another error, or none at all, goes on to
        // the logged failure below.
        if (e.Number() == number) return;
        description = e.Description();
    } catch (const std::exception& e) {
        description = e.what();
    }
    // Also reached when nothing was raised: the description is then empty.
    LogFailure(false, withDescription ? failureText + description : failureText);
}

void I2CPacket_UT::TestConstructors() {
    Trapped("FAIL: I2CPacket_UT::TestConstructors unexpected error caught. ", [this] {
        I2CPacket p1;
        p1.Init(32, 1105, kOneByte, 1, kWidth1);
        I2CPacket p2;
        // The second packet is rebuilt from nothing but the first one's bytes and size, so fields
        // that agree must have come through the buffer.
        const std::vector<uint8_t> bytes = p1.buffer();
        // A copy that could not be made has checked nothing: that is a failure.
        if (!LogFailure(p2.CreatePacket(bytes, static_cast<int16_t>(p1.size())), "Failed to create packet from buffer"))
            return;
        ComparePackets(p1, p2);
    });
}

void I2CPacket_UT::TestSigProcRange() {
    I2CPacket packet;
    // The nearest values outside 0 to 65535 on either side.
    for (const int32_t id : {65536, -1}) {
        const bool withDescription = id == 65536;
        ExpectError(
            701, [&packet, id] { packet.Init(id, 32, kOneByte, 1, kWidth1); },
            withDescription ? "I2CPacket_UT::TestSigProcRange unexpected error type caught. "
                            : "I2CPacket_UT::TestSigProcRange unexpected error type caught.",
            withDescription);
        // The refused ID must not have been stored: what the packet holds now has to lie within
        // the range.
        VerifyProcessorID(packet, -1);
    }
    TrappedLogged("I2CPacket_UT::TestSigProcRange unexpected error caught. ", [this, &packet] {
        // Both ends of the range are accepted, as is a value between them.
        for (const int32_t id : {65535, 0, 128}) {
            packet.Init(id, 32, kOneByte, 1, kWidth1);
            VerifyProcessorID(packet, id);
        }
    });
}

void I2CPacket_UT::TestParamIDRange() {
    I2CPacket packet;
    for (const int32_t id : {65536, -1}) {
        const bool withDescription = id == 65536;
        // The ID under test is now the second argument of Init, and its error is 700 where the
        // processor ID has 701.
        ExpectError(
            700, [&packet, id] { packet.Init(32, id, kOneByte, 1, kWidth1); },
            withDescription ? "I2CPacket_UT::TestParamIDRange unexpected error type caught. "
                            : "I2CPacket_UT::TestParamIDRange unexpected error type caught.",
            withDescription);
        VerifyParameterID(packet, -1);
    }
    Trapped("FAIL: I2CPacket_UT::TestParamIDRange unexpected error caught. ", [this, &packet] {
        for (const int32_t id : {65535, 0, 128}) {
            packet.Init(32, id, kOneByte, 1, kWidth1);
            VerifyParameterID(packet, id);
        }
    });
}

void I2CPacket_UT::TestWidthAndLength() {
    // Longer than any length used below, so a refusal comes from the length and width given and
    // not from a lack of data.
    std::vector<uint8_t> data(257, 0);
    for (int i = 0; i < 256; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    I2CPacket packet;
    Trapped("FAIL: I2CPacket_UT::TestWidthAndLength unexpected error caught. ", [this, &packet, &data] {
        struct Row {
            uint8_t length, widthByte;
            int16_t dataSize, dataWidth;
        };
        // The width byte is the data width times 32, and a width of n bytes allows up to 31 * n
        // bytes of data: 224 stands for width 7, with 31 * 7 = 217 as the longest length. With
        // length 0 the reported width is 0 even though the width byte is 32.
        const Row rows[] = {{1, 32, 1, 1},     {0, 32, 0, 0},     {31, 32, 31, 1},   {0, 0, 0, 0},
                            {31, 32, 31, 1},   {62, 64, 62, 2},   {93, 96, 93, 3},   {124, 128, 124, 4},
                            {155, 160, 155, 5}, {186, 192, 186, 6}, {217, 224, 217, 7}};
        for (const Row& row : rows) {
            packet.Init(128, 64, data, row.length, row.widthByte);
            AssertTrue(packet.dataSize() == row.dataSize, "I2CPacket_UT::TestWidthAndLength incorrect data size");
            AssertTrue(packet.dataWidth() == row.dataWidth, "I2CPacket_UT::TestWidthAndLength incorrect data size");
        }
    });
    // Lengths over the limit for their width: 32 is one more than 31 for width 1, while 63 and 94
    // both exceed the 62 of width 2.
    const std::pair<uint8_t, uint8_t> tooLong[] = {{32, 32}, {63, 64}, {94, 64}};
    for (const auto& [length, widthByte] : tooLong) {
        // The pair's names are copied by init-captures because C++17 does not let a lambda capture
        // structured bindings directly.
        ExpectError(
            702, [&packet, &data, length = length, widthByte = widthByte] {
                packet.Init(128, 64, data, length, widthByte);
            },
            "I2CPacket_UT::TestWidthAndLength unexpected error caught", false);
    }
}

} // namespace tdl
