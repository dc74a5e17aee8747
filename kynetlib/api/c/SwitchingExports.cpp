// Virtual-matrix commands and requests of the C interface (switches,
// disconnects, presets, gain, equaliser, tone, balance, output status) and
// the node configuration commands. Each runs the common frame; a matrix is
// addressed as its number OR 0x80000000 on a session of its own.
#include "ExportFrame.h"
#include "ListWrites.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/session/corvane/KynetCorvaneSession.h"

#include <algorithm>
#include <cstring>
#include <exception>

using ky::CVDiscover;
using ky::ExportFrame;
using ky::KynetCorvaneSession;
using ky::LinkGate;
namespace rc = ky::rc;

namespace {

// Marks a session address as a matrix: matrix 5 becomes 0x80000005.
constexpr uint32_t kMatrixGroup = 0x80000000u;
// Used for the global preset. MatrixRequest cannot form this address, since its 16-bit number
// reaches 0x8000FFFF at most.
constexpr uint32_t kAllMatrices = 0x80FFFFFFu;
// Stored by CVRequestDumpGain for a channel whose request failed without a time-out, so that the
// entry does not keep an old value.
constexpr uint16_t kGainPlaceholder = 0x8003;
// Entries DumpStatus asks for at a time. An answer with fewer is taken as the end of the outputs.
constexpr uint8_t kStatusChunk = 31;
// The longest disconnect, local-presets or gain list: the receiving side of
// the protocol takes at most 32 entries (a command-language link carries no
// more), although the packet would hold 34 (33 channels of a gain).
constexpr uint16_t kMaxList = 32;

// Handed to TxGainRequest unchanged as the mode byte, so the numbers matter and must not be
// reordered.
enum GainMode : uint8_t { kSet = 0, kAdjust = 1, kIncrement = 2, kDecrement = 3, kMute = 4, kUnmute = 5 };

// One piece of work on a session to the matrix, behind the live gate.
template <typename Work>
uint32_t MatrixRequest(const uint32_t* zone, uint16_t vm, Work&& work)
{
    // The caller's arrays and locals are used by reference inside work, so they must stay valid
    // until this call returns.
    return ExportFrame::Request(zone, LinkGate::Live, [&](CVDiscover& d) {
        return d.NodeSessionRequest(kMatrixGroup | vm, work);
    });
}

// A list argument: a count above zero needs the array.
bool Missing(const void* array, uint32_t count) { return count > 0 && array == nullptr; }

// A list request behind the live gate. A list longer than the receiving
// side takes is refused whole, before anything is sent, with the same code
// on every link kind.
template <typename Work>
uint32_t ListRequest(uint32_t* zone, uint16_t vm, uint16_t count, Work&& work)
{
    // The length is tested inside the work, so PacketOverflow appears only once the session is
    // reached; an earlier failure keeps its own code. A count of 32 goes on to work, 33 does not.
    return MatrixRequest(zone, vm, [&](KynetCorvaneSession& s) {
        return count > kMaxList ? rc::PacketOverflow : work(s);
    });
}

// Common body of the six gain exports, which differ only in mode and value. The count is a byte,
// but ListRequest holds it to kMaxList.
uint32_t Gain(uint32_t* zone, uint16_t vm, const uint16_t* channels, uint8_t count, uint8_t mode,
              uint8_t channelType, uint16_t value)
{
    if (Missing(channels, count)) return rc::BadValue;
    return ListRequest(zone, vm, count, [&](KynetCorvaneSession& s) {
        // The C interface takes the gain as unsigned, the session as signed: 0xFFF6 is passed on
        // as -10.
        return s.TxGainRequest(channels, count, mode, channelType, static_cast<int16_t>(value));
    });
}

// Session kinds for which DumpStatus skips the chunked request and goes straight to the range
// request.
bool CommandLanguage(uint32_t kind) { return kind == 3 || kind == 5; }

} // namespace

KYNET_C_API uint32_t CVExecuteSwitch(uint32_t* zone, uint16_t vm, uint16_t source, uint16_t destination)
{
    // The single destination is passed as a list of one. It is a by-value parameter, so its
    // address stays valid for the whole call.
    return MatrixRequest(zone, vm,
                         [&](KynetCorvaneSession& s) { return s.TxExecuteSwitchRequest(source, &destination, 1); });
}

KYNET_C_API uint32_t CVExecuteOneToOne(uint32_t* zone, uint16_t vm, uint16_t* sources, uint16_t* destinations,
                                       uint16_t size)
{
    // Entry i of one array pairs with entry i of the other, so both must be present for the same
    // size.
    if (Missing(sources, size) || Missing(destinations, size)) return rc::BadValue;
    return MatrixRequest(zone, vm, [&](KynetCorvaneSession& s) {
        // Every switch is sent whatever the earlier ones returned.
        uint32_t last = rc::Success;
        // Only the code of the last pair is kept: a failure followed by a success returns Success.
        // A size of zero sends nothing and also returns Success.
        for (uint16_t i = 0; i < size; ++i) last = s.TxExecuteSwitchRequest(sources[i], &destinations[i], 1);
        return last;
    });
}

KYNET_C_API uint32_t CVExecuteOneToMany(uint32_t* zone, uint16_t vm, uint16_t source, uint16_t* destinations,
                                        uint16_t count)
{
    if (Missing(destinations, count)) return rc::BadValue;
    // All destinations go out in one request, so there is one code for the whole list. This path
    // does not apply kMaxList.
    return MatrixRequest(zone, vm,
                         [&](KynetCorvaneSession& s) { return s.TxExecuteSwitchRequest(source, destinations, count); });
}

KYNET_C_API uint32_t CVExecuteOneToAll(uint32_t* zone, uint16_t vm, uint16_t source)
{
    return MatrixRequest(zone, vm, [&](KynetCorvaneSession& s) { return s.TxOneToAllRequest(source); });
}

KYNET_C_API uint32_t CVExecuteSourceDisconnect(uint32_t* zone, uint16_t vm, uint16_t* channels, uint16_t channelCount)
{
    if (Missing(channels, channelCount)) return rc::BadValue;
    return ListRequest(zone, vm, channelCount, [&](KynetCorvaneSession& s) {
        return s.TxSourceDisconnectRequest(channels, channelCount);
    });
}

KYNET_C_API uint32_t CVExecuteDestinationDisconnect(uint32_t* zone, uint16_t vm, uint16_t* channels,
                                                    uint16_t channelCount)
{
    if (Missing(channels, channelCount)) return rc::BadValue;
    return ListRequest(zone, vm, channelCount, [&](KynetCorvaneSession& s) {
        return s.TxDestinationDisconnectRequest(channels, channelCount);
    });
}

KYNET_C_API uint32_t CVExecuteDisconnectAll(uint32_t* zone, uint16_t vm)
{
    return MatrixRequest(zone, vm, [](KynetCorvaneSession& s) { return s.TxDisconnectAllRequest(); });
}

KYNET_C_API uint32_t CVExecuteLocalPresets(uint32_t* zone, uint16_t vm, uint16_t* presets, uint16_t presetCount)
{
    if (Missing(presets, presetCount)) return rc::BadValue;
    return ListRequest(zone, vm, presetCount, [&](KynetCorvaneSession& s) {
        return s.TxExecuteLocalPresetsRequest(presets, presetCount);
    });
}

KYNET_C_API uint32_t CVExecuteGlobalPreset(uint32_t* zone, uint16_t presetNum)
{
    // Calls the frame directly because the address is the fixed kAllMatrices and not one made from
    // a matrix number.
    return ExportFrame::Request(zone, LinkGate::Live, [&](CVDiscover& d) {
        return d.NodeSessionRequest(kAllMatrices, [&](KynetCorvaneSession& s) {
            return s.TxExecuteGlobalPresetRequest(presetNum);
        });
    });
}

KYNET_C_API uint32_t CVExecuteSetGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                      uint8_t channelType, uint16_t gainValue)
{
    return Gain(zone, vm, channels, count, kSet, channelType, gainValue);
}

KYNET_C_API uint32_t CVExecuteAdjustGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                         uint8_t channelType, uint16_t gainValue)
{
    return Gain(zone, vm, channels, count, kAdjust, channelType, gainValue);
}

KYNET_C_API uint32_t CVExecuteIncrementGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                            uint8_t channelType)
{
    // Increment, decrement, mute and unmute have no gain argument; zero fills the value the common
    // request expects.
    return Gain(zone, vm, channels, count, kIncrement, channelType, 0);
}

KYNET_C_API uint32_t CVExecuteDecrementGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                            uint8_t channelType)
{
    return Gain(zone, vm, channels, count, kDecrement, channelType, 0);
}

KYNET_C_API uint32_t CVExecuteMuteGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                       uint8_t channelType)
{
    return Gain(zone, vm, channels, count, kMute, channelType, 0);
}

KYNET_C_API uint32_t CVExecuteUnmuteGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                         uint8_t channelType)
{
    return Gain(zone, vm, channels, count, kUnmute, channelType, 0);
}

KYNET_C_API uint32_t CVExecuteSetEQValues(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t count,
                                          const uint8_t* data, const int16_t* values)
{
    // Both arrays are read or filled in step with count, so one of them missing refuses the call
    // before a session is opened.
    if (Missing(data, count) || Missing(values, count)) return rc::BadValue;
    return MatrixRequest(zone, vm,
                         [&](KynetCorvaneSession& s) { return s.TxSetEQValuesRequest(a, b, count, data, values); });
}

KYNET_C_API uint32_t CVExecuteSetToneValues(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t count,
                                            const uint8_t* data, const int16_t* values)
{
    if (Missing(data, count) || Missing(values, count)) return rc::BadValue;
    return MatrixRequest(zone, vm,
                         [&](KynetCorvaneSession& s) { return s.TxSetToneValuesRequest(a, b, count, data, values); });
}

KYNET_C_API uint32_t CVExecuteSetBalance(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t length,
                                         const uint8_t* data)
{
    if (Missing(data, length)) return rc::BadValue;
    return MatrixRequest(zone, vm,
                         [&](KynetCorvaneSession& s) { return s.TxSetBalanceRequest(a, 0, b, length, data); });
}

KYNET_C_API uint32_t CVRequestGetEQValues(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t count,
                                          const uint8_t* data, uint16_t* values)
{
    if (Missing(data, count) || Missing(values, count)) return rc::BadValue;
    return MatrixRequest(zone, vm,
                         [&](KynetCorvaneSession& s) { return s.TxGetEQValuesRequest(a, b, count, data, values); });
}

KYNET_C_API uint32_t CVRequestGetToneValues(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t count,
                                            const uint8_t* data, uint16_t* values)
{
    if (Missing(data, count) || Missing(values, count)) return rc::BadValue;
    return MatrixRequest(zone, vm,
                         [&](KynetCorvaneSession& s) { return s.TxGetToneValuesRequest(a, b, count, data, values); });
}

KYNET_C_API uint32_t CVRequestGetBalance(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t* length,
                                         uint8_t* data)
{
    // The null test must come first, because the second test reads *length to learn whether data
    // is needed.
    if (length == nullptr || Missing(data, *length)) return rc::BadValue;
    return MatrixRequest(zone, vm, [&](KynetCorvaneSession& s) { return s.TxGetBalanceRequest(a, b, *length, data); });
}

KYNET_C_API uint32_t CVRequestGainSetting(uint32_t* zone, uint16_t vm, uint16_t channel, uint8_t channelType,
                                          uint16_t* gainSetting)
{
    if (gainSetting == nullptr) return rc::BadValue;
    // Starts as the caller's value because it is copied back whatever the code. If the request
    // fails without setting it, the caller finds the old value again; VBIRequestStatus instead
    // writes on success only.
    uint16_t local = *gainSetting;
    const uint32_t r = MatrixRequest(
        zone, vm, [&](KynetCorvaneSession& s) { return s.TxGetGainRequest(channel, channelType, local); });
    *gainSetting = local;
    return r;
}

KYNET_C_API uint32_t CVRequestDumpGain(uint32_t* zone, uint16_t vm, uint8_t channelType, uint16_t* gains,
                                       uint16_t count)
{
    if (Missing(gains, count)) return rc::BadValue;
    // Asks channel by channel on one session, numbering the channels from 0 to count - 1, so
    // gains[c] belongs to channel c.
    return MatrixRequest(zone, vm, [&](KynetCorvaneSession& s) {
        uint32_t last = rc::Success;
        for (uint16_t c = 0; c < count; ++c) {
            uint16_t value = 0;
            last = s.TxGetGainRequest(c, channelType, value);
            // A time-out ends the whole dump, so that a silent node does not cost one wait per
            // channel. Entry c and those after it keep what the caller had there.
            if (last == rc::Timeout) return last;
            // Other failures fill the entry and go on. With success, refusal, success for three
            // channels the array holds a gain, 0x8003 and a gain.
            gains[c] = last == rc::Success ? value : kGainPlaceholder;
        }
        // The code of the last channel only. A caller that wants to know about earlier failures
        // must look for the placeholder in the array.
        return last;
    });
}

KYNET_C_API uint32_t CVRequestAvailableLocalPresets(uint32_t* zone, uint16_t vm, uint16_t* presets, uint16_t* count)
{
    if (count == nullptr || Missing(presets, *count)) return rc::BadValue;
    return MatrixRequest(zone, vm,
                         [&](KynetCorvaneSession& s) { return s.TxGetAvailablePresetsRequest(0, *count, presets); });
}

KYNET_C_API uint32_t CVRequestStatus(uint32_t* zone, uint16_t vm, uint16_t output, uint16_t* status)
{
    if (status == nullptr) return rc::BadValue;
    return MatrixRequest(zone, vm, [&](KynetCorvaneSession& s) { return s.TxStatusRequest(output, *status); });
}

KYNET_C_API uint32_t VBIRequestStatus(uint32_t* zone, uint16_t vm, uint16_t* status, uint16_t output)
{
    if (status == nullptr) return rc::BadValue;
    // The local keeps a failed request from touching the caller's status.
    uint16_t local = 0;
    const uint32_t r =
        MatrixRequest(zone, vm, [&](KynetCorvaneSession& s) { return s.TxStatusRequest(output, local); });
    if (r == rc::Success) *status = local;
    return r;
}

KYNET_C_API uint32_t CVRequestMultiStatus(uint32_t* zone, uint16_t vm, uint16_t* outputs, uint16_t count,
                                          uint16_t* statuses)
{
    if (Missing(outputs, count) || Missing(statuses, count)) return rc::BadValue;
    return MatrixRequest(zone, vm,
                         [&](KynetCorvaneSession& s) { return s.TxMultiStatusRequest(outputs, count, statuses); });
}

// Fills statuses from output 0 upwards, first in chunks and, where a chunk is refused, by one
// range request for the whole list. Through writes it reports how many leading entries were set,
// also when the result is an overflow or underflow.
uint32_t ky::lists::DumpStatus(uint32_t* zone, uint16_t vm, uint16_t* statuses, uint16_t size, ky::ListWrites& writes)
{
    if (Missing(statuses, size)) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::Live, [&](CVDiscover& d) {
        // Read once before the node session is opened, so the choice of request stays the same for
        // the whole dump.
        const bool commandLanguage = CommandLanguage(d.GetActiveSession());
        return d.NodeSessionRequest(kMatrixGroup | vm, [&](KynetCorvaneSession& s) -> uint32_t {
            // Wider than the 16-bit output number, so that adding a chunk near the top cannot wrap
            // to 0 and restart the dump. The test against 0xFFFF at the end of the loop stops it
            // before the cast would cut the number.
            uint32_t start = 0;
            for (;;) {
                // Answers land here first: a full chunk can be longer than the room left in the
                // caller's array.
                uint16_t chunk[kStatusChunk];
                // Set anew in each round: it goes in as the room of the chunk and comes out as the
                // number of entries received.
                uint8_t n = kStatusChunk;
                // On a command-language link no chunk is requested. The code set here leads
                // straight to the range request while start is still 0.
                const uint32_t r = commandLanguage ? rc::UnsupportedOperation
                                                   : s.TxGetSystemAttributeRequest(static_cast<uint16_t>(start), chunk, n);
                if (r != rc::Success) {
                    // The chunk after an exactly filled room only asks whether
                    // outputs remain; a refusal means none do.
                    if (start > 0 && start >= size) return rc::Success;
                    // Starts over from entry 0, even if earlier chunks were already copied. With a
                    // size of 100 and a refusal at output 31, all 100 entries are asked for again.
                    // The new marks are made only when this succeeds; on failure its code is the
                    // result.
                    const uint32_t each = s.TxOutputStatusRangeRequest(statuses, size);
                    if (each == rc::Success) writes.MarkFirst(size);
                    return each;
                }
                // The array is full and this chunk was only a question. With a size of 62 it is
                // the third chunk: any entry in it means the caller's array was too small, none
                // means it fitted exactly. A size of zero gets here in the first round.
                if (start >= size) return n > 0 ? rc::BufferOverflow : rc::Success;
                // Cannot go below zero, since a start at or past size has returned above.
                const uint32_t room = size - start;
                std::memcpy(statuses + start, chunk, std::min<uint32_t>(n, room) * sizeof(uint16_t));
                // The mark is a total from entry 0, not the length of this chunk. It is set before
                // the overflow return so that a cut-off list still counts as written.
                writes.MarkFirst(start + std::min<uint32_t>(n, room));
                // With a size of 40 the second chunk may bring 31 entries for a room of 9: those 9
                // are copied, 40 are marked and the overflow is reported.
                if (n > room) return rc::BufferOverflow;
                // An empty chunk adds nothing here but is shorter than kStatusChunk, so it ends
                // the loop instead of repeating the same request.
                start += n;
                // Every output is answered when a chunk comes back short.
                if (n < kStatusChunk || start > 0xFFFF) break;
            }
            // Chunks of 31, 31 and 10 make 72: a size of 100 gives an underflow with entries 72 to
            // 99 untouched, a size of 72 gives Success.
            return start < size ? rc::BufferUnderflow : rc::Success;
        });
    });
}

KYNET_C_API uint32_t CVRequestDumpStatus(uint32_t* zone, uint16_t vm, uint16_t* statuses, uint16_t size)
{
    // The exported form has no use for the number of entries written, so the marks go into a local
    // that is dropped.
    ky::ListWrites none;
    return ky::lists::DumpStatus(zone, vm, statuses, size, none);
}

KYNET_C_API uint32_t CVSetMessageText(uint32_t* zone, uint32_t address, const char* text, uint16_t iterations,
                                      uint16_t scrollRate)
{
    if (text == nullptr) return rc::BadValue;
    // Unlike the switching commands above, this and the next commands pass the configuration gate.
    return ExportFrame::Request(zone, LinkGate::Configuration, [&](CVDiscover& d) {
        return d.NodeSessionRequest(address, [&](KynetCorvaneSession& s) {
            return s.TxSetMessageTextRequest(text, 0, 0, iterations, scrollRate, 1);
        });
    });
}

KYNET_C_API uint32_t CVEnableFragmentation(uint32_t* zone, uint32_t address, uint8_t enable)
{
    return ExportFrame::Request(zone, LinkGate::Configuration, [&](CVDiscover& d) {
        return d.NodeSessionRequest(address,
                                    [&](KynetCorvaneSession& s) { return s.TxEnableFragmentationRequest(enable); });
    });
}

KYNET_C_API uint32_t CVDefineGlobalPreset(uint32_t* zone, uint16_t globalID)
{
    // Builds the CVDiscover itself instead of using ExportFrame::Request, so that a standard
    // exception can be traced here. The guard outside supplies the code for what this catch does
    // not take.
    return ExportFrame::Guard(rc::CommunicationFailure, [&]() -> uint32_t {
        try {
            CVDiscover d(zone, 1);
            // The gate is applied by hand and must stay ahead of the call below, or the preset
            // would be defined on a link that is to be refused.
            if (ExportFrame::Refuses(LinkGate::Configuration, d.GetActiveSession())) return rc::UnsupportedOnCommLink;
            return d.DefineGlobalPreset(globalID);
        } catch (const std::exception& e) {
            // The try block also covers the gate and the preset call, so an exception from those
            // gives the same trace line and code.
            ky::Ky_Debug(1, "Exception thrown from CVDiscover CTOR: %s\n", e.what());
            return rc::CommunicationFailure;
        }
    });
}

KYNET_C_API uint32_t VBIClearAllNamespaceRequest(uint32_t* zone, uint32_t address)
{
    return ExportFrame::Request(zone, LinkGate::Configuration,
                                [&](CVDiscover& d) { return d.ClearAllNamespaceRequest(address); });
}

KYNET_C_API uint32_t VBISetNamespaceElement(uint32_t* zone, uint32_t address, uint8_t namespaceID,
                                            uint16_t primaryKey, uint16_t secondaryKey, char* text)
{
    if (text == nullptr) return rc::BadValue;
    // Runs with no gate, while the clearing call above needs the configuration gate.
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) {
        return d.SetNamespaceElement(address, namespaceID, primaryKey, secondaryKey, text);
    });
}
