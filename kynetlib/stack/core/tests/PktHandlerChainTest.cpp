/*
 * Runs a chain link between scripted parts and checks which of them are called, in what order and
 * with what final code. HookLink supplies the link's own hook, Neighbour the link above or below,
 * and Interceptor the registered watcher; each returns a preset code and keeps a record of its
 * calls. A table covers the single-packet paths of both directions, and separate tests cover
 * interceptor order, wiring and the inverter.
 */
#include "stack/core/IPktInterceptorHandler.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/PktHandlerChain.h"
#include "stack/core/PktHandlerTxInverter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace ky;

namespace {

// Overrides only the two hooks, so Receive and Transmit under test are the base class's own.
class HookLink : public PktHandlerChain {
public:
    uint32_t rxResult = pkt::RxPass, txResult = pkt::TxPass;
    int rxCalls = 0, txCalls = 0;

protected:
    uint32_t OnReceive(PktBuffer**) override { ++rxCalls; return rxResult; }
    uint32_t OnTransmit(PktBuffer**) override { ++txCalls; return txResult; }
};

// Can be wired above or below. The separate counters show through which of its two entries a
// packet came.
class Neighbour : public IPktHandler {
public:
    uint32_t rxResult = pkt::RxPass, txResult = pkt::TxPass;
    int rxCalls = 0, txCalls = 0;
    uint32_t Receive(PktBuffer**) override { ++rxCalls; return rxResult; }
    uint32_t Transmit(PktBuffer**) override { ++txCalls; return txResult; }
};

// Returns the same result at each point and notes the points in call order, so a case can tell a
// skipped point from one whose result was ignored.
class Interceptor : public IPktInterceptorHandler {
public:
    explicit Interceptor(uint32_t r) : result(r) {}
    uint32_t result;
    std::vector<uint32_t> points;
    uint32_t Intercept(uint32_t point, PktBuffer*) override { points.push_back(point); return result; }
};

struct ChainCase {
    const char* name;
    bool receive;                        // direction
    uint32_t mask;                       // 0: no interceptor
    uint32_t interceptorResult;
    uint32_t hookResult;
    // Not the same as a neighbour that returns 0: with none, the packet reaches the end of the
    // chain, giving 1 on receive and 6 on transmit.
    std::optional<uint32_t> neighbour;   // result of the neighbour, or none
    uint32_t expected;
    int hookCalls;
    int neighbourCalls;
    std::vector<uint32_t> interceptorPoints;
};

class ChainTable : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainTable, Runs)
{
    const ChainCase& c = GetParam();
    HookLink link;
    Neighbour neighbour;
    Interceptor handler(c.interceptorResult);
    // Stays owned by the test: the link keeps the pointer and does not delete the record, which
    // must therefore live as long as packets run.
    PktInterceptor record{&handler, c.mask};
    if (c.mask != 0)
        link.AddInterceptor(&record);
    // Both directions get the same code, since a case uses just one of them.
    link.rxResult = c.hookResult;
    link.txResult = c.hookResult;
    if (c.neighbour) {
        neighbour.rxResult = neighbour.txResult = *c.neighbour;
        c.receive ? link.SetUpper(&neighbour) : link.SetLower(&neighbour);
    }
    const uint8_t bytes[16] = {0x40};
    PktBuffer segment(bytes, sizeof bytes);
    PktBuffer* packet = &segment;
    EXPECT_EQ(c.receive ? link.Receive(&packet) : link.Transmit(&packet), c.expected);
    EXPECT_EQ(c.receive ? link.rxCalls : link.txCalls, c.hookCalls);
    EXPECT_EQ(c.receive ? neighbour.rxCalls : neighbour.txCalls, c.neighbourCalls);
    EXPECT_EQ(handler.points, c.interceptorPoints);
}

using P = std::vector<uint32_t>;
// A taken packet is reported to the caller as passed: 4 becomes 3 on receive, 9 becomes 8 on
// transmit. In RxBeforeTakes, mask 3 selects points 1 and 2; the 4 at point 1 skips hook and
// neighbour, point 2 still runs with its result ignored, and Receive returns 3. Codes that neither
// pass nor take end the run at once and come back unchanged, such as 77 in TxBeforeStops. Mask 5
// is 1 + 4, so each direction sees only its first point.
INSTANTIATE_TEST_SUITE_P(
    PktHandlerChain, ChainTable,
    ::testing::Values(
        // name, rx, mask, interceptor, hook, neighbour, expected, hook calls, neighbour calls, points
        ChainCase{"RxTopReached", true, 0, 0, 3, std::nullopt, 1, 1, 0, P{}},
        ChainCase{"TxBottomReached", false, 0, 0, 8, std::nullopt, 6, 1, 0, P{}},
        ChainCase{"RxPassUp", true, 0, 0, 3, 3u, 3, 1, 1, P{}},
        ChainCase{"RxUpperTakes", true, 0, 0, 3, 4u, 3, 1, 1, P{}},
        ChainCase{"RxUpperOtherCode", true, 0, 0, 3, 0u, 0, 1, 1, P{}},
        ChainCase{"RxHookTakes", true, 2, 0, 4, 3u, 3, 1, 0, P{2}},
        ChainCase{"RxHookRefuses", true, 2, 3, 0, 3u, 0, 1, 0, P{}},
        ChainCase{"RxBeforeTakes", true, 3, 4, 3, 3u, 3, 0, 0, P{1, 2}},
        ChainCase{"RxBeforeRefuses", true, 3, 0, 3, 3u, 0, 0, 0, P{1}},
        ChainCase{"RxAfterRefuses", true, 2, 0, 3, 3u, 0, 1, 0, P{2}},
        ChainCase{"RxAfterIgnoredWhenTaken", true, 2, 0, 4, 3u, 3, 1, 0, P{2}},
        ChainCase{"RxIgnoresTxMask", true, 8, 0, 3, 3u, 3, 1, 1, P{}},
        ChainCase{"RxMask5BeforeOnly", true, 5, 3, 3, 3u, 3, 1, 1, P{1}},
        ChainCase{"TxPassDown", false, 0, 0, 8, 8u, 8, 1, 1, P{}},
        ChainCase{"TxLowerTakes", false, 0, 0, 8, 9u, 8, 1, 1, P{}},
        ChainCase{"TxHookTakes", false, 8, 0, 9, 8u, 8, 1, 0, P{8}},
        ChainCase{"TxBeforeTakes", false, 12, 9, 8, 8u, 8, 0, 0, P{4, 8}},
        ChainCase{"TxBeforeStops", false, 4, 77, 8, 8u, 77, 0, 0, P{4}},
        ChainCase{"TxAfterStops", false, 8, 0, 8, 8u, 0, 1, 0, P{8}},
        ChainCase{"TxIgnoresRxMask", false, 3, 0, 8, 8u, 8, 1, 1, P{}},
        ChainCase{"TxMask5BeforeOnly", false, 5, 8, 8, 8u, 8, 1, 1, P{4}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(PktHandlerChain, InterceptorsRunInOrderAndRemoveTakesEveryEntry)
{
    HookLink link;
    Interceptor first(3), second(0);
    // For point 1, a result of 3 lets the packet go on and 0 stops it.
    PktInterceptor a{&first, 1}, b{&second, 1};
    link.AddInterceptor(&a);
    link.AddInterceptor(&b);
    // Registering the same record twice is allowed and gives two entries; the one removal below
    // drops both, leaving 1 of 3.
    link.AddInterceptor(&a);
    EXPECT_EQ(link.InterceptorCount(), 3u);
    const uint8_t bytes[1] = {0};
    PktBuffer segment(bytes, 1);
    PktBuffer* packet = &segment;
    EXPECT_EQ(link.Receive(&packet), 0u);  // the second stops it; the third never runs
    EXPECT_EQ(first.points.size(), 1u);
    EXPECT_EQ(second.points.size(), 1u);
    link.RemoveInterceptor(&a);
    EXPECT_EQ(link.InterceptorCount(), 1u);
}

// Each side is wired and cleared on its own. Clearing hands back the pointer that was set, as the
// link does not own its neighbours.
TEST(PktHandlerChain, NeighbourWiring)
{
    HookLink link;
    Neighbour up, down;
    EXPECT_EQ(link.SetUpper(&up), 0u);
    EXPECT_EQ(link.SetLower(&down), 0u);
    EXPECT_EQ(link.GetUpper(), &up);
    EXPECT_EQ(link.GetLower(), &down);
    EXPECT_EQ(link.ClearUpper(), &up);
    EXPECT_EQ(link.ClearLower(), &down);
    EXPECT_EQ(link.GetUpper(), nullptr);
    EXPECT_EQ(link.GetLower(), nullptr);
}

// Of the lower link's results, 4 turns into 8 while 3 and 0 come back as they are; without a lower
// link the answer is 6. The lower link's transmit count must stay 0, since it is entered through
// Receive.
TEST(PktHandlerTxInverter, TransmitEntersTheLowerLinkAsReceived)
{
    struct Case {
        std::optional<uint32_t> lowerReceive;
        uint32_t expected;
    };
    for (Case c : {Case{4u, 8}, Case{3u, 3}, Case{0u, 0}, Case{std::nullopt, 6}}) {
        PktHandlerTxInverter inverter;
        Neighbour lower;
        Interceptor watcher(77);
        // 15 is 1 + 2 + 4 + 8, all four points, so a call at any of them would leave an entry in
        // the watcher's list.
        PktInterceptor record{&watcher, 15};
        inverter.AddInterceptor(&record);  // not run on this direction
        if (c.lowerReceive) {
            lower.rxResult = *c.lowerReceive;
            inverter.SetLower(&lower);
        }
        const uint8_t bytes[1] = {0};
        PktBuffer segment(bytes, 1);
        PktBuffer* packet = &segment;
        EXPECT_EQ(inverter.Transmit(&packet), c.expected);
        EXPECT_EQ(lower.rxCalls, c.lowerReceive ? 1 : 0);
        EXPECT_EQ(lower.txCalls, 0);
        EXPECT_TRUE(watcher.points.empty());
    }
}
