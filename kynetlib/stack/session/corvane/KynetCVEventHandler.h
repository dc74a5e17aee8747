/*
 * Gives each callback of the event interface an empty body, so that a handler class needs code
 * just for the events it cares about. There is no state here and no order among the calls; an
 * event that a subclass leaves alone ends in its empty body. The parameters are unnamed because
 * nothing reads them.
 */
#pragma once
// The empty default of IKynetCVEventHandler: every event is ignored. Handlers
// derive from it and override the events they want.
#include "IKynetCVEventHandler.h"

namespace ky {

// A subclass should mark its own versions `override` too: with a parameter type that differs, the
// function would otherwise compile as a new one and the empty body here would go on being called.
class KynetCVEventHandler : public IKynetCVEventHandler {
public:
    // KynetCorvaneSession has its handler called with the session lock held, so an override should
    // return soon: another thread that delivers a message or calls SetEventHandler waits until it
    // does.
    void OnAcknowledge() override {}
    void OnVMHeartbeat(uint8_t, const uint16_t*, const uint8_t*, bool) override {}
    void OnMasterStatus(uint16_t, uint16_t) override {}
    void OnSlaveStatus(uint32_t, uint16_t, uint16_t) override {}
    // Six 16-bit values stand in a row, so the compiler cannot notice an override that takes them
    // in the wrong order.
    void OnMatrixInfo(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint8_t, uint32_t, const uint8_t*) override {}
    void OnMasterInputStatus(uint16_t, const uint16_t*, uint16_t) override {}
    void OnSlaveInputStatus(uint32_t, uint16_t, const uint16_t*, uint16_t) override {}
    void OnSlots(uint8_t, uint8_t, const uint16_t*, uint8_t) override {}
    void OnKeyMapping(uint8_t, uint16_t, uint16_t) override {}
    void OnLinkTable(uint8_t, uint16_t, const uint16_t*, uint16_t) override {}
    void OnTrivantNodeState(uint8_t, uint8_t, uint16_t, uint16_t, const uint16_t*, uint16_t) override {}
    void OnTrivantMetrics(uint8_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) override {}
    void OnNamespaceElement(uint8_t, uint16_t, uint16_t, const char*) override {}
    void OnGainStatus(uint16_t, uint8_t, int16_t) override {}
    void OnVMInputOutput(uint8_t, uint16_t, uint16_t, uint16_t, const uint16_t*) override {}
    void OnSPSettings(uint8_t, uint16_t, uint16_t, uint8_t, uint8_t, uint32_t) override {}
    void OnAvailablePresets(uint8_t, uint16_t, const uint16_t*) override {}
    void OnLocalPreset(uint16_t, uint16_t, uint16_t, const uint16_t*) override {}
    void OnReplication(uint16_t, uint16_t, uint16_t, uint16_t) override {}
    void OnElementBinding(uint16_t, uint16_t, const uint8_t*) override {}
    void OnDisconnectAll() override {}
    void OnChangeToAll(uint16_t) override {}
    void OnReservedEvent(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void OnWarningNoSocket() override {}
    void OnWarningBadCable() override {}
    void OnWarningBadCableCount() override {}
    void OnWarningObsolete() override {}
    void OnWarningSyncTimeout() override {}
    void OnErrorTimeout() override {}
    void OnErrorRequestFailed() override {}
    void OnErrorDeviceMismatch() override {}
    void OnErrorUnknownRequest() override {}
    void OnErrorBadPacket() override {}
    void OnErrorInvalidNamespace() override {}
    void OnErrorUnsupportedRequest() override {}
    void OnErrorResourceAllocated() override {}
    void OnErrorSyncTimeout() override {}
    void OnErrorSlaveTimeout() override {}
    void OnErrorBufferOverflow() override {}
    void OnErrorConfigurationError() override {}
    void OnErrorUnnamedElement() override {}
    void OnErrorNetworkTimeout() override {}
    void OnUnhandledEvent(uint8_t, uint16_t) override {}
};

}  // namespace ky
