// Parsing and translating command-language answers, and writing command text.
#include "KynetCorvaneSession.h"
#include "Kynet2ParlTranslator.h"
#include "Parl2KynetTranslator.h"
#include "ParlParse.h"
#include "stack/parl/tests/InertActivator.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A product session that sends nothing and counts the events raised.
class CountingEvents : public ky::KynetCorvaneSession {
public:
    // The handlers below share one counter. Those that return a value return the new count, so
    // their result is nonzero until the 32-bit counter wraps.
    CountingEvents() : KynetCorvaneSession(0x80000001u, 0, &ky::test::InertActivator::Shared()) {}
    uint32_t TxEvent(uint32_t, uint8_t, uint16_t, uint32_t, ky::PktBuffer*) override { return ++count; }
    uint32_t TxAcknowledge(uint32_t, uint32_t) override { return ++count; }
    uint32_t TxInputStatusShortEvent(uint32_t, uint32_t, uint16_t, uint8_t, const uint16_t*) override
    {
        return ++count;
    }
    void TxStatusShortEvent(uint32_t, uint32_t, uint8_t, const uint16_t*) override { ++count; }
    uint32_t TxOutputsFreeShortEvent(uint32_t, uint32_t, uint8_t, const uint16_t*) override { return ++count; }
    uint32_t TxDisconnectAllShortEvent(uint32_t, uint32_t) override { return ++count; }
    uint32_t TxChangeToAllShortEvent(uint32_t, uint32_t, uint16_t) override { return ++count; }
    uint32_t TxGainStatusShortEvent(uint32_t, uint32_t, uint8_t, uint16_t, int16_t) override { return ++count; }
    void TxStatusEvent(uint32_t, uint32_t, uint8_t, const uint16_t*, const uint16_t*) override { ++count; }
    uint32_t TxInputStatusEvent(uint32_t, uint32_t, uint16_t, uint8_t, const uint16_t*) override { return ++count; }
    uint32_t TxGainStatusEvent(uint32_t, uint32_t, uint8_t, uint16_t, int16_t) override { return ++count; }
    uint32_t count = 0;
};

// Reports each command as sent and leaves the two output pointers untouched, so the timing covers
// the translation and no transport. Incoming data is refused with false.
class NullLine : public ky::IParl {
public:
    bool SendCommand(const char* text, int32_t length, char*, uint32_t*) override
    {
        bytes += static_cast<uint64_t>(length);
        benchmark::DoNotOptimize(text);
        return true;
    }
    bool SendChar(uint8_t, char*, uint32_t*) override { return true; }
    bool ReceiveData(const uint8_t*, int32_t) override { return false; }
    bool ReceiveChar(uint8_t) override { return false; }
    uint64_t bytes = 0;
};

// The adjacent literals join into one string of 10 + 11 + 6 + 17 + 10 + 5 = 59 bytes. Nothing
// separates the six answers, so the parser has to find each end itself, also where a bracketed
// list follows the T.
const std::string kAnswers = "CL1I1O2,3T" "SL1O3T( 5 )" "DL1O4T" "SL1I2T( 1 4 7 9 )" "CL1I4VA-6T" "DL1*T";

void BM_ParseAnswers(benchmark::State& state)
{
    ky::ParlCommand record(200, 512, 512, 512);
    ky::ParlParse parser;
    parser.SetRecord(&record);
    // Reset once, before timing: the parser's state carries over from the last byte of one pass to
    // the first byte of the next, as on a continuous line.
    parser.Reset();
    for (auto _ : state)
        for (char c : kAnswers)
            benchmark::DoNotOptimize(parser.Parse(static_cast<uint8_t>(c)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAnswers.size()));
}
BENCHMARK(BM_ParseAnswers);

void BM_TranslateAnswersToEvents(benchmark::State& state)
{
    CountingEvents events;
    ky::Parl2KynetTranslator translator;
    // The translator is given a pointer, so events is declared first and outlives it.
    translator.SetEventTarget(&events);
    const auto* bytes = reinterpret_cast<const uint8_t*>(kAnswers.data());
    for (auto _ : state)
        translator.ReceiveData(bytes, static_cast<int32_t>(kAnswers.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAnswers.size()));
    // kIsRate divides the total by the elapsed time, giving events per second over all passes.
    state.counters["events"] = benchmark::Counter(static_cast<double>(events.count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TranslateAnswersToEvents);

void BM_TranslateRequestsToText(benchmark::State& state)
{
    NullLine line;
    ky::Kynet2ParlTranslator translator;
    translator.SetOutput(&line);
    const uint16_t inputs[] = {0, 1, 2};
    const uint16_t outputs[] = {3, 4, 5, 6};
    for (auto _ : state) {
        // The counts must match the arrays, 3 inputs and 4 outputs. The order differs between
        // calls: here the count precedes its array, in the status request it follows.
        translator.RxSwitchRequest(1, 0, 3, inputs, 4, outputs);
        translator.RxMultiStatusRequest(1, 0, outputs, 4);
        // The gain travels as unsigned 16 bits: -6 becomes 65530 (0xFFFA). The count of 1 goes
        // with the longer inputs array.
        translator.RxInputGainRequest(1, 0, 0, static_cast<uint16_t>(-6), 1, inputs);
    }
    // The 8 commands per pass are a constant, not a count taken from NullLine, so it has to be
    // adjusted by hand when the requests above change.
    state.counters["commands"] =
        benchmark::Counter(static_cast<double>(state.iterations() * 8), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TranslateRequestsToText);

} // namespace

BENCHMARK_MAIN();
