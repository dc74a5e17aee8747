#pragma once
// A client's handler of the product requests (protocol class 1) that nodes
// send to the library. The direct request decoder of command set 0 calls the
// four element, message and cache operations below, each with the requesting
// node's address and the request's target first; the product session adds
// the operations of the requests it decodes itself.
//
// Thread: the link's receive thread; pointers are valid only during the call
// and `length` bytes are readable there.
#include <cstdint>

namespace ky {

class PktBuffer;

class IKynetCVRequestHandler {
public:
    virtual ~IKynetCVRequestHandler() = default;

    // `value` holds the bytes from data 4 on (its length set to what arrived).
    virtual void RxSetElementPropertyRequest(uint32_t /*source*/, uint32_t /*target*/, uint16_t /*table*/,
                                             uint16_t /*item*/, PktBuffer& /*value*/) {}
    virtual void RxGetElementPropertyRequest(uint32_t, uint32_t, uint16_t /*table*/, uint16_t /*item*/,
                                             const uint8_t* /*data*/, uint32_t /*length*/) {}
    virtual void RxSetMessageTextRequest(uint32_t, uint32_t, const char* /*text*/, uint32_t /*textLength*/,
                                         uint8_t, uint8_t, uint16_t, uint16_t, uint16_t) {}
    virtual void RxCacheOperationRequest(uint32_t, uint32_t, uint8_t /*operation*/, uint16_t /*value*/) {}

    // Group requests decoded by the product session. Each begins with the
    // low 16 bits of the destination (the VM number) and the target; lists
    // hold only the entries the packet carried.
    virtual void RxSwitchRequest(uint16_t /*vm*/, uint32_t /*target*/, uint16_t /*inputCount*/,
                                 const uint16_t* /*inputs*/, uint16_t /*outputCount*/, const uint16_t* /*outputs*/) {}
    virtual void RxMultiStatusRequest(uint16_t, uint32_t, const uint16_t* /*outputs*/, uint16_t /*outputCount*/) {}
    virtual void RxSourceDisconnectRequest(uint16_t, uint32_t, uint16_t /*inputCount*/, const uint16_t* /*inputs*/) {}
    virtual void RxDestinationDisconnectRequest(uint16_t, uint32_t, uint16_t /*outputCount*/,
                                                const uint16_t* /*outputs*/) {}
    // The whole destination address, not the VM number.
    virtual void RxExecuteGlobalPresetRequest(uint32_t /*destination*/, uint32_t, uint16_t /*preset*/) {}
    virtual void RxExecuteLocalPresetsRequest(uint16_t, uint32_t, uint16_t /*count*/, const uint16_t* /*presets*/) {}
    virtual void RxGetMatrixInfoRequest(uint16_t, uint32_t) {}
    virtual void RxDisconnectAllRequest(uint16_t, uint32_t) {}
    virtual void RxCommand9Request(uint16_t, uint32_t, uint16_t, const uint16_t*, uint16_t, const uint16_t*) {}
    virtual void RxGetSwitchListRequest(uint16_t, uint32_t, uint16_t /*input*/, uint16_t /*start*/) {}
    virtual void RxCommand11ARequest(uint16_t, uint32_t, uint16_t, const uint16_t*) {}
    virtual void RxCommand11BRequest(uint16_t, uint32_t, uint16_t, const uint16_t*) {}
    virtual void RxInputGainRequest(uint16_t, uint32_t, uint8_t /*mode*/, uint16_t /*value*/, uint8_t /*count*/,
                                    const uint16_t* /*channels*/) {}
    virtual void RxOutputGainRequest(uint16_t, uint32_t, uint8_t /*mode*/, uint16_t /*value*/, uint8_t /*count*/,
                                     const uint16_t* /*channels*/) {}
    virtual void RxGetInputGainRequest(uint16_t, uint32_t, uint16_t /*input*/) {}
    virtual void RxGetOutputGainRequest(uint16_t, uint32_t, uint16_t /*output*/) {}
    virtual void RxOneToAllRequest(uint16_t, uint32_t, uint16_t /*input*/) {}
    virtual void RxGetNamespaceElementRequest(uint16_t, uint32_t, uint8_t /*kind*/, uint16_t, uint16_t) {}
    virtual void RxGetAvailablePresetsRequest(uint16_t, uint32_t, uint16_t) {}
    virtual void RxDefineGlobalPresetRequest(uint16_t, uint32_t, uint16_t /*preset*/) {}
    virtual void RxGetVMValueRequest(uint16_t, uint32_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
};


}  // namespace ky
