#pragma once
// Decodes a received core message (protocol class 0) into the operations of
// a core event handler. Every length is bounded by the bytes received: a
// reply shorter than the fixed part its code needs reaches no operation, and
// lists stop at the data that is there.
//
// Thread: the link's receive thread (called by the session's receive path).
#include <cstdint>

namespace ky {

class IKynetCoreEventHandler;

class CoreMessageDecoder {
public:
    // A kind-1 message: service 0x40 or 0x41 reaches RxCoreMessage.
    static void DecodeShortMessage(IKynetCoreEventHandler& handler, uint8_t service);
    // A kind-2 message: service 0x41 first reaches RxCoreMessage, then any
    // service is decoded by severity and code.
    static void DecodeReply(IKynetCoreEventHandler& handler, uint32_t source, uint8_t service, uint8_t severity,
                            uint16_t code, const uint8_t* data, uint32_t length);
};

}  // namespace ky
