#pragma once
// Bytes of the node requests of command set 1 (signal-processing parameters,
// slot IDs, node lists, Trivant node state and metrics, heartbeat): the
// payload builders and the reply parsers. The parsers read only the `length`
// bytes they are given and write no more entries than the caller's capacity;
// they change no output on failure.
//
// Results: 0xFF000000 success, 0xFF028004 a reply that does not echo the
// request or is too short for its fixed fields, 0xFF028003 more entries than
// the caller's capacity (the first `capacity` are written), 0xFF020002 a bad
// request argument. Pure functions, any thread.
#include <cstdint>

namespace ky {

class NodeRequestCoder {
public:
    static constexpr uint8_t kCommandSet = 1;
    static constexpr uint8_t kSlotIDs = 9;
    static constexpr uint8_t kRouteIdentity = 10;
    static constexpr uint8_t kClearRoutes = 11;
    static constexpr uint8_t kRouteInputStage = 12;
    static constexpr uint8_t kRouteCenterStage = 13;
    static constexpr uint8_t kRouteOutputStage = 14;
    static constexpr uint8_t kNodeList = 15;
    static constexpr uint8_t kTrivantNodeState = 16;
    static constexpr uint8_t kTrivantMetrics = 17;
    static constexpr uint8_t kHeartbeat = 22;
    static constexpr uint8_t kEnableFragmentation = 36;
    static constexpr uint8_t kSetSigProc = 40;
    static constexpr uint8_t kGetSigProc = 41;

    static constexpr uint16_t kSigProcReplyCode = 36;
    static constexpr uint32_t kSigProcHeaderSize = 8;
    // What one request packet can carry behind its 18-byte head and the
    // 8-byte header (89 bytes at most), and what one reply can bring back
    // behind the echoed header (69 data bytes at most).
    static constexpr uint32_t kMaxSetValueBytes = 89 - 18 - kSigProcHeaderSize;
    static constexpr uint32_t kMaxGetValueBytes = 69 - kSigProcHeaderSize;

    // Width above 7, count above 31, or width x count above what the packet
    // can carry (set) or the reply can bring back (get): 0xFF020002.
    static uint32_t CheckSigProc(uint8_t width, uint8_t count, bool isGet);
    static uint8_t WidthAndCount(uint8_t width, uint8_t count) {
        return static_cast<uint8_t>((width << 5) | (count & 0x1F));
    }
    static void SigProcHeader(uint8_t out[kSigProcHeaderSize], uint8_t direction, uint16_t aspi,
                              uint16_t sigProcID, uint16_t paramID, uint8_t width, uint8_t count);
    // The reply must hold the echoed header and width x count value bytes.
    static uint32_t ParseSigProcReply(const uint8_t header[kSigProcHeaderSize], uint8_t width, uint8_t count,
                                      const uint8_t* data, uint32_t length, uint8_t* value);

    // Reply code of a slot-ID request: 10, 11, 12 for kinds 0, 1, 2; 0 for another kind.
    static uint16_t SlotIDsReplyCode(uint8_t kind);
    // count = byte 1, BE16 IDs from 2.
    static uint32_t ParseSlotIDsReply(const uint8_t* data, uint32_t length, uint16_t* ids, uint32_t capacity,
                                      uint32_t& count);
    // Byte 0 = kind, bytes 2-3 = start, count = byte 1, BE16 entries from 4.
    static uint32_t ParseNodeListReply(uint8_t kind, uint16_t start, const uint8_t* data, uint32_t length,
                                       uint16_t* list, uint32_t capacity, uint32_t& count);
    // The 6 payload bytes (a, stage, BE16 node, BE16 d).
    static void NodeStatePayload(uint8_t out[6], uint8_t a, uint8_t stage, uint16_t node, uint16_t d);
    // Bytes 0-5 echo the payload, count = byte 6, BE16 entries from 7.
    static uint32_t ParseNodeStateReply(const uint8_t payload[6], const uint8_t* data, uint32_t length,
                                        uint16_t* list, uint32_t capacity, uint32_t& count);
    // Byte 0 = a, then Si, So, k, ni, no (BE16 at 1, 3, 5, 7, 9).
    static uint32_t ParseMetricsReply(uint8_t a, const uint8_t* data, uint32_t length, uint16_t values[5]);
    // 4-byte entries: id = BE16 at 1, state = byte 3; a remainder is ignored.
    static uint32_t ParseHeartbeatReply(const uint8_t* data, uint32_t length, uint16_t* ids, uint8_t* states,
                                        uint32_t capacity, uint32_t& count);
};

}  // namespace ky
