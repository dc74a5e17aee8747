/*
 * Checks the log through string streams: switching it on and off, the exact text of packet lines,
 * and the error from a broken stream. The stream is program-wide state, so the tests that set one
 * clear it at the end. The time in a line varies, so EndsWithDate checks its form instead of its
 * value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "error/ProgramError.h"
#include "devices/packetlog/PacketLogging.h"

namespace PL = tdl::PacketLogging;

namespace {
// "  [M/D/YYYY h:mm:ss AM]" closing the line.
bool EndsWithDate(const std::string& tail) {
    // An empty tail fails the prefix test first, so back() is not called on it.
    if (tail.rfind("  [", 0) != 0 || tail.back() != ']') return false;
    // Drops the two blanks and the bracket in front and the bracket behind, four characters in
    // all.
    const std::string date = tail.substr(3, tail.size() - 4);
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char half[3] = {};
    if (std::sscanf(date.c_str(), "%d/%d/%d %d:%2d:%2d %2s", &month, &day, &year, &hour, &minute, &second, half) != 7)
        return false;
    // The colons must be three apart, which demands two-digit minutes; sscanf alone would also
    // accept one digit.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && year > 2000 && hour >= 1 && hour <= 12 &&
           (std::string(half) == "AM" || std::string(half) == "PM") && date.find(":") == date.rfind(":") - 3;
}
} // namespace

TEST(PacketLogging, OffUntilAStreamIsGiven) {
    PL::SetPacketLog(nullptr);
    EXPECT_FALSE(PL::IsPacketLogging());
    EXPECT_NO_THROW(PL::WriteLine("nothing"));

    auto stream = std::make_shared<std::ostringstream>();
    PL::SetPacketLog(stream);
    EXPECT_TRUE(PL::IsPacketLogging());
    EXPECT_EQ(PL::GetPacketLog(), stream);
    PL::WriteLine("Retrying Rx: try # 1");
    EXPECT_EQ(stream->str(), "Retrying Rx: try # 1\r\n");
    PL::SetPacketLog(nullptr);
}

TEST(PacketLogging, PacketLineWritesEachByteInShortHex) {
    std::vector<uint8_t> report(65, 0);
    const uint8_t head[] = {1, 1, 0, 0x10, 0, 0x21, 0x2A};
    std::copy(std::begin(head), std::end(head), report.begin());
    const std::string line = PL::PacketLine(PL::kTxPrefix, report.data(), report.size(), 65);

    std::string expected = "Packet Tx: 1 1 0 10 0 21 2A ";
    // Seven head bytes and 58 zeros make up the 65 bytes of the report.
    for (int i = 0; i < 58; ++i) expected += "0 ";
    expected += "  (Success with 65)";
    EXPECT_EQ(line.substr(0, expected.size()), expected);
    EXPECT_TRUE(EndsWithDate(line.substr(expected.size()))) << line;

    const uint8_t zeros[3] = {0, 0, 0};
    const std::string rx = PL::PacketLine(PL::kRxPrefix, zeros, 3, 0);
    // The blank after the last byte and the two before the bracket make three. The 32 characters
    // stop before the count.
    EXPECT_EQ(rx.substr(0, 32), "Packet Rx: 0 0 0   (Success with");
    const uint8_t high[2] = {0xFF, 0x0A};
    EXPECT_EQ(PL::PacketLine("", high, 2, 2).substr(0, 5), "FF A ");
}

TEST(PacketLogging, AFailingStreamRaises) {
    auto stream = std::make_shared<std::ostringstream>();
    // With badbit already set, the insertion writes nothing and the state check in WriteLine
    // raises.
    stream->setstate(std::ios::badbit);
    PL::SetPacketLog(stream);
    try {
        PL::WriteLine("x");
        ADD_FAILURE() << "no error";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), 57);
    }
    // Left in place, the broken stream would make later WriteLine calls raise.
    PL::SetPacketLog(nullptr);
}
