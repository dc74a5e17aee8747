#include "ACPLogger.h"
#include "CaptureFormat.h"

#include "stack/core/KySystemError.h"
#include "stack/core/PktBuffer.h"

#include "WriteFailureTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ky {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

uint32_t LE32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A packet of `length` bytes from 0x01020304 to 0x0A0B0C0D.
Bytes Packet(size_t length) {
    Bytes p(length, 0x55);
    const uint8_t head[] = {0x40, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C, 0x0D};
    for (size_t i = 0; i < sizeof head && i < length; ++i) p[i] = head[i];
    return p;
}

struct CaptureTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("acp_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const char* name) const { return (dir / name).string(); }
};

const Bytes kGlobalHeader{0xD4, 0xC3, 0xB2, 0xA1, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};

TEST_F(CaptureTest, LoggerMadeAndDestroyedAtOnceLeavesTheGlobalHeaderOnly) {
    const std::string path = File("empty.acp");
    { ACPLogger logger(path.c_str()); }
    EXPECT_EQ(ReadAll(path), kGlobalHeader);
}

TEST_F(CaptureTest, RecordCarriesWallClockTimeLengthsAndTheLinkHeader) {
    const std::string path = File("one.acp");
    const CaptureFormat::Time before = CaptureFormat::Now();
    {
        ACPLogger logger(path.c_str());
        Bytes packet = Packet(20);
        PktBuffer buffer(packet.data(), 20);
        EXPECT_EQ(logger.Intercept(1, &buffer), 3u);
        EXPECT_EQ(logger.Intercept(2, &buffer), 3u);
        EXPECT_EQ(logger.Intercept(4, &buffer), 8u);
        EXPECT_EQ(logger.Intercept(8, &buffer), 8u);
    }
    const CaptureFormat::Time after = CaptureFormat::Now();
    const Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 24u + 4 * (16 + 42));
    const size_t r = 24;
    EXPECT_GE(LE32(file, r), before.seconds);
    EXPECT_LE(LE32(file, r), after.seconds);
    EXPECT_LT(LE32(file, r + 4), 1000000u);
    EXPECT_EQ(LE32(file, r + 8), 42u);
    EXPECT_EQ(LE32(file, r + 12), 42u);
    const Bytes link(file.begin() + r + 16, file.begin() + r + 38);
    const Bytes expected{0x00, 0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x00, 0x01, 0x02, 0x03,
                         0x04, 0x00, 0x1C, 0xAA, 0xAA, 0x03, 0x02, 0x7A, 0x3C, 0x00, 0x00};
    EXPECT_EQ(link, expected);
    EXPECT_EQ(Bytes(file.begin() + r + 38, file.begin() + r + 58), Packet(20));
}

TEST_F(CaptureTest, EthernetLinkIsRecordedWithoutSynthesizedHeaderAndLongPacketsAreCut) {
    const std::string path = File("eth.acp");
    {
        ACPLogger logger(path.c_str());
        logger.SetLinkIsEthernet(true);
        Bytes packet = Packet(150);
        PktBuffer tail(packet.data() + 100, 50);
        PktBuffer head(packet.data(), 100, &tail);
        logger.Intercept(4, &head);
    }
    const Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 24u + 16 + ACPLogger::kMaxPacketCopy);
    EXPECT_EQ(LE32(file, 24 + 8), ACPLogger::kMaxPacketCopy);
}

TEST_F(CaptureTest, EveryQueuedPacketIsWrittenBeforeStop) {
    const std::string path = File("many.acp");
    constexpr int kPackets = 10000;
    {
        ACPLogger logger(path.c_str());
        Bytes packet = Packet(30);
        for (int i = 0; i < kPackets; ++i) {
            packet[20] = static_cast<uint8_t>(i);
            PktBuffer buffer(packet.data(), 30);
            logger.Intercept(i % 2 ? 1 : 8, &buffer);
        }
    }
    const Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 24u + kPackets * (16u + 22 + 30));
    for (int i = 0; i < kPackets; ++i) {
        const size_t at = 24 + static_cast<size_t>(i) * 68;
        ASSERT_EQ(LE32(file, at + 8), 52u) << i;
        ASSERT_EQ(file[at + 38 + 20], static_cast<uint8_t>(i)) << "order at " << i;
    }
}

TEST_F(CaptureTest, AFailingDiskKeepsThePreviousLogAndCloseSaysSo) {
    const fs::path path = dir / "zone.acp";
    plat::ExpectOldFileKeptOnWriteFailures("capture log", path, [&](std::string& reason) {
        ACPLogger logger(path.string().c_str());
        Bytes packet = Packet(40);
        for (int i = 0; i < 50; ++i) {
            PktBuffer buffer(packet.data(), 40);
            logger.Intercept(1, &buffer);
        }
        const bool saved = logger.Close();
        reason = logger.SaveError();
        return saved;
    });
    ACPLogger logger(path.string().c_str());
    EXPECT_TRUE(logger.Close()) << logger.SaveError();
    EXPECT_EQ(ReadAll(path), kGlobalHeader);
}

TEST_F(CaptureTest, TsharkReadsTheFile) {
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark not installed";
    const std::string path = File("t.acp");
    {
        ACPLogger logger(path.c_str());
        Bytes a = Packet(20), b = Packet(27);
        b[1] = 0x00; b[2] = 0xFF; b[3] = 0xDF; b[4] = 0xFA;
        PktBuffer pa(a.data(), 20), pb(b.data(), 27);
        logger.Intercept(8, &pa);
        logger.Intercept(1, &pb);
    }
    const std::string out = File("t.txt");
    const std::string command = "tshark -r '" + path +
                                "' -T fields -E separator=, -e frame.len -e eth.dst -e eth.src -e eth.len > '" +
                                out + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
              "42,00:00:0a:0b:0c:0d,00:00:01:02:03:04,28\n"
              "49,00:00:0a:0b:0c:0d,00:00:00:ff:df:fa,35\n");
}

TEST_F(CaptureTest, UnopenablePathThrows) {
    const std::string path = File("missing/dir/x.acp");
    try {
        ACPLogger logger(path.c_str());
        FAIL() << "no exception";
    } catch (const KySystemError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to open log file in the specified directory.", 0), 0u);
    }
}

TEST_F(CaptureTest, NullPathIsTheDefaultFileUnderTheDriveRoot) {
    ::setenv("CORVANE_DRIVE_C", dir.c_str(), 1);
    { ACPLogger logger(nullptr); }
    EXPECT_EQ(ReadAll(dir / "KyLogFile.acp"), kGlobalHeader);
    ::unsetenv("CORVANE_DRIVE_C");
}

}  // namespace
}  // namespace ky
