#pragma once
// The product requests of a session, in table order. Each sends one request
// (or a sequence of them) and returns a 32-bit result code; see
// KynetCorvaneSession for the threads, the time-out and the codes.
//
// Address kinds: the virtual-matrix requests (basic commands) need a session
// whose address has the top bit set; the node requests (extended commands of
// sets 0, 1, 64 and 72) one whose top bit is clear; otherwise 0xFF020001 and
// nothing is sent. The global-preset pair also accepts 0x00FFFFFF, and the
// name-space read and the matrix-information read accept both kinds.
//
// Counts passed by reference are in/out: in, the room of the caller's array;
// out, the entries written. Nothing is ever written past that room. Lists
// are host-order values; the session writes them big-endian.
//
// The wrappers (operations that only fix a kind, a stage or a table) call
// through this table, so a subclass that overrides the target changes them too.
#include <cstdint>
#include <vector>

namespace ky {

class PktBuffer;

class IKynetCVRequestRefinement {
public:
    virtual ~IKynetCVRequestRefinement() = default;

    // ---- virtual matrix: switching, status, presets, gain, tone
    // Blocks of 31 outputs, one switch request each; stops at the first failure.
    virtual uint32_t TxExecuteSwitchRequest(uint16_t input, const uint16_t* outputs, uint16_t count) = 0;
    // Basic command 0; more than 32 entries together: 0xFF028003, nothing sent.
    virtual uint32_t TxSwitchRequest(const uint16_t* inputs, uint16_t inputCount, const uint16_t* outputs,
                                     uint16_t outputCount) = 0;
    // Basic command 1, reply 4: the input that feeds the output.
    virtual uint32_t TxStatusRequest(uint16_t output, uint16_t& input) = 0;
    // One status request per output, inputs stored in the same order.
    virtual uint32_t TxMultiStatusRequest(const uint16_t* outputs, uint16_t count, uint16_t* inputs) = 0;
    // Status of outputs 0 to count - 1.
    virtual uint32_t TxOutputStatusRangeRequest(uint16_t* inputs, uint16_t count) = 0;
    // Basic command 21 of kind 0, 1, 2, reply 32: entries from the start index a.
    virtual uint32_t TxGetSystemAttributeRequest(uint16_t a, uint16_t* list, uint8_t& count) = 0;
    virtual uint32_t TxGetSystemAttributeKind1Request(uint16_t a, uint16_t* list, uint8_t& count) = 0;
    virtual uint32_t TxGetSystemAttributeKind2Request(uint16_t a, uint16_t* list, uint8_t& count) = 0;
    // Basic command 2. More entries than one packet carries (34): 0xFF028003, nothing sent.
    virtual uint32_t TxSourceDisconnectRequest(const uint16_t* inputs, uint16_t count) = 0;
    virtual uint32_t TxDestinationDisconnectRequest(const uint16_t* outputs, uint16_t count) = 0;
    // Basic command 3, not awaited. Preset above 63: 0xFF020002.
    virtual uint32_t TxExecuteGlobalPresetRequest(uint16_t preset) = 0;
    // Basic command 4; at most 34 presets, else 0xFF028003 and nothing sent.
    virtual uint32_t TxExecuteLocalPresetsRequest(const uint16_t* presets, uint16_t count) = 0;
    virtual uint32_t TxDisconnectAllRequest() = 0;
    // Basic command 10, parts of reply 8 until a part holds fewer than 33
    // entries; more than the room: the room is filled, 0xFF020006.
    virtual uint32_t TxGetSwitchListRequest(uint16_t input, uint16_t* list, uint16_t& count) = 0;
    // Basic command 12: mode (0 set, 1 adjust, 2 increment, 3 decrement, 4
    // mute, 5 unmute), channel type (0 inputs, 1 outputs); at most 33 channels,
    // else 0xFF028003 and nothing sent.
    virtual uint32_t TxGainRequest(const uint16_t* channels, uint8_t count, uint8_t mode, uint8_t channelType,
                                   int16_t value) = 0;
    // Basic command 13, reply 18.
    virtual uint32_t TxGetGainRequest(uint16_t channel, uint8_t channelType, uint16_t& value) = 0;
    virtual uint32_t TxOneToAllRequest(uint16_t input) = 0;
    // Command 21 on a node, basic command 15 on a virtual matrix; reply 17.
    // The text is copied up to its end or `size` bytes, and terminated only
    // when it is shorter than `size`.
    virtual uint32_t TxGetNamespaceElementRequest(uint8_t kind, uint16_t a, uint16_t b, char* text,
                                                  uint16_t size) = 0;
    virtual uint32_t TxGetNamespaceElement0Request(uint16_t a, uint16_t b, char* text, uint16_t size) = 0;
    virtual uint32_t TxGetNamespaceElement1Request(uint16_t a, uint16_t b, char* text, uint16_t size) = 0;
    // Basic command 16, parts of reply 22 until one holds none (vm 1: one part).
    // More than the room: count = room, 0xFF020006.
    virtual uint32_t TxGetAvailablePresetsRequest(uint8_t vm, uint16_t& count, uint16_t* presets) = 0;
    // Basic command 18, not awaited. Preset above 63: 0xFF020002.
    virtual uint32_t TxDefineGlobalPresetRequest(uint16_t preset) = 0;
    // Command 23 on a node (BE16 number), basic command 6 on a virtual matrix;
    // reply 6: values[0..4] = BE16 at 2, 4, 6, 8, 14, flags = byte 16, id =
    // BE32 at 17, the name from 21 (terminated, cut to nameCapacity - 1).
    virtual uint32_t TxGetMatrixInfoRequest(uint16_t number, uint16_t values[5], uint8_t& flags, uint32_t& id,
                                            char* name, uint32_t nameCapacity) = 0;
    // Basic commands 24 (set) and 25 (get) with kind 1 (equalisation) or 0
    // (tone); at most 21 values, else 0xFF028003 and nothing sent.
    virtual uint32_t TxSetEQValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data,
                                          const int16_t* values) = 0;
    virtual uint32_t TxSetToneValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data,
                                            const int16_t* values) = 0;
    virtual uint32_t TxGetEQValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data,
                                          uint16_t* values) = 0;
    virtual uint32_t TxGetToneValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data,
                                            uint16_t* values) = 0;
    // Basic command 26; more than 67 data bytes: 0xFF028003, nothing sent.
    virtual uint32_t TxSetBalanceRequest(uint8_t a, uint8_t b, uint16_t c, uint8_t length, const uint8_t* data) = 0;
    // Basic command 27, reply 38; more bytes than `length`: length bytes, 0xFF028003.
    virtual uint32_t TxGetBalanceRequest(uint8_t a, uint16_t b, uint8_t& length, uint8_t* data) = 0;

    // ---- node: element properties, message text, cache (command set 0)
    virtual uint32_t TxSetElementPropertyRequest(uint16_t table, uint16_t item, PktBuffer* data) = 0;
    virtual uint32_t TxSetTable0EntryARequest(uint16_t a, uint16_t b, uint8_t c, uint16_t item) = 0;
    virtual uint32_t TxSetTable0EntryBRequest(uint16_t a, uint16_t b, uint8_t c, uint16_t item) = 0;
    // At most 16 values (what one packet carries), else 0xFF020002.
    virtual uint32_t TxSetTable1ListRequest(const uint32_t* values, uint8_t n, uint16_t item) = 0;
    virtual uint32_t TxSetTable2EntryRequest(uint16_t a, uint8_t b, uint16_t item) = 0;
    virtual uint32_t TxGetTable2EntryRequest(uint16_t& a, uint8_t& b, uint16_t item) = 0;
    virtual uint32_t TxSetTable3PropertyRequest(uint8_t property, uint16_t item, PktBuffer* data) = 0;
    virtual uint32_t TxSetTable3Property1ARequest(uint16_t item, uint16_t b, uint16_t c, uint8_t d) = 0;
    virtual uint32_t TxSetTable3Property1BRequest(uint16_t item, uint16_t b, uint16_t c, uint8_t d) = 0;
    virtual uint32_t TxSetTable3Property2Request(uint16_t item, uint16_t b, uint16_t c) = 0;
    virtual uint32_t TxSetTable3Property3Request(uint16_t item, uint16_t b) = 0;
    virtual uint32_t TxSetTable3Property0Request(uint16_t item) = 0;
    // Command 1, reply 26: the value bytes received after the echoed table and
    // item go to `result`, the rest of its 69 bytes is zeroed.
    virtual uint32_t TxGetElementPropertyRequest(uint16_t table, uint16_t item, uint8_t result[69],
                                                 PktBuffer* data) = 0;
    virtual uint32_t TxGetTable0EntryARequest(uint16_t item, uint16_t& a, uint8_t& c, uint16_t& b) = 0;
    virtual uint32_t TxGetTable0EntryBRequest(uint16_t item, uint16_t& a, uint8_t& c, uint16_t& b) = 0;
    virtual uint32_t TxGetTable1ListRequest(uint32_t* values, uint8_t& n, uint16_t item) = 0;
    // The property byte, then the 73 bytes after it (16-bit fields of
    // properties 1 to 3 in host order). A property above 3: 0xFF028004, the
    // value still copied.
    virtual uint32_t TxGetTable3PropertyRequest(uint16_t item, uint8_t& property, uint8_t value[73]) = 0;
    // Command 2; a text of 58 characters or more: 0xFF020002.
    virtual uint32_t TxSetMessageTextRequest(const char* text, uint8_t a, uint8_t b, uint16_t c, uint16_t d,
                                             uint16_t e) = 0;
    virtual uint32_t TxCacheOperationRequest(uint8_t operation, uint16_t value) = 0;

    // ---- node: model definition (command set 1)
    // Command 0; the three 32-bit arguments are not carried.
    virtual uint32_t TxDefineVMRequest(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint32_t,
                                       uint32_t, uint16_t f, uint8_t flags, uint32_t id, const char* name,
                                       uint32_t) = 0;
    virtual uint32_t TxDefineList1Request(uint16_t a, uint16_t b, uint8_t n, const uint16_t* list,
                                          const char* text) = 0;
    virtual uint32_t TxDefineList2Request(uint16_t a, uint16_t b, uint8_t n, const uint16_t* list,
                                          const char* text) = 0;
    // Command 1 or 2 (else 0xFF020002); at most 32 entries (else 0xFF028003,
    // nothing sent); then a non-null text goes out as name-space kind 0 or 1.
    virtual uint32_t TxDefineListRequest(uint8_t command, uint16_t a, uint16_t b, uint8_t n, const uint16_t* list,
                                         const char* text) = 0;
    virtual uint32_t TxNodeCommand3Request() = 0;
    virtual uint32_t TxNodeCommand4Request(uint8_t a, uint16_t b, uint16_t c, uint8_t d, uint8_t e, uint32_t f) = 0;
    virtual uint32_t TxNodeCommand5Request() = 0;
    virtual uint32_t TxNodeCommand6Request() = 0;
    // Command 7 in parts of at most 33 entries; stops at the first failure.
    virtual uint32_t TxSendListRequest(uint8_t kind, uint16_t count, const uint16_t* list) = 0;
    virtual uint32_t TxSendList0Request(uint16_t count, const uint16_t* list) = 0;
    virtual uint32_t TxSendList2Request(uint16_t count, const uint16_t* list) = 0;
    virtual uint32_t TxSendList1Request(uint16_t count, const uint16_t* list) = 0;
    virtual uint32_t TxSendList3Request(uint16_t count, const uint16_t* list) = 0;
    // Command 8 for at most 16 pairs, else command-19 parts; then a non-null
    // name as name-space kind 2. pairs holds 2 x count values.
    virtual uint32_t TxDefineLocalPresetRequest(uint16_t vm, uint16_t preset, uint16_t count, const uint16_t* pairs,
                                                const char* name) = 0;

    // ---- node: slots, routes, fabric (command set 1)
    // Command 9, reply 10 + kind. kind above 2: 0xFF020002, nothing sent.
    virtual uint32_t TxGetSlotIDsRequest(uint8_t kind, uint8_t b, uint16_t* ids, uint8_t& count) = 0;
    // Commands 10 and 11.
    virtual uint32_t TxRouteIdentityRequest() = 0;
    virtual uint32_t TxClearRoutesRequest() = 0;
    virtual uint32_t TxRouteInputStageRequest(uint16_t a, uint16_t b, uint16_t c) = 0;
    virtual uint32_t TxRouteCenterStageRequest(uint16_t a, uint16_t b, uint16_t c) = 0;
    virtual uint32_t TxRouteOutputStageRequest(uint16_t a, uint16_t b, uint16_t c) = 0;
    // Stage 0 input, 1 center, 2 output (commands 12 to 14); another: 0xFF020002.
    virtual uint32_t TxRouteStageRequest(uint8_t stage, uint16_t a, uint16_t b, uint16_t c) = 0;
    // Command 15, reply 14: kind and start echoed, BE16 entries from 4.
    virtual uint32_t TxGetNodeListRequest(uint8_t kind, uint16_t start, uint16_t* list, uint16_t& count) = 0;
    // Command 16, reply 15: the payload echoed, BE16 entries from 7.
    virtual uint32_t TxTrivantNodeStateRequest(uint8_t a, uint8_t stage, uint16_t node, uint16_t d, uint16_t* list,
                                               uint16_t& count) = 0;
    // Command 17, reply 16: Si, So, k, ni, no.
    virtual uint32_t TxTrivantMetricsRequest(uint8_t a, uint16_t& si, uint16_t& so, uint16_t& k, uint16_t& ni,
                                             uint16_t& no) = 0;
    struct TrivantFabric {
        uint16_t si = 0, so = 0, k = 0, ni = 0, no = 0;
        std::vector<std::vector<uint16_t>> inputNodes, centerNodes, outputNodes;
    };
    // Metrics, then the node state of every input, center and output node;
    // stops at the first failing step; a list of another length: 0xFF028004.
    virtual uint32_t TxTrivantFabricStateRequest(TrivantFabric& fabric) = 0;
    // Metrics, then node lists of kinds 0 and 1, each read in parts.
    virtual uint32_t TxTrivantNodeListRequest(uint16_t metrics[5], std::vector<uint16_t>& first,
                                              std::vector<uint16_t>& second) = 0;
    // Command 18: BE16 a, b, c.
    virtual uint32_t TxNodeCommand18Request(uint16_t a, uint16_t b, uint16_t c) = 0;
    // Command 19 in parts of at most 15 pairs; stops at the first failure.
    virtual uint32_t TxDefineLocalPresetPartsRequest(uint16_t vm, uint16_t preset, uint16_t count,
                                                     const uint16_t* pairs) = 0;

    // ---- node: name space, heartbeat, presets, node values (command set 1)
    // Command 20; a text longer than 65 characters: 0xFF020002.
    virtual uint32_t TxSetNamespaceElementRequest(uint8_t kind, uint16_t a, uint16_t b, const char* text) = 0;
    virtual uint32_t TxSetNamespaceElement0Request(uint16_t a, uint16_t b, const char* text) = 0;
    virtual uint32_t TxSetNamespaceElement1Request(uint16_t a, uint16_t b, const char* text) = 0;
    virtual uint32_t TxSetNamespaceElement2Request(uint16_t a, uint16_t b, const char* text) = 0;
    // Command 22, reply 2: 4-byte entries; more than the room: 0xFF028003.
    virtual uint32_t TxHeartbeatRequest(uint8_t& count, uint16_t* ids, uint8_t* states) = 0;
    // Command 24, reply 19 (kind 0) or 20: more entries than the room:
    // 0xFF020006; fewer: 0xFF020007 (the entries are copied either way).
    virtual uint32_t TxGetGlobalPresetRequest(uint8_t kind, uint16_t a, uint16_t b, uint16_t& count,
                                              uint16_t* list) = 0;
    virtual uint32_t TxGetGlobalPreset0Request(uint16_t a, uint16_t b, uint16_t& count, uint16_t* list) = 0;
    virtual uint32_t TxGetGlobalPreset1Request(uint16_t a, uint16_t b, uint16_t& count, uint16_t* list) = 0;
    virtual uint32_t TxGetLocalPresetInfoRequest(uint8_t number, uint16_t& a, uint16_t& b, uint8_t& c, uint8_t& d,
                                                 uint32_t& e) = 0;
    // Command 26, parts of reply 23 until one holds no pair. count in pairs
    // (pairs holds 2 x count values); filling the room: 0xFF028003.
    virtual uint32_t TxGetLocalPresetRequest(uint16_t vm, uint16_t preset, uint16_t& count, uint16_t* pairs) = 0;
    // Command 27; len above 60 (and not 254): 0xFF020002.
    virtual uint32_t TxNodeCommand27Request(uint16_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t len, uint16_t e,
                                            uint16_t f, uint16_t g, const uint8_t* data) = 0;
    virtual uint32_t TxClearAllNamespaceRequest() = 0;
    virtual uint32_t TxNodeCommand31Request() = 0;
    // Commands 41 (reply 36, the 8-byte header echoed) and 40: width up to
    // 7, count up to 31, the value bytes within the packet, else 0xFF020002.
    virtual uint32_t TxGetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi, uint16_t sigProcID,
                                                           uint16_t paramID, uint8_t width, uint8_t count,
                                                           uint8_t* value) = 0;
    virtual uint32_t TxSetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi, uint16_t sigProcID,
                                                           uint16_t paramID, uint8_t width, uint8_t count,
                                                           const uint8_t* value) = 0;
    virtual uint32_t TxNodeCommand37Request(uint8_t value) = 0;
    virtual uint32_t TxNodeCommand38Request(uint8_t& value) = 0;
    // Command 42, parts of reply 39: at most `size` bytes into a buffer of
    // size + 1, terminated; size = bytes copied; shorter text: 0xFF020007.
    virtual uint32_t TxGetNodeTextRequest(uint8_t a, uint8_t b, uint16_t c, char* text, uint16_t& size) = 0;
    // Basic command 28, reply 40.
    virtual uint32_t TxGetVMValueRequest(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t& value) = 0;
    // Not supported: 0xFF020004, nothing sent.
    virtual uint32_t TxReservedRequestA() = 0;
    virtual uint32_t TxReservedRequestB() = 0;

    // ---- node: command sets 64 and 72
    virtual uint32_t TxSetBlock64Request(uint16_t a, uint16_t b, uint16_t c, uint16_t d) = 0;
    virtual uint32_t TxGetBlock64Request(uint16_t& a, uint16_t& b, uint16_t& c, uint16_t& d) = 0;
    virtual uint32_t TxSetValue72Request(uint8_t a, uint16_t b, uint16_t c) = 0;
    virtual uint32_t TxGetValue72Request(uint8_t a, uint16_t b, uint16_t& output) = 0;
};

}  // namespace ky
