#pragma once
// A client's handler of the core requests that nodes send to the library.
// Every operation gets the requesting node's address and the request's
// target address first, then the decoded fields (big-endian values already
// converted). Pointers into the request are valid only during the call and
// `length` bytes are readable there.
//
// Thread: the link's receive thread; an operation may answer through the
// session's event refinement but must not wait or create sessions.
#include <cstdint>

namespace ky {

class IKynetCoreRequestHandler {
public:
    virtual ~IKynetCoreRequestHandler() = default;

    virtual void RxDeviceInfoRequest(uint32_t /*source*/, uint32_t /*target*/) {}
    virtual void RxCoreRequest1(uint32_t, uint32_t) {}
    virtual void RxCoreRequest2(uint32_t, uint32_t, const uint8_t* /*data*/, uint32_t /*length*/) {}
    virtual void RxCoreRequest3(uint32_t, uint32_t) {}
    virtual void RxPingRequest(uint32_t, uint32_t) {}
    virtual void RxProtocolsRequest(uint32_t, uint32_t) {}
    virtual void RxRebootRequest(uint32_t, uint32_t) {}
    virtual void RxCoreRequest10(uint32_t, uint32_t, uint8_t /*a*/, uint8_t /*b*/, uint8_t /*c*/,
                                 const uint8_t* /*data*/, uint32_t /*length*/) {}
    virtual void RxCoreRequest9(uint32_t, uint32_t, uint16_t) {}
    virtual void RxCoreRequest11(uint32_t, uint32_t, uint16_t) {}
    virtual void RxCoreRequest12(uint32_t, uint32_t) {}
    virtual void RxCoreRequest13(uint32_t, uint32_t) {}
    // The text is zero-terminated within `length` bytes.
    virtual void RxCoreRequest14(uint32_t, uint32_t, const char* /*text*/, uint32_t /*length*/) {}
    virtual void RxPublishInfoRequest(uint32_t, uint32_t, uint16_t /*id*/) {}
    virtual void RxCoreRequest16(uint32_t, uint32_t) {}
    virtual void RxGetResourceIDRequest(uint32_t, uint32_t, uint16_t /*lease*/, uint8_t) {}
    virtual void RxRefreshResourceIDRequest(uint32_t, uint32_t, uint32_t /*id*/, uint16_t /*lease*/) {}
    virtual void RxReleaseResourceIDRequest(uint32_t, uint32_t, uint32_t /*id*/) {}
    virtual void RxRegisterPublishIDRequest(uint32_t, uint32_t, uint32_t /*id*/, uint16_t /*value*/,
                                            uint8_t /*verbosity*/, uint32_t /*interval*/) {}
    virtual void RxUnRegisterPublishIDRequest(uint32_t, uint32_t, uint32_t /*id*/, uint16_t /*value*/) {}
    virtual void RxPublishDiagnosticRequest(uint32_t, uint32_t, uint16_t /*id*/, uint8_t /*verbosity*/) {}
};

}  // namespace ky
