/*
 * Works out from the first bytes of a request how long the whole packet is, for a reader that gets
 * it piecemeal. Measure picks a table by protocol class and address kind; the table returns the
 * payload size, reading count bytes through Payload where the size varies. Payload remembers any
 * read beyond the bytes at hand, so a size computed from absent bytes is discarded rather than
 * used.
 */
#include "stack/link/KynetRequestLength.h"

#include "stack/core/KynetPacket.h"

namespace ky {

namespace {

// Cannot collide with a real size: the counts come from fields of at most two bytes, so computed
// sizes stay far below it.
constexpr size_t kUnknown = static_cast<size_t>(-1);

// The payload (the bytes after the command byte, or after the command and
// command-set bytes) as far as it has arrived.
class Payload {
public:
    Payload(const uint8_t* bytes, size_t have) : bytes_(bytes), have_(have) {}
    unsigned U8(size_t at)
    {
        if (at >= have_) {
            // The 0 only lets the size formula finish; Measure checks Missing before it uses the
            // result.
            missing_ = true;
            return 0;
        }
        return bytes_[at];
    }
    unsigned U16(size_t at) { return U8(at) << 8 | U8(at + 1); }
    // Up to and with the zero byte that ends a text starting at `from`.
    size_t TextEnd(size_t from)
    {
        // The result counts from the start of the payload, not from the text: with from = 8 and
        // the zero byte at 10 it is 11.
        for (size_t i = from; i < have_; ++i)
            if (bytes_[i] == 0)
                return i + 1;
        missing_ = true;
        return 0;
    }
    bool Missing() const { return missing_; }

private:
    const uint8_t* bytes_;
    size_t have_;
    bool missing_ = false;
};

size_t CoreRequest(uint8_t command, Payload& p)
{
    switch (command) {
    case 0: case 1: case 3: case 4: case 5: case 7: case 8: case 12: case 13: case 16:
        return 0;
    case 2: return 8;
    case 6: return 5;
    case 9: case 11: case 15: case 17: return 2;
    // Three fixed bytes, the last of which counts the bytes that follow: a count of 5 gives 8.
    case 10: return 3 + p.U8(2);
    case 14: return p.TextEnd(0);
    case 18: return 3;
    case 19: return 6;
    case 20: return 4;
    case 21: return 11;
    case 22: return 6;
    case 23: return 5;
    default: return kUnknown;
    }
}

size_t ProductGroupRequest(uint8_t command, Payload& p)
{
    switch (command) {
    case 0: case 1: case 2: case 4: case 9: case 11: case 14:
        // Two 16-bit counts share one formula, with two bytes per entry: counts 1 and 3 give 4 + 2
        // * 4 = 12.
        return 4 + 2 * (p.U16(0) + p.U16(2));  // the count header, then the lists
    case 3: case 18: return 2;
    case 6: case 8: return 0;
    case 10: return 4;
    case 12: return 5 + 2 * p.U8(4);
    case 13: case 16: case 21: case 27: return 3;
    case 15: return 5;
    case 19: case 20: return 2 + 2 * p.U8(1);
    case 24: return 5 + 3 * p.U8(4);
    case 25: case 26: return 5 + p.U8(4);
    case 28: return 8;
    default: return kUnknown;
    }
}

size_t ProductNodeRequest(uint8_t commandSet, uint8_t command, Payload& p)
{
    switch (commandSet) {
    case 0:
        if (command == 2) return p.TextEnd(8);
        return command == 3 ? 3 : kUnknown;
    case 64:
        return command == 0 ? 8 : command == 1 ? 0 : kUnknown;
    case 72:
        return command == 0 ? 5 : command == 1 ? 3 : kUnknown;
    // Only command set 1 goes on to the long table below.
    case 1:
        break;
    default:
        return kUnknown;
    }
    switch (command) {
    case 0: return 47;
    case 1: case 2: return 6 + 2 * p.U8(5);
    case 3: case 5: case 6: case 10: case 11: case 22: case 30: case 31: case 38: return 0;
    case 4: return 11;
    case 27: {
        const unsigned length = p.U8(4);
        // A length byte of 10 gives 21, while 254 gives 11, the same as 0.
        return 11 + (length == 254 ? 0 : length);  // 254: no data
    }
    case 7: return 4 + 2 * p.U8(1);
    case 8: return 6 + 4 * p.U16(4);
    case 9: case 33: case 39: case 23: return 2;
    case 12: case 13: case 14: case 16: case 18: case 24: case 26: case 28: case 32: return 6;
    case 15: return 3;
    case 17: case 25: case 36: case 37: return 1;
    case 19: return 9 + 4 * p.U8(6);
    case 20: return p.TextEnd(5);
    case 21: return 5;
    case 34: return 4 + p.U8(3);
    case 35: case 42: return 4;
    case 40: {
        const unsigned widthCount = p.U8(7);
        // One byte holds two factors, the upper three bits and the lower five: 0x43 is 2 times 3,
        // so the payload is 8 + 6 = 14.
        return 8 + (widthCount >> 5) * (widthCount & 31);
    }
    case 41: return 8;
    default: return kUnknown;
    }
}

} // namespace

KynetRequestLength::Outcome KynetRequestLength::Measure(const uint8_t* packet, size_t have, size_t& length)
{
    constexpr size_t kClassAt = 9, kDestinationAt = 5, kCommandAt = KynetPacket::kHeaderSize;
    // Bytes 5 to 8 are read before have is tested, so the caller must supply at least the first
    // nine bytes.
    const bool group = KynetPacket::IsGroupAddress(KynetPacket::ReadU32(packet + kDestinationAt));
    // A group request has no command-set byte, so its payload starts one byte earlier.
    const size_t payloadAt = kCommandAt + (group ? 1 : 2);
    if (have < payloadAt)
        return Outcome::NeedMore;
    const uint8_t protocolClass = packet[kClassAt];
    const uint8_t command = packet[kCommandAt];
    Payload p(packet + payloadAt, have - payloadAt);
    size_t payload = kUnknown;
    if (protocolClass == 0)
        payload = group ? (command == 0 ? 0 : kUnknown) : (packet[kCommandAt + 1] == 0 ? CoreRequest(command, p) : kUnknown);
    else if (protocolClass == 1)
        payload = group ? ProductGroupRequest(command, p) : ProductNodeRequest(packet[kCommandAt + 1], command, p);
    if (payload == kUnknown)
        return Outcome::Unknown;
    // A size byte still absent after a full maximum packet means that no further input can make
    // the request fit.
    if (p.Missing())
        return have >= KynetPacket::kMaxSize ? Outcome::TooLong : Outcome::NeedMore;
    length = payloadAt + payload;
    if (length > KynetPacket::kMaxSize)
        return Outcome::TooLong;
    // Bytes beyond length do not change the outcome; length tells the caller where this request
    // ends.
    return have >= length ? Outcome::Known : Outcome::NeedMore;
}

}  // namespace ky
