// Command-language text into the parser and the answer translator.
#include "InertActivator.h"
#include "KynetCorvaneSession.h"
#include "Parl2KynetTranslator.h"
#include "ParlParse.h"

#include <cstddef>
#include <cstdint>

namespace {

// A product session that sends nothing; the events the translator raises
// only read their lists.
class NullEvents : public ky::KynetCorvaneSession {
public:
    NullEvents() : KynetCorvaneSession(0x80000001u, 0, &ky::test::InertActivator::Shared()) {}

    uint32_t TxEvent(uint32_t, uint8_t, uint16_t, uint32_t, ky::PktBuffer*) override { return 0; }
    uint32_t TxAcknowledge(uint32_t, uint32_t) override { return 0; }
    uint32_t TxInputStatusShortEvent(uint32_t, uint32_t, uint16_t, uint8_t count, const uint16_t* o) override
    {
        return Touch(count, o);
    }
    void TxStatusShortEvent(uint32_t, uint32_t, uint8_t count, const uint16_t* s) override { Touch(count, s); }
    uint32_t TxOutputsFreeShortEvent(uint32_t, uint32_t, uint8_t count, const uint16_t* o) override
    {
        return Touch(count, o);
    }
    uint32_t TxDisconnectAllShortEvent(uint32_t, uint32_t) override { return 0; }
    uint32_t TxChangeToAllShortEvent(uint32_t, uint32_t, uint16_t) override { return 0; }
    // A gain event carries single values and no list, so there is nothing to read.
    uint32_t TxGainStatusShortEvent(uint32_t, uint32_t, uint8_t, uint16_t, int16_t) override { return 0; }
    void TxStatusEvent(uint32_t, uint32_t, uint8_t count, const uint16_t* s, const uint16_t* o) override
    {
        // One count covers both lists, so each must hold that many entries.
        Touch(count, s);
        Touch(count, o);
    }
    uint32_t TxInputStatusEvent(uint32_t, uint32_t, uint16_t, uint8_t count, const uint16_t* o) override
    {
        return Touch(count, o);
    }
    uint32_t TxGainStatusEvent(uint32_t, uint32_t, uint8_t, uint16_t, int16_t) override { return 0; }

private:
    // Reads every entry the event claims, so a sanitizer sees an overrun.
    static uint32_t Touch(uint8_t count, const uint16_t* list)
    {
        // Volatile keeps the compiler from dropping the reads, since no caller depends on the sum.
        volatile uint32_t sum = 0;
        // With a count of 0 the list pointer is not used at all.
        for (uint8_t i = 0; i < count; ++i)
            sum = sum + list[i];
        return sum;
    }
};

} // namespace

// Runs the same bytes twice, through a bare parser and then through the translator, whose events
// read back the lists it built.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The room is small so that short inputs overfill it: "CL1I1O1:9T" names nine outputs for
    // eight places.
    ky::ParlCommand record(4, 8, 8, 4);
    ky::ParlParse parser;
    parser.SetRecord(&record);
    parser.Reset();
    // The results are ignored, so parsing goes on past an error, where Feed would stop.
    for (size_t i = 0; i < size; ++i)
        parser.Parse(data[i]);

    // Built on the first run and kept for later ones; the translator is new each time, so no
    // half-read command carries over into the next input.
    static NullEvents events;
    ky::Parl2KynetTranslator translator;
    translator.SetEventTarget(&events);
    translator.ReceiveData(data, static_cast<int32_t>(size));
    return 0;
}
