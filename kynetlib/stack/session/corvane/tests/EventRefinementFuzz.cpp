// The event refinement with arguments of any value: every packet it puts on
// the link must fit 89 bytes, and the event decoding must read it back
// without reading past it.
#include "CorvaneEventDecoder.h"
#include "KynetCorvaneSession.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Reads each value the decoder hands over, as far as the count passed with it, so that a count
// larger than the packet's data becomes a real read past its end.
struct Toucher : ky::KynetCVEventHandler {
    uint32_t sum = 0;
    void Touch(const uint16_t* values, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) sum += values[i];
    }
    void OnMasterInputStatus(uint16_t, const uint16_t* v, uint16_t n) override { Touch(v, n); }
    void OnSlaveInputStatus(uint32_t, uint16_t, const uint16_t* v, uint16_t n) override { Touch(v, n); }
    void OnSlots(uint8_t, uint8_t, const uint16_t* v, uint8_t n) override { Touch(v, n); }
    void OnLinkTable(uint8_t, uint16_t, const uint16_t* v, uint16_t n) override { Touch(v, n); }
    void OnTrivantNodeState(uint8_t, uint8_t, uint16_t, uint16_t, const uint16_t* v, uint16_t n) override {
        Touch(v, n);
    }
    void OnVMInputOutput(uint8_t, uint16_t, uint16_t, uint16_t n, const uint16_t* v) override { Touch(v, n); }
    void OnAvailablePresets(uint8_t, uint16_t n, const uint16_t* v) override { Touch(v, n); }
    // Here n counts pairs, so n = 3 makes six values to read.
    void OnLocalPreset(uint16_t, uint16_t, uint16_t n, const uint16_t* v) override { Touch(v, 2u * n); }
    // No length comes with the text: the loop runs until it meets a zero byte, which the decoder
    // has to provide.
    void OnNamespaceElement(uint8_t, uint16_t, uint16_t, const char* text) override {
        while (*text) sum += static_cast<uint8_t>(*text++);
    }
};

// Each member takes a pointer to the one declared before it, so the order of declaration must stay
// as it is.
struct Rig {
    ky::test::ScriptedLink link;
    ky::test::ScriptedMediator mediator{&link};
    ky::KynetSocketManager manager{0x00FFDFFA, &mediator};
    ky::KynetCorvaneSession session{0x00000105, 0, &manager};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    // Three bytes choose the call, and at least one must remain: data[0] and the remainders by
    // size below need it.
    if (size < 4) return 0;
    const uint8_t op = data[0];
    const uint8_t count = data[1];
    const uint32_t target = data[2] & 1;  // 0 (to all) or 1
    data += 3;
    size -= 3;
    // Lists as long as the count says, filled from the input.
    std::vector<uint16_t> first(2u * count + 1), second(2u * count + 1);
    // The extra entry keeps first[0] and second[0] valid when count is 0. A short input repeats:
    // the bytes 0x12 0x34 give 0x1234, 0x3412, 0x1234 and so on.
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<uint16_t>(data[i % size] << 8 | data[(i + 1) % size]);
        second[i] = static_cast<uint16_t>(first[i] ^ 0x5A5A);
    }
    std::vector<uint8_t> raw(4u * count + 1, data[0]);
    std::vector<char> text(data, data + size);
    // Ends the text for the call that passes no length; the call that passes one leaves this byte
    // out of it.
    text.push_back(0);
    ky::KynetCorvaneSession& s = rig.session;
    // The rig outlives each run, so packets of the previous input would otherwise be checked
    // again.
    rig.link.ClearTransmitted();
    switch (op % 16) {
    case 0: s.TxInputStatusShortEvent(0, target, first[0], count, second.data()); break;
    case 1: s.TxStatusShortEvent(0, target, count, first.data()); break;
    case 2: s.TxOutputsFreeShortEvent(0, target, count, first.data()); break;
    case 3: s.TxGainStatusXShortEvent(0, target, data[0], count, first.data(), second.data()); break;
    case 4: s.TxVMHeartbeatEvent(0, target, count, raw.data()); break;
    // An odd count passes the second list and an even one null, so both forms are exercised.
    case 5: s.TxStatusEvent(0, target, count, first.data(), (count & 1) ? second.data() : nullptr); break;
    case 6: s.TxSlaveInputStatusEvent(0, target, first[0], count, second.data()); break;
    // The remainder keeps this argument within 10 to 12: a count of 5 gives 12.
    case 7: s.TxSlotsEvent(0, target, static_cast<uint16_t>(10 + count % 3), data[0], count, first.data()); break;
    case 8: s.TxLinkTableEvent(0, target, data[0], count, first[0], second.data()); break;
    case 9: s.TxTrivantNodeStateEvent(0, target, 1, 2, 3, 4, count, first.data()); break;
    case 10: s.TxNamespaceElementEvent(0, target, data[0], first[0], second[0], text.data()); break;
    case 11: s.TxVMInputEvent(0, target, first[0], second[0], count, first.data()); break;
    case 12: s.TxAvailablePresetsEvent(0, target, data[0], first[0], count, second.data()); break;
    case 13: s.TxLocalPresetEvent(0, target, 1, 2, 3, count, 4, first.data()); break;
    case 14: s.TxStringDataEvent(0, target, 1, 2, 3, text.data(), static_cast<uint16_t>(text.size() - 1)); break;
    default: s.TxEntryListRequest(0, target, 1, count, raw.data()); break;
    }
    Toucher toucher;
    for (const std::vector<uint8_t>& p : rig.link.Transmitted()) {
        // Stands before the skip below, so that the size limit holds for packets that are not
        // decoded too.
        if (p.size() > 89) std::abort();  // never more than a packet holds
        // Below 20 bytes the unsigned p.size() - 20 would wrap to a huge length; exactly 20 gives
        // an empty body.
        if (p.size() < 20 || p[11] == 0) continue;
        // Decodes straight from the packet's own buffer with its exact remaining length, at most
        // 69 bytes, so nothing valid lies behind the body to hide an overrun.
        ky::CorvaneEventDecoder::DecodeStatus(&toucher, 0x105, 0x00FFDFFA, p[9], p[10], p[16],
                                              static_cast<uint16_t>(p[17] << 8 | p[18]),
                                              static_cast<uint32_t>(p.size() - 20), p.data() + 20);
    }
    return 0;
}
