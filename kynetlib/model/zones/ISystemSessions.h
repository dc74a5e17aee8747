#pragma once
// The requests through which the model reaches a live system. Each call
// builds one short-lived session to its destination, sends one request (or
// one sequence), waits for the answer on the caller's thread and returns the
// session's return code. A time-out of 0 keeps the session's default (7000 ms).
// Every wait is bounded by its time-out: a silent system yields 0xFF028002.
//
// The registry holds the implementation in use (StackSystemSessions unless a
// test installs another). Called with the registry lock held (see
// ZoneRegistry.h), never on a receive thread.
#include "stack/session/query/CVNodeRecord.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ky {

struct DeviceIdentity {
    uint8_t deviceClass = 0;
    uint8_t family = 0;
    uint8_t letter = 0;
    uint8_t qualifier = 0;
    uint8_t version[3] = {};
    char name[24] = {};
};

struct MatrixInfo {
    uint16_t sources = 0;
    uint16_t destinations = 0;
    uint32_t owner = 0;
    char name[24] = {};
};

class ISystemSessions {
public:
    virtual ~ISystemSessions() = default;

    // Device query to all devices (0x80FFFFFF, reply time-out 300 ms) for the
    // product type or class; every answering device is recorded.
    virtual uint32_t QueryAllDevices(uint32_t productType, std::map<uint32_t, CVNodeRecord>& devices) = 0;
    // Heartbeat of one enclosure: the VM numbers it reports (at most 73).
    virtual uint32_t Heartbeat(uint32_t enclosure, std::vector<uint16_t>& vms) = 0;
    virtual uint32_t DeviceInfo(uint32_t address, uint32_t timeoutMs, DeviceIdentity& identity) = 0;
    virtual uint32_t Ping(uint32_t address) = 0;
    // To the VM's group address.
    virtual uint32_t GetMatrixInfo(uint16_t vm, uint32_t timeoutMs, MatrixInfo& info) = 0;
    // To the VM's group address; count: in the room of `presets`, out written.
    virtual uint32_t GetAvailablePresets(uint16_t vm, uint32_t timeoutMs, uint16_t* presets, uint16_t& count) = 0;
    // count: in the room of `pairs` in pairs, out written.
    virtual uint32_t GetLocalPreset(uint32_t address, uint32_t timeoutMs, uint16_t vm, uint16_t preset,
                                    uint16_t& count, uint16_t* pairs) = 0;
    virtual uint32_t GetGlobalPreset(uint32_t address, uint8_t direction, uint16_t vm, uint16_t preset,
                                     uint16_t& count, uint16_t* entries) = 0;
    // The text is always terminated inside `size` bytes.
    virtual uint32_t GetNamespaceElement(uint32_t address, uint32_t timeoutMs, uint8_t kind, uint16_t vm,
                                         uint16_t element, char* text, uint16_t size) = 0;
    virtual uint32_t SetNamespaceElement(uint32_t address, uint8_t kind, uint16_t vm, uint16_t element,
                                         const char* text) = 0;
    virtual uint32_t ClearAllNamespace(uint32_t address) = 0;
    // Slot kind, at most 64 ids.
    virtual uint32_t GetSlotIDs(uint32_t address, uint32_t timeoutMs, uint8_t kind, std::vector<uint16_t>& ids) = 0;
    virtual uint32_t TrivantNodeState(uint32_t address, uint8_t a, uint8_t stage, uint16_t node, uint16_t d,
                                      uint16_t* list, uint16_t& count) = 0;
    virtual uint32_t TrivantMetrics(uint32_t address, uint8_t a, uint16_t metrics[5]) = 0;
    virtual uint32_t GetSignalProcessingParameter(uint32_t address, uint8_t direction, uint16_t aspi,
                                                  uint16_t sigProcID, uint16_t paramID, uint8_t width,
                                                  uint8_t count, uint8_t* value) = 0;
    virtual uint32_t SetSignalProcessingParameter(uint32_t address, uint8_t direction, uint16_t aspi,
                                                  uint16_t sigProcID, uint16_t paramID, uint8_t width,
                                                  uint8_t count, const uint8_t* value) = 0;
    virtual uint32_t CacheOperation(uint32_t address, uint8_t operation, uint16_t argument) = 0;
    virtual uint32_t DefineGlobalPreset(uint16_t preset) = 0;
    // Status dump of a VM (to 0x80000000 | vm) from a start index: at most 31
    // entries into `entries`, their number into `count`.
    virtual uint32_t GetSystemAttribute(uint16_t vm, uint16_t start, uint16_t* entries, uint8_t& count) = 0;
};

} // namespace ky
