#pragma once
// Takes the product events (protocol class 1) apart and calls one operation
// of an IKynetCVEventHandler. Nothing received is trusted: only the `length`
// bytes at `data` are read. A list whose count announces more entries than
// the data hold is shortened to the entries present; an event too short for
// its fixed fields is dropped without a call. It never answers the sender.
//
// Thread: the link's receive thread (or any thread; it is stateless apart
// from its own stack). Lists and texts handed to the handler live on the
// decoder's stack during the call.
#include <cstdint>

namespace ky {

class IKynetCVEventHandler;

class CorvaneEventDecoder {
public:
    static constexpr uint8_t kAckService = 0x20;
    static constexpr uint8_t kStatusService = 0x21;

    // A class-1 short message: service 0x20 acknowledges; 0x21 acknowledges
    // and carries a status (severity, code, data); others are ignored.
    static void DecodeShortMessage(IKynetCVEventHandler* handler, uint32_t source, uint32_t destination,
                                   uint8_t protocolClass, uint8_t service, uint8_t severity, uint16_t code,
                                   uint32_t length, const uint8_t* data);
    // A class-1 status (a reply, or the body of a status short message).
    static void DecodeStatus(IKynetCVEventHandler* handler, uint32_t source, uint32_t destination,
                             uint8_t protocolClass, uint8_t service, uint8_t severity, uint16_t code,
                             uint32_t length, const uint8_t* data);

private:
    static void DecodeInformation(IKynetCVEventHandler& handler, uint32_t source, uint16_t code, uint32_t length,
                                  const uint8_t* data);
};

}  // namespace ky
