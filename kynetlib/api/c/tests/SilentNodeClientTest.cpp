// A silent node seen from outside: this program does not link the library.
// It loads it with dlopen, resolves the exports by name and drives them as a
// client would, against the simulated node program (kynet_simnode) on a
// pseudo-terminal mapped as a COM port. A program of its own: the answers a
// silent node leaves owed belong to the process and outlive every test in it.
//
// The node holds each answer until the next request on the same local
// address (the library never sends one while that answer is owed), so it is
// silent until told to release them. A second node in the same process
// answers every request at once. The node's journal shows the local address
// each request went out on (the packet's target field).
//
// These exports run one request at a time and a node request waits at least
// 300 ms, so a wholly silent node never has all 256 addresses owed within
// the debt bound (KYNET_ANSWER_DEBT_BOUND_MS): a C client sees its requests
// time out, never refused at once. What it can see is which addresses the
// library passes over.
#include "ClientTestSupport.h"
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

using client::Lib;
using ky::simnode::SimNodeProcess;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kSuccess = 0xFF000000;
constexpr uint32_t kUnderflow = 0xFF020007;
constexpr uint32_t kTimeout = 0xFF028002;
constexpr uint32_t kNode = 0x00123456;   // goes silent (slot IDs: 300 ms reply time-out)
constexpr uint32_t kOther = 0x00123457;  // answers every request at once
constexpr uint8_t kComPort = 49;
constexpr int kSilentGets = 20;
// More than the 256 local addresses: every address comes round again.
constexpr int kMaxPings = 600;

fs::path TempDir()
{
    static const fs::path dir = client::FreshScratchDir("kynet_client_silent");
    return dir;
}

// One request the node received: whom it asked, what, on which local address.
struct Sent {
    uint32_t destination = 0;
    std::string name;
    uint32_t target = 0;
};

std::string Field(const std::string& line, const std::string& key)
{
    const std::string start = "\"" + key + "\":\"";
    const size_t at = line.find(start);
    if (at == std::string::npos) return {};
    const size_t from = at + start.size();
    return line.substr(from, line.find('"', from) - from);
}

std::vector<Sent> Journal(const std::string& path)
{
    std::vector<Sent> sent;
    for (const std::string& line : SimNodeProcess::ReadLines(path)) {
        const std::string packet = Field(line, "packet");
        if (packet.size() < 32) continue;
        Sent s;
        s.destination = uint32_t(std::strtoul(Field(line, "destination").c_str(), nullptr, 16));
        s.name = Field(line, "name");
        s.target = uint32_t(std::strtoul(packet.substr(24, 8).c_str(), nullptr, 16));  // header bytes 12..15
        sent.push_back(s);
    }
    return sent;
}

bool Reached(uint32_t r) { return r == kSuccess || r == kUnderflow; }

struct SilentNodeFixture : ::testing::Test {
    std::string journal = (TempDir() / "node.jsonl").string();
    SimNodeProcess node{KYNET_SIMNODE_PROGRAM, {"--serial", "--address", "123456", "--log", journal}};

    void SetUp() override
    {
        ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), node.Where().c_str(), 1);
        ASSERT_TRUE(node.Command("second 123457"));
    }
    void TearDown() override { EXPECT_EQ(node.Stop(), 0); }  // the node ended on its own, with success

    uint32_t OpenZone()
    {
        CVCommMethod m = client::SerialMethod(kComPort);
        uint32_t zone = 0;
        EXPECT_EQ(Lib().CVInitZone(&m, nullptr, nullptr, &zone), kSuccess);
        return zone;
    }
    static uint32_t SlotIDs(uint32_t zone)
    {
        uint16_t ids[64] = {};
        uint8_t count = 64;
        return Lib().CVGetSlotIDs(&zone, kNode, 0, ids, &count);
    }
    // The local address of the last request to `destination` named `name`.
    uint32_t LastTarget(uint32_t destination, const std::string& name) const
    {
        const std::vector<Sent> sent = Journal(journal);
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->destination == destination && it->name == name) return it->target;
        return 0;
    }
    // Pings the answering node until one goes out on `local` (its addresses
    // come round in order, so the next request then takes the address after
    // it); counts the pings that failed. True when one went out on it.
    bool PingOtherUntilOn(uint32_t zone, uint32_t local, int& failed)
    {
        for (int i = 0; i < kMaxPings; ++i) {
            if (Lib().CVPingNode(&zone, kOther) != kSuccess) ++failed;
            if (LastTarget(kOther, "ping") == local) return true;
        }
        return false;
    }
};

// The silent node owes answers on the local addresses of its unanswered
// requests; the answering node is reached on any address, those included.
// The debts outlive the zone: a new zone on the same link still sends the
// silent node nothing on them. Once the node answers, it is reached again.
TEST_F(SilentNodeFixture, DebtsStandOverANewZoneAndEndWithTheAnswers)
{
    uint32_t zone = OpenZone();
    ASSERT_TRUE(Reached(SlotIDs(zone)));
    ASSERT_TRUE(node.Command("mode afternextsame"));

    // Silent: each request times out and leaves its address owed.
    std::vector<uint32_t> owedInOrder;
    int otherFailed = 0;
    for (int i = 0; i < kSilentGets; ++i) {
        EXPECT_EQ(SlotIDs(zone), kTimeout);
        owedInOrder.push_back(LastTarget(kNode, "slot-ids"));
    }
    const std::set<uint32_t> owed(owedInOrder.begin(), owedInOrder.end());
    EXPECT_EQ(owed.size(), size_t(kSilentGets)) << "a silent request went out on an owed address";

    // The answering node takes the owed addresses as they come round.
    EXPECT_TRUE(PingOtherUntilOn(zone, owedInOrder.front(), otherFailed));
    EXPECT_EQ(otherFailed, 0);

    // A new zone on the same link. The answering node is reached at once.
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
    ASSERT_TRUE(node.Command("mode answer"));
    zone = OpenZone();
    const auto opened = Clock::now();
    EXPECT_EQ(Lib().CVPingNode(&zone, kOther), kSuccess);
    EXPECT_LT(Clock::now() - opened, std::chrono::seconds(1)) << "the answering node waited";
    // The silent node answers once more (the new zone learns it), then falls
    // silent again.
    EXPECT_TRUE(Reached(SlotIDs(zone)));
    EXPECT_EQ(owed.count(LastTarget(kNode, "slot-ids")), 0u);
    ASSERT_TRUE(node.Command("mode afternextsame"));

    // The owed addresses now come next in turn: the silent node's requests
    // pass over them.
    ASSERT_TRUE(PingOtherUntilOn(zone, owedInOrder.front(), otherFailed));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(SlotIDs(zone), kTimeout);
        const uint32_t local = LastTarget(kNode, "slot-ids");
        EXPECT_EQ(owed.count(local), 0u) << "silent node asked again on owed address " << std::hex << local;
    }
    EXPECT_EQ(otherFailed, 0);

    // The held answers come: the node is reached again.
    ASSERT_TRUE(node.Command("release"));
    ASSERT_TRUE(node.Command("mode answer"));
    uint32_t r = kTimeout;
    for (int attempt = 0; attempt < 5 && !Reached(r); ++attempt) r = SlotIDs(zone);
    EXPECT_TRUE(Reached(r)) << std::hex << r;
    EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
}

// The silent node's answers, coming once a new zone is open on the same
// link, end its debts as they do within one zone: its requests may use
// those addresses again.
TEST_F(SilentNodeFixture, AnswersAfterANewZoneEndTheDebts)
{
    for (const bool newZone : {false, true}) {
        SCOPED_TRACE(newZone ? "new zone" : "same zone");
        ASSERT_TRUE(node.Command("mode answer"));
        uint32_t zone = OpenZone();
        ASSERT_TRUE(Reached(SlotIDs(zone)));
        ASSERT_TRUE(node.Command("mode afternextsame"));
        std::vector<uint32_t> owedInOrder;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(SlotIDs(zone), kTimeout);
            owedInOrder.push_back(LastTarget(kNode, "slot-ids"));
        }
        const std::set<uint32_t> owed(owedInOrder.begin(), owedInOrder.end());
        if (newZone) {
            // The node keeps its held answers: a change of mode would drop them.
            EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
            zone = OpenZone();
        }
        ASSERT_TRUE(node.Command("release"));
        ASSERT_TRUE(node.Command("mode answer"));
        EXPECT_TRUE(Reached(SlotIDs(zone)));
        int otherFailed = 0;
        ASSERT_TRUE(PingOtherUntilOn(zone, owedInOrder.front(), otherFailed));
        size_t onFormerlyOwed = 0;
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(Reached(SlotIDs(zone)));
            onFormerlyOwed += owed.count(LastTarget(kNode, "slot-ids"));
        }
        EXPECT_GT(onFormerlyOwed, 0u);
        EXPECT_EQ(otherFailed, 0);
        EXPECT_EQ(Lib().CVCommDestroy(&zone), kSuccess);
    }
}

} // namespace
