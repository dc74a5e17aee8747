#pragma once
// Sends the core replies and events of a session (protocol class 0): each
// operation sends one packet to `destination` with `target` (the target of
// the request being answered) and returns the socket's send result (8 sent,
// 0xFF020002 refused as too long for a packet, 0xFD0D0001 when the session has
// no socket). Unless noted, the packet is a kind-2 reply of service 0x41.
//
// Thread: any; the request decoders call these on the receive thread. No
// session lock is held while the packet is sent.
#include <cstdint>

namespace ky {

class PktBuffer;

class IKynetEventRefinement {
public:
    virtual ~IKynetEventRefinement() = default;

    // Kind-1 short message, service 0x40, carrying the given bytes (if any).
    virtual uint32_t SendCoreAck(uint32_t destination, uint32_t target, PktBuffer* data = nullptr) = 0;
    // Information 1: 36 bytes (three bytes, the address, two zero bytes, three
    // bytes, the name cut to 22 characters and zero-filled to 24).
    virtual uint32_t SendDeviceInfoReply(uint32_t destination, uint32_t target, const uint8_t first[3],
                                         uint32_t address, const uint8_t second[3], const char* name) = 0;
    virtual uint32_t SendCoreReply2(uint32_t destination, uint32_t target, uint16_t value,
                                    const uint8_t sixBytes[6]) = 0;
    virtual uint32_t SendCoreReply3(uint32_t destination, uint32_t target) = 0;
    // Information 4 without data (the value is not carried).
    virtual uint32_t SendCoreReply4(uint32_t destination, uint32_t target, uint32_t value) = 0;
    // Information 5: 02 00 40 01 20 (core and product protocols).
    virtual uint32_t SendProtocolsReply(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreReply6(uint32_t destination, uint32_t target, uint16_t value) = 0;
    // Information 7 parts (each zero-terminated and at most 69 bytes), then an
    // empty information 8.
    virtual uint32_t SendPublishInfo(uint32_t destination, uint32_t target, const char* text) = 0;
    virtual uint32_t SendResourceIDReply(uint32_t destination, uint32_t target, uint32_t id, uint16_t lease) = 0;
    virtual uint32_t SendRegisterPublishIDReply(uint32_t destination, uint32_t target, uint32_t id, uint16_t value,
                                                uint8_t verbosity, uint32_t interval) = 0;
    // Information 11 parts of at most 63 characters each; refused with
    // 0xFF020002 when the text needs more than 255 parts.
    virtual uint32_t TxPublishDiagnosticEvent(uint32_t destination, uint32_t target, uint16_t id, uint8_t verbosity,
                                              const char* text, uint32_t textLength) = 0;
    virtual uint32_t SendCoreWarning1(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreWarning2(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreWarning4(uint32_t destination, uint32_t target) = 0;
    // Warning 1, as peers have always received it.
    virtual uint32_t SendCoreWarning(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError1(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError2(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError3(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError4(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError5(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError6(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError7(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError11(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError12(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError13(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError14(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError15(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError16(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError17(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError18(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t SendCoreError19(uint32_t destination, uint32_t target) = 0;
    // Does nothing.
    virtual uint32_t SendCoreNothing(uint32_t destination, uint32_t target) = 0;
};

}  // namespace ky
