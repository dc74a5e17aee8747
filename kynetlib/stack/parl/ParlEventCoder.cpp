/*
 * Turns one answer, such as an input with its outputs or a gain value, into big-endian event data
 * and hands it to the transmit protocol. Short events pass through TxShortEvent, which puts a
 * four-byte head before the data; the full events pass through TxEvent, where the protocol gets
 * severity and code as arguments. Nothing is kept between calls but the protocol pointer, and
 * while that is null the sends end with kNoLink. The data is built in a local that lives until the
 * send has returned.
 */
#include "ParlEventCoder.h"

#include "stack/core/IKynetTxProtocol.h"
#include "stack/core/PktBuffer.h"

#include <algorithm>

namespace ky {

namespace {

constexpr uint32_t kBadValue = 0xFF020002;
constexpr uint32_t kNoLink = 0xFD0D0001;

constexpr uint16_t kCodeStatus = 4;
constexpr uint16_t kCodeInputStatus = 8;
constexpr uint16_t kCodeGainStatus = 18;
constexpr uint16_t kCodeDisconnectAll = 27;
constexpr uint16_t kCodeChangeToAll = 28;

// Data of one event, built big-endian.
class EventData {
public:
    bool Put8(uint8_t v)
    {
        // A full buffer refuses the byte, so a list that is too long shows as a false return and
        // never as a write past bytes_.
        if (length_ + 1 > sizeof bytes_)
            return false;
        bytes_[length_++] = v;
        return true;
    }
    // With a single byte of room left, the high byte is stored before the low one fails. After a
    // false return the data is therefore incomplete and has to be dropped.
    bool Put16(uint16_t v) { return Put8(static_cast<uint8_t>(v >> 8)) && Put8(static_cast<uint8_t>(v)); }
    bool PutList(uint8_t count, const uint16_t* list)
    {
        for (uint8_t i = 0; i < count; ++i)
            if (!Put16(list[i]))
                return false;
        return true;
    }
    // The result points at a member, so it is valid only as long as this EventData. Null, not an
    // empty buffer, stands for no data.
    PktBuffer* Chain()
    {
        buffer_ = PktBuffer(bytes_, length_);
        return length_ ? &buffer_ : nullptr;
    }

private:
    uint8_t bytes_[ParlEventCoder::kMaxEventData] = {};
    uint32_t length_ = 0;
    PktBuffer buffer_;
};

} // namespace

uint32_t ParlEventCoder::TxEvent(uint32_t destination, uint8_t severity, uint16_t code, uint32_t target,
                                 PktBuffer* data)
{
    if (tx_ == nullptr)
        return kNoLink;
    return tx_->SendReply(destination, kProductClass, kEventService, severity, code, target, data);
}

// Target comes before severity and code here, unlike in TxEvent, although all are integers and a
// swap would compile.
uint32_t ParlEventCoder::TxShortEvent(uint32_t destination, uint32_t target, uint8_t severity, uint16_t code,
                                      PktBuffer* data)
{
    if (tx_ == nullptr)
        return kNoLink;
    const uint64_t length = data ? data->TotalLength() : 0;
    // Tested before the cast below, because the length travels in one byte.
    if (length > kMaxEventData)
        return kBadValue;
    const uint8_t body[4] = {severity, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code),
                             static_cast<uint8_t>(length)};
    // The head is chained in front of the data, so both leave as one message.
    PktBuffer head(body, sizeof body, data);
    return tx_->SendShortMessage(destination, kProductClass, kEventService, target, &head);
}

uint32_t ParlEventCoder::TxAcknowledge(uint32_t destination, uint32_t target)
{
    if (tx_ == nullptr)
        return kNoLink;
    return tx_->SendShortMessage(destination, kProductClass, kAckService, target, nullptr);
}

// The data takes 3 + 2 * count bytes: 33 outputs fill the 69 exactly, and 34 are refused before
// anything is sent.
uint32_t ParlEventCoder::TxInputStatusShortEvent(uint32_t destination, uint32_t target, uint16_t input,
                                                 uint8_t count, const uint16_t* outputs)
{
    EventData d;
    if (!d.Put16(input) || !d.Put8(count) || !d.PutList(count, outputs))
        return kBadValue;
    return TxShortEvent(destination, target, 0, kCodeInputStatus, d.Chain());
}

// The first 17 sources go in the short event and the rest in full events: 40 sources become parts
// of 17, 17 and 6. Send results are dropped, so the caller does not learn of a failure.
void ParlEventCoder::TxStatusShortEvent(uint32_t destination, uint32_t target, uint8_t count,
                                        const uint16_t* sources)
{
    const uint8_t n = static_cast<uint8_t>(std::min<uint32_t>(count, kStatusChunk));
    EventData d;
    d.Put8(n);
    for (uint8_t i = 0; i < n; ++i) {
        d.Put16(sources[i]);
        d.Put16(0xFFFF);
    }
    TxShortEvent(destination, target, 0, kCodeStatus, d.Chain());
    // Target 0 is needed here, since TxStatusEvent stops after one part for any other target.
    if (count > n)
        TxStatusEvent(destination, 0, static_cast<uint8_t>(count - n), sources + n, nullptr);
}

// Sent as an input status whose input number is 0xFFFF, followed by the outputs; the limit is
// again 33 outputs.
uint32_t ParlEventCoder::TxOutputsFreeShortEvent(uint32_t destination, uint32_t target, uint8_t count,
                                                 const uint16_t* outputs)
{
    EventData d;
    if (!d.Put16(0xFFFF) || !d.Put8(count) || !d.PutList(count, outputs))
        return kBadValue;
    return TxShortEvent(destination, target, 0, kCodeInputStatus, d.Chain());
}

uint32_t ParlEventCoder::TxDisconnectAllShortEvent(uint32_t destination, uint32_t target)
{
    return TxShortEvent(destination, target, 0, kCodeDisconnectAll, nullptr);
}

uint32_t ParlEventCoder::TxChangeToAllShortEvent(uint32_t destination, uint32_t target, uint16_t input)
{
    EventData d;
    d.Put16(input);
    return TxShortEvent(destination, target, 0, kCodeChangeToAll, d.Chain());
}

uint32_t ParlEventCoder::TxGainStatusShortEvent(uint32_t destination, uint32_t target, uint8_t side,
                                                uint16_t channel, int16_t gain)
{
    EventData d;
    d.Put8(side);
    d.Put16(channel);
    // The cast keeps the two's complement bits: a gain of -10 goes out as FF F6.
    d.Put16(static_cast<uint16_t>(gain));
    return TxShortEvent(destination, target, 0, kCodeGainStatus, d.Chain());
}

// A full part takes 1 + 17 * 4 = 69 bytes, so kStatusChunk cannot grow without kMaxEventData. The
// test stands at the end of the loop, so a count of 0 still sends one event whose only byte is 0.
void ParlEventCoder::TxStatusEvent(uint32_t destination, uint32_t target, uint8_t count, const uint16_t* sources,
                                   const uint16_t* outputs)
{
    uint32_t left = count;
    uint32_t start = 0;
    do {
        const uint8_t n = static_cast<uint8_t>(std::min<uint32_t>(left, kStatusChunk));
        EventData d;
        d.Put8(n);
        for (uint8_t i = 0; i < n; ++i) {
            d.Put16(sources[start + i]);
            // Without an output list, each source is paired with 0xFFFF.
            d.Put16(outputs ? outputs[start + i] : 0xFFFF);
        }
        TxEvent(destination, 0, kCodeStatus, target, d.Chain());
        left -= n;
        start += n;
    } while (left != 0 && target == 0);
}

uint32_t ParlEventCoder::TxInputStatusEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count,
                                            const uint16_t* outputs)
{
    EventData d;
    if (!d.Put16(input) || !d.Put8(count) || !d.PutList(count, outputs))
        return kBadValue;
    return TxEvent(destination, 0, kCodeInputStatus, target, d.Chain());
}

uint32_t ParlEventCoder::TxGainStatusEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel,
                                           int16_t gain)
{
    EventData d;
    d.Put8(side);
    d.Put16(channel);
    d.Put16(static_cast<uint16_t>(gain));
    return TxEvent(destination, 0, kCodeGainStatus, target, d.Chain());
}

} // namespace ky
