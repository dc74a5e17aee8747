/*
 * Writes the packet header, and decodes a received header with the body its kind calls for. Parse
 * clears the body fields, refuses an incomplete header, then lets the kind choose the fixed part
 * and the dispatch value for the receiver. The payload is not copied, so data is valid only as
 * long as the caller's bytes.
 */
#include "stack/core/KynetPacket.h"

#include <algorithm>

namespace ky {

void KynetPacket::WriteHeader(uint8_t* header, uint32_t source, uint32_t destination, uint8_t protocolClass,
                              uint8_t service, uint8_t kind, uint32_t target)
{
    header[0] = kType;
    WriteU32(header + 1, source);
    WriteU32(header + 5, destination);
    header[9] = protocolClass;
    header[10] = service;
    header[11] = kind;
    WriteU32(header + 12, target);
}

bool KynetPacket::Parse(const uint8_t* bytes, size_t length)
{
    dispatch = Dispatch::None;
    command = commandSet = severity = dataLength = 0;
    code = 0;
    data = nullptr;
    if (bytes == nullptr || length < kHeaderSize || !IsKynetType(bytes[0]))
        return false;
    // The cap also keeps the data length within one byte: at most 89 - 17 = 72.
    if (length > kMaxSize)
        length = kMaxSize;

    source = ReadU32(bytes + 1);
    destination = ReadU32(bytes + 5);
    protocolClass = bytes[9];
    service = bytes[10];
    kind = bytes[11];
    target = ReadU32(bytes + 12);

    auto takeRest = [&](size_t from) {
        dataLength = uint8_t(length - from);
        data = dataLength != 0 ? bytes + from : nullptr;
    };
    // With 89 bytes received and a length byte of 100, dataLength becomes 69; with 25 bytes and a
    // length byte of 3 it becomes 3, and the two trailing bytes are ignored.
    auto takeStatus = [&]() {
        if (length < kStatusHeaderSize)
            return false;
        severity = bytes[16];
        code = ReadU16(bytes + 17);
        // A peer may cut an over-long reply to 89 bytes and keep its longer
        // length byte: take what arrived, never more than the byte says.
        dataLength = uint8_t(std::min<size_t>(bytes[19], length - kStatusHeaderSize));
        data = dataLength != 0 ? bytes + kStatusHeaderSize : nullptr;
        return true;
    };

    switch (kind) {
    case Request:
        if (IsGroupAddress(destination)) {
            if (length < kHeaderSize + 1)
                return false;
            command = bytes[16];
            takeRest(17);
            dispatch = Dispatch::GroupRequest;
        } else {
            if (length < kHeaderSize + 2)
                return false;
            command = bytes[16];
            commandSet = bytes[17];
            takeRest(18);
            dispatch = Dispatch::Request;
        }
        return true;
    case ShortMessage:
        // Other short messages keep zero status fields and null data, whatever follows their
        // header.
        if (protocolClass == 1 && service >= 0x21) {
            if (!takeStatus())
                return false;
        }
        dispatch = Dispatch::ShortMessage;
        return true;
    case Reply:
        if (!takeStatus())
            return false;
        dispatch = Dispatch::Reply;
        return true;
    default:
        // An unknown kind still returns true, since its header fields were decoded and are valid.
        dispatch = Dispatch::None;
        return true;
    }
}

} // namespace ky
