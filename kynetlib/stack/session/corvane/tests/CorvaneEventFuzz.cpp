// Product events and group requests of any shape: straight into the decoder
// (any length), and as whole packets through a listening product session
// with an event handler and a request handler installed.
#include "CorvaneEventDecoder.h"
#include "KynetCorvaneSession.h"
#include "direct/IKynetCVRequestHandler.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Reads every value handed over, so that a sanitizer sees any bad pointer.
struct Toucher : ky::KynetCVEventHandler, ky::IKynetCVRequestHandler {
    // Adding every value here gives the reads a use. Being unsigned, it may wrap without undefined
    // behaviour.
    uint32_t sum = 0;
    // With n 0 the pointer is not read, so a null list is accepted as long as its count is zero.
    void Touch(const uint16_t* values, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) sum += values[i];
    }
    // IDs and states are parallel arrays, and both must hold n entries.
    void OnVMHeartbeat(uint8_t n, const uint16_t* v, const uint8_t* s, bool) override {
        Touch(v, n);
        for (uint32_t i = 0; i < n; ++i) sum += s[i];
    }
    void OnMasterInputStatus(uint16_t, const uint16_t* v, uint16_t n) override { Touch(v, n); }
    void OnSlaveInputStatus(uint32_t, uint16_t, const uint16_t* v, uint16_t n) override { Touch(v, n); }
    void OnSlots(uint8_t, uint8_t, const uint16_t* v, uint8_t n) override { Touch(v, n); }
    void OnLinkTable(uint8_t, uint16_t, const uint16_t* v, uint16_t n) override { Touch(v, n); }
    void OnTrivantNodeState(uint8_t, uint8_t, uint16_t, uint16_t, const uint16_t* v, uint16_t n) override { Touch(v, n); }
    // No length is passed, so the loop runs to the zero byte; text handed over without one would
    // be read past its end, which a sanitizer can report.
    void OnNamespaceElement(uint8_t, uint16_t, uint16_t, const char* text) override {
        while (*text) sum += static_cast<uint8_t>(*text++);
    }
    void OnVMInputOutput(uint8_t, uint16_t, uint16_t, uint16_t n, const uint16_t* v) override { Touch(v, n); }
    void OnAvailablePresets(uint8_t, uint16_t n, const uint16_t* v) override { Touch(v, n); }
    // n counts pairs, so twice as many values must be readable; touching only n would leave the
    // second half unchecked.
    void OnLocalPreset(uint16_t, uint16_t, uint16_t n, const uint16_t* v) override { Touch(v, 2u * n); }
    // Bytes rather than characters, but again ended by a zero instead of a count.
    void OnElementBinding(uint16_t, uint16_t, const uint8_t* b) override {
        while (*b) sum += *b++;
    }
    // Each list goes with the count just before it, so a decoder that swapped the two counts could
    // be caught reading beyond the shorter list.
    void RxSwitchRequest(uint16_t, uint32_t, uint16_t a, const uint16_t* in, uint16_t b, const uint16_t* out) override {
        Touch(in, a);
        Touch(out, b);
    }
    void RxMultiStatusRequest(uint16_t, uint32_t, const uint16_t* v, uint16_t n) override { Touch(v, n); }
    void RxSourceDisconnectRequest(uint16_t, uint32_t, uint16_t n, const uint16_t* v) override { Touch(v, n); }
    void RxDestinationDisconnectRequest(uint16_t, uint32_t, uint16_t n, const uint16_t* v) override { Touch(v, n); }
    void RxExecuteLocalPresetsRequest(uint16_t, uint32_t, uint16_t n, const uint16_t* v) override { Touch(v, n); }
    void RxCommand9Request(uint16_t, uint32_t, uint16_t a, const uint16_t* x, uint16_t b, const uint16_t* y) override {
        Touch(x, a);
        Touch(y, b);
    }
    void RxCommand11ARequest(uint16_t, uint32_t, uint16_t n, const uint16_t* v) override { Touch(v, n); }
    void RxCommand11BRequest(uint16_t, uint32_t, uint16_t n, const uint16_t* v) override { Touch(v, n); }
    void RxInputGainRequest(uint16_t, uint32_t, uint8_t, uint16_t, uint8_t n, const uint16_t* v) override { Touch(v, n); }
    void RxOutputGainRequest(uint16_t, uint32_t, uint8_t, uint16_t, uint8_t n, const uint16_t* v) override { Touch(v, n); }
};

// The member order matters: each object takes pointers to ones declared above it, and destruction
// runs in reverse, so the sessions go before the manager, the handler and the link they were
// given.
struct Rig {
    ky::test::ScriptedLink link;
    ky::test::ScriptedMediator mediator{&link};
    ky::KynetSocketManager manager{0x00FFDFFA, &mediator};
    Toucher toucher;
    ky::KynetCorvaneSession node{0x00000105, 0, &manager};
    ky::KynetCorvaneSession group{0x80000003, 0, &manager};
    Rig() {
        // Both sessions get the same handler object, once for events and once for requests. The
        // two addresses let packets reach a single node or a group.
        for (ky::KynetCorvaneSession* s : {&node, &group}) {
            s->SetListenMode(true);
            s->SetEventHandler(&toucher);
            s->SetRequestHandler(&toucher);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built at the first input and kept for the whole run, which saves the setup each time. State
    // that packets leave in the sessions carries over, so a failure may depend on earlier inputs.
    static Rig rig;
    if (size < 1) return 0;
    // The first byte only picks the path, 0 for the bare decoder and any other value for the
    // packet path, and is then removed so that neither path sees it.
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode == 0) {
        // severity, code (2), then the event data.
        if (size < 3) return 0;
        // Big-endian, as in the events. The input 00 00 00 04 01 00 05 FF FF selects the decoder
        // with severity 0, code 4 and five data bytes, a well-formed master status.
        const uint16_t code = static_cast<uint16_t>(data[1] << 8 | data[2]);
        // With exactly three bytes there is no event data, and the decoder gets null with length 0
        // rather than a pointer to the end of the input.
        ky::CorvaneEventDecoder::DecodeStatus(&rig.toucher, 0x105, 0, 1, 0x21, data[0], code,
                                              static_cast<uint32_t>(size - 3), size > 3 ? data + 3 : nullptr);
        return 0;
    }
    // A whole received packet.
    rig.link.ReceiveNow(std::vector<uint8_t>(data, data + size));
    return 0;
}
