#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "error/ProgramError.h"
#include "packetlog/PacketLogging.h"

namespace PL = tdl::PacketLogging;

namespace {
const std::regex kDate(R"(  \[\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2}:\d{2} [AP]M\]$)");
}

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
    for (int i = 0; i < 58; ++i) expected += "0 ";
    expected += "  (Success with 65)";
    EXPECT_EQ(line.substr(0, expected.size()), expected);
    EXPECT_TRUE(std::regex_search(line.substr(expected.size()), kDate)) << line;

    const uint8_t zeros[3] = {0, 0, 0};
    const std::string rx = PL::PacketLine(PL::kRxPrefix, zeros, 3, 0);
    EXPECT_EQ(rx.substr(0, 32), "Packet Rx: 0 0 0   (Success with");
    const uint8_t high[2] = {0xFF, 0x0A};
    EXPECT_EQ(PL::PacketLine("", high, 2, 2).substr(0, 5), "FF A ");
}

TEST(PacketLogging, AFailingStreamRaises) {
    auto stream = std::make_shared<std::ostringstream>();
    stream->setstate(std::ios::badbit);
    PL::SetPacketLog(stream);
    try {
        PL::WriteLine("x");
        ADD_FAILURE() << "no error";
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), 57);
    }
    PL::SetPacketLog(nullptr);
}
