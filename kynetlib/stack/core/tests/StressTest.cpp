// Eight threads create and end sessions and send while the scripted link
// injects 10,000 packets from its own thread: every packet arrives whole and
// in order, every send leaves whole, and nothing deadlocks.
#include "stack/core/KynetPacket.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/tests/PacketBuilder.h"
#include "stack/core/tests/RecordingSession.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

using namespace ky;
using ky::test::Bytes;
using ky::test::PacketBuilder;
using ky::test::ReceivedCall;
using ky::test::RecordingSession;

namespace {

constexpr uint32_t kLibrary = 0x00FFDFFA;
constexpr uint32_t kNode = 0x300;
constexpr uint16_t kStressCode = 0x5555;
constexpr int kPackets = 10000;
constexpr int kThreads = 8;
constexpr int kMinCycles = 300;

Bytes Payload(uint32_t sequence)
{
    Bytes data(4 + sequence % 60);
    KynetPacket::WriteU32(data.data(), sequence);
    for (size_t i = 4; i < data.size(); ++i)
        data[i] = uint8_t(sequence + i);
    return data;
}

TEST(StackStress, SessionsComeAndGoWhilePacketsFlow)
{
    ky::test::ScriptedLink link;
    ky::test::ScriptedMediator mediator{&link};
    auto manager = std::make_unique<KynetSocketManager>(kLibrary, &mediator);

    // Every request is answered, so short-lived sessions also get replies.
    link.SetResponder([](const Bytes& sent) {
        return std::vector<Bytes>{PacketBuilder::Reply(KynetPacket::ReadU32(sent.data() + 5), kLibrary, 1, 0x21,
                                                       KynetPacket::ReadU32(sent.data() + 12), 0, 1)};
    });

    RecordingSession listener(kNode);
    ASSERT_TRUE(manager->ActivateSession(&listener));

    std::atomic<bool> injected{false};
    std::atomic<int> sends{0};
    std::atomic<int> badSends{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int cycle = 0; cycle < kMinCycles || !injected; ++cycle) {
                RecordingSession session(kNode + uint32_t((t + cycle) % 4));  // often shares the listener's socket
                if (!manager->ActivateSession(&session)) {
                    ++badSends;
                    continue;
                }
                const Bytes data = Payload(uint32_t(t * 100000 + cycle));
                PktBuffer segment(data.data(), uint32_t(data.size()));
                if (session.Tx()->SendExtendedRequest(1, 0x20, 7, 0, session.GetLocalAddress(), &segment) !=
                    pkt::TxPass)
                    ++badSends;
                ++sends;
                if (!manager->DeactivateSession(&session))
                    ++badSends;
            }
        });
    }

    for (uint32_t sequence = 0; sequence < kPackets; ++sequence)
        link.Inject(PacketBuilder::Reply(kNode, kLibrary, 1, 0x21, listener.GetLocalAddress(), 0, kStressCode,
                                         Payload(sequence)));

    // The workers go on until every injected packet has reached the
    // listener. Their own requests keep being answered meanwhile, so the
    // link's queue need not run empty while they work: waiting for that
    // instead would hang on a busy machine whenever the workers outpace the
    // receive thread.
    auto stressArrived = [&] {
        size_t count = 0;
        for (const ReceivedCall& call : listener.Calls())
            count += call.code == kStressCode;
        return count >= size_t(kPackets);
    };
    auto done = std::async(std::launch::async, [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stressArrived() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const bool arrived = stressArrived();
        injected = true;
        for (auto& w : workers)
            w.join();
        return arrived && link.WaitIdle(60000);
    });
    if (done.wait_for(std::chrono::seconds(90)) != std::future_status::ready) {
        ADD_FAILURE() << "the stack deadlocked";
        std::_Exit(1);
    }
    EXPECT_TRUE(done.get());
    EXPECT_EQ(badSends, 0);

    // Every injected packet reached the listener whole and in order.
    uint32_t expected = 0;
    for (const ReceivedCall& call : listener.Calls()) {
        if (call.code != kStressCode)
            continue;
        ASSERT_EQ(call.data, Payload(expected)) << expected;
        ++expected;
    }
    EXPECT_EQ(expected, uint32_t(kPackets));

    // Every send left whole.
    const auto sent = link.Transmitted();
    EXPECT_EQ(sent.size(), size_t(sends.load()));
    for (const Bytes& packet : sent) {
        ASSERT_GE(packet.size(), 22u);
        const uint32_t sequence = KynetPacket::ReadU32(packet.data() + 18);
        ASSERT_EQ(Bytes(packet.begin() + 18, packet.end()), Payload(sequence));
    }
    manager->DeactivateSession(&listener);
    EXPECT_EQ(manager->ActiveSessionCount(), 0u);
    manager.reset();
}

} // namespace
