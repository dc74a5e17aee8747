/*
 * Carries out system requests by opening a session to a node, a VM's group address or all devices,
 * sending one request and copying the reply to the caller. The session is a local, so it ends when
 * the call returns and nothing passes from one request to the next. Several replies land in local
 * buffers first, where counts are capped and names terminated before the caller sees them; other
 * requests hand the caller's buffers straight to the session.
 */
#include "StackSystemSessions.h"

#include "stack/diag/ResultCode.h"
#include "stack/session/corvane/KynetCorvaneSession.h"
#include "stack/session/corvane/KynetDevelopmentSession.h"
#include "stack/session/query/CVQueryHandler.h"
#include "stack/session/query/DeviceKinds.h"

#include <algorithm>
#include <cstring>

namespace ky {
namespace {
constexpr uint32_t kAllDevices = 0x80FFFFFF;
constexpr uint32_t kQueryReplyTimeout = 300;
constexpr uint32_t kVmGroup = 0x80000000;
constexpr uint8_t kStatusPage = 31;

// The VM number fills the low 16 bits under the group bit: VM 5 becomes 0x80000005.
uint32_t VmAddress(uint16_t vm) { return kVmGroup | vm; }

void Timeout(KynetSession& session, uint32_t timeoutMs)
{
    // Zero means the caller has no wish, and the session keeps its own reply timeout.
    if (timeoutMs != 0) session.SetReplyTimeout(timeoutMs);
}
} // namespace

uint32_t StackSystemSessions::QueryAllDevices(uint32_t productType, std::map<uint32_t, CVNodeRecord>& devices)
{
    KynetCorvaneSession session(kAllDevices);
    session.SetReplyTimeout(kQueryReplyTimeout);
    CVQueryHandler handler;
    // How long to listen depends on the product type asked for, while the reply timeout set above
    // is fixed.
    const uint32_t result = session.TxQueryRequest(handler, QueryListeningTime(productType));
    // The map is replaced whatever the result, so devices gathered before a failure still reach
    // the caller and earlier entries are lost.
    devices = handler.GetDevices();
    return result;
}

uint32_t StackSystemSessions::Heartbeat(uint32_t enclosure, std::vector<uint16_t>& vms)
{
    KynetCorvaneSession session(enclosure);
    uint16_t ids[73] = {};
    uint8_t states[73] = {};
    // Carries the room in the arrays into the request and the number of entries out of it.
    uint8_t count = 73;
    const uint32_t result = session.TxHeartbeatRequest(count, ids, states);
    // The cap keeps the copy inside ids even if a larger count comes back. On failure vms keeps
    // its old contents; the states are not passed on.
    if (result == rc::Success) vms.assign(ids, ids + (count <= 73 ? count : 73));
    return result;
}

uint32_t StackSystemSessions::DeviceInfo(uint32_t address, uint32_t timeoutMs, DeviceIdentity& identity)
{
    KynetSession session(address);
    Timeout(session, timeoutMs);
    uint8_t first[3] = {};
    uint8_t second[3] = {};
    uint32_t value = 0;
    char name[24] = {};
    const uint32_t result = session.TxDeviceInfoRequest(first, value, second, name, sizeof name);
    // A failed request leaves the caller's identity as it was.
    if (result != rc::Success) return result;
    // Device class, family (format) byte and model letter lead the reply;
    // the three version numbers follow the address.
    identity.deviceClass = first[0];
    identity.family = first[1];
    identity.letter = first[2];
    std::memcpy(identity.version, second, 3);
    std::memcpy(identity.name, name, sizeof name);
    // A name that fills the whole field arrives without a terminator; giving up its last byte
    // keeps it a valid C string.
    identity.name[sizeof identity.name - 1] = 0;
    return result;
}

uint32_t StackSystemSessions::Ping(uint32_t address)
{
    KynetCorvaneSession session(address);
    return session.TxPingRequest();
}

uint32_t StackSystemSessions::GetMatrixInfo(uint16_t vm, uint32_t timeoutMs, MatrixInfo& info)
{
    KynetCorvaneSession session(VmAddress(vm));
    Timeout(session, timeoutMs);
    uint16_t values[5] = {};
    uint8_t flags = 0;
    uint32_t owner = 0;
    // Sized from the destination, so the copy below fits exactly even if the field's length
    // changes.
    char name[sizeof info.name] = {};
    const uint32_t result = session.TxGetMatrixInfoRequest(vm, values, flags, owner, name, sizeof name);
    if (result != rc::Success) return result;
    // The reply leads with the VM number; its sizes follow, the owner node
    // rides in the 32-bit field.
    info.sources = values[0];
    info.destinations = values[1];
    info.owner = owner;
    std::memcpy(info.name, name, sizeof name);
    info.name[sizeof info.name - 1] = 0;
    return result;
}

uint32_t StackSystemSessions::GetAvailablePresets(uint16_t vm, uint32_t timeoutMs, uint16_t* presets,
                                                  uint16_t& count)
{
    KynetCorvaneSession session(VmAddress(vm));
    Timeout(session, timeoutMs);
    return session.TxGetAvailablePresetsRequest(static_cast<uint8_t>(vm), count, presets);
}

uint32_t StackSystemSessions::GetLocalPreset(uint32_t address, uint32_t timeoutMs, uint16_t vm, uint16_t preset,
                                             uint16_t& count, uint16_t* pairs)
{
    // Sent to the given address rather than to the VM's group; the VM travels as an argument of
    // the request.
    KynetCorvaneSession session(address);
    Timeout(session, timeoutMs);
    return session.TxGetLocalPresetRequest(vm, preset, count, pairs);
}

uint32_t StackSystemSessions::GetGlobalPreset(uint32_t address, uint8_t direction, uint16_t vm, uint16_t preset,
                                              uint16_t& count, uint16_t* entries)
{
    // There is no timeout argument here, so the session's own reply timeout applies.
    KynetCorvaneSession session(address);
    return session.TxGetGlobalPresetRequest(direction, vm, preset, count, entries);
}

uint32_t StackSystemSessions::GetNamespaceElement(uint32_t address, uint32_t timeoutMs, uint8_t kind, uint16_t vm,
                                                  uint16_t element, char* text, uint16_t size)
{
    // Must come before the writes below: with size 0, text[0] would lie outside the buffer and
    // text[size - 1] would fall in front of it.
    if (text == nullptr || size == 0) return rc::BadValue;
    // Emptied first, so that a request that fails without writing leaves an empty text and not the
    // caller's old one.
    text[0] = 0;
    KynetCorvaneSession session(address);
    Timeout(session, timeoutMs);
    const uint32_t result = session.TxGetNamespaceElementRequest(kind, vm, element, text, size);
    // The session stops filling at the buffer's end; keep the text terminated either way.
    text[size - 1] = 0;
    return result;
}

uint32_t StackSystemSessions::SetNamespaceElement(uint32_t address, uint8_t kind, uint16_t vm, uint16_t element,
                                                  const char* text)
{
    if (text == nullptr) return rc::BadValue;
    KynetCorvaneSession session(address);
    return session.TxSetNamespaceElementRequest(kind, vm, element, text);
}

uint32_t StackSystemSessions::ClearAllNamespace(uint32_t address)
{
    KynetCorvaneSession session(address);
    return session.TxClearAllNamespaceRequest();
}

uint32_t StackSystemSessions::CacheOperation(uint32_t address, uint8_t operation, uint16_t argument)
{
    KynetCorvaneSession session(address);
    return session.TxCacheOperationRequest(operation, argument);
}

uint32_t StackSystemSessions::DefineGlobalPreset(uint16_t preset)
{
    KynetCorvaneSession session(kAllDevices);  // a global preset spans the whole system
    return session.TxDefineGlobalPresetRequest(preset);
}

uint32_t StackSystemSessions::GetSystemAttribute(uint16_t vm, uint16_t start, uint16_t* entries, uint8_t& count)
{
    // Cleared before the first return, so each failing path reports no entries.
    count = 0;
    if (entries == nullptr) return rc::BadValue;
    KynetCorvaneSession session(VmAddress(vm));
    // The session writes into this local page, and entries is touched only on success. The
    // caller's array needs room for kStatusPage entries.
    uint16_t page[kStatusPage] = {};
    uint8_t n = kStatusPage;
    const uint32_t result = session.TxGetSystemAttributeRequest(start, page, n);
    if (result != rc::Success) return result;
    count = n <= kStatusPage ? n : kStatusPage;
    // memcpy counts bytes: a full page of 31 entries is 62 bytes.
    std::memcpy(entries, page, count * sizeof page[0]);
    return result;
}

uint32_t StackSystemSessions::GetSlotIDs(uint32_t address, uint32_t timeoutMs, uint8_t kind,
                                         std::vector<uint16_t>& ids)
{
    KynetCorvaneSession session(address);
    Timeout(session, timeoutMs);
    uint16_t raw[64] = {};
    uint8_t count = 64;
    const uint32_t result = session.TxGetSlotIDsRequest(kind, 0, raw, count);
    // Only a successful reply replaces ids; after a failure the caller still holds the earlier
    // list.
    if (result == rc::Success) {
        // Board IDs are 16-bit ("C4A0"); they are handed on whole.
        ids.assign(raw, raw + std::min<uint8_t>(count, 64));
    }
    return result;
}

uint32_t StackSystemSessions::TrivantNodeState(uint32_t address, uint8_t a, uint8_t stage, uint16_t node, uint16_t d,
                                               uint16_t* list, uint16_t& count)
{
    KynetCorvaneSession session(address);
    // The list and its count go to the session as they are, without a local copy or a cap here.
    return session.TxTrivantNodeStateRequest(a, stage, node, d, list, count);
}

uint32_t StackSystemSessions::TrivantMetrics(uint32_t address, uint8_t a, uint16_t metrics[5])
{
    KynetCorvaneSession session(address);
    // The array parameter is really a pointer, so the compiler does not check its length: the
    // caller must supply five elements, each filled by reference.
    return session.TxTrivantMetricsRequest(a, metrics[0], metrics[1], metrics[2], metrics[3], metrics[4]);
}

uint32_t StackSystemSessions::GetSignalProcessingParameter(uint32_t address, uint8_t direction, uint16_t aspi,
                                                           uint16_t sigProcID, uint16_t paramID, uint8_t width,
                                                           uint8_t count, uint8_t* value)
{
    // Signal processing parameters, read or written, go through a KynetDevelopmentSession, unlike
    // the other requests here.
    KynetDevelopmentSession session(address);
    return session.TxGetSignalProcessingParameterRequest(direction, aspi, sigProcID, paramID, width, count, value);
}

uint32_t StackSystemSessions::SetSignalProcessingParameter(uint32_t address, uint8_t direction, uint16_t aspi,
                                                           uint16_t sigProcID, uint16_t paramID, uint8_t width,
                                                           uint8_t count, const uint8_t* value)
{
    KynetDevelopmentSession session(address);
    return session.TxSetSignalProcessingParameterRequest(direction, aspi, sigProcID, paramID, width, count, value);
}

} // namespace ky
