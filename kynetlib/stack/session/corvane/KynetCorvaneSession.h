#pragma once
// The protocol session of the routed-signal product: a KynetSession that adds
// the product requests to one node, the decoding of product events for an
// IKynetCVEventHandler, and the hand-over of product requests sent to the
// library to direct request decoders (by command set) or a request handler.
//
// Threads:
// - Construction, destruction and the Tx...Request operations run on the
//   caller's thread, one request at a time; each blocks until its answer or
//   the reply time-out (7000 ms unless SetReplyTimeout) and then returns
//   0xFF028002. A reply that arrives later is dropped.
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
// address is of the wrong kind (nothing sent); 0xFF020002 a bad argument
// (nothing sent); 0xFF028002 time-out; 0xFF028004 a reply that does not echo
// the request or is too short (outputs untouched); 0xFF028003 more entries
// than the caller's capacity; the packed code (class << 24 | severity << 16 |
// code) of any other answer.
#include "IKynetCVEventRefinement.h"
#include "IKynetCVRequestRefinement.h"
#include "KynetCVEventHandler.h"
#include "KynetSession.h"

#include <cstdint>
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

    // --- node requests, command set 1 (caller's thread)

    // Command 40: the value bytes go as given (width x count of them). Width
    // above 7, count above 31 or more value bytes than the packet carries:
    // 0xFF020002, nothing sent. Success on the node's acknowledgement.
    uint32_t TxSetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi, uint16_t sigProcID,
                                                   uint16_t paramID, uint8_t width, uint8_t count,
                                                   const uint8_t* value) override;
    // Command 41, reply 36: the reply must echo the 8 header bytes and hold
    // width x count value bytes, which are copied to `value`; otherwise
    // 0xFF028004 and `value` is untouched.
    uint32_t TxGetSignalProcessingParameterRequest(uint8_t direction, uint16_t aspi, uint16_t sigProcID,
                                                   uint16_t paramID, uint8_t width, uint8_t count,
                                                   uint8_t* value) override;

    // Command 9, reply 10 + kind. kind above 2: 0xFF020002, nothing sent.
    // count: in, the capacity of `ids`; out, the entries written.
    uint32_t TxGetSlotIDsRequest(uint8_t kind, uint8_t b, uint16_t* ids, uint8_t& count);
    uint32_t TxRouteIdentityRequest();                                     // command 10
    uint32_t TxClearRoutesRequest();                                       // command 11
    uint32_t TxRouteInputStageRequest(uint16_t a, uint16_t b, uint16_t c);   // command 12
    uint32_t TxRouteCenterStageRequest(uint16_t a, uint16_t b, uint16_t c);  // command 13
    uint32_t TxRouteOutputStageRequest(uint16_t a, uint16_t b, uint16_t c);  // command 14
    // Command 15, reply 14. count: in, the capacity of `list`; out, written.
    uint32_t TxGetNodeListRequest(uint8_t kind, uint16_t start, uint16_t* list, uint16_t& count);
    // Command 16, reply 15 (stage 0 input, 1 center, 2 output). count as above.
    uint32_t TxTrivantNodeStateRequest(uint8_t a, uint8_t stage, uint16_t node, uint16_t d, uint16_t* list,
                                       uint16_t& count);
    // Command 17, reply 16.
    uint32_t TxTrivantMetricsRequest(uint8_t a, uint16_t& si, uint16_t& so, uint16_t& k, uint16_t& ni,
                                     uint16_t& no);
    // Command 22, reply 2. count: in, the capacity of ids and states; out,
    // the entries written; more entries than the capacity: 0xFF028003.
    uint32_t TxHeartbeatRequest(uint8_t& count, uint16_t* ids, uint8_t* states);
    // Command 36.
    virtual uint32_t TxEnableFragmentationRequest(uint8_t enable);

    // The Trivant fabric: metrics, then the node state of every input node
    // (k entries each), center node (So entries each) and output node (no
    // entries each). Stops at the first failing step; a list of another
    // length gives 0xFF028004.
    struct TrivantFabric {
        uint16_t si = 0, so = 0, k = 0, ni = 0, no = 0;
        std::vector<std::vector<uint16_t>> inputNodes, centerNodes, outputNodes;
    };
    uint32_t TxTrivantFabricStateRequest(TrivantFabric& fabric);
    // Metrics, then node lists of kind 0 and kind 1, each read in parts from a
    // running start while a part holds 32 entries or more.
    uint32_t TxTrivantNodeListRequest(uint16_t metrics[5], std::vector<uint16_t>& first,
                                      std::vector<uint16_t>& second);

protected:
    // Constructs detached; the most derived constructor calls Activate() last.
    KynetCorvaneSession(uint32_t address, uint8_t option, IKynetSessionActivator* activator, DeferActivation);

    // Sends a command-set-1 request (header, then caller bytes) to the
    // session's address; returns success when it went out.
    uint32_t SendNodeRequest(uint8_t command, const uint8_t* header, uint32_t headerLength,
                             const uint8_t* extra = nullptr, uint32_t extraLength = 0);
    uint32_t SendNodeRequestAndAck(uint8_t command, const uint8_t* header = nullptr, uint32_t headerLength = 0,
                                   const uint8_t* extra = nullptr, uint32_t extraLength = 0);

private:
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
