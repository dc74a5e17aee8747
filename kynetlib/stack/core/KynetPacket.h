#pragma once
// The Kynet packet: a 16-byte header and a body by kind, at most 89 bytes,
// every multi-byte field big-endian on the wire.
//
//   0 type (0x40 written; accepted when byte & 0xE0 == 0x40)
//   1 source address      5 destination address (top bit: group address)
//   9 protocol class     10 service              11 kind (0 request,
//  12 target address (the session's local address)     1 short, 2 reply)
//  16 body: request   = command [, command set] , data
//           reply     = severity, code (2 bytes), data length, data
//           short     = data (read as a reply body when class 1 and
//                       service >= 0x21)
//
// Parse() decodes what was actually received and refuses anything shorter
// than the fixed part of its kind; a status body's data length is the
// smaller of its length byte and the bytes present (at most 89 in all), so
// it never reads past the bytes it is given.
#include <cstddef>
#include <cstdint>

namespace ky {

class KynetPacket {
public:
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kMaxSize = 89;
    static constexpr size_t kStatusHeaderSize = 20;   // header + severity, code, length
    static constexpr uint8_t kType = 0x40;
    static constexpr uint32_t kGroupBit = 0x80000000u;
    static constexpr uint32_t kAllNodes = 0x80FFFFFFu;

    enum Kind : uint8_t { Request = 0, ShortMessage = 1, Reply = 2 };

    // What a receiver should call for a parsed packet.
    enum class Dispatch {
        None,          // unknown kind: nobody is called
        GroupRequest,  // kind 0 to a group address: command, data from 17
        Request,       // kind 0 to a single address: command, command set, data from 18
        ShortMessage,  // kind 1 (status fields filled only for class 1, service >= 0x21)
        Reply          // kind 2
    };

    static bool IsKynetType(uint8_t typeByte) { return (typeByte & 0xE0) == 0x40; }
    static bool IsGroupAddress(uint32_t address) { return (address & kGroupBit) != 0; }

    static uint32_t ReadU32(const uint8_t* p)
    {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    static uint16_t ReadU16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
    static void WriteU32(uint8_t* p, uint32_t v)
    {
        p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
    }
    static void WriteU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }

    // Writes the 16 header bytes (type 0x40).
    static void WriteHeader(uint8_t* header, uint32_t source, uint32_t destination, uint8_t protocolClass,
                            uint8_t service, uint8_t kind, uint32_t target);

    // Decodes the first min(length, 89) bytes. Returns false (and leaves the
    // fields meaningless) when the type byte is not Kynet, the header is
    // incomplete, or the body is shorter than its kind's fixed part. A
    // length byte beyond the bytes present is cut to them. data points into
    // bytes.
    bool Parse(const uint8_t* bytes, size_t length);

    Dispatch dispatch = Dispatch::None;
    uint32_t source = 0;
    uint32_t destination = 0;
    uint8_t protocolClass = 0;
    uint8_t service = 0;
    uint8_t kind = 0;
    uint32_t target = 0;
    uint8_t command = 0;       // requests
    uint8_t commandSet = 0;    // requests to a single address
    uint8_t severity = 0;      // replies and status short messages
    uint16_t code = 0;
    uint8_t dataLength = 0;    // bytes valid at data (never more than arrived)
    const uint8_t* data = nullptr;
};

} // namespace ky
