// Capture logs of zones over real serial lines (pseudo-terminals) to two
// simulated nodes: each zone's capture holds every packet of that zone, also
// when the other zone was used in between, and packet analysers read it.
#include "model/zones/CVDiscover.h"
#include "model/zones/ZoneInitialisation.h"
#include "model/zones/ZoneRegistry.h"
#include "PtySerialTransport.h"
#include "SimNode.h"
#include "stack/core/KynetPacket.h"
#include "stack/diag/ResultCode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ky;
namespace fs = std::filesystem;

namespace {

struct Line {
    uint32_t node;
    uint16_t comPort;
    simnode::PtySerialTransport pty;
    simnode::SimNode sim{pty, node};
    Line(uint32_t n, uint16_t port) : node(n), comPort(port)
    {
        ::setenv(("CORVANE_COM" + std::to_string(port)).c_str(), pty.SlavePath().c_str(), 1);
    }
};

struct Packet {
    uint32_t source;
    uint32_t destination;
};

// The Kynet packets of a capture file, read with the file format's own
// layout: 24-byte file header; per record a 16-byte header (captured length
// at offset 8, little-endian) and the frame, whose 22-byte 802.3 + LLC/SNAP
// header comes before the packet.
std::vector<Packet> ReadCapture(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<Packet> packets;
    size_t at = 24;
    while (at + 16 <= bytes.size()) {
        const uint32_t length = bytes[at + 8] | bytes[at + 9] << 8 | bytes[at + 10] << 16 | uint32_t(bytes[at + 11]) << 24;
        at += 16;
        if (at + length > bytes.size() || length < 22) break;
        KynetPacket p;
        if (p.Parse(bytes.data() + at + 22, length - 22)) packets.push_back({p.source, p.destination});
        at += length;
    }
    return packets;
}

bool WaitForFile(const fs::path& path)
{
    for (int i = 0; i < 300 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

// Frames tshark reads from the file; -1 when it cannot read it.
int TsharkFrames(const fs::path& path)
{
    const std::string command = "tshark -r '" + path.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) return -1;
    int lines = 0;
    char row[1024];
    while (std::fgets(row, sizeof row, pipe.get()) != nullptr) ++lines;
    const int status = pclose(pipe.release());
    return status == 0 ? lines : -1;
}

uint32_t OpenZone(const Line& line, const std::string& logPath)
{
    CVCommMethod method;
    method.settingType = 1;
    method.baud = 115200;
    method.utilityString = "";
    method.keepLinkOpen = 1;
    method.comID = line.comPort;
    const char* paths[] = {logPath.c_str()};
    const uint32_t types[] = {0};
    const uint32_t points[] = {5};
    uint32_t results[1] = {};
    CVDiagnostics logs{1, paths, types, points, results};
    uint32_t handle = 0;
    uint32_t* out = &handle;
    EXPECT_EQ(InitCommunication(&method, nullptr, &logs, &out), rc::Success);
    EXPECT_EQ(results[0], rc::Success);
    return handle;
}

} // namespace

TEST(ZoneCapture, EachZoneCapturesAllItsPacketsWhenZonesAlternate)
{
    ZoneRegistry::Instance().Reset();
    const fs::path dir = fs::temp_directory_path() / ("zone_capture_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Line a(0x00000105, 45), b(0x00000106, 46);
    const fs::path logA = dir / "a.acp", logB = dir / "b.acp";
    uint32_t zoneA = OpenZone(a, logA.string());
    uint32_t zoneB = OpenZone(b, logB.string());

    constexpr int kRounds = 3;
    const uint8_t value[2] = {0x0A, 0x0B};
    for (int round = 0; round < kRounds; ++round) {
        for (auto [zone, line] : {std::pair{&zoneA, &a}, std::pair{&zoneB, &b}}) {
            CVDiscover discover(zone, 1);
            EXPECT_EQ(discover.PingNode(line->node), rc::Success);
            EXPECT_EQ(discover.SetSignalProcessingParameterRequest(line->node, 0, 1, 2, 3, 1, 2, value), rc::Success);
        }
    }
    EXPECT_EQ(ZoneRegistry::Instance().DestroyZone(&zoneA), rc::Success);
    EXPECT_EQ(ZoneRegistry::Instance().DestroyZone(&zoneB), rc::Success);

    for (auto [path, line, other] : {std::tuple{logA, &a, &b}, std::tuple{logB, &b, &a}}) {
        SCOPED_TRACE(path.string());
        ASSERT_TRUE(WaitForFile(path));
        const std::vector<Packet> packets = ReadCapture(path);
        int toNode = 0, fromNode = 0, otherNode = 0;
        for (const Packet& p : packets) {
            toNode += p.destination == line->node;
            fromNode += p.source == line->node;
            otherNode += p.source == other->node || p.destination == other->node;
        }
        // A ping and a set per round, each with the node's answer.
        EXPECT_EQ(toNode, 2 * kRounds);
        EXPECT_EQ(fromNode, 2 * kRounds);
        EXPECT_EQ(otherNode, 0);
        EXPECT_EQ(TsharkFrames(path), static_cast<int>(packets.size()));
    }
    ZoneRegistry::Instance().Reset();
    fs::remove_all(dir);
}
