// Packets per second from the scripted link through the router and a socket
// to a session, and session activations (create + destroy) per second.
#include "stack/core/IKynetSessionEndpoint.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/PacketBuilder.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

using ky::test::PacketBuilder;
constexpr uint32_t kLibrary = 0x00FFDFFA;

// A receiving endpoint that counts what the router delivers. Its own address is fixed at
// construction, while the local address stays 0 until SetLocalAddress is called.
class CountingSession : public ky::IKynetSessionEndpoint {
public:
    explicit CountingSession(uint32_t address) : address_(address) {}
    void OnShortMessage(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint16_t, uint8_t,
                        const uint8_t*) override { ++received; }
    void OnReply(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t target, uint8_t, uint16_t, uint8_t n,
                 const uint8_t*) override
    {
        // Payload bytes count only for replies aimed at this session's local address; received
        // counts the others too.
        if (target == local_)
            bytes += n;
        ++received;
    }
    void OnRequest(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint8_t, uint8_t,
                   const uint8_t*) override { ++received; }
    void OnGroupRequest(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint8_t,
                        const uint8_t*) override { ++received; }
    uint32_t GetAddress() const override { return address_; }
    uint32_t GetLocalAddress() const override { return local_; }
    void SetTxProtocol(ky::IKynetTxProtocol*) override {}
    void SetLocalAddress(uint32_t local) override { local_ = local; }

    // Atomic because deliveries may come from the link's thread while the benchmark thread reads
    // the total.
    std::atomic<uint64_t> received{0};
    uint64_t bytes = 0;

private:
    uint32_t address_;
    uint32_t local_ = 0;
};

// Built from top to bottom and destroyed in reverse, so the link outlives the mediator, and the
// mediator the manager, that point to them.
struct Stack {
    ky::test::ScriptedLink link;
    ky::test::ScriptedMediator mediator{&link};
    ky::KynetSocketManager manager{kLibrary, &mediator};
};

void BM_ReceiveThroughRouterToSession(benchmark::State& state)
{
    Stack stack;
    CountingSession session(0x105);
    stack.manager.ActivateSession(&session);
    // Built after activation because the reply must carry the session's local address; before that
    // GetLocalAddress could still return the initial 0. The payload is 32 bytes.
    const auto packet = PacketBuilder::Reply(0x105, kLibrary, 1, 0x21, session.GetLocalAddress(), 0, 4,
                                             std::vector<uint8_t>(32, 0x5A));
    for (auto _ : state)
        stack.link.ReceiveNow(packet);
    // Items come from the packets the session received, not from those sent, so a packet that is
    // not delivered does not raise the rate.
    state.SetItemsProcessed(int64_t(session.received));
    // The session is declared after the stack and destroyed first, so the manager must let go of
    // its pointer here.
    stack.manager.DeactivateSession(&session);
}
BENCHMARK(BM_ReceiveThroughRouterToSession);

void BM_InjectedOnLinkThread(benchmark::State& state)
{
    Stack stack;
    CountingSession session(0x105);
    stack.manager.ActivateSession(&session);
    const auto packet = PacketBuilder::Reply(0x105, kLibrary, 1, 0x21, session.GetLocalAddress(), 0, 4,
                                             std::vector<uint8_t>(32, 0x5A));
    // One wait is spread over 1000 packets, which keeps the cost of waking and waiting small per
    // packet.
    constexpr int kBatch = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            stack.link.Inject(packet);
        stack.link.WaitIdle(60000);
    }
    state.SetItemsProcessed(int64_t(session.received));
    stack.manager.DeactivateSession(&session);
}
// The work happens on the link's thread, so wall time is used; the CPU time of the benchmark
// thread would leave it out.
BENCHMARK(BM_InjectedOnLinkThread)->UseRealTime();

void BM_SessionCreateDestroy(benchmark::State& state)
{
    Stack stack;
    CountingSession keeper(0x105);  // keeps the socket registered, as a zone's sessions do
    stack.manager.ActivateSession(&keeper);
    for (auto _ : state) {
        // The argument arrives as a 64-bit value, so 0x80000001 (2147483649) survives the cast to
        // unsigned 32 bits. With 0x105 the session has the same address as the keeper.
        CountingSession session(uint32_t(state.range(0)));
        stack.manager.ActivateSession(&session);
        stack.manager.DeactivateSession(&session);
    }
    state.SetItemsProcessed(state.iterations());
    stack.manager.DeactivateSession(&keeper);
}
BENCHMARK(BM_SessionCreateDestroy)->Arg(0x105)->Arg(0x80000001);

} // namespace

BENCHMARK_MAIN();
