#pragma once
// Receiver of the decoded product events (protocol class 1) of a
// KynetCorvaneSession. Values arrive in host order; lists and pointers belong
// to the decoding and are valid during the call only, and every list count is
// the number of entries actually present in the packet.
//
// Thread: the link's receive thread, with the router, socket and session
// locks held: an operation must return quickly, must not block, and must not
// create or destroy sessions.
#include <cstdint>

namespace ky {

class IKynetCVEventHandler {
public:
    virtual ~IKynetCVEventHandler() = default;

    virtual void OnAcknowledge() = 0;
    virtual void OnVMHeartbeat(uint8_t count, const uint16_t* vms, const uint8_t* states, bool truncated) = 0;
    virtual void OnMasterStatus(uint16_t output, uint16_t source) = 0;
    virtual void OnSlaveStatus(uint32_t packetSource, uint16_t output, uint16_t source) = 0;
    virtual void OnMatrixInfo(uint16_t v0, uint16_t v2, uint16_t v4, uint16_t v6, uint16_t v8, uint16_t v14,
                              uint8_t b16, uint32_t v17, const uint8_t* rest) = 0;
    virtual void OnMasterInputStatus(uint16_t input, const uint16_t* outputs, uint16_t count) = 0;
    virtual void OnSlaveInputStatus(uint32_t packetSource, uint16_t input, const uint16_t* outputs,
                                    uint16_t count) = 0;
    // kind: 0 input/output slots, 1 processor slots, 2 centre slots.
    virtual void OnSlots(uint8_t kind, uint8_t b0, const uint16_t* ids, uint8_t count) = 0;
    virtual void OnKeyMapping(uint8_t b0, uint16_t v1, uint16_t v3) = 0;
    virtual void OnLinkTable(uint8_t b0, uint16_t v2, const uint16_t* values, uint16_t count) = 0;
    virtual void OnTrivantNodeState(uint8_t b0, uint8_t b1, uint16_t v2, uint16_t v4, const uint16_t* values,
                                    uint16_t count) = 0;
    virtual void OnTrivantMetrics(uint8_t b0, uint16_t v1, uint16_t v3, uint16_t v5, uint16_t v7, uint16_t v9) = 0;
    // text: the event's bytes from data 5 on, terminated by the decoding.
    virtual void OnNamespaceElement(uint8_t b0, uint16_t v1, uint16_t v3, const char* text) = 0;
    // side: 0 input, 1 output.
    virtual void OnGainStatus(uint16_t channel, uint8_t side, int16_t gain) = 0;
    // direction: 0 input (information 19), 1 output (information 20).
    virtual void OnVMInputOutput(uint8_t direction, uint16_t v0, uint16_t v2, uint16_t count,
                                 const uint16_t* values) = 0;
    virtual void OnSPSettings(uint8_t b0, uint16_t v5, uint16_t v1, uint8_t b3, uint8_t b4, uint32_t v7) = 0;
    virtual void OnAvailablePresets(uint8_t b0, uint16_t count, const uint16_t* presets) = 0;
    // values: twice pairCount entries.
    virtual void OnLocalPreset(uint16_t v0, uint16_t v2, uint16_t pairCount, const uint16_t* values) = 0;
    virtual void OnReplication(uint16_t v0, uint16_t v2, uint16_t v4, uint16_t v6) = 0;
    // bytes: a copy of the data from 4 on, terminated by the decoding.
    virtual void OnElementBinding(uint16_t v0, uint16_t v2, const uint8_t* bytes) = 0;
    virtual void OnDisconnectAll() = 0;
    virtual void OnChangeToAll(uint16_t input) = 0;
    // Never called by the library.
    virtual void OnReservedEvent(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) = 0;

    virtual void OnWarningNoSocket() = 0;
    virtual void OnWarningBadCable() = 0;
    virtual void OnWarningBadCableCount() = 0;
    virtual void OnWarningObsolete() = 0;
    virtual void OnWarningSyncTimeout() = 0;

    virtual void OnErrorTimeout() = 0;
    virtual void OnErrorRequestFailed() = 0;
    virtual void OnErrorDeviceMismatch() = 0;
    virtual void OnErrorUnknownRequest() = 0;
    virtual void OnErrorBadPacket() = 0;
    virtual void OnErrorInvalidNamespace() = 0;
    virtual void OnErrorUnsupportedRequest() = 0;
    virtual void OnErrorResourceAllocated() = 0;
    virtual void OnErrorSyncTimeout() = 0;
    virtual void OnErrorSlaveTimeout() = 0;
    virtual void OnErrorBufferOverflow() = 0;
    virtual void OnErrorConfigurationError() = 0;
    virtual void OnErrorUnnamedElement() = 0;
    virtual void OnErrorNetworkTimeout() = 0;

    // Every status the decoding does not take apart.
    virtual void OnUnhandledEvent(uint8_t severity, uint16_t code) = 0;
};

}  // namespace ky
