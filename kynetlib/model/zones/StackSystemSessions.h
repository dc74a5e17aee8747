/*
 * Declares the stack-backed way to query and change nodes and virtual matrices, where results come
 * back as codes and data through the caller's arguments. The class has no fields of its own, so a
 * call depends on its arguments and the link beneath, not on earlier calls. Where a method takes
 * timeoutMs, 0 keeps the session's own reply timeout.
 */
#pragma once
// The requests of ISystemSessions over the protocol stack's sessions: each
// builds one short-lived session to its destination and forwards the request.
#include "ISystemSessions.h"

namespace ky {

class StackSystemSessions : public ISystemSessions {
public:
    // Replaces the map even when the result is a failure.
    uint32_t QueryAllDevices(uint32_t productType, std::map<uint32_t, CVNodeRecord>& devices) override;
    // Yields at most 73 VM numbers, and leaves vms alone on failure.
    uint32_t Heartbeat(uint32_t enclosure, std::vector<uint16_t>& vms) override;
    uint32_t DeviceInfo(uint32_t address, uint32_t timeoutMs, DeviceIdentity& identity) override;
    uint32_t Ping(uint32_t address) override;
    // Fills info on success only, with its name terminated.
    uint32_t GetMatrixInfo(uint16_t vm, uint32_t timeoutMs, MatrixInfo& info) override;
    uint32_t GetAvailablePresets(uint16_t vm, uint32_t timeoutMs, uint16_t* presets, uint16_t& count) override;
    uint32_t GetLocalPreset(uint32_t address, uint32_t timeoutMs, uint16_t vm, uint16_t preset, uint16_t& count,
                            uint16_t* pairs) override;
    uint32_t GetGlobalPreset(uint32_t address, uint8_t direction, uint16_t vm, uint16_t preset, uint16_t& count,
                             uint16_t* entries) override;
    // Refuses a null text or a size of 0 with BadValue; otherwise the text is terminated whatever
    // the result, so at most size - 1 characters fit.
    uint32_t GetNamespaceElement(uint32_t address, uint32_t timeoutMs, uint8_t kind, uint16_t vm, uint16_t element,
                                 char* text, uint16_t size) override;
    uint32_t SetNamespaceElement(uint32_t address, uint8_t kind, uint16_t vm, uint16_t element,
                                 const char* text) override;
    uint32_t ClearAllNamespace(uint32_t address) override;
    uint32_t GetSlotIDs(uint32_t address, uint32_t timeoutMs, uint8_t kind, std::vector<uint16_t>& ids) override;
    uint32_t TrivantNodeState(uint32_t address, uint8_t a, uint8_t stage, uint16_t node, uint16_t d, uint16_t* list,
                              uint16_t& count) override;
    // Expects room for five values; the 5 in the declaration is not enforced.
    uint32_t TrivantMetrics(uint32_t address, uint8_t a, uint16_t metrics[5]) override;
    uint32_t GetSignalProcessingParameter(uint32_t address, uint8_t direction, uint16_t aspi, uint16_t sigProcID,
                                          uint16_t paramID, uint8_t width, uint8_t count, uint8_t* value) override;
    uint32_t SetSignalProcessingParameter(uint32_t address, uint8_t direction, uint16_t aspi, uint16_t sigProcID,
                                          uint16_t paramID, uint8_t width, uint8_t count,
                                          const uint8_t* value) override;
    uint32_t CacheOperation(uint32_t address, uint8_t operation, uint16_t argument) override;
    uint32_t DefineGlobalPreset(uint16_t preset) override;
    // The incoming count is ignored and set anew. The entries array must hold 31 values, and a
    // null one gives BadValue.
    uint32_t GetSystemAttribute(uint16_t vm, uint16_t start, uint16_t* entries, uint8_t& count) override;
};

} // namespace ky
