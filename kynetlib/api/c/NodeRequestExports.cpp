// Requests of the C interface to single nodes: signal-processing parameters,
// the fabric's node states and metrics, route stages and slot IDs. Each runs
// the common frame with the no-command-language gate.
#include "ClientLists.h"
#include "ExportFrame.h"
#include "stack/session/corvane/KynetCorvaneSession.h"

#include <cstring>
#include <vector>

using ky::ClientLists;
using ky::CVDiscover;
using ky::ExportFrame;
using ky::LinkGate;
namespace rc = ky::rc;

namespace {

// Together the two limits allow at most 7 x 31 = 217 bytes for one parameter value.
constexpr uint8_t kMaxWidth = 7;
constexpr uint8_t kMaxCount = 31;

// Keeps the gate in one place, so changing it here changes it for every request in this file.
template <typename Work>
uint32_t NodeRequest(const uint32_t* zone, Work&& work)
{
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, std::forward<Work>(work));
}

// Only upper limits are checked: width 7 with count 31 passes, width 8 or count 32 does not, and a
// zero in either passes.
bool BadShape(uint8_t width, uint8_t count) { return width > kMaxWidth || count > kMaxCount; }

} // namespace

KYNET_C_API uint32_t CVSetSignalProcessingParameterRequest(uint32_t* zone, uint32_t address, uint8_t direction,
                                                           uint16_t aspi, uint16_t sigProcID, uint16_t paramID,
                                                           uint8_t width, uint8_t count, const uint8_t* value)
{
    // Checked ahead of the frame, so a bad shape returns without the discovery object being
    // called.
    if (BadShape(width, count)) return rc::BadValue;
    return NodeRequest(zone, [&](CVDiscover& d) {
        return d.SetSignalProcessingParameterRequest(address, direction, aspi, sigProcID, paramID, width, count,
                                                     value);
    });
}

KYNET_C_API uint32_t CVGetSignalProcessingParameterRequest(uint32_t* zone, uint32_t address, uint8_t direction,
                                                           uint16_t aspi, uint16_t sigProcID, uint16_t paramID,
                                                           uint8_t width, uint8_t count, uint8_t* value)
{
    if (BadShape(width, count)) return rc::BadValue;
    // The discovery object reads into its own buffer and copies exactly
    // width x count bytes to value on success only.
    return NodeRequest(zone, [&](CVDiscover& d) {
        // The caller's buffer must hold the whole product: width 4 and count 3 need 12 bytes. No
        // size is passed along that could be checked.
        return d.GetSignalProcessingParameterRequest(address, direction, aspi, sigProcID, paramID, width, count,
                                                     value);
    });
}

// The bytes go on the line in the order of the arguments: a, stage, node, d.
KYNET_C_API uint32_t CVTrivantNodeStateRequest(uint32_t* zone, uint32_t address, uint8_t a, uint8_t stage,
                                               uint16_t node, uint16_t d, uint16_t* outputValues, uint16_t* count)
{
    if (count == nullptr || (*count > 0 && outputValues == nullptr)) return rc::BadValue;
    return NodeRequest(zone, [&](CVDiscover& discover) {
        // Works on a copy so that a failed request leaves the caller's *count as it was.
        uint16_t n = *count;
        // n goes in as the room of outputValues and comes back as the number of values filled in.
        const uint32_t r = discover.TrivantNodeStateRequest(address, a, stage, node, d, outputValues, n);
        // The session fills at most the room and says when more came.
        if (r == rc::Success || r == rc::PacketOverflow) *count = n;
        // Too many values is reported to the client as BufferOverflow. The values that fitted are
        // already in outputValues and *count says how many, so this code does not mean that the
        // output is empty.
        return r == rc::PacketOverflow ? rc::BufferOverflow : r;
    });
}

KYNET_C_API uint32_t CVTrivantMetricsRequest(uint32_t* zone, uint32_t address, uint8_t a, CVTrivantMetrics* metrics)
{
    if (metrics == nullptr) return rc::BadValue;
    return NodeRequest(zone, [&](CVDiscover& d) {
        // TrivantMetricsRequest writes into this local array, so the caller's struct is never left
        // half filled.
        uint16_t values[5] = {};
        const uint32_t r = d.TrivantMetricsRequest(address, a, values);
        // The values are matched to the fields by position. Reordering the fields of
        // CVTrivantMetrics would put them in the wrong places without a compile error.
        if (r == rc::Success) *metrics = CVTrivantMetrics{values[0], values[1], values[2], values[3], values[4]};
        return r;
    });
}

KYNET_C_API uint32_t CVRouteIdentityRequest(uint32_t* zone, uint32_t address)
{
    return NodeRequest(zone, [&](CVDiscover& d) {
        // Needs no captures, since the request carries nothing besides the node's address.
        return d.NodeSessionRequest(address, [](ky::KynetCorvaneSession& s) { return s.TxRouteIdentityRequest(); });
    });
}

KYNET_C_API uint32_t CVClearRoutesRequest(uint32_t* zone, uint32_t address)
{
    return NodeRequest(zone, [&](CVDiscover& d) {
        return d.NodeSessionRequest(address, [](ky::KynetCorvaneSession& s) { return s.TxClearRoutesRequest(); });
    });
}

KYNET_C_API uint32_t CVRouteInputStageRequest(uint32_t* zone, uint32_t address, uint16_t value1, uint16_t value2,
                                              uint16_t value3)
{
    return NodeRequest(zone, [&](CVDiscover& d) {
        // Captures the three values by reference, so the lambda has to run before this function
        // returns and must not be kept for later.
        return d.NodeSessionRequest(address, [&](ky::KynetCorvaneSession& s) {
            // The values pass through in argument order without a range check at this level. The
            // center and output stage calls below do the same.
            return s.TxRouteInputStageRequest(value1, value2, value3);
        });
    });
}

KYNET_C_API uint32_t CVRouteCenterStageRequest(uint32_t* zone, uint32_t address, uint16_t value1, uint16_t value2,
                                               uint16_t value3)
{
    return NodeRequest(zone, [&](CVDiscover& d) {
        return d.NodeSessionRequest(address, [&](ky::KynetCorvaneSession& s) {
            return s.TxRouteCenterStageRequest(value1, value2, value3);
        });
    });
}

KYNET_C_API uint32_t CVRouteOutputStageRequest(uint32_t* zone, uint32_t address, uint16_t value1, uint16_t value2,
                                               uint16_t value3)
{
    return NodeRequest(zone, [&](CVDiscover& d) {
        return d.NodeSessionRequest(address, [&](ky::KynetCorvaneSession& s) {
            return s.TxRouteOutputStageRequest(value1, value2, value3);
        });
    });
}

KYNET_C_API uint32_t CVGetSlotIDs(uint32_t* zone, uint32_t address, uint8_t slotKind, uint16_t* ids, uint8_t* count)
{
    // Kinds 0, 1 and 2 are accepted; anything higher is turned away before the frame runs.
    if (slotKind > 2) return rc::BadValue;
    if (count == nullptr || (*count > 0 && ids == nullptr)) return rc::BadValue;
    return NodeRequest(zone, [&](CVDiscover& d) -> uint32_t {
        // A configuration file knows I/O slots only; these requests need the node.
        if (d.Builder() != nullptr) return rc::UnsupportedOnCommLink;
        std::vector<uint16_t> received;
        const uint32_t r = d.GetSlotIDs(address, slotKind, received);
        // Neither ids nor *count has been touched at this point, so a failed request leaves both
        // as the caller set them.
        if (r != rc::Success) return r;
        // *count is still the room here, so the copy must precede the update below.
        const uint32_t code = ClientLists::CopyIntoRoom(ids, *count, received);
        // With room 8 and 5 IDs received, *count becomes 5. If the IDs fill the room exactly or
        // exceed it, *count keeps the room and the code tells the two cases apart. The size is
        // below a uint8_t room here, so the cast cannot cut it.
        if (code == rc::BufferUnderflow) *count = static_cast<uint8_t>(received.size());
        return code;
    });
}
