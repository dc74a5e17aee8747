// Core publish service of the C interface: published information and
// diagnostics, resource-ID leases, publish-ID registrations. Each request
// runs on a short-lived session to the node behind the live gate; the
// caller's in/out values change only for the codes that carry them.
#include "ExportFrame.h"
#include "stack/session/corvane/KynetCorvaneSession.h"

#include <cstring>

using ky::CVDiscover;
using ky::ExportFrame;
using ky::KynetCorvaneSession;
using ky::LinkGate;
namespace rc = ky::rc;

namespace {

// Codes of the publish service that carry a value back.
constexpr uint32_t kInsufficientRIDLease = 0x0002000B;
// Returned with a verbosity to hand back; the interval is not passed on with it.
constexpr uint32_t kConflictingPublishVerbosity = 0x0002000E;
constexpr uint32_t kInsufficientPublishInterval = 0x0002000F;

// Runs work on a session to address and returns its code. The callers' lambdas capture locals by
// reference and the results are read as soon as this returns, so work must be finished by then.
template <typename Work>
uint32_t CoreRequest(uint32_t* zone, uint32_t address, Work&& work)
{
    return ExportFrame::Request(zone, LinkGate::Live,
                                [&](CVDiscover& d) { return d.NodeSessionRequest(address, work); });
}

// The codes after which Text updates the caller's length. After any other code *length keeps the
// value the caller gave.
bool SizeKnown(uint32_t code)
{
    return code == rc::Success || code == rc::BufferOverflow || code == rc::BufferUnderflow;
}

// A text into the caller's buffer; *length in: the room, out: the length
// received.
template <typename Request>
uint32_t Text(uint32_t* zone, uint32_t address, char* buffer, uint16_t* length, Request&& request)
{
    // A null buffer is accepted only together with a length of zero.
    if (length == nullptr || (*length > 0 && buffer == nullptr)) return rc::BadValue;
    uint32_t room = *length;
    const uint32_t r = CoreRequest(zone, address, [&](KynetCorvaneSession& s) { return request(s, room); });
    // The value is held to the room the caller gave, which also keeps the cast from cutting it.
    // With a room of 100, an answer of 40 stores 40 and an answer of 300 stores 100.
    if (SizeKnown(r)) *length = static_cast<uint16_t>(room < *length ? room : *length);
    return r;
}

} // namespace

KYNET_C_API uint32_t CVPublishInfo(uint32_t* zone, uint32_t address, uint16_t id, char* buffer, uint16_t* length)
{
    return Text(zone, address, buffer, length,
                [&](KynetCorvaneSession& s, uint32_t& room) { return s.TxPublishInfoRequest(id, buffer, room); });
}

KYNET_C_API uint32_t CVPublishDiagnostic(uint32_t* zone, uint32_t address, uint16_t id, uint8_t level, char* buffer,
                                         uint16_t* length)
{
    return Text(zone, address, buffer, length, [&](KynetCorvaneSession& s, uint32_t& room) {
        return s.TxPublishDiagnosticRequest(id, level, buffer, room);
    });
}

KYNET_C_API uint32_t CVGetResourceID(uint32_t* zone, uint32_t address, uint32_t* resourceID, uint16_t* lease,
                                     uint8_t option)
{
    if (resourceID == nullptr || lease == nullptr) return rc::BadValue;
    uint32_t id = 0;
    // The request works on a copy that starts as the lease asked for, so a failed call cannot
    // leave a half-changed value with the caller.
    uint16_t granted = *lease;
    const uint32_t r = CoreRequest(zone, address,
                                   [&](KynetCorvaneSession& s) { return s.TxGetResourceIDRequest(id, granted, option); });
    if (r == rc::Success) *resourceID = id;
    // An insufficient lease hands back the lease but no ID. If 10 was asked and the request sets
    // 30 with that code, *lease becomes 30 and *resourceID stays as it was.
    if (r == rc::Success || r == kInsufficientRIDLease) *lease = granted;
    return r;
}

KYNET_C_API uint32_t CVRefreshResourceID(uint32_t* zone, uint32_t address, uint32_t resourceID, uint16_t* lease)
{
    if (lease == nullptr) return rc::BadValue;
    uint16_t granted = *lease;
    const uint32_t r = CoreRequest(
        zone, address, [&](KynetCorvaneSession& s) { return s.TxRefreshResourceIDRequest(resourceID, granted); });
    // The same rule as in CVGetResourceID; the ID is only an input here, so the lease is all that
    // can change.
    if (r == rc::Success || r == kInsufficientRIDLease) *lease = granted;
    return r;
}

KYNET_C_API uint32_t CVReleaseResourceID(uint32_t* zone, uint32_t address, uint32_t resourceID)
{
    return CoreRequest(zone, address,
                       [&](KynetCorvaneSession& s) { return s.TxReleaseResourceIDRequest(resourceID); });
}

KYNET_C_API uint32_t CVRegisterPublishID(uint32_t* zone, uint32_t address, uint32_t publishID, uint16_t value,
                                         uint8_t* verbosity, uint32_t* interval)
{
    if (verbosity == nullptr || interval == nullptr) return rc::BadValue;
    // Both values go in as the caller's wishes and may be changed by the request. They stay in
    // locals until the code tells which of them may be passed on.
    uint8_t level = *verbosity;
    uint32_t every = *interval;
    const uint32_t r = CoreRequest(zone, address, [&](KynetCorvaneSession& s) {
        return s.TxRegisterPublishIDRequest(publishID, value, level, every);
    });
    // Success passes on both values, a conflict code only its own. After a verbosity conflict
    // *interval is unchanged even if the request altered its copy, and the reverse holds for an
    // interval that is too short.
    if (r == rc::Success || r == kConflictingPublishVerbosity) *verbosity = level;
    if (r == rc::Success || r == kInsufficientPublishInterval) *interval = every;
    return r;
}

KYNET_C_API uint32_t CVUnRegisterPublishID(uint32_t* zone, uint32_t address, uint32_t publishID, uint16_t value)
{
    return CoreRequest(zone, address,
                       [&](KynetCorvaneSession& s) { return s.TxUnRegisterPublishIDRequest(publishID, value); });
}

KYNET_C_API uint32_t SendPublishDiagnostic(uint32_t* zone, uint32_t address, uint16_t id, uint8_t level,
                                           const char* text, uint16_t length)
{
    // A null text is valid with length zero; the length is then taken as zero without reading the
    // text.
    if (length > 0 && text == nullptr) return rc::BadValue;
    // The text ends at its terminator when that comes before the length.
    const auto sent = static_cast<uint16_t>(length > 0 ? strnlen(text, length) : 0);
    // The work returns Success whatever became of the event, so another code can only come from
    // the steps before it, such as the gate or opening the session.
    return CoreRequest(zone, address, [&](KynetCorvaneSession& s) {
        // Sent to the node, from the library's address; not awaited.
        s.TxPublishDiagnosticEvent(address, 0, id, level, text, sent);
        return rc::Success;
    });
}
