#pragma once
// Cuts a byte stream (a TCP connection) into Kynet packets. A read of the
// stream may hold part of a packet or several; each packet is found by its
// own length:
// - a reply, event or status short message (kind 2; kind 1 of the product
//   class with service 0x21 or above): 20 bytes of header and status, then
//   the data its length byte announces;
// - any other short message: its 16-byte header (receivers take no data of it);
// - a request carries no length of its own: its command's layout gives it
//   where the protocol has one (KynetRequestLength); any other request takes
//   what the read that completed it brought, at most 89 bytes.
// Bytes that cannot start a packet (not the Kynet type, a kind above 2, a
// protocol class above 1, a status length or a request layout beyond 89
// bytes in all) are
// dropped one at a time until a packet can start again. Nothing longer than 89 bytes is ever handed on.
//
// Threads: one reader (the driver's receive thread); no lock.
#include "stack/core/KynetPacket.h"

#include <cstddef>
#include <cstdint>

namespace ky {

class StreamPacketAssembler {
public:
    // Appends one read; calls deliver(bytes, length) for every whole packet,
    // in order (the bytes live until deliver returns). Returns the number of
    // packets delivered.
    template <class Deliver>
    size_t Feed(const uint8_t* bytes, size_t length, Deliver&& deliver);

    // Forgets a partly received packet.
    void Reset() { used_ = 0; }
    // Bytes kept for a packet that has not arrived whole.
    size_t Buffered() const { return used_; }

    // What the bytes at the start of a buffer are: a whole packet of the
    // returned length, kNeedMore, or kDrop (no packet starts at this byte).
    static constexpr size_t kNeedMore = 0;
    static constexpr size_t kDrop = static_cast<size_t>(-1);
    static size_t Measure(const uint8_t* bytes, size_t have, bool endOfRead);

private:
    uint8_t buffer_[KynetPacket::kMaxSize] = {};
    size_t used_ = 0;
};

template <class Deliver>
size_t StreamPacketAssembler::Feed(const uint8_t* bytes, size_t length, Deliver&& deliver)
{
    size_t delivered = 0;
    size_t at = 0;
    do {
        size_t take = sizeof buffer_ - used_;
        if (take > length - at)
            take = length - at;
        for (size_t i = 0; i < take; ++i)
            buffer_[used_ + i] = bytes[at + i];
        used_ += take;
        at += take;
        const bool endOfRead = at == length;
        size_t start = 0;
        for (;;) {
            const size_t n = Measure(buffer_ + start, used_ - start, endOfRead);
            if (n == kNeedMore)
                break;
            if (n == kDrop) {
                ++start;
                continue;
            }
            deliver(static_cast<const uint8_t*>(buffer_ + start), n);
            ++delivered;
            start += n;
        }
        for (size_t i = start; i < used_; ++i)
            buffer_[i - start] = buffer_[i];
        used_ -= start;
    } while (at < length);
    return delivered;
}

}  // namespace ky
