#pragma once
// The sending side of the product events: one operation per event kind, each
// of which builds the event's data (the layouts CorvaneEventDecoder reads)
// and sends it at once, without waiting, as the session's own packet of
// protocol class 1. A session uses it when it acts as a device (request
// decoders answering product requests, the command-language session).
//
// Every operation takes the destination address (0: the session's peer) and
// the target address (the receiving session) first. The three basic
// operations (slots 1 to 3) do the sending; every other operation calls one
// of them through this table. Each returns the socket's send result (8 when
// the packet was passed on), except the lists that go out in several events,
// which return nothing. A list or text that would not fit its packet is
// refused with 0xFF020002 and nothing is sent, never cut.
//
// Values marked "as held" are copied in the byte order the caller holds them
// in (the caller supplies them in wire order); every other multi-byte value
// is written big-endian. Caller lists are only read.
//
// Threads: any thread; the operations use only the socket's send.
#include <cstdint>

namespace ky {

class PktBuffer;

class IKynetCVEventRefinement {
public:
    virtual ~IKynetCVEventRefinement() = default;

    // 1: kind 2, service 0x21: severity, BE code, length, data.
    virtual uint32_t TxEvent(uint32_t destination, uint8_t severity, uint16_t code, uint32_t target,
                             PktBuffer* data) = 0;
    // 2: kind 1, service 0x21; body severity, BE code, length (0 without data), data.
    virtual uint32_t TxShortEvent(uint32_t destination, uint32_t target, uint8_t severity, uint16_t code,
                                  PktBuffer* data) = 0;
    // 3: kind 1, service 0x20, no body.
    virtual uint32_t TxAcknowledge(uint32_t destination, uint32_t target) = 0;

    // 4-10: short events.
    virtual uint32_t TxInputStatusShortEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count,
                                             const uint16_t* outputs) = 0;
    // 17 entries at most in the short event; the rest follow as status events with target 0.
    virtual void TxStatusShortEvent(uint32_t destination, uint32_t target, uint8_t count,
                                    const uint16_t* sources) = 0;
    virtual uint32_t TxOutputsFreeShortEvent(uint32_t destination, uint32_t target, uint8_t count,
                                             const uint16_t* outputs) = 0;
    virtual uint32_t TxDisconnectAllShortEvent(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxChangeToAllShortEvent(uint32_t destination, uint32_t target, uint16_t input) = 0;
    virtual uint32_t TxGainStatusShortEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel,
                                            int16_t gain) = 0;
    // Events of at most 16 pairs; further events only while the target is 0.
    virtual void TxGainStatusXShortEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                         const uint16_t* first, const uint16_t* second) = 0;

    // 11-37: events.
    // count, then count 4-byte entries as held.
    virtual uint32_t TxVMHeartbeatEvent(uint32_t destination, uint32_t target, uint8_t count,
                                        const uint8_t* entries) = 0;
    // Events of at most 17 (source, output) entries (FF FF without outputs);
    // further events only while the target is 0.
    virtual void TxStatusEvent(uint32_t destination, uint32_t target, uint8_t count, const uint16_t* sources,
                               const uint16_t* outputs) = 0;
    virtual uint32_t TxSlaveStatusEvent(uint32_t destination, uint32_t target, uint16_t source,
                                        uint16_t output) = 0;
    // 45 bytes, all as held: v0..v4, two zero u16, v5, the byte, the u32, 24 zeros.
    virtual uint32_t TxMatrixInfoEvent(uint32_t destination, uint32_t target, uint16_t v0, uint16_t v1, uint16_t v2,
                                       uint16_t v3, uint16_t v4, uint16_t v5, uint8_t flags, uint32_t id) = 0;
    virtual uint32_t TxMatrixInfoRecordEvent(uint32_t destination, uint32_t target, const uint8_t record[45]) = 0;
    virtual uint32_t TxInputStatusEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count,
                                        const uint16_t* outputs) = 0;
    virtual uint32_t TxSlaveInputStatusEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count,
                                             const uint16_t* outputs) = 0;
    virtual uint32_t TxIOSlotsEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                    const uint16_t* ids) = 0;
    virtual uint32_t TxCenterSlotsEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                        const uint16_t* ids) = 0;
    virtual uint32_t TxCPUSlotsEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                     const uint16_t* ids) = 0;
    // a, count, the IDs as held.
    virtual uint32_t TxSlotsEvent(uint32_t destination, uint32_t target, uint16_t code, uint8_t a, uint8_t count,
                                  const uint16_t* ids) = 0;
    virtual uint32_t TxLinkTableEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count, uint16_t b,
                                      const uint16_t* list) = 0;
    virtual uint32_t TxTrivantNodeStateEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t b,
                                             uint16_t c, uint16_t d, uint8_t count, const uint16_t* list) = 0;
    virtual uint32_t TxTrivantMetricsEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t v0,
                                           uint16_t v1, uint16_t v2, uint16_t v3, uint16_t v4) = 0;
    // a, b, c as held, then the text's characters without terminator.
    virtual uint32_t TxNamespaceElementEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t b,
                                             uint16_t c, const char* text) = 0;
    virtual uint32_t TxGainStatusEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel,
                                       int16_t gain) = 0;
    virtual uint32_t TxVMInputEvent(uint32_t destination, uint32_t target, uint16_t a, uint16_t b, uint8_t count,
                                    const uint16_t* list) = 0;
    virtual uint32_t TxVMOutputEvent(uint32_t destination, uint32_t target, uint16_t a, uint16_t b, uint8_t count,
                                     const uint16_t* list) = 0;
    virtual uint32_t TxSPSettingsEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t b, uint8_t c,
                                       uint8_t d, uint16_t e, uint32_t f) = 0;
    virtual uint32_t TxAvailablePresetsEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t b,
                                             uint8_t count, const uint16_t* presets) = 0;
    // list holds 2 x count values.
    virtual uint32_t TxLocalPresetEvent(uint32_t destination, uint32_t target, uint16_t a, uint16_t b, uint16_t c,
                                        uint8_t count, uint16_t d, const uint16_t* list) = 0;
    virtual uint32_t TxReplicationEvent(uint32_t destination, uint32_t target, uint16_t v0, uint16_t v1,
                                        uint16_t v2, uint16_t v3) = 0;
    virtual uint32_t TxDisconnectAllEvent(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxChangeToAllEvent(uint32_t destination, uint32_t target, uint16_t input) = 0;
    virtual void TxGainStatusXEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                                    const uint16_t* first, const uint16_t* second) = 0;
    // Parts of at most 60 characters: a, b, BE c, BE part index (from 0), BE
    // part count, the characters and a zero.
    virtual void TxStringDataEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t b, uint16_t c,
                                   const char* text, uint16_t length) = 0;
    virtual uint32_t TxOverrideVMFlagsEvent(uint32_t destination, uint32_t target, uint16_t value) = 0;

    // 38-52: warnings and errors without data.
    virtual uint32_t TxWarningNoSocket(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxWarningBadCable(uint32_t destination, uint32_t target, uint8_t a, uint16_t b,
                                       uint16_t c) = 0;
    virtual uint32_t TxWarningBadCableCount(uint32_t destination, uint32_t target, uint8_t a, uint16_t b) = 0;
    virtual uint32_t TxWarningObsolete(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxWarningSyncTimeout(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorTimeout(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorRequestFailed(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorBadPacket(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorInvalidNamespace(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorResourceAllocated(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorSyncTimeout(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorSlaveTimeout(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorBufferOverflow(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorConfigurationError(uint32_t destination, uint32_t target) = 0;
    virtual uint32_t TxErrorUnnamedElement(uint32_t destination, uint32_t target) = 0;

    // 53-54: count, then count 4-byte entries as held, through slot 54.
    virtual uint32_t TxEntryListRequest(uint32_t destination, uint32_t target, uint16_t code, uint8_t count,
                                        const uint8_t* entries) = 0;
    // An extended product request (command 0, command set 0) with the given
    // target and data; destination, severity and code are not sent.
    virtual uint32_t TxProductCommand0Request(uint32_t destination, uint32_t target, uint8_t severity,
                                              uint16_t code, PktBuffer* data) = 0;
};

}  // namespace ky
