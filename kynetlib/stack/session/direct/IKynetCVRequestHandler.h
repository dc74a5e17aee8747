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
};

}  // namespace ky
