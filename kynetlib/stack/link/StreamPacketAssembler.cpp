#include "stack/link/StreamPacketAssembler.h"

#include "stack/link/KynetRequestLength.h"

namespace ky {

size_t StreamPacketAssembler::Measure(const uint8_t* bytes, size_t have, bool endOfRead)
{
    constexpr size_t kKindAt = 11, kClassAt = 9, kServiceAt = 10, kLengthAt = 19, kDestinationAt = 5;
    if (have == 0)
        return kNeedMore;
    if (!KynetPacket::IsKynetType(bytes[0]))
        return kDrop;
    if (have <= kKindAt)
        return kNeedMore;
    const uint8_t kind = bytes[kKindAt];
    if (kind > KynetPacket::Reply || bytes[kClassAt] > 1)
        return kDrop;  // only the core and product classes exist
    const bool status = kind == KynetPacket::Reply ||
                        (kind == KynetPacket::ShortMessage && bytes[kClassAt] == 1 && bytes[kServiceAt] >= 0x21);
    if (status) {
        if (have <= kLengthAt)
            return kNeedMore;
        const size_t total = KynetPacket::kStatusHeaderSize + bytes[kLengthAt];
        if (total > KynetPacket::kMaxSize)
            return kDrop;
        return have >= total ? total : kNeedMore;
    }
    if (kind == KynetPacket::ShortMessage)
        return have >= KynetPacket::kHeaderSize ? KynetPacket::kHeaderSize : kNeedMore;
    // A request: command (and command set to a single address) at least.
    if (have < KynetPacket::kHeaderSize)
        return kNeedMore;
    const size_t least = KynetPacket::kHeaderSize +
                         (KynetPacket::IsGroupAddress(KynetPacket::ReadU32(bytes + kDestinationAt)) ? 1 : 2);
    // Its command's layout gives its length where the protocol has one.
    size_t length = 0;
    switch (KynetRequestLength::Measure(bytes, have, length)) {
    case KynetRequestLength::Outcome::Known:
        return length;
    case KynetRequestLength::Outcome::NeedMore:
        return kNeedMore;
    case KynetRequestLength::Outcome::TooLong:
        return kDrop;
    case KynetRequestLength::Outcome::Unknown:
        break;
    }
    // Otherwise it takes what the read that completed it brought.
    if (have >= KynetPacket::kMaxSize)
        return KynetPacket::kMaxSize;
    if (!endOfRead || have < least)
        return kNeedMore;
    return have;
}

}  // namespace ky
