#pragma once
// The direct request decoder of command set 0 (any device class): takes a
// request apart by its command byte and calls the client's handler; answers
// what the protocol fixes itself (the ping acknowledgement, the protocol
// list, the errors for obsolete and unknown requests) through the session's
// core event refinement. A request whose data is shorter than its command
// needs is ignored. Without a handler nothing is answered or reported.
//
// Thread: the link's receive thread. The handlers are set once, before the
// decoder is installed in a session; none of the pointers is owned.
#include "IKynetCVDirectRequestDecoder.h"

namespace ky {

class IKynetEventRefinement;
class IKynetCVEventRefinement;

class DeviceClassAnyRequestDecoder : public IKynetCVDirectRequestDecoder {
public:
    DeviceClassAnyRequestDecoder() = default;
    DeviceClassAnyRequestDecoder(IKynetEventRefinement* coreRefinement, IKynetCoreRequestHandler* coreHandler,
                                 IKynetCVEventRefinement* productRefinement, IKynetCVRequestHandler* productHandler);

    void OnShortMessage(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint16_t, uint8_t,
                        const uint8_t*) override {}
    void OnReply(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint16_t, uint8_t, const uint8_t*) override {}
    void OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                   uint8_t command, uint8_t commandSet, uint8_t dataLength, const uint8_t* data) override;
    void OnGroupRequest(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint8_t, const uint8_t*) override {}

    bool SetCoreRequestHandler(IKynetCoreRequestHandler* handler) override;
    bool SetProductRequestHandler(IKynetCVRequestHandler* handler) override;

    virtual void DecodeCoreRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                   uint32_t target, uint8_t command, uint8_t commandSet, uint8_t dataLength,
                                   const uint8_t* data);
    virtual void DecodeProductRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                      uint32_t target, uint8_t command, uint8_t commandSet, uint8_t dataLength,
                                      const uint8_t* data);

    // Held for the product handler's use.
    IKynetCVEventRefinement* GetProductRefinement() const { return productRefinement_; }

private:
    IKynetEventRefinement* coreRefinement_ = nullptr;
    IKynetCoreRequestHandler* coreHandler_ = nullptr;
    IKynetCVEventRefinement* productRefinement_ = nullptr;
    IKynetCVRequestHandler* productHandler_ = nullptr;
};

}  // namespace ky
