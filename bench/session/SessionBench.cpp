// Request/reply round trips of a session over the scripted link, whose
// responder plays a node that acknowledges every ping.
#include "KynetSession.h"
#include "PeerPackets.h"
#include "stack/diag/ResultCode.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ky;
using namespace ky::test;

// The order of the members matters: the mediator takes the link's address and the manager the
// mediator's, so each is built after what it points to and destroyed before it.
struct Rig {
    ScriptedLink link;
    ScriptedMediator mediator{&link};
    KynetSocketManager manager{kLibrary, &mediator};
    Rig() {
        // Answers a request with a single acknowledgement built from the request's own target.
        link.SetResponder([](const Bytes& request) { return std::vector<Bytes>{CoreAck(Target(request))}; });
    }
};

void BM_PingRoundTrip(benchmark::State& state) {
    Rig rig;
    KynetSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(1000);
    for (auto _ : state) {
        if (session.TxPingRequest() != rc::Success) state.SkipWithError("ping failed");
        // Empties the link's record of sent packets so that it does not grow with the number of
        // passes.
        rig.link.ClearTransmitted();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PingRoundTrip)->UseRealTime();

void BM_SessionCreatePingDestroy(benchmark::State& state) {
    Rig rig;
    KynetSession keeper(0x80FFFFFF, 0, &rig.manager);  // keeps the link open between sessions
    for (auto _ : state) {
        // The session lives for one loop body, so construction, one ping and destruction are all
        // timed.
        KynetSession session(kNode, 0, &rig.manager);
        session.SetReplyTimeout(1000);
        if (session.TxPingRequest() != rc::Success) state.SkipWithError("ping failed");
        rig.link.ClearTransmitted();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionCreatePingDestroy)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
