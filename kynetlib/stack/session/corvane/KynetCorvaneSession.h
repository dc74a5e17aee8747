#pragma once
// The protocol session of the routed-signal product: a KynetSession that adds
// the product requests to one node, the decoding of product events for an
// IKynetCVEventHandler, and the hand-over of product requests sent to the
// library to direct request decoders (by command set) or a request handler.
//
// Threads:
// - Construction, destruction and the Tx...Request operations run on the
//   caller's thread, one request at a time; each blocks until its answer or
//   the reply time-out (7000 ms unless SetReplyTimeout, sending included) and
//   then returns 0xFF028002. A reply that arrives later is dropped: after a
//   time-out the session moves to a fresh local address (KynetSession), and
//   so it does after taking an answer that does not fit its request
//   (0xFF028004): that answer was another's, its own may still come.
// - The receive operations run on the link's receive thread with the router
//   and socket locks held; event handlers and decoders are called there with
//   the session lock held, and must not block.
// - The handler and decoder setters take the session lock. Handlers and
//   decoders set from outside are not owned; decoders the session creates
//   itself (SetDirectRequestHandler) are deleted with it.
// - The destructor takes the session off the receive path before anything
//   else is destroyed.
//
// Result codes of the requests: 0xFF000000 success; 0xFF020001 the session's
// address is of the wrong kind (nothing sent); 0xFF020002 a bad argument, or
// a text or block that would not fit its packet (nothing sent); 0xFF028003 a
// list that would not fit its packet (nothing sent, never cut), or more
// entries than the caller's room where the request says so; 0xFF020006 /
// 0xFF020007 more / fewer entries than the caller's room; 0xFF028002
// time-out; 0xFF028004 a reply that does not echo the request or is too
// short for its fields (outputs untouched); 0xFF020004 an unsupported
// request; the packed code (class << 24 | severity << 16 | code) of any
// other answer. Multi-part reads keep what arrived before a failure.
//
// The event refinement (IKynetCVEventRefinement) sends without waiting and
// leaves the message record to the request in progress, so that an event
// sent from a receive thread cannot disturb a waiting request.
#include "IKynetCVEventRefinement.h"
#include "IKynetCVRequestRefinement.h"
#include "KynetCVEventHandler.h"
#include "KynetSession.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ky {

class IKynetCVDirectRequestDecoder;
class IKynetCVRequestHandler;

class KynetCorvaneSession : public KynetSession,
                            public IKynetCVRequestRefinement,
                            public IKynetCVEventRefinement,
                            public KynetCVEventHandler {
public:
    static constexpr uint8_t kProductClass = 1;
    static constexpr uint8_t kProductService = 0x20;
    static constexpr uint32_t kProductDecoderSlots = 16;

    // Address: a node's KynetID, or a group address (top bit set). option 1:
    // send only. activator null: the process's socket manager.
    KynetCorvaneSession(uint32_t address, uint8_t option = 0, IKynetSessionActivator* activator = nullptr);
    ~KynetCorvaneSession() override;

    // Return whether one was set before.
    bool SetEventHandler(IKynetCVEventHandler* handler);
    bool SetRequestHandler(IKynetCVRequestHandler* handler);
    // Command set 0 (entry 0) or 64 to 78 (entry 79 - set); false otherwise.
    bool SetDirectRequestDecoder(IKynetCVDirectRequestDecoder* decoder, uint32_t commandSet);
    // Installs a new DeviceClassAnyRequestDecoder over `handler` for the set.
    bool SetDirectRequestHandler(IKynetCVRequestHandler* handler, uint32_t commandSet);

    // --- receive operations (link's receive thread)
    void OnShortMessage(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                        uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength,
                        const uint8_t* data) override;
    void OnReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                 uint8_t severity, uint16_t code, uint8_t dataLength, const uint8_t* data) override;
    void OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                   uint8_t command, uint8_t commandSet, uint8_t dataLength, const uint8_t* data) override;
    void OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                        uint32_t target, uint8_t command, uint8_t dataLength, const uint8_t* data) override;

    // --- IKynetCVRequestRefinement (caller's thread; see that interface)
    uint32_t TxExecuteSwitchRequest(uint16_t input, const uint16_t* outputs, uint16_t count) override;
    uint32_t TxSwitchRequest(const uint16_t* inputs, uint16_t inputCount, const uint16_t* outputs, uint16_t outputCount) override;
    uint32_t TxStatusRequest(uint16_t output, uint16_t& input) override;
    uint32_t TxMultiStatusRequest(const uint16_t* outputs, uint16_t count, uint16_t* inputs) override;
    uint32_t TxOutputStatusRangeRequest(uint16_t* inputs, uint16_t count) override;
    uint32_t TxGetSystemAttributeRequest(uint16_t a, uint16_t* list, uint8_t& count) override;
    uint32_t TxGetSystemAttributeKind1Request(uint16_t a, uint16_t* list, uint8_t& count) override;
    uint32_t TxGetSystemAttributeKind2Request(uint16_t a, uint16_t* list, uint8_t& count) override;
    uint32_t TxSourceDisconnectRequest(const uint16_t* inputs, uint16_t count) override;
    uint32_t TxDestinationDisconnectRequest(const uint16_t* outputs, uint16_t count) override;
    uint32_t TxExecuteGlobalPresetRequest(uint16_t preset) override;
    uint32_t TxExecuteLocalPresetsRequest(const uint16_t* presets, uint16_t count) override;
    uint32_t TxDisconnectAllRequest() override;
    uint32_t TxGetSwitchListRequest(uint16_t input, uint16_t* list, uint16_t& count) override;
    uint32_t TxGainRequest(const uint16_t* channels, uint8_t count, uint8_t mode, uint8_t channelType, int16_t value) override;
    uint32_t TxGetGainRequest(uint16_t channel, uint8_t channelType, uint16_t& value) override;
    uint32_t TxOneToAllRequest(uint16_t input) override;
    uint32_t TxGetNamespaceElementRequest(uint8_t kind, uint16_t a, uint16_t b, char* text, uint16_t size) override;
    uint32_t TxGetNamespaceElement0Request(uint16_t a, uint16_t b, char* text, uint16_t size) override;
    uint32_t TxGetNamespaceElement1Request(uint16_t a, uint16_t b, char* text, uint16_t size) override;
    uint32_t TxGetAvailablePresetsRequest(uint8_t vm, uint16_t& count, uint16_t* presets) override;
    uint32_t TxDefineGlobalPresetRequest(uint16_t preset) override;
    uint32_t TxGetMatrixInfoRequest(uint16_t number, uint16_t values[5], uint8_t& flags, uint32_t& id, char* name, uint32_t nameCapacity) override;
    uint32_t TxSetEQValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data, const int16_t* values) override;
    uint32_t TxSetToneValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data, const int16_t* values) override;
    uint32_t TxGetEQValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data, uint16_t* values) override;
    uint32_t TxGetToneValuesRequest(uint8_t a, uint16_t b, uint8_t count, const uint8_t* data, uint16_t* values) override;
    uint32_t TxSetBalanceRequest(uint8_t a, uint8_t b, uint16_t c, uint8_t length, const uint8_t* data) override;
    uint32_t TxGetBalanceRequest(uint8_t a, uint16_t b, uint8_t& length, uint8_t* data) override;
    uint32_t TxSetElementPropertyRequest(uint16_t table, uint16_t item, PktBuffer* data) override;
    uint32_t TxSetTable0EntryARequest(uint16_t a, uint16_t b, uint8_t c, uint16_t item) override;
    uint32_t TxSetTable0EntryBRequest(uint16_t a, uint16_t b, uint8_t c, uint16_t item) override;
    uint32_t TxSetTable1ListRequest(const uint32_t* values, uint8_t n, uint16_t item) override;
    uint32_t TxSetTable2EntryRequest(uint16_t a, uint8_t b, uint16_t item) override;
    uint32_t TxGetTable2EntryRequest(uint16_t& a, uint8_t& b, uint16_t item) override;
    uint32_t TxSetTable3PropertyRequest(uint8_t property, uint16_t item, PktBuffer* data) override;
    uint32_t TxSetTable3Property1ARequest(uint16_t item, uint16_t b, uint16_t c, uint8_t d) override;
    uint32_t TxSetTable3Property1BRequest(uint16_t item, uint16_t b, uint16_t c, uint8_t d) override;
    uint32_t TxSetTable3Property2Request(uint16_t item, uint16_t b, uint16_t c) override;
    uint32_t TxSetTable3Property3Request(uint16_t item, uint16_t b) override;
    uint32_t TxSetTable3Property0Request(uint16_t item) override;
    uint32_t TxGetElementPropertyRequest(uint16_t table, uint16_t item, uint8_t result[69], PktBuffer* data) override;
    uint32_t TxGetTable0EntryARequest(uint16_t item, uint16_t& a, uint8_t& c, uint16_t& b) override;
    uint32_t TxGetTable0EntryBRequest(uint16_t item, uint16_t& a, uint8_t& c, uint16_t& b) override;
    uint32_t TxGetTable1ListRequest(uint32_t* values, uint8_t& n, uint16_t item) override;
    uint32_t TxGetTable3PropertyRequest(uint16_t item, uint8_t& property, uint8_t value[73]) override;
    uint32_t TxSetMessageTextRequest(const char* text, uint8_t a, uint8_t b, uint16_t c, uint16_t d, uint16_t e) override;
    uint32_t TxCacheOperationRequest(uint8_t operation, uint16_t value) override;
    uint32_t TxDefineVMRequest(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint32_t, uint32_t, uint16_t f, uint8_t flags, uint32_t id, const char* name, uint32_t) override;
    uint32_t TxDefineList1Request(uint16_t a, uint16_t b, uint8_t n, const uint16_t* list, const char* text) override;
    uint32_t TxDefineList2Request(uint16_t a, uint16_t b, uint8_t n, const uint16_t* list, const char* text) override;
    uint32_t TxDefineListRequest(uint8_t command, uint16_t a, uint16_t b, uint8_t n, const uint16_t* list, const char* text) override;
    uint32_t TxNodeCommand3Request() override;
    uint32_t TxNodeCommand4Request(uint8_t a, uint16_t b, uint16_t c, uint8_t d, uint8_t e, uint32_t f) override;
    uint32_t TxNodeCommand5Request() override;
    uint32_t TxNodeCommand6Request() override;
    uint32_t TxSendListRequest(uint8_t kind, uint16_t count, const uint16_t* list) override;
    uint32_t TxSendList0Request(uint16_t count, const uint16_t* list) override;
    uint32_t TxSendList2Request(uint16_t count, const uint16_t* list) override;
    uint32_t TxSendList1Request(uint16_t count, const uint16_t* list) override;
    uint32_t TxSendList3Request(uint16_t count, const uint16_t* list) override;
    uint32_t TxDefineLocalPresetRequest(uint16_t vm, uint16_t preset, uint16_t count, const uint16_t* pairs, const char* name) override;
    uint32_t TxGetSlotIDsRequest(uint8_t kind, uint8_t b, uint16_t* ids, uint8_t& count) override;
    uint32_t TxRouteIdentityRequest() override;
    uint32_t TxClearRoutesRequest() override;
    uint32_t TxRouteInputStageRequest(uint16_t a, uint16_t b, uint16_t c) override;
    uint32_t TxRouteCenterStageRequest(uint16_t a, uint16_t b, uint16_t c) override;
    uint32_t TxRouteOutputStageRequest(uint16_t a, uint16_t b, uint16_t c) override;
    uint32_t TxRouteStageRequest(uint8_t stage, uint16_t a, uint16_t b, uint16_t c) override;
    uint32_t TxGetNodeListRequest(uint8_t kind, uint16_t start, uint16_t* list, uint16_t& count) override;
    uint32_t TxTrivantNodeStateRequest(uint8_t a, uint8_t stage, uint16_t node, uint16_t d, uint16_t* list, uint16_t& count) override;
    uint32_t TxTrivantMetricsRequest(uint8_t a, uint16_t& si, uint16_t& so, uint16_t& k, uint16_t& ni, uint16_t& no) override;
    uint32_t TxTrivantFabricStateRequest(TrivantFabric& fabric) override;
    uint32_t TxTrivantNodeListRequest(uint16_t metrics[5], std::vector<uint16_t>& first, std::vector<uint16_t>& second) override;
    uint32_t TxNodeCommand18Request(uint16_t a, uint16_t b, uint16_t c) override;
    uint32_t TxDefineLocalPresetPartsRequest(uint16_t vm, uint16_t preset, uint16_t count, const uint16_t* pairs) override;
    uint32_t TxSetNamespaceElementRequest(uint8_t kind, uint16_t a, uint16_t b, const char* text) override;
    uint32_t TxSetNamespaceElement0Request(uint16_t a, uint16_t b, const char* text) override;
    uint32_t TxSetNamespaceElement1Request(uint16_t a, uint16_t b, const char* text) override;
    uint32_t TxSetNamespaceElement2Request(uint16_t a, uint16_t b, const char* text) override;
    uint32_t TxHeartbeatRequest(uint8_t& count, uint16_t* ids, uint8_t* states) override;
    uint32_t TxGetGlobalPresetRequest(uint8_t kind, uint16_t a, uint16_t b, uint16_t& count, uint16_t* list) override;
    uint32_t TxGetGlobalPreset0Request(uint16_t a, uint16_t b, uint16_t& count, uint16_t* list) override;
    uint32_t TxGetGlobalPreset1Request(uint16_t a, uint16_t b, uint16_t& count, uint16_t* list) override;
    uint32_t TxGetLocalPresetInfoRequest(uint8_t number, uint16_t& a, uint16_t& b, uint8_t& c, uint8_t& d, uint32_t& e) override;
    uint32_t TxGetLocalPresetRequest(uint16_t vm, uint16_t preset, uint16_t& count, uint16_t* pairs) override;
    uint32_t TxNodeCommand27Request(uint16_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t len, uint16_t e, uint16_t f, uint16_t g, const uint8_t* data) override;
    uint32_t TxClearAllNamespaceRequest() override;
    uint32_t TxNodeCommand31Request() override;
    uint32_t TxGetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi, uint16_t sigProcID, uint16_t paramID, uint8_t width, uint8_t count, uint8_t* value) override;
    uint32_t TxSetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi, uint16_t sigProcID, uint16_t paramID, uint8_t width, uint8_t count, const uint8_t* value) override;
    uint32_t TxNodeCommand37Request(uint8_t value) override;
    uint32_t TxNodeCommand38Request(uint8_t& value) override;
    uint32_t TxGetNodeTextRequest(uint8_t a, uint8_t b, uint16_t c, char* text, uint16_t& size) override;
    uint32_t TxGetVMValueRequest(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t& value) override;
    uint32_t TxReservedRequestA() override;
    uint32_t TxReservedRequestB() override;
    uint32_t TxSetBlock64Request(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override;
    uint32_t TxGetBlock64Request(uint16_t& a, uint16_t& b, uint16_t& c, uint16_t& d) override;
    uint32_t TxSetValue72Request(uint8_t a, uint16_t b, uint16_t c) override;
    uint32_t TxGetValue72Request(uint8_t a, uint16_t b, uint16_t& output) override;

    // --- own requests (caller's thread)
    // Basic command 10: one part of the switch list from `next`; next = the
    // last entry received + 1. More entries than the room: 0xFF020006.
    virtual uint32_t TxGetSwitchListPartRequest(uint16_t input, uint16_t* list, uint16_t& count, uint16_t& next);
    // Command 32: 1, index, BE32 value.
    virtual uint32_t TxSetNodeValueRequest(uint8_t index, uint32_t value);
    // Command 33, reply 30.
    virtual uint32_t TxGetNodeValueRequest(uint8_t index, uint32_t& value);
    // Command 34; more than 67 data bytes: 0xFF020002.
    virtual uint32_t TxSetNodeBlockRequest(uint8_t a, uint16_t b, uint32_t length, const uint8_t* data);
    // Command 35, reply 31; more than 65 bytes: 0xFF020002.
    virtual uint32_t TxGetNodeBlockRequest(uint8_t a, uint16_t b, uint8_t length, uint8_t* data);
    // Command 36.
    virtual uint32_t TxEnableFragmentationRequest(uint8_t enable);
    // Command 39, reply 35; more bytes than the room: 0xFF020006.
    virtual uint32_t TxGetNodeBytesRequest(uint16_t a, uint8_t& count, uint8_t* data);
    // Command 28, reply 25; more bytes than the room: 0xFF020006, count kept.
    virtual uint32_t TxGetNodeRecordRequest(uint16_t a, uint8_t b, uint16_t c, uint8_t d, uint8_t& e, uint8_t& count,
                                            uint16_t& f, uint16_t& g, uint16_t& h, uint8_t* data);
    // Basic commands 24 and 25 (kind 1 equalisation, 0 tone); count above 21:
    // 0xFF028003, nothing sent.
    virtual uint32_t TxSetToneRequest(uint8_t a, uint8_t kind, uint16_t b, uint8_t count, const uint8_t* data,
                                      const int16_t* values);
    virtual uint32_t TxGetToneRequest(uint8_t a, uint8_t kind, uint16_t b, uint8_t count, const uint8_t* data,
                                      uint16_t* values);

    // --- IKynetCVEventRefinement (any thread; see that interface)
    uint32_t TxEvent(uint32_t destination, uint8_t severity, uint16_t code, uint32_t target, PktBuffer* data) override;
    uint32_t TxShortEvent(uint32_t destination, uint32_t target, uint8_t severity, uint16_t code, PktBuffer* data) override;
    uint32_t TxAcknowledge(uint32_t destination, uint32_t target) override;
    uint32_t TxInputStatusShortEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count, const uint16_t* outputs) override;
    void TxStatusShortEvent(uint32_t destination, uint32_t target, uint8_t count, const uint16_t* sources) override;
    uint32_t TxOutputsFreeShortEvent(uint32_t destination, uint32_t target, uint8_t count, const uint16_t* outputs) override;
    uint32_t TxDisconnectAllShortEvent(uint32_t destination, uint32_t target) override;
    uint32_t TxChangeToAllShortEvent(uint32_t destination, uint32_t target, uint16_t input) override;
    uint32_t TxGainStatusShortEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel, int16_t gain) override;
    void TxGainStatusXShortEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count, const uint16_t* first, const uint16_t* second) override;
    uint32_t TxVMHeartbeatEvent(uint32_t destination, uint32_t target, uint8_t count, const uint8_t* entries) override;
    void TxStatusEvent(uint32_t destination, uint32_t target, uint8_t count, const uint16_t* sources, const uint16_t* outputs) override;
    uint32_t TxSlaveStatusEvent(uint32_t destination, uint32_t target, uint16_t source, uint16_t output) override;
    uint32_t TxMatrixInfoEvent(uint32_t destination, uint32_t target, uint16_t v0, uint16_t v1, uint16_t v2, uint16_t v3, uint16_t v4, uint16_t v5, uint8_t flags, uint32_t id) override;
    uint32_t TxMatrixInfoRecordEvent(uint32_t destination, uint32_t target, const uint8_t record[45]) override;
    uint32_t TxInputStatusEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count, const uint16_t* outputs) override;
    uint32_t TxSlaveInputStatusEvent(uint32_t destination, uint32_t target, uint16_t input, uint8_t count, const uint16_t* outputs) override;
    uint32_t TxIOSlotsEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count, const uint16_t* ids) override;
    uint32_t TxCenterSlotsEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count, const uint16_t* ids) override;
    uint32_t TxCPUSlotsEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count, const uint16_t* ids) override;
    uint32_t TxSlotsEvent(uint32_t destination, uint32_t target, uint16_t code, uint8_t a, uint8_t count, const uint16_t* ids) override;
    uint32_t TxLinkTableEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count, uint16_t b, const uint16_t* list) override;
    uint32_t TxTrivantNodeStateEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t b, uint16_t c, uint16_t d, uint8_t count, const uint16_t* list) override;
    uint32_t TxTrivantMetricsEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t v0, uint16_t v1, uint16_t v2, uint16_t v3, uint16_t v4) override;
    uint32_t TxNamespaceElementEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t b, uint16_t c, const char* text) override;
    uint32_t TxGainStatusEvent(uint32_t destination, uint32_t target, uint8_t side, uint16_t channel, int16_t gain) override;
    uint32_t TxVMInputEvent(uint32_t destination, uint32_t target, uint16_t a, uint16_t b, uint8_t count, const uint16_t* list) override;
    uint32_t TxVMOutputEvent(uint32_t destination, uint32_t target, uint16_t a, uint16_t b, uint8_t count, const uint16_t* list) override;
    uint32_t TxSPSettingsEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t b, uint8_t c, uint8_t d, uint16_t e, uint32_t f) override;
    uint32_t TxAvailablePresetsEvent(uint32_t destination, uint32_t target, uint8_t a, uint16_t b, uint8_t count, const uint16_t* presets) override;
    uint32_t TxLocalPresetEvent(uint32_t destination, uint32_t target, uint16_t a, uint16_t b, uint16_t c, uint8_t count, uint16_t d, const uint16_t* list) override;
    uint32_t TxReplicationEvent(uint32_t destination, uint32_t target, uint16_t v0, uint16_t v1, uint16_t v2, uint16_t v3) override;
    uint32_t TxDisconnectAllEvent(uint32_t destination, uint32_t target) override;
    uint32_t TxChangeToAllEvent(uint32_t destination, uint32_t target, uint16_t input) override;
    void TxGainStatusXEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t count, const uint16_t* first, const uint16_t* second) override;
    void TxStringDataEvent(uint32_t destination, uint32_t target, uint8_t a, uint8_t b, uint16_t c, const char* text, uint16_t length) override;
    uint32_t TxOverrideVMFlagsEvent(uint32_t destination, uint32_t target, uint16_t value) override;
    uint32_t TxWarningNoSocket(uint32_t destination, uint32_t target) override;
    uint32_t TxWarningBadCable(uint32_t destination, uint32_t target, uint8_t a, uint16_t b, uint16_t c) override;
    uint32_t TxWarningBadCableCount(uint32_t destination, uint32_t target, uint8_t a, uint16_t b) override;
    uint32_t TxWarningObsolete(uint32_t destination, uint32_t target) override;
    uint32_t TxWarningSyncTimeout(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorTimeout(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorRequestFailed(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorBadPacket(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorInvalidNamespace(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorResourceAllocated(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorSyncTimeout(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorSlaveTimeout(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorBufferOverflow(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorConfigurationError(uint32_t destination, uint32_t target) override;
    uint32_t TxErrorUnnamedElement(uint32_t destination, uint32_t target) override;
    uint32_t TxEntryListRequest(uint32_t destination, uint32_t target, uint16_t code, uint8_t count, const uint8_t* entries) override;
    uint32_t TxProductCommand0Request(uint32_t destination, uint32_t target, uint8_t severity, uint16_t code, PktBuffer* data) override;

    // --- core errors sent as product errors: 1 bad packet (2, 5), 2 request failed (2, 2)
    uint32_t SendCoreError1(uint32_t destination, uint32_t target) override;
    uint32_t SendCoreError2(uint32_t destination, uint32_t target) override;

protected:
    // Constructs detached; the most derived constructor calls Activate() last.
    KynetCorvaneSession(uint32_t address, uint8_t option, IKynetSessionActivator* activator, DeferActivation);

    // Sends a command-set-1 request (header, then caller bytes) to the
    // session's address; returns success when it went out.
    uint32_t SendNodeRequest(uint8_t command, const uint8_t* header, uint32_t headerLength,
                             const uint8_t* extra = nullptr, uint32_t extraLength = 0);
    uint32_t SendNodeRequestAndAck(uint8_t command, const uint8_t* header = nullptr, uint32_t headerLength = 0,
                                   const uint8_t* extra = nullptr, uint32_t extraLength = 0);

    // One request of the product class: basic (commandSet < 0) or extended,
    // after the address check (group: a virtual matrix; else a node).
    // wait: kAck the acknowledgement, kNoWait nothing, else the reply code of
    // severity 0, which `read` reads (KynetSession::WaitReply). A payload
    // that would not fit the packet: 0xFF020002, nothing sent.
    enum class Addressed { Vm, Node, VmOrAll, Any };
    static constexpr int kBasic = -1;
    static constexpr int kAck = -1;
    static constexpr int kNoWait = -2;
    uint32_t Exchange(Addressed addressed, int commandSet, uint8_t command, const uint8_t* payload, uint32_t length,
                      int wait, const AnswerReader& read = nullptr);

private:
    uint32_t SystemAttributeRequest(uint8_t kind, uint16_t a, uint16_t* list, uint8_t& count);
    uint32_t SendCountList(uint8_t command, const uint16_t* inputs, uint16_t inputCount, const uint16_t* outputs,
                           uint16_t outputCount);
    // Reads one element property: `read` gets the value the node sent.
    uint32_t ReadElement(uint16_t table, uint16_t item, PktBuffer* data,
                         const std::function<uint32_t(const uint8_t* value, uint32_t length)>& read);
    // Events: via 0 TxEvent, 1 TxShortEvent; data longer than a packet: 0xFF020002.
    uint32_t SendEventData(int via, uint32_t destination, uint32_t target, uint8_t severity, uint16_t code,
                           const uint8_t* data, uint32_t length);
    void SendGainStatusX(int via, uint32_t destination, uint32_t target, uint8_t a, uint8_t count,
                         const uint16_t* first, const uint16_t* second, bool bigEndian);
    uint32_t SendVMList(uint32_t destination, uint32_t target, uint16_t code, uint16_t a, uint16_t b, uint8_t count,
                        const uint16_t* list);
    uint32_t ReadNodeList(uint8_t kind, std::vector<uint16_t>& out);
    void DecodeGroupRequest(uint32_t destination, uint32_t target, uint8_t command, uint32_t length,
                            const uint8_t* data);

    IKynetCVEventHandler* eventHandler_ = nullptr;
    IKynetCVRequestHandler* requestHandler_ = nullptr;
    IKynetCVDirectRequestDecoder* productDecoders_[kProductDecoderSlots] = {};
    bool productDecoderOwned_[kProductDecoderSlots] = {};
    // The lists handed to the request handler (receive thread only).
    uint16_t listA_[32] = {};
    uint16_t listB_[32] = {};
};

}  // namespace ky
