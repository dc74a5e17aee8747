// The node requests of KynetCorvaneSession for model definition, name space,
// presets and node values (command set 1), and the two reads that a virtual
// matrix answers as well (name-space element, matrix information).
#include "KynetBytes.h"
#include "KynetCorvaneSession.h"
#include "ModelRequestCoder.h"
#include "ReplyMailbox.h"
#include "stack/diag/ResultCode.h"

#include <cstring>
#include <string>

namespace ky {
namespace {

using M = ModelRequestCoder;

constexpr int kSet1 = 1;
constexpr uint8_t kDefineVM = 0;
constexpr uint8_t kSendList = 7;
constexpr uint8_t kDefineLocalPreset = 8;
// This number and kVmNamespaceElement belong to the kBasic set and are sent when IsGroupSession()
// holds. Under kSet1 the same 6 is a different request, the one TxNodeCommand6Request sends, so
// set and number must be changed together.
constexpr uint8_t kVmMatrixInfo = 6;
constexpr uint8_t kVmNamespaceElement = 15;
constexpr uint8_t kNodeCommand18 = 18;
constexpr uint8_t kLocalPresetParts = 19;
constexpr uint8_t kSetNamespaceElement = 20;
constexpr uint8_t kGetNamespaceElement = 21;
constexpr uint8_t kMatrixInfo = 23;
constexpr uint8_t kGlobalPreset = 24;
constexpr uint8_t kLocalPresetInfo = 25;
constexpr uint8_t kLocalPreset = 26;
constexpr uint8_t kNodeCommand27 = 27;
constexpr uint8_t kNodeRecord = 28;
constexpr uint8_t kClearAllNamespace = 30;
constexpr uint8_t kNodeCommand31 = 31;
constexpr uint8_t kSetNodeValue = 32;
constexpr uint8_t kGetNodeValue = 33;
constexpr uint8_t kSetNodeBlock = 34;
constexpr uint8_t kGetNodeBlock = 35;
constexpr uint8_t kNodeCommand37 = 37;
constexpr uint8_t kNodeCommand38 = 38;
constexpr uint8_t kNodeBytes = 39;
constexpr uint8_t kNodeText = 42;
// The number WaitReply waits for after request 42. It equals kNodeBytes by value, but that one is
// a request number, whose own answer is awaited as 35.
constexpr uint16_t kNodeTextReply = 39;
static_assert(M::kMaxTextParts <= ReplyMailbox::kMaxQueued, "every part of a node text must fit the mailbox");
// The node knows no such request (error 4), as a core or a product answer.
constexpr uint32_t kUnknownRequest = 0x00020004;
constexpr uint32_t kUnknownProductRequest = 0x01020004;

// Calls EndRequest when the scope is left, so a method that sends and waits by itself closes its
// request on each return path. It holds a reference, so the session must outlive it.
class RequestEnd {
public:
    explicit RequestEnd(KynetSession& session) : session_(session) {}
    ~RequestEnd() { session_.EndRequest(); }

private:
    KynetSession& session_;
};

}  // namespace

// The three unnamed arguments are accepted but never reach the payload, so their values have no
// effect on what the node is told.
uint32_t KynetCorvaneSession::TxDefineVMRequest(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint32_t,
                                                uint32_t, uint16_t f, uint8_t flags, uint32_t id, const char* name,
                                                uint32_t) {
    uint8_t payload[M::kDefineVMSize];
    M::DefineVMPayload(payload, a, b, c, d, e, f, flags, id, name);
    return Exchange(Addressed::Node, kSet1, kDefineVM, payload, sizeof payload, kAck);
}

uint32_t KynetCorvaneSession::TxDefineList1Request(uint16_t a, uint16_t b, uint8_t n, const uint16_t* list,
                                                   const char* text) {
    return TxDefineListRequest(1, a, b, n, list, text);
}
uint32_t KynetCorvaneSession::TxDefineList2Request(uint16_t a, uint16_t b, uint8_t n, const uint16_t* list,
                                                   const char* text) {
    return TxDefineListRequest(2, a, b, n, list, text);
}

// Defines the list first and then, if a text is given, names it with a second request. All
// arguments are checked before anything is sent, so a text that is too long does not leave a list
// defined without its name. A null text sends no name request, while an empty one is sent as a
// name without characters.
uint32_t KynetCorvaneSession::TxDefineListRequest(uint8_t command, uint16_t a, uint16_t b, uint8_t n,
                                                  const uint16_t* list, const char* text) {
    if (IsGroupSession()) return rc::SocketMismatch;
    if ((command != 1 && command != 2) || (n > 0 && list == nullptr)) return rc::BadValue;
    // The scan stops one character past the limit, which is enough to tell a text that fits from
    // one that is too long without running through the rest of it.
    if (text != nullptr && strnlen(text, M::kMaxNamespaceText + 1) > M::kMaxNamespaceText) return rc::BadValue;
    // Never cut: a list longer than one packet carries is refused whole.
    if (n > M::kMaxDefineListEntries) return rc::PacketOverflow;
    uint8_t payload[M::kMaxPayload];
    bytes::Put16(payload, a);
    bytes::Put16(payload + 2, b);
    payload[4] = 0;
    payload[5] = n;
    // Entries start behind the six header bytes and take two bytes apiece: with n = 3 they sit at
    // offsets 6, 8 and 10, and the request is 12 bytes long.
    for (uint8_t i = 0; i < n; ++i) bytes::Put16(payload + 6 + 2 * i, list[i]);
    const uint32_t r = Exchange(Addressed::Node, kSet1, command, payload, 6u + 2u * n, kAck);
    if (r != rc::Success || text == nullptr) return r;
    // List command 1 is named under kind 0 and command 2 under kind 1. If this request fails, its
    // error is returned although the node has already acknowledged the list.
    return TxSetNamespaceElementRequest(command == 1 ? 0 : 1, a, b, text);
}

uint32_t KynetCorvaneSession::TxNodeCommand3Request() { return Exchange(Addressed::Node, kSet1, 3, nullptr, 0, kAck); }
uint32_t KynetCorvaneSession::TxNodeCommand5Request() { return Exchange(Addressed::Node, kSet1, 5, nullptr, 0, kAck); }
uint32_t KynetCorvaneSession::TxNodeCommand6Request() { return Exchange(Addressed::Node, kSet1, 6, nullptr, 0, kAck); }

// The payload order differs from the argument order: a, c, d, e, b, f. With c and b at two bytes
// and f at four this makes 11 bytes.
uint32_t KynetCorvaneSession::TxNodeCommand4Request(uint8_t a, uint16_t b, uint16_t c, uint8_t d, uint8_t e,
                                                    uint32_t f) {
    uint8_t payload[11] = {a};
    bytes::Put16(payload + 1, c);
    payload[3] = d;
    payload[4] = e;
    bytes::Put16(payload + 5, b);
    bytes::Put32(payload + 7, f);
    return Exchange(Addressed::Node, kSet1, 4, payload, sizeof payload, kAck);
}

// Sends the list in parts and waits for the acknowledgement of one part before sending the next.
// The first failure ends the transfer and is returned; the parts before it have already been
// acknowledged by then.
uint32_t KynetCorvaneSession::TxSendListRequest(uint8_t kind, uint16_t count, const uint16_t* list) {
    if (IsGroupSession()) return rc::SocketMismatch;
    if (count > 0 && list == nullptr) return rc::BadValue;
    // Parts of at most 33 entries behind kind, part count and the BE16 index
    // of the part's first entry. An empty list goes out as one empty part.
    uint32_t sent = 0;
    uint32_t r = rc::Success;
    do {
        // A list of 70 entries goes out as parts of 33, 33 and 4, with the start indexes 0, 33 and
        // 66.
        const uint32_t n = count - sent < M::kSendListPart ? count - sent : M::kSendListPart;
        uint8_t payload[M::kMaxPayload] = {kind, static_cast<uint8_t>(n)};
        bytes::Put16(payload + 2, static_cast<uint16_t>(sent));
        for (uint32_t i = 0; i < n; ++i) bytes::Put16(payload + 4 + 2 * i, list[sent + i]);
        r = Exchange(Addressed::Node, kSet1, kSendList, payload, 4 + 2 * n, kAck);
        if (r != rc::Success) return r;
        sent += n;
    } while (sent < count);
    return r;
}

// This and the next three methods fix the kind byte to the digit in their name. Note that they
// stand in the order 0, 2, 1, 3.
uint32_t KynetCorvaneSession::TxSendList0Request(uint16_t count, const uint16_t* list) {
    return TxSendListRequest(0, count, list);
}
uint32_t KynetCorvaneSession::TxSendList2Request(uint16_t count, const uint16_t* list) {
    return TxSendListRequest(2, count, list);
}
uint32_t KynetCorvaneSession::TxSendList1Request(uint16_t count, const uint16_t* list) {
    return TxSendListRequest(1, count, list);
}
uint32_t KynetCorvaneSession::TxSendList3Request(uint16_t count, const uint16_t* list) {
    return TxSendListRequest(3, count, list);
}

// Sends a preset in a single request if its pairs fit, otherwise in parts, and then names it if a
// name is given. count is in pairs, so the array must hold 2 * count values. The name is checked
// up front, so a bad one is refused before the preset is defined.
uint32_t KynetCorvaneSession::TxDefineLocalPresetRequest(uint16_t vm, uint16_t preset, uint16_t count,
                                                         const uint16_t* pairs, const char* name) {
    if (IsGroupSession()) return rc::SocketMismatch;
    if (count > 0 && pairs == nullptr) return rc::BadValue;
    if (name != nullptr && strnlen(name, M::kMaxNamespaceText + 1) > M::kMaxNamespaceText) return rc::BadValue;
    uint32_t r;
    if (count <= M::kMaxPresetPairs) {
        uint8_t payload[M::kMaxPayload];
        bytes::Put16(payload, vm);
        bytes::Put16(payload + 2, preset);
        bytes::Put16(payload + 4, count);
        // Each pair is two values of two bytes: 10 pairs are 20 values, and the request is 6 + 40
        // = 46 bytes long.
        for (uint32_t i = 0; i < 2u * count; ++i) bytes::Put16(payload + 6 + 2 * i, pairs[i]);
        r = Exchange(Addressed::Node, kSet1, kDefineLocalPreset, payload, 6u + 4u * count, kAck);
    } else {
        r = TxDefineLocalPresetPartsRequest(vm, preset, count, pairs);
        // A node that knows no parts cannot take a preset this long.
        if (r == kUnknownRequest || r == kUnknownProductRequest) r = rc::PacketOverflow;
    }
    // Naming waits for a successful definition, whichever of the two ways was taken. Kind 2 is the
    // name space of local presets, next to 0 and 1 for the lists. A failure from here on leaves
    // the preset defined but the naming unconfirmed.
    if (r != rc::Success || name == nullptr) return r;
    return TxSetNamespaceElementRequest(2, vm, preset, name);
}

uint32_t KynetCorvaneSession::TxNodeCommand18Request(uint16_t a, uint16_t b, uint16_t c) {
    uint8_t payload[6];
    bytes::Put16(payload, a);
    bytes::Put16(payload + 2, b);
    bytes::Put16(payload + 4, c);
    return Exchange(Addressed::Node, kSet1, kNodeCommand18, payload, sizeof payload, kAck);
}

// Each part repeats vm, preset and the total count, followed by its own number of pairs and the
// index of its first pair. With count 0 one part without pairs is sent. A failure stops the
// transfer after the parts that were already acknowledged.
uint32_t KynetCorvaneSession::TxDefineLocalPresetPartsRequest(uint16_t vm, uint16_t preset, uint16_t count,
                                                              const uint16_t* pairs) {
    if (IsGroupSession()) return rc::SocketMismatch;
    if (count > 0 && pairs == nullptr) return rc::BadValue;
    uint32_t sent = 0;
    uint32_t r = rc::Success;
    do {
        const uint32_t n = count - sent < M::kPresetPartPairs ? count - sent : M::kPresetPartPairs;
        uint8_t payload[M::kMaxPayload];
        bytes::Put16(payload, vm);
        bytes::Put16(payload + 2, preset);
        bytes::Put16(payload + 4, count);
        payload[6] = static_cast<uint8_t>(n);
        bytes::Put16(payload + 7, static_cast<uint16_t>(sent));
        // sent and n count pairs while i counts single values, hence the doubled offset: with 20
        // pairs already sent, the part would begin at pairs[40].
        for (uint32_t i = 0; i < 2 * n; ++i) bytes::Put16(payload + 9 + 2 * i, pairs[2 * sent + i]);
        r = Exchange(Addressed::Node, kSet1, kLocalPresetParts, payload, 9 + 4 * n, kAck);
        if (r != rc::Success) return r;
        sent += n;
    } while (sent < count);
    return r;
}

// Sends kind, a, b and the text with its terminating zero, which counts towards the length: "Main"
// makes 6 + 4 = 10 bytes. An empty text is allowed and makes 6. A null text is an error here,
// whereas the define methods take null as no name and do not call this.
uint32_t KynetCorvaneSession::TxSetNamespaceElementRequest(uint8_t kind, uint16_t a, uint16_t b, const char* text) {
    if (IsGroupSession()) return rc::SocketMismatch;
    if (text == nullptr) return rc::BadValue;
    const size_t length = strnlen(text, M::kMaxNamespaceText + 1);
    if (length > M::kMaxNamespaceText) return rc::BadValue;
    uint8_t payload[M::kMaxPayload] = {kind};
    bytes::Put16(payload + 1, a);
    bytes::Put16(payload + 3, b);
    std::memcpy(payload + 5, text, length);
    payload[5 + length] = 0;
    return Exchange(Addressed::Node, kSet1, kSetNamespaceElement, payload, static_cast<uint32_t>(6 + length), kAck);
}

uint32_t KynetCorvaneSession::TxSetNamespaceElement0Request(uint16_t a, uint16_t b, const char* text) {
    return TxSetNamespaceElementRequest(0, a, b, text);
}
uint32_t KynetCorvaneSession::TxSetNamespaceElement1Request(uint16_t a, uint16_t b, const char* text) {
    return TxSetNamespaceElementRequest(1, a, b, text);
}
uint32_t KynetCorvaneSession::TxSetNamespaceElement2Request(uint16_t a, uint16_t b, const char* text) {
    return TxSetNamespaceElementRequest(2, a, b, text);
}

uint32_t KynetCorvaneSession::TxGetNamespaceElementRequest(uint8_t kind, uint16_t a, uint16_t b, char* text,
                                                           uint16_t size) {
    if (size > 0 && text == nullptr) return rc::BadValue;
    uint8_t payload[5] = {kind};
    bytes::Put16(payload + 1, a);
    bytes::Put16(payload + 3, b);
    // Both kinds of session get the same five bytes and await the same reply number, 17; just the
    // command set and the request number differ. That is why this read has no SocketMismatch
    // check, unlike the matching set request.
    const bool vm = IsGroupSession();
    return Exchange(Addressed::Any, vm ? kBasic : kSet1, vm ? kVmNamespaceElement : kGetNamespaceElement, payload,
                    sizeof payload, 17, [&](const MessageRecord& reply) {
                        return M::ParseNamespaceText(reply.data, reply.dataLength, text, size);
                    });
}

uint32_t KynetCorvaneSession::TxGetNamespaceElement0Request(uint16_t a, uint16_t b, char* text, uint16_t size) {
    return TxGetNamespaceElementRequest(0, a, b, text, size);
}
uint32_t KynetCorvaneSession::TxGetNamespaceElement1Request(uint16_t a, uint16_t b, char* text, uint16_t size) {
    return TxGetNamespaceElementRequest(1, a, b, text, size);
}

// In a group session the request goes out without a payload, so number is ignored there; a node is
// sent the number it is asked about. Both answers arrive under reply number 6 and share one
// reader, so a change to the parsing affects both.
uint32_t KynetCorvaneSession::TxGetMatrixInfoRequest(uint16_t number, uint16_t values[5], uint8_t& flags,
                                                     uint32_t& id, char* name, uint32_t nameCapacity) {
    uint8_t payload[2];
    bytes::Put16(payload, number);
    const bool vm = IsGroupSession();
    const AnswerReader read = [&](const MessageRecord& reply) {
        return M::ParseMatrixInfo(reply.data, reply.dataLength, values, flags, id, name, nameCapacity);
    };
    return vm ? Exchange(Addressed::Vm, kBasic, kVmMatrixInfo, nullptr, 0, 6, read)
              : Exchange(Addressed::Node, kSet1, kMatrixInfo, payload, sizeof payload, 6, read);
}

// count is the room in list on entry and the number of entries found on return. If no reply
// reaches the reader, it keeps the room, so the caller must check the result before using it.
uint32_t KynetCorvaneSession::TxGetGlobalPresetRequest(uint8_t kind, uint16_t a, uint16_t b, uint16_t& count,
                                                       uint16_t* list) {
    if (count > 0 && list == nullptr) return rc::BadValue;
    uint8_t payload[6] = {kind};
    bytes::Put16(payload + 1, a);
    bytes::Put16(payload + 3, b);
    payload[5] = 0;
    // The answer's number depends on kind: 19 for kind 0 and 20 for any other.
    return Exchange(Addressed::Node, kSet1, kGlobalPreset, payload, sizeof payload, kind == 0 ? 19 : 20,
                    [&](const MessageRecord& reply) {
                        uint32_t n = 0;
                        const uint32_t parsed = M::ParseGlobalPreset(a, b, reply.data, reply.dataLength, list, count, n);
                        // The number is passed on with errors other than UnexpectedValue too, so
                        // the caller can still see how much the parser reported. After
                        // UnexpectedValue count stays as it was.
                        if (parsed != rc::UnexpectedValue) count = static_cast<uint16_t>(n);
                        return parsed;
                    });
}

uint32_t KynetCorvaneSession::TxGetGlobalPreset0Request(uint16_t a, uint16_t b, uint16_t& count, uint16_t* list) {
    return TxGetGlobalPresetRequest(0, a, b, count, list);
}
uint32_t KynetCorvaneSession::TxGetGlobalPreset1Request(uint16_t a, uint16_t b, uint16_t& count, uint16_t* list) {
    return TxGetGlobalPresetRequest(1, a, b, count, list);
}

uint32_t KynetCorvaneSession::TxGetLocalPresetInfoRequest(uint8_t number, uint16_t& a, uint16_t& b, uint8_t& c,
                                                          uint8_t& d, uint32_t& e) {
    const uint8_t payload[1] = {number};
    return Exchange(Addressed::Node, kSet1, kLocalPresetInfo, payload, sizeof payload, 21,
                    [&](const MessageRecord& reply) {
                        return M::ParseLocalPresetInfo(number, reply.data, reply.dataLength, a, b, c, d, e);
                    });
}

// Reads a preset part by part, asking each time for the pairs from index total on. If the node
// answers with 20 and then 10 pairs, the requests start at 0, 20 and 30, and the last one brings
// the empty part that ends the loop. This closing request is needed even when the room is exactly
// filled.
uint32_t KynetCorvaneSession::TxGetLocalPresetRequest(uint16_t vm, uint16_t preset, uint16_t& count,
                                                      uint16_t* pairs) {
    if (IsGroupSession()) return rc::SocketMismatch;
    if (count > 0 && pairs == nullptr) return rc::BadValue;
    // Kept apart because count is overwritten after each part, while the remaining room must be
    // worked out from the caller's original value.
    const uint32_t room = count;
    uint32_t total = 0;
    for (;;) {
        uint8_t payload[6];
        bytes::Put16(payload, vm);
        bytes::Put16(payload + 2, preset);
        bytes::Put16(payload + 4, static_cast<uint16_t>(total));
        uint32_t written = 0, n = 0;
        const uint32_t r =
            Exchange(Addressed::Node, kSet1, kLocalPreset, payload, sizeof payload, 23, [&](const MessageRecord& reply) {
                // Two values make a pair, so the write position is 2 * total. A null array is
                // allowed with room 0 and is passed on as null rather than offset.
                return M::ParseLocalPresetPart(vm, preset, reply.data, reply.dataLength,
                                               pairs != nullptr ? pairs + 2 * total : nullptr, room - total, written, n);
            });
        // written starts at 0 in each round, so a request that gets no answer adds nothing. Pairs
        // stored before another error, such as an overflow, still count; those of an
        // UnexpectedValue answer do not.
        if (r != rc::UnexpectedValue) total += written;
        count = static_cast<uint16_t>(total);  // what arrived, also before a failure
        if (r != rc::Success) return r;
        // Until a part holds no pair; a part beyond the room is PacketOverflow.
        if (n == 0) return rc::Success;
    }
}

uint32_t KynetCorvaneSession::TxNodeCommand27Request(uint16_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t len,
                                                     uint16_t e, uint16_t f, uint16_t g, const uint8_t* data) {
    // 254 announces a length without data.
    const uint32_t carried = len == 254 ? 0 : len;
    if (carried > M::kMaxCommand27Data || (carried > 0 && data == nullptr)) return rc::BadValue;
    uint8_t payload[M::kMaxPayload];
    bytes::Put16(payload, a);
    payload[2] = b;
    // c takes bit 0 and d the bits above it: c = 1 and d = 3 give 7. A c above 1 would run into
    // the bits of d, and a d above 127 would lose its top bit.
    payload[3] = static_cast<uint8_t>((d << 1) | c);
    // The announced length is written, not carried: for 254 the node must see that number although
    // the request ends after its 11 header bytes.
    payload[4] = len;
    bytes::Put16(payload + 5, e);
    bytes::Put16(payload + 7, f);
    bytes::Put16(payload + 9, g);
    if (carried > 0) std::memcpy(payload + 11, data, carried);
    return Exchange(Addressed::Node, kSet1, kNodeCommand27, payload, 11 + carried, kAck);
}

// On the wire d comes before c. count is the room in data on entry and changes to the received
// number on success alone; after a failure it still holds the room.
uint32_t KynetCorvaneSession::TxGetNodeRecordRequest(uint16_t a, uint8_t b, uint16_t c, uint8_t d, uint8_t& e,
                                                     uint8_t& count, uint16_t& f, uint16_t& g, uint16_t& h,
                                                     uint8_t* data) {
    if (count > 0 && data == nullptr) return rc::BadValue;
    uint8_t payload[6];
    bytes::Put16(payload, a);
    payload[2] = b;
    payload[3] = d;
    bytes::Put16(payload + 4, c);
    return Exchange(Addressed::Node, kSet1, kNodeRecord, payload, sizeof payload, 25, [&](const MessageRecord& reply) {
        uint32_t n = 0;
        const uint32_t parsed = M::ParseNodeRecord(a, b, d, reply.data, reply.dataLength, e, count, n, f, g, h, data);
        if (parsed == rc::Success) count = static_cast<uint8_t>(n);
        return parsed;
    });
}

uint32_t KynetCorvaneSession::TxClearAllNamespaceRequest() {
    return Exchange(Addressed::Node, kSet1, kClearAllNamespace, nullptr, 0, kAck);
}
uint32_t KynetCorvaneSession::TxNodeCommand31Request() {
    return Exchange(Addressed::Node, kSet1, kNodeCommand31, nullptr, 0, kAck);
}

// The payload opens with a fixed 1 before the index, and the matching get request does the same,
// so both must change together.
uint32_t KynetCorvaneSession::TxSetNodeValueRequest(uint8_t index, uint32_t value) {
    uint8_t payload[6] = {1, index};
    bytes::Put32(payload + 2, value);
    return Exchange(Addressed::Node, kSet1, kSetNodeValue, payload, sizeof payload, kAck);
}

uint32_t KynetCorvaneSession::TxGetNodeValueRequest(uint8_t index, uint32_t& value) {
    const uint8_t payload[2] = {1, index};
    return Exchange(Addressed::Node, kSet1, kGetNodeValue, payload, sizeof payload, 30, [&](const MessageRecord& reply) {
        return M::ParseNodeValue(index, reply.data, reply.dataLength, value);
    });
}

uint32_t KynetCorvaneSession::TxSetNodeBlockRequest(uint8_t a, uint16_t b, uint32_t length, const uint8_t* data) {
    // The length is checked as a 32-bit value before it is narrowed to the single length byte
    // below.
    if (length > M::kMaxNodeBlock || (length > 0 && data == nullptr)) return rc::BadValue;
    uint8_t payload[M::kMaxPayload] = {a};
    bytes::Put16(payload + 1, b);
    payload[3] = static_cast<uint8_t>(length);
    // Guarded because data may be null when length is 0, and memcpy must not be given a null
    // pointer even for zero bytes.
    if (length > 0) std::memcpy(payload + 4, data, length);
    return Exchange(Addressed::Node, kSet1, kSetNodeBlock, payload, 4 + length, kAck);
}

uint32_t KynetCorvaneSession::TxGetNodeBlockRequest(uint8_t a, uint16_t b, uint8_t length, uint8_t* data) {
    // A reply cannot bring back more than 65 bytes behind its echo.
    if (length > M::kMaxNodeBlockRead || (length > 0 && data == nullptr)) return rc::BadValue;
    uint8_t payload[4] = {a};
    bytes::Put16(payload + 1, b);
    payload[3] = length;
    return Exchange(Addressed::Node, kSet1, kGetNodeBlock, payload, sizeof payload, 31, [&](const MessageRecord& reply) {
        // The four request bytes serve a second time here, as what the parser holds against the
        // reply's echo.
        return M::ParseNodeBlock(payload, reply.data, reply.dataLength, data, length);
    });
}

uint32_t KynetCorvaneSession::TxNodeCommand37Request(uint8_t value) {
    const uint8_t payload[1] = {value};
    return Exchange(Addressed::Node, kSet1, kNodeCommand37, payload, sizeof payload, kAck);
}

uint32_t KynetCorvaneSession::TxNodeCommand38Request(uint8_t& value) {
    return Exchange(Addressed::Node, kSet1, kNodeCommand38, nullptr, 0, 33, [&](const MessageRecord& reply) -> uint32_t {
        // An empty reply leaves value untouched. Bytes after the first are ignored.
        if (reply.dataLength < 1) return rc::UnexpectedValue;
        value = reply.data[0];
        return rc::Success;
    });
}

uint32_t KynetCorvaneSession::TxGetNodeBytesRequest(uint16_t a, uint8_t& count, uint8_t* data) {
    if (count > 0 && data == nullptr) return rc::BadValue;
    uint8_t payload[2];
    bytes::Put16(payload, a);
    return Exchange(Addressed::Node, kSet1, kNodeBytes, payload, sizeof payload, 35, [&](const MessageRecord& reply) {
        uint32_t n = 0;
        const uint32_t parsed = M::ParseNodeBytes(a, reply.data, reply.dataLength, data, count, n);
        if (parsed == rc::Success) count = static_cast<uint8_t>(n);
        return parsed;
    });
}

// Sends one request and collects several replies, so it uses SendNodeRequest and WaitReply
// directly instead of Exchange. size excludes the terminating zero: text must have room for size +
// 1 bytes. If a part fails, the method returns before text or size is changed.
uint32_t KynetCorvaneSession::TxGetNodeTextRequest(uint8_t a, uint8_t b, uint16_t c, char* text, uint16_t& size) {
    if (IsGroupSession()) return rc::SocketMismatch;
    if (text == nullptr) return rc::BadValue;
    uint8_t payload[4] = {a, b};
    bytes::Put16(payload + 2, c);
    // Set up before sending, so that a failed send ends the request as well.
    RequestEnd end(*this);
    if (const uint32_t sent = SendNodeRequest(kNodeText, payload, sizeof payload); sent != rc::Success) return sent;
    // The parts of one answer queue up behind the open request.
    std::string collected;
    for (uint32_t part = 0; part < M::kMaxTextParts; ++part) {
        uint16_t index = 0, total = 0;
        const uint32_t r = WaitReply(0, kNodeTextReply, [&](const MessageRecord& reply) {
            const uint8_t* chars = nullptr;
            uint32_t n = 0;
            const uint32_t parsed = M::ParseNodeTextPart(a, b, c, reply.data, reply.dataLength, index, total, chars, n);
            // Appended with an explicit length, so a zero byte within a part does not cut it
            // short, and done inside the reader while the reply is at hand.
            if (parsed == rc::Success) collected.append(reinterpret_cast<const char*>(chars), n);
            return parsed;
        });
        if (r != rc::Success) return r;
        // index counts from 0, so index 2 of total 3 is the last part. A total of 0 or 1 ends the
        // loop after the first.
        if (static_cast<uint32_t>(index) + 1 >= total) break;
    }
    // With size 10 and 25 characters collected, 10 are copied, the zero goes to text[10] and the
    // result is Success. With 4 collected, all 4 are copied, size becomes 4 and the result is
    // BufferUnderflow, which here means a complete text shorter than the room.
    const uint32_t copied = collected.size() < size ? static_cast<uint32_t>(collected.size()) : size;
    std::memcpy(text, collected.data(), copied);
    text[copied] = 0;
    const bool shorter = copied < size;
    size = static_cast<uint16_t>(copied);
    return shorter ? rc::BufferUnderflow : rc::Success;
}

}  // namespace ky
