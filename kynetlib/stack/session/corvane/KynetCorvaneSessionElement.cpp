// The element, message, cache and block requests of KynetCorvaneSession
// (command sets 0, 64 and 72, to one node).
#include "ElementRequestCoder.h"
#include "KynetBytes.h"
#include "KynetCorvaneSession.h"
#include "stack/core/PktBuffer.h"
#include "stack/diag/ResultCode.h"

#include <cstring>

namespace ky {
namespace {

using E = ElementRequestCoder;

// The sets here and the commands below travel as a pair, the second and third arguments of
// Exchange. Sets 64 and 72 have no named commands: both use 0 to write and 1 to read, the same
// numbers as kSetProperty and kGetProperty in set 0.
constexpr int kSet0 = 0;
constexpr int kSet64 = 64;
constexpr int kSet72 = 72;
constexpr uint8_t kSetProperty = 0;
constexpr uint8_t kGetProperty = 1;
constexpr uint8_t kMessageText = 2;
constexpr uint8_t kCacheOperation = 3;

// BE16 table, BE16 item, then the chain's bytes; false when they do not fit.
bool PropertyPayload(uint8_t out[E::kMaxPayload], uint32_t& length, uint16_t table, uint16_t item,
                     const PktBuffer* data) {
    // A missing chain and an empty one come out the same, as a bare 4-byte payload. The total is
    // taken in 64 bits and compared before anything is written, so the narrowing to 32 bits
    // further down cannot lose a part of it.
    const uint64_t extra = data != nullptr ? data->TotalLength() : 0;
    if (extra > E::kMaxPropertyData) return false;
    bytes::Put16(out, table);
    bytes::Put16(out + 2, item);
    if (extra > 0) data->CopyOut(out + 4, E::kMaxPropertyData);
    // The length covers the two leading numbers as well as the data: 6 bytes of data make a
    // payload of 10.
    length = 4 + static_cast<uint32_t>(extra);
    return true;
}

}  // namespace

uint32_t KynetCorvaneSession::TxSetElementPropertyRequest(uint16_t table, uint16_t item, PktBuffer* data) {
    // An element request expects the answer of a single node, so a group session is turned down
    // before the payload is even built. ReadElement repeats this test because it does not pass
    // through here.
    if (IsGroupSession()) return rc::SocketMismatch;
    uint8_t payload[E::kMaxPayload];
    uint32_t length = 0;
    if (!PropertyPayload(payload, length, table, item, data)) return rc::BadValue;
    return Exchange(Addressed::Node, kSet0, kSetProperty, payload, length, kAck);
}

// Shared path of the element reads. The reply must first pass ParseElementReply, which is given
// the table and item that were asked for; only then does read see the value bytes, and what read
// returns becomes the result of the exchange. The callback holds table, item and read by
// reference, so it is valid only while this call runs.
uint32_t KynetCorvaneSession::ReadElement(uint16_t table, uint16_t item, PktBuffer* data,
                                          const std::function<uint32_t(const uint8_t* value, uint32_t length)>& read) {
    if (IsGroupSession()) return rc::SocketMismatch;
    uint8_t payload[E::kMaxPayload];
    uint32_t length = 0;
    if (!PropertyPayload(payload, length, table, item, data)) return rc::BadValue;
    return Exchange(Addressed::Node, kSet0, kGetProperty, payload, length, 26, [&](const MessageRecord& reply) {
        const uint8_t* value = nullptr;
        uint32_t n = 0;
        const uint32_t r = E::ParseElementReply(table, item, reply.data, reply.dataLength, value, n);
        // A reply that fails to parse never reaches read, so the caller's outputs stay as they
        // were.
        return r != rc::Success ? r : read(value, n);
    });
}

uint32_t KynetCorvaneSession::TxGetElementPropertyRequest(uint16_t table, uint16_t item, uint8_t result[69],
                                                          PktBuffer* data) {
    if (result == nullptr) return rc::BadValue;
    return ReadElement(table, item, data, [&](const uint8_t* value, uint32_t n) {
        // Only what arrived; the rest of the 69 bytes is cleared, never stale.
        if (n > E::kResultSize) n = E::kResultSize;
        // Clearing comes before copying; the other way round it would wipe the value. With 10
        // bytes received, bytes 0 to 9 hold them and 10 to 68 are zero. When the read fails,
        // result is not touched at all.
        std::memset(result, 0, E::kResultSize);
        std::memcpy(result, value, n);
        return rc::Success;
    });
}

namespace {
// Table 0: flag, BE16 a, BE16 b, c.
void Table0(uint8_t out[6], uint8_t flag, uint16_t a, uint16_t b, uint8_t c) {
    // The flag is what tells the two kinds of entry apart: entry A is written with 1 and entry B
    // with 0, in an otherwise equal layout of 6 bytes.
    out[0] = flag;
    bytes::Put16(out + 1, a);
    bytes::Put16(out + 3, b);
    out[5] = c;
}
}  // namespace

uint32_t KynetCorvaneSession::TxSetTable0EntryARequest(uint16_t a, uint16_t b, uint8_t c, uint16_t item) {
    uint8_t body[6];
    Table0(body, 1, a, b, c);
    PktBuffer data(body, sizeof body);
    return TxSetElementPropertyRequest(0, item, &data);
}

uint32_t KynetCorvaneSession::TxSetTable0EntryBRequest(uint16_t a, uint16_t b, uint8_t c, uint16_t item) {
    uint8_t body[6];
    Table0(body, 0, a, b, c);
    PktBuffer data(body, sizeof body);
    return TxSetElementPropertyRequest(0, item, &data);
}

uint32_t KynetCorvaneSession::TxGetTable0EntryARequest(uint16_t item, uint16_t& a, uint8_t& c, uint16_t& b) {
    // The flag goes out as the only data byte, so the payload is 5 bytes: table, item, flag. The
    // same value is given to the parser, and the two must stay equal. Note the order of the
    // outputs, a, c, b, which differs from the a, b, c of the setter.
    const uint8_t flag = 1;
    PktBuffer data(&flag, 1);
    return ReadElement(0, item, &data,
                       [&](const uint8_t* value, uint32_t n) { return E::ParseTable0Entry(1, value, n, a, c, b); });
}

uint32_t KynetCorvaneSession::TxGetTable0EntryBRequest(uint16_t item, uint16_t& a, uint8_t& c, uint16_t& b) {
    const uint8_t flag = 0;
    PktBuffer data(&flag, 1);
    return ReadElement(0, item, &data,
                       [&](const uint8_t* value, uint32_t n) { return E::ParseTable0Entry(0, value, n, a, c, b); });
}

uint32_t KynetCorvaneSession::TxSetTable1ListRequest(const uint32_t* values, uint8_t n, uint16_t item) {
    // Checked before the address: what does not fit one packet is refused whole.
    if (n > E::kMaxTable1Values || (n > 0 && values == nullptr)) return rc::BadValue;
    // One count byte and then four bytes a value: two values fill bytes 1 to 4 and 5 to 8, 9 bytes
    // in all. An empty list is allowed and sends just the zero count.
    uint8_t body[E::kMaxPropertyData];
    body[0] = n;
    for (uint8_t i = 0; i < n; ++i) bytes::Put32(body + 1 + 4 * i, values[i]);
    PktBuffer data(body, 1u + 4u * n);
    return TxSetElementPropertyRequest(1, item, &data);
}

// On entry n is the room in values, on return the count the parser reported. It is left alone when
// the reply is malformed or no reply gets as far as the parser, so a caller must look at the
// result before trusting n.
uint32_t KynetCorvaneSession::TxGetTable1ListRequest(uint32_t* values, uint8_t& n, uint16_t item) {
    if (n > 0 && values == nullptr) return rc::BadValue;
    return ReadElement(1, item, nullptr, [&](const uint8_t* value, uint32_t length) {
        uint32_t count = 0;
        const uint32_t parsed = E::ParseTable1List(value, length, values, n, count);
        // Results other than UnexpectedValue still store the count, even when they are not
        // Success.
        if (parsed != rc::UnexpectedValue) n = static_cast<uint8_t>(count);
        return parsed;
    });
}

uint32_t KynetCorvaneSession::TxSetTable2EntryRequest(uint16_t a, uint8_t b, uint16_t item) {
    uint8_t body[3];
    bytes::Put16(body, a);
    body[2] = b;
    PktBuffer data(body, sizeof body);
    return TxSetElementPropertyRequest(2, item, &data);
}

uint32_t KynetCorvaneSession::TxGetTable2EntryRequest(uint16_t& a, uint8_t& b, uint16_t item) {
    return ReadElement(2, item, nullptr,
                       [&](const uint8_t* value, uint32_t n) { return E::ParseTable2Entry(value, n, a, b); });
}

uint32_t KynetCorvaneSession::TxSetTable3PropertyRequest(uint8_t property, uint16_t item, PktBuffer* data) {
    // The property number is put in front of the caller's chain, so it becomes the first data byte
    // behind table and item. A null chain is fine and leaves that single byte, which is how
    // property 0 is sent.
    PktBuffer head(&property, 1, data);
    return TxSetElementPropertyRequest(3, item, &head);
}

uint32_t KynetCorvaneSession::TxSetTable3Property1ARequest(uint16_t item, uint16_t b, uint16_t c, uint8_t d) {
    // Leading 1 for form A; form B below sends 0 in this place and is the same otherwise. With the
    // property number in front, the element data comes to 7 bytes.
    uint8_t body[6] = {1};
    bytes::Put16(body + 1, b);
    bytes::Put16(body + 3, c);
    body[5] = d;
    PktBuffer data(body, sizeof body);
    return TxSetTable3PropertyRequest(1, item, &data);
}

uint32_t KynetCorvaneSession::TxSetTable3Property1BRequest(uint16_t item, uint16_t b, uint16_t c, uint8_t d) {
    uint8_t body[6] = {0};
    bytes::Put16(body + 1, b);
    bytes::Put16(body + 3, c);
    body[5] = d;
    PktBuffer data(body, sizeof body);
    return TxSetTable3PropertyRequest(1, item, &data);
}

uint32_t KynetCorvaneSession::TxSetTable3Property2Request(uint16_t item, uint16_t b, uint16_t c) {
    uint8_t body[4];
    // With b = 0x0102 and c = 0x0304 the bytes are 03 04 01 02.
    bytes::Put16(body, c);  // c goes first
    bytes::Put16(body + 2, b);
    PktBuffer data(body, sizeof body);
    return TxSetTable3PropertyRequest(2, item, &data);
}

uint32_t KynetCorvaneSession::TxSetTable3Property3Request(uint16_t item, uint16_t b) {
    uint8_t body[2];
    bytes::Put16(body, b);
    PktBuffer data(body, sizeof body);
    return TxSetTable3PropertyRequest(3, item, &data);
}

uint32_t KynetCorvaneSession::TxSetTable3Property0Request(uint16_t item) {
    return TxSetTable3PropertyRequest(0, item, nullptr);
}

uint32_t KynetCorvaneSession::TxGetTable3PropertyRequest(uint16_t item, uint8_t& property, uint8_t value[73]) {
    if (value == nullptr) return rc::BadValue;
    return ReadElement(3, item, nullptr, [&](const uint8_t* received, uint32_t n) {
        return E::ParseTable3Property(received, n, property, value);
    });
}

uint32_t KynetCorvaneSession::TxSetMessageTextRequest(const char* text, uint8_t a, uint8_t b, uint16_t c,
                                                      uint16_t d, uint16_t e) {
    if (text == nullptr) return rc::BadValue;
    // Looking one character past the limit is enough to tell a text that just fits from one that
    // is too long, without running through an unterminated string.
    const size_t length = strnlen(text, E::kMaxMessageText + 1);
    if (length > E::kMaxMessageText) return rc::BadValue;
    uint8_t payload[8 + E::kMaxMessageText + 1] = {a, b};
    bytes::Put16(payload + 2, c);
    bytes::Put16(payload + 4, d);
    bytes::Put16(payload + 6, e);
    std::memcpy(payload + 8, text, length);
    // The closing zero is sent too and is counted in the 9: 8 bytes of numbers, the text, one
    // zero. An empty text therefore makes a 9-byte payload, and the longest one fills the buffer
    // exactly.
    payload[8 + length] = 0;
    return Exchange(Addressed::Node, kSet0, kMessageText, payload, static_cast<uint32_t>(9 + length), kAck);
}

uint32_t KynetCorvaneSession::TxCacheOperationRequest(uint8_t operation, uint16_t value) {
    // Three bytes: the operation, then the value with its high byte first.
    uint8_t payload[3] = {operation};
    bytes::Put16(payload + 1, value);
    return Exchange(Addressed::Node, kSet0, kCacheOperation, payload, sizeof payload, kAck);
}

uint32_t KynetCorvaneSession::TxSetBlock64Request(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    uint8_t payload[8];
    bytes::Put16(payload, a);
    bytes::Put16(payload + 2, b);
    bytes::Put16(payload + 4, c);
    bytes::Put16(payload + 6, d);
    return Exchange(Addressed::Node, kSet64, 0, payload, sizeof payload, kAck);
}

uint32_t KynetCorvaneSession::TxGetBlock64Request(uint16_t& a, uint16_t& b, uint16_t& c, uint16_t& d) {
    return Exchange(Addressed::Node, kSet64, 1, nullptr, 0, 24, [&](const MessageRecord& reply) -> uint32_t {
        // Checked before the first output is written, so a short reply leaves all four unchanged.
        // Bytes beyond the eighth are ignored.
        if (reply.dataLength < 8) return rc::UnexpectedValue;
        a = bytes::Get16(reply.data);
        b = bytes::Get16(reply.data + 2);
        c = bytes::Get16(reply.data + 4);
        d = bytes::Get16(reply.data + 6);
        return rc::Success;
    });
}

uint32_t KynetCorvaneSession::TxSetValue72Request(uint8_t a, uint16_t b, uint16_t c) {
    uint8_t payload[5] = {a};
    bytes::Put16(payload + 1, b);
    bytes::Put16(payload + 3, c);
    return Exchange(Addressed::Node, kSet72, 0, payload, sizeof payload, kAck);
}

uint32_t KynetCorvaneSession::TxGetValue72Request(uint8_t a, uint16_t b, uint16_t& output) {
    uint8_t payload[3] = {a};
    bytes::Put16(payload + 1, b);
    return Exchange(Addressed::Node, kSet72, 1, payload, sizeof payload, 13, [&](const MessageRecord& reply) -> uint32_t {
        // The reply has to repeat a and b from the request ahead of the value; one that answers
        // for another pair is refused and output keeps its old content. The length is tested
        // first, since the comparisons read bytes 0 to 2.
        if (reply.dataLength < 5 || reply.data[0] != a || bytes::Get16(reply.data + 1) != b)
            return rc::UnexpectedValue;
        output = bytes::Get16(reply.data + 3);
        return rc::Success;
    });
}

}  // namespace ky
