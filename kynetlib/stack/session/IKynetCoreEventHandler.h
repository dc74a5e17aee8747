#pragma once
// Receives the core replies and events a session decodes (its core event
// handler), and the core device queries nodes send to a group address (its
// group request handler). Every operation is empty here.
//
// Thread: called on the link's receive thread, inside the session's receive
// operation with the session lock held; data pointers are valid only during
// the call and `length` bytes are readable there. An operation may send
// through the session's event refinement but must not create or destroy
// sessions or wait.
#include <cstdint>

namespace ky {

class IKynetCoreEventHandler {
public:
    virtual ~IKynetCoreEventHandler() = default;

    // Every core short message of service 0x40 or 0x41, and every core reply
    // of service 0x41, before it is decoded.
    virtual void RxCoreMessage() {}
    // Information 1: device information.
    virtual void RxDeviceInfo(uint32_t /*source*/, const uint8_t* /*data*/, uint32_t /*length*/) {}
    // Information 2: 16-bit value at data 0, bytes data 2 to 7.
    virtual void RxCoreInfo2(uint16_t /*value*/, const uint8_t* /*sixBytes*/) {}
    // Information 4: a list of 32-bit values.
    virtual void RxCoreInfo4(const uint32_t* /*values*/, uint32_t /*count*/) {}
    // Information 5: count pairs of bytes.
    virtual void RxCoreInfo5(uint8_t /*count*/, const uint8_t* /*pairs*/) {}
    virtual void RxCoreInfo6() {}
    // Information 7: one part of a publish-information text.
    virtual void RxPublishInfoPart(const uint8_t* /*data*/, uint32_t /*length*/) {}
    // Information 8: end of a publish-information text.
    virtual void RxPublishInfoEnd() {}
    // Information 9.
    virtual void RxResourceIDInfo(uint32_t /*id*/, uint16_t /*lease*/) {}
    // Information 10.
    virtual void RxRegisterPublishIDInfo(uint32_t /*id*/, uint16_t /*value*/, uint8_t /*verbosity*/,
                                         uint32_t /*interval*/) {}
    // Information 11: one part of a diagnostic text.
    virtual void RxPublishDiagnosticPart(uint16_t /*id*/, uint8_t /*verbosity*/, uint8_t /*index*/,
                                         uint8_t /*count*/, const uint8_t* /*text*/, uint32_t /*length*/) {}
    // Warning 1.
    virtual void RxCoreWarning1() {}
    // Errors 1 to 7.
    virtual void RxCoreError1() {}
    virtual void RxCoreError2() {}
    virtual void RxCoreError3() {}
    virtual void RxCoreError4() {}
    virtual void RxCoreError5() {}
    virtual void RxCoreError6() {}
    virtual void RxCoreError7() {}
    // A core device query (command 0) that a node sent to a group address.
    virtual void RxGroupDeviceQuery(uint32_t /*source*/, uint32_t /*destination*/, uint32_t /*target*/) {}
    // Severity 3: a list of 32-bit values.
    virtual void RxValueList(const uint32_t* /*values*/, uint32_t /*count*/) {}
    // Any severity of 4 or more.
    virtual void RxOtherSeverity(uint8_t /*severity*/, uint16_t /*code*/) {}
};

}  // namespace ky
