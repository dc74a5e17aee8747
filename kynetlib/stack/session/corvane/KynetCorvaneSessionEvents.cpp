// The sending side of the product events of KynetCorvaneSession: each
// operation lays out the data the event decoding reads and sends it at once
// through one of the three basic operations.
#include "KynetBytes.h"
#include "KynetCorvaneSession.h"
#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/ResultCode.h"

#include <cstring>

namespace ky {
namespace {

// Both event forms use the status service; the acknowledge service is used by TxAcknowledge alone.
constexpr uint8_t kStatusService = 0x21;
constexpr uint8_t kAckService = 0x20;
// What one packet carries behind its 16-byte header and 4-byte status.
constexpr uint32_t kMaxData = 89 - 20;
// Pairs of two 16-bit numbers behind one count byte: 1 + 4 * 17 = 69, which fills kMaxData to the
// last byte.
constexpr uint32_t kStatusChunk = 17;
// Here two bytes precede the pairs, so 16 pairs take 2 + 4 * 16 = 66 bytes and a 17th would need
// 70.
constexpr uint32_t kGainChunk = 16;
// Eight bytes of numbers, 60 of text and the closing zero make 69, again exactly kMaxData.
constexpr uint32_t kStringPart = 60;

// Writes values big-endian, or copied as the caller holds them.
void PutBE(uint8_t* p, uint16_t v) { bytes::Put16(p, v); }
// Keeps the byte order of the machine: on a little-endian one 0x0102 is sent as 02 01. The copy
// goes through memcpy because many of the targets lie at odd offsets.
void PutHeld(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
// The type of the argument picks the overload and with it the width, so changing a parameter from
// 16 to 32 bits also moves the layout of the record and must be matched by its offsets.
void PutHeld(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Handed on as a plain int, because this enum is local to the file while SendEventData is a member
// of the class.
enum Via { kEvent, kShort };

}  // namespace

// ---- the three basic operations -------------------------------------------------

uint32_t KynetCorvaneSession::TxEvent(uint32_t destination, uint8_t severity, uint16_t code, uint32_t target,
                                      PktBuffer* data) {
    // The sender is looked up for each event and may be absent; that is reported as a
    // communication failure before the data is even measured.
    IKynetTxProtocol* tx = Tx();
    if (tx == nullptr) return rc::CommunicationFailure;
    if (data != nullptr && data->TotalLength() > kMaxData) return rc::BadValue;
    return tx->SendReply(destination, kProductClass, kStatusService, severity, code, target, data);
}

uint32_t KynetCorvaneSession::TxShortEvent(uint32_t destination, uint32_t target, uint8_t severity, uint16_t code,
                                           PktBuffer* data) {
    IKynetTxProtocol* tx = Tx();
    if (tx == nullptr) return rc::CommunicationFailure;
    // Measured in 64 bits and limited to 69 before it is narrowed, so the single length byte in
    // the body always holds the true size.
    const uint64_t length = data != nullptr ? data->TotalLength() : 0;
    if (length > kMaxData) return rc::BadValue;
    // A short message has no arguments for severity and code as SendReply has, so the 4-byte
    // status is built here: severity, code with its high byte first, data length. Code 8 with 5
    // data bytes gives 00 00 08 05.
    uint8_t body[4] = {severity};
    bytes::Put16(body + 1, code);
    body[3] = static_cast<uint8_t>(length);
    // The caller's data is chained behind the status, which keeps the status first in the packet.
    // With null data the message is these 4 bytes alone.
    PktBuffer head(body, sizeof body, data);
    return tx->SendShortMessage(destination, kProductClass, kStatusService, target, &head);
}

uint32_t KynetCorvaneSession::TxAcknowledge(uint32_t destination, uint32_t target) {
    IKynetTxProtocol* tx = Tx();
    if (tx == nullptr) return rc::CommunicationFailure;
    return tx->SendShortMessage(destination, kProductClass, kAckService, target, nullptr);
}

// Common way out for the events laid out below: it wraps the flat bytes in a segment and picks the
// form by via. Whatever is not kShort goes out as a full event. Too much data is refused here,
// before the sender is asked for.
uint32_t KynetCorvaneSession::SendEventData(int via, uint32_t destination, uint32_t target, uint8_t severity,
                                            uint16_t code, const uint8_t* data, uint32_t length) {
    if (length > kMaxData) return rc::BadValue;  // never cut
    PktBuffer segment(data, length);
    // An event without data passes a null chain instead of an empty segment, so data may be null
    // when length is 0.
    PktBuffer* chain = length > 0 ? &segment : nullptr;
    return via == kShort ? TxShortEvent(destination, target, severity, code, chain)
                         : TxEvent(destination, severity, code, target, chain);
}

// ---- lists of inputs and outputs ---------------------------------------------------

namespace {
// BE input, count, count BE outputs; false when they do not fit.
bool InputStatus(uint8_t out[kMaxData], uint32_t& length, uint16_t input, uint8_t count, const uint16_t* outputs) {
    // The limit is 33 outputs: 3 + 2 * 33 = 69. A longer list is refused whole and not split,
    // unlike the status lists below. A null list is accepted only with a count of 0.
    if (3u + 2u * count > kMaxData || (count > 0 && outputs == nullptr)) return false;
    PutBE(out, input);
    out[2] = count;
    // The bound once more in the loop's own terms: the optimiser does not carry
    // the check above into its vectorised copy and would warn of an overrun.
    const uint32_t n = count < (kMaxData - 3) / 2 ? count : (kMaxData - 3) / 2;
    for (uint32_t i = 0; i < n; ++i) PutBE(out + 3 + 2 * i, outputs[i]);
    length = 3u + 2u * count;
    return true;
}
}  // namespace

uint32_t KynetCorvaneSession::TxInputStatusShortEvent(uint32_t destination, uint32_t target, uint16_t input,
                                                      uint8_t count, const uint16_t* outputs) {
    uint8_t data[kMaxData];
    uint32_t length = 0;
    if (!InputStatus(data, length, input, count, outputs)) return rc::BadValue;
    return SendEventData(kShort, destination, target, 0, 8, data, length);
}

uint32_t KynetCorvaneSession::TxInputStatusEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count,
                                                 const uint16_t* outputs) {
    uint8_t data[kMaxData];
    uint32_t length = 0;
    if (!InputStatus(data, length, input, count, outputs)) return rc::BadValue;
    return SendEventData(kEvent, destination, target, 0, 8, data, length);
}

uint32_t KynetCorvaneSession::TxSlaveInputStatusEvent(uint32_t destination, uint32_t target, uint16_t input,
                                                      uint8_t count, const uint16_t* outputs) {
    uint8_t data[kMaxData];
    uint32_t length = 0;
    if (!InputStatus(data, length, input, count, outputs)) return rc::BadValue;
    // The layout is that of the plain input status; code 9 in place of 8 is the only difference.
    return SendEventData(kEvent, destination, target, 0, 9, data, length);
}

uint32_t KynetCorvaneSession::TxOutputsFreeShortEvent(uint32_t destination, uint32_t target, uint8_t count,
                                                      const uint16_t* outputs) {
    uint8_t data[kMaxData];
    uint32_t length = 0;
    // The free outputs are reported as an ordinary input status whose input is 0xFFFF, the same
    // value that stands in for a missing output in the status lists.
    if (!InputStatus(data, length, 0xFFFF, count, outputs)) return rc::BadValue;
    return SendEventData(kShort, destination, target, 0, 8, data, length);
}

void KynetCorvaneSession::TxStatusShortEvent(uint32_t destination, uint32_t target, uint8_t count,
                                             const uint16_t* sources) {
    if (count > 0 && sources == nullptr) return;
    // At most one short message leaves from here, with up to 17 sources; the remainder is passed
    // on at the end.
    const uint8_t n = static_cast<uint8_t>(count < kStatusChunk ? count : kStatusChunk);
    uint8_t data[kMaxData] = {n};
    for (uint8_t i = 0; i < n; ++i) {
        PutBE(data + 1 + 4 * i, sources[i]);
        // This form has no outputs to report, so the second half of each pair is filled with
        // 0xFFFF.
        PutBE(data + 3 + 4 * i, 0xFFFF);
    }
    SendEventData(kShort, destination, target, 0, 4, data, 1u + 4u * n);
    // The remainder goes with target 0 and not with the caller's target, because TxStatusEvent
    // keeps sending only for target 0. Of 40 sources, 17 go in the short message and 23 follow as
    // two events of 17 and 6.
    if (count > n) TxStatusEvent(destination, 0, static_cast<uint8_t>(count - n), sources + n, nullptr);
}

// Sends the list in packets of up to 17 pairs. A nonzero target gets one packet only, holding the
// first 17; with target 0 the loop runs to the end of the list. Results of the single sends are
// not collected, so one that fails does not stop the next.
void KynetCorvaneSession::TxStatusEvent(uint32_t destination, uint32_t target, uint8_t count, const uint16_t* sources,
                                        const uint16_t* outputs) {
    if (count > 0 && sources == nullptr) return;
    uint32_t done = 0;
    // The test stands at the end so that an empty list still sends one packet, whose data is the
    // single count byte 0.
    do {
        const uint32_t n = count - done < kStatusChunk ? count - done : kStatusChunk;
        uint8_t data[kMaxData] = {static_cast<uint8_t>(n)};
        for (uint32_t i = 0; i < n; ++i) {
            PutBE(data + 1 + 4 * i, sources[done + i]);
            // Without an outputs array each source is paired with 0xFFFF. When there is one it
            // must be as long as sources, since both are read at the same index.
            PutBE(data + 3 + 4 * i, outputs != nullptr ? outputs[done + i] : 0xFFFF);
        }
        SendEventData(kEvent, destination, target, 0, 4, data, 1 + 4 * n);
        done += n;
    } while (done < count && target == 0);
}

uint32_t KynetCorvaneSession::TxSlaveStatusEvent(uint32_t destination, uint32_t target, uint16_t source,
                                                 uint16_t output) {
    // The same layout as the status list, with the count fixed at 1 and a single pair behind it.
    uint8_t data[5] = {1};
    PutBE(data + 1, source);
    PutBE(data + 3, output);
    return SendEventData(kEvent, destination, target, 0, 5, data, sizeof data);
}

uint32_t KynetCorvaneSession::TxDisconnectAllShortEvent(uint32_t destination, uint32_t target) {
    return SendEventData(kShort, destination, target, 0, 27, nullptr, 0);
}

uint32_t KynetCorvaneSession::TxChangeToAllShortEvent(uint32_t destination, uint32_t target, uint16_t input) {
    uint8_t data[2];
    // High byte first in the short form; TxChangeToAllEvent sends the same number under the same
    // code in the machine's order.
    PutBE(data, input);
    return SendEventData(kShort, destination, target, 0, 28, data, sizeof data);
}

namespace {
void GainStatus(uint8_t out[5], uint8_t side, uint16_t channel, int16_t gain) {
    out[0] = side;
    PutBE(out + 1, channel);
    // The cast keeps the bit pattern, so a negative gain travels in two's complement: -2 is sent
    // as FF FE.
    PutBE(out + 3, static_cast<uint16_t>(gain));
}
}  // namespace

uint32_t KynetCorvaneSession::TxGainStatusShortEvent(uint32_t destination, uint32_t target, uint8_t side,
                                                     uint16_t channel, int16_t gain) {
    uint8_t data[5];
    GainStatus(data, side, channel, gain);
    return SendEventData(kShort, destination, target, 0, 18, data, sizeof data);
}

uint32_t KynetCorvaneSession::TxGainStatusEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel,
                                                int16_t gain) {
    uint8_t data[5];
    GainStatus(data, side, channel, gain);
    return SendEventData(kEvent, destination, target, 0, 18, data, sizeof data);
}

// Both forms of this event share the splitting and differ in via and byte order. A list of 40
// pairs to target 0 leaves as packets of 16, 16 and 8, each repeating a and carrying its own
// count. A nonzero target receives the first 16 only, and an empty list sends one packet with
// count 0.
void KynetCorvaneSession::SendGainStatusX(int via, uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                          const uint16_t* first, const uint16_t* second, bool bigEndian) {
    if (count > 0 && (first == nullptr || second == nullptr)) return;
    uint32_t done = 0;
    do {
        const uint32_t n = count - done < kGainChunk ? count - done : kGainChunk;
        uint8_t data[kMaxData] = {a, static_cast<uint8_t>(n)};
        for (uint32_t i = 0; i < n; ++i) {
            // Only the pairs depend on the order chosen; a and the count are single bytes.
            if (bigEndian) {
                PutBE(data + 2 + 4 * i, first[done + i]);
                PutBE(data + 4 + 4 * i, second[done + i]);
            } else {
                PutHeld(data + 2 + 4 * i, first[done + i]);
                PutHeld(data + 4 + 4 * i, second[done + i]);
            }
        }
        SendEventData(via, destination, target, 0, 29, data, 2 + 4 * n);
        done += n;
    } while (done < count && target == 0);
}

void KynetCorvaneSession::TxGainStatusXShortEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                                  const uint16_t* first, const uint16_t* second) {
    // The last argument fixes the byte order to the form: big-endian for the short message, as
    // held for the full event.
    SendGainStatusX(kShort, destination, target, a, count, first, second, true);
}

void KynetCorvaneSession::TxGainStatusXEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                             const uint16_t* first, const uint16_t* second) {
    SendGainStatusX(kEvent, destination, target, a, count, first, second, false);
}

// ---- records and lists as held ----------------------------------------------------

uint32_t KynetCorvaneSession::TxVMHeartbeatEvent(uint32_t destination, uint32_t target, uint8_t count,
                                                 const uint8_t* entries) {
    // Entries are 4 bytes each and copied as they are, so the caller lays them out. 17 of them
    // fit, 1 + 4 * 17 = 69; an 18th makes the whole event a BadValue.
    if (1u + 4u * count > kMaxData || (count > 0 && entries == nullptr)) return rc::BadValue;
    uint8_t data[kMaxData] = {count};
    // Skipped for an empty list, as memcpy must not be given a null pointer even for zero bytes.
    if (count > 0) std::memcpy(data + 1, entries, 4u * count);
    return SendEventData(kEvent, destination, target, 0, 2, data, 1u + 4u * count);
}

uint32_t KynetCorvaneSession::TxMatrixInfoEvent(uint32_t destination, uint32_t target, uint16_t v0, uint16_t v1,
                                                uint16_t v2, uint16_t v3, uint16_t v4, uint16_t v5, uint8_t flags,
                                                uint32_t id) {
    // Starts zeroed because the arguments do not cover the whole record: bytes 10 to 13 and 21 to
    // 44 are never set below and go out as zero.
    uint8_t record[45] = {};
    const uint16_t first[5] = {v0, v1, v2, v3, v4};
    for (int i = 0; i < 5; ++i) PutHeld(record + 2 * i, first[i]);
    // v5 does not follow v4 directly. The first five numbers end at byte 9, and this one sits at
    // 14, with flags at 16 and id in 17 to 20.
    PutHeld(record + 14, v5);
    record[16] = flags;
    PutHeld(record + 17, id);
    return TxMatrixInfoRecordEvent(destination, target, record);
}

uint32_t KynetCorvaneSession::TxMatrixInfoRecordEvent(uint32_t destination, uint32_t target,
                                                      const uint8_t record[45]) {
    if (record == nullptr) return rc::BadValue;
    // Always 45 bytes, so the caller's record must be at least that long; it is sent without any
    // conversion.
    return SendEventData(kEvent, destination, target, 0, 6, record, 45);
}

// The three slot events below share this layout and differ in code: 10, 11 and 12. Up to 33 ids
// fit, 2 + 2 * 33 = 68, and a longer list is refused, not spread over several packets.
uint32_t KynetCorvaneSession::TxSlotsEvent(uint32_t destination, uint32_t target, uint16_t code, uint8_t a,
                                           uint8_t count, const uint16_t* ids) {
    if (2u + 2u * count > kMaxData || (count > 0 && ids == nullptr)) return rc::BadValue;
    uint8_t data[kMaxData] = {a, count};
    for (uint8_t i = 0; i < count; ++i) PutHeld(data + 2 + 2 * i, ids[i]);
    return SendEventData(kEvent, destination, target, 0, code, data, 2u + 2u * count);
}

uint32_t KynetCorvaneSession::TxIOSlotsEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                             const uint16_t* ids) {
    return TxSlotsEvent(destination, target, 10, a, count, ids);
}
uint32_t KynetCorvaneSession::TxCenterSlotsEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                                 const uint16_t* ids) {
    return TxSlotsEvent(destination, target, 12, a, count, ids);
}
uint32_t KynetCorvaneSession::TxCPUSlotsEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                              const uint16_t* ids) {
    return TxSlotsEvent(destination, target, 11, a, count, ids);
}

uint32_t KynetCorvaneSession::TxLinkTableEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                               uint16_t b, const uint16_t* list) {
    // Four bytes come before the list, which leaves room for 32 numbers: 4 + 2 * 32 = 68.
    if (4u + 2u * count > kMaxData || (count > 0 && list == nullptr)) return rc::BadValue;
    uint8_t data[kMaxData] = {a, count};
    PutHeld(data + 2, b);
    for (uint8_t i = 0; i < count; ++i) PutHeld(data + 4 + 2 * i, list[i]);
    return SendEventData(kEvent, destination, target, 0, 14, data, 4u + 2u * count);
}

uint32_t KynetCorvaneSession::TxTrivantNodeStateEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t b,
                                                      uint16_t c, uint16_t d, uint8_t count, const uint16_t* list) {
    // The head is 7 bytes, so the limit is 31 numbers and 7 + 2 * 31 = 69. The count sits at byte
    // 6, directly before the list, which therefore starts at an odd offset.
    if (7u + 2u * count > kMaxData || (count > 0 && list == nullptr)) return rc::BadValue;
    uint8_t data[kMaxData] = {a, b};
    PutHeld(data + 2, c);
    PutHeld(data + 4, d);
    data[6] = count;
    for (uint8_t i = 0; i < count; ++i) PutHeld(data + 7 + 2 * i, list[i]);
    return SendEventData(kEvent, destination, target, 0, 15, data, 7u + 2u * count);
}

uint32_t KynetCorvaneSession::TxTrivantMetricsEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t v0,
                                                    uint16_t v1, uint16_t v2, uint16_t v3, uint16_t v4) {
    uint8_t data[11] = {a};
    const uint16_t values[5] = {v0, v1, v2, v3, v4};
    // The five numbers start at byte 1, right behind a, and end at byte 10, which accounts for the
    // 11 bytes sent.
    for (int i = 0; i < 5; ++i) PutHeld(data + 1 + 2 * i, values[i]);
    return SendEventData(kEvent, destination, target, 0, 16, data, sizeof data);
}

uint32_t KynetCorvaneSession::TxNamespaceElementEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t b,
                                                      uint16_t c, const char* text) {
    if (text == nullptr) return rc::BadValue;
    // One character beyond the 64 that fit is looked at, so a text of 65 or more is noticed and
    // refused, not shortened.
    const size_t length = strnlen(text, kMaxData - 5 + 1);
    if (length > kMaxData - 5) return rc::BadValue;
    uint8_t data[kMaxData] = {a};
    PutHeld(data + 1, b);
    PutHeld(data + 3, c);
    std::memcpy(data + 5, text, length);
    // No closing zero is sent here, in contrast to TxStringDataEvent; the end of the text follows
    // from the data length alone.
    return SendEventData(kEvent, destination, target, 0, 17, data, static_cast<uint32_t>(5 + length));
}

// Common body of the input and output lists, codes 19 and 20. The head takes 6 bytes, which leaves
// room for 31 numbers.
uint32_t KynetCorvaneSession::SendVMList(uint32_t destination, uint32_t target, uint16_t code, uint16_t a, uint16_t b,
                                         uint8_t count, const uint16_t* list) {
    if (6u + 2u * count > kMaxData || (count > 0 && list == nullptr)) return rc::BadValue;
    uint8_t data[kMaxData];
    PutHeld(data, a);
    PutHeld(data + 2, b);
    // Set by hand, since the buffer is not initialised and would otherwise send whatever was on
    // the stack.
    data[4] = 0;
    data[5] = count;
    for (uint8_t i = 0; i < count; ++i) PutHeld(data + 6 + 2 * i, list[i]);
    return SendEventData(kEvent, destination, target, 0, code, data, 6u + 2u * count);
}

uint32_t KynetCorvaneSession::TxVMInputEvent(uint32_t destination, uint32_t target, uint16_t a, uint16_t b,
                                             uint8_t count, const uint16_t* list) {
    return SendVMList(destination, target, 19, a, b, count, list);
}
uint32_t KynetCorvaneSession::TxVMOutputEvent(uint32_t destination, uint32_t target, uint16_t a, uint16_t b,
                                              uint8_t count, const uint16_t* list) {
    return SendVMList(destination, target, 20, a, b, count, list);
}

uint32_t KynetCorvaneSession::TxSPSettingsEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t b,
                                                uint8_t c, uint8_t d, uint16_t e, uint32_t f) {
    // The fields are packed without padding: a at 0, b at 1, c and d at 3 and 4, e at 5 and the
    // 32-bit f at 7 to 10. A struct copied whole would not give these offsets.
    uint8_t data[11] = {a};
    PutHeld(data + 1, b);
    data[3] = c;
    data[4] = d;
    PutHeld(data + 5, e);
    PutHeld(data + 7, f);
    return SendEventData(kEvent, destination, target, 0, 21, data, sizeof data);
}

uint32_t KynetCorvaneSession::TxAvailablePresetsEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t b,
                                                      uint8_t count, const uint16_t* presets) {
    // At most 32 presets, 4 + 2 * 32 = 68.
    if (4u + 2u * count > kMaxData || (count > 0 && presets == nullptr)) return rc::BadValue;
    uint8_t data[kMaxData] = {a};
    PutHeld(data + 1, b);
    data[3] = count;
    for (uint8_t i = 0; i < count; ++i) PutHeld(data + 4 + 2 * i, presets[i]);
    return SendEventData(kEvent, destination, target, 0, 22, data, 4u + 2u * count);
}

uint32_t KynetCorvaneSession::TxLocalPresetEvent(uint32_t destination, uint32_t target, uint16_t a, uint16_t b,
                                                 uint16_t c, uint8_t count, uint16_t d, const uint16_t* list) {
    // Each count stands for two numbers, 4 bytes, so 15 is the most that fits: 9 + 4 * 15 = 69.
    // The list must hold 2 * count values.
    if (9u + 4u * count > kMaxData || (count > 0 && list == nullptr)) return rc::BadValue;
    uint8_t data[kMaxData];
    PutHeld(data, a);
    PutHeld(data + 2, b);
    PutHeld(data + 4, c);
    data[6] = count;
    PutHeld(data + 7, d);
    // The index is 32 bits wide and runs over the single numbers, not the pairs: count 3 copies
    // list[0] to list[5] into bytes 9 to 20.
    for (uint32_t i = 0; i < 2u * count; ++i) PutHeld(data + 9 + 2 * i, list[i]);
    return SendEventData(kEvent, destination, target, 0, 23, data, 9u + 4u * count);
}

uint32_t KynetCorvaneSession::TxReplicationEvent(uint32_t destination, uint32_t target, uint16_t v0, uint16_t v1,
                                                 uint16_t v2, uint16_t v3) {
    uint8_t data[8];
    PutHeld(data, v0);
    PutHeld(data + 2, v1);
    PutHeld(data + 4, v2);
    PutHeld(data + 6, v3);
    return SendEventData(kEvent, destination, target, 0, 24, data, sizeof data);
}

uint32_t KynetCorvaneSession::TxDisconnectAllEvent(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 0, 27, nullptr, 0);
}

uint32_t KynetCorvaneSession::TxChangeToAllEvent(uint32_t destination, uint32_t target, uint16_t input) {
    uint8_t data[2];
    PutHeld(data, input);
    return SendEventData(kEvent, destination, target, 0, 28, data, sizeof data);
}

// Cuts the text into numbered parts of up to 60 bytes and sends one event for each. All carry a,
// b, c and the total, so a receiver can tell when it has every part. The loop goes on whatever a
// send returns, and target does not limit the number of packets.
void KynetCorvaneSession::TxStringDataEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t b, uint16_t c,
                                            const char* text, uint16_t length) {
    if (length > 0 && text == nullptr) return;
    // An empty text still makes one part, where the rounding alone would give 0. 130 bytes make
    // (130 + 59) / 60 = 3 parts of 60, 60 and 10; the longest possible text makes 1093, which fits
    // the 16-bit fields.
    const uint32_t parts = length <= kStringPart ? 1 : (length + kStringPart - 1) / kStringPart;
    for (uint32_t part = 0; part < parts; ++part) {
        const uint32_t from = part * kStringPart;
        const uint32_t n = length - from < kStringPart ? length - from : kStringPart;
        uint8_t data[kMaxData] = {a, b};
        PutBE(data + 2, c);
        // Parts count from 0, so the last one carries parts - 1.
        PutBE(data + 4, static_cast<uint16_t>(part));
        PutBE(data + 6, static_cast<uint16_t>(parts));
        if (n > 0) std::memcpy(data + 8, text + from, n);
        // Every part is closed with its own zero, which is sent and counted: the event data is 8 +
        // n + 1 bytes.
        data[8 + n] = 0;
        SendEventData(kEvent, destination, target, 0, 39, data, 9 + n);
    }
}

uint32_t KynetCorvaneSession::TxOverrideVMFlagsEvent(uint32_t destination, uint32_t target, uint16_t value) {
    uint8_t data[2];
    // High byte first, unlike most of the full events above, which copy their numbers as held.
    PutBE(data, value);
    return SendEventData(kEvent, destination, target, 0, 40, data, sizeof data);
}

// ---- warnings and errors ----------------------------------------------------------------

uint32_t KynetCorvaneSession::TxWarningNoSocket(uint32_t destination, uint32_t target) {
    // The warnings use severity 1 and the errors severity 2, and each numbers its codes on its
    // own: code 1 is this warning and also the timeout error.
    return SendEventData(kEvent, destination, target, 1, 1, nullptr, 0);
}

uint32_t KynetCorvaneSession::TxWarningBadCable(uint32_t destination, uint32_t target, uint8_t a, uint16_t b,
                                                uint16_t c) {
    uint8_t data[5] = {a};
    // Both numbers are copied in the machine's order behind the leading byte, at offsets 1 and 3.
    PutHeld(data + 1, b);
    PutHeld(data + 3, c);
    return SendEventData(kEvent, destination, target, 1, 2, data, sizeof data);
}

uint32_t KynetCorvaneSession::TxWarningBadCableCount(uint32_t destination, uint32_t target, uint8_t a, uint16_t b) {
    uint8_t data[3] = {a};
    PutHeld(data + 1, b);
    return SendEventData(kEvent, destination, target, 1, 3, data, sizeof data);
}

uint32_t KynetCorvaneSession::TxWarningObsolete(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 1, 4, nullptr, 0);
}
uint32_t KynetCorvaneSession::TxWarningSyncTimeout(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 1, 5, nullptr, 0);
}
uint32_t KynetCorvaneSession::TxErrorTimeout(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 2, 1, nullptr, 0);
}
uint32_t KynetCorvaneSession::TxErrorRequestFailed(uint32_t destination, uint32_t target) {
    // This error and the bad packet one go through the two core helpers, so their codes are kept
    // in one place.
    return SendCoreError2(destination, target);
}
uint32_t KynetCorvaneSession::TxErrorBadPacket(uint32_t destination, uint32_t target) {
    return SendCoreError1(destination, target);
}
uint32_t KynetCorvaneSession::TxErrorInvalidNamespace(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 2, 6, nullptr, 0);
}
uint32_t KynetCorvaneSession::TxErrorResourceAllocated(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 2, 8, nullptr, 0);
}
uint32_t KynetCorvaneSession::TxErrorSyncTimeout(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 2, 9, nullptr, 0);
}
uint32_t KynetCorvaneSession::TxErrorSlaveTimeout(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 2, 10, nullptr, 0);
}
uint32_t KynetCorvaneSession::TxErrorBufferOverflow(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 2, 11, nullptr, 0);
}
uint32_t KynetCorvaneSession::TxErrorConfigurationError(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 2, 12, nullptr, 0);
}
uint32_t KynetCorvaneSession::TxErrorUnnamedElement(uint32_t destination, uint32_t target) {
    return SendEventData(kEvent, destination, target, 2, 13, nullptr, 0);
}

uint32_t KynetCorvaneSession::SendCoreError1(uint32_t destination, uint32_t target) {
    // Severity 2 with code 5, straight through TxEvent, since there is no data to wrap.
    // SendCoreError2 does the same with code 2; the digit in the name is not the code.
    return TxEvent(destination, 2, 5, target, nullptr);
}
uint32_t KynetCorvaneSession::SendCoreError2(uint32_t destination, uint32_t target) {
    return TxEvent(destination, 2, 2, target, nullptr);
}

// ---- requests sent as a device -------------------------------------------------------------

uint32_t KynetCorvaneSession::TxEntryListRequest(uint32_t destination, uint32_t target, uint16_t code, uint8_t count,
                                                 const uint8_t* entries) {
    // Behind the 18-byte head of an extended request.
    if (1u + 4u * count > 89 - 18 || (count > 0 && entries == nullptr)) return rc::BadValue;
    uint8_t data[89 - 18] = {count};
    if (count > 0) std::memcpy(data + 1, entries, 4u * count);
    PktBuffer segment(data, 1u + 4u * count);
    return TxProductCommand0Request(destination, target, 0, code, &segment);
}

uint32_t KynetCorvaneSession::TxProductCommand0Request(uint32_t, uint32_t target, uint8_t, uint16_t,
                                                       PktBuffer* data) {
    // As with the events, a missing sender is the one failure found here; anything else comes from
    // the send itself.
    IKynetTxProtocol* tx = Tx();
    if (tx == nullptr) return rc::CommunicationFailure;
    // Sent as it is: no request of the session waits for its answer.
    return tx->SendExtendedRequest(kProductClass, kProductService, 0, 0, target, data);
}

}  // namespace ky
