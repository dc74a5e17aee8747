/*
 * Splits the direct requests of command set 0 into core requests (protocol class 0) and product
 * requests (other classes) and turns each known command byte into a call on the matching handler.
 * OnRequest is the entry and picks one of the two Decode methods, which check the data length,
 * convert the big-endian fields and make the call. Replies the decoder gives itself go out through
 * the core refinement, which both paths share. That pointer may be null: the reply is then
 * skipped, but the handler still runs.
 */
#include "DeviceClassAnyRequestDecoder.h"

#include "IKynetCVRequestHandler.h"
#include "IKynetCoreRequestHandler.h"
#include "IKynetEventRefinement.h"
#include "KynetBytes.h"
#include "stack/core/PktBuffer.h"

#include <cstring>

namespace ky {

using bytes::Get16;
using bytes::Get32;

// The pointers are only stored. A handler left null here can still be supplied through its setter,
// while the refinements have no setter in this class.
DeviceClassAnyRequestDecoder::DeviceClassAnyRequestDecoder(IKynetEventRefinement* coreRefinement,
                                                           IKynetCoreRequestHandler* coreHandler,
                                                           IKynetCVEventRefinement* productRefinement,
                                                           IKynetCVRequestHandler* productHandler)
    : coreRefinement_(coreRefinement),
      coreHandler_(coreHandler),
      productRefinement_(productRefinement),
      productHandler_(productHandler) {}

bool DeviceClassAnyRequestDecoder::SetCoreRequestHandler(IKynetCoreRequestHandler* handler) {
    // The first handler stays, including one given to the constructor. Passing null to an empty
    // slot returns true but leaves the slot open for a later call.
    if (coreHandler_ != nullptr) return false;
    coreHandler_ = handler;
    return true;
}

bool DeviceClassAnyRequestDecoder::SetProductRequestHandler(IKynetCVRequestHandler* handler) {
    if (productHandler_ != nullptr) return false;
    productHandler_ = handler;
    return true;
}

void DeviceClassAnyRequestDecoder::OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                             uint8_t service, uint32_t target, uint8_t command, uint8_t commandSet,
                                             uint8_t dataLength, const uint8_t* data) {
    // Requests of other command sets are dropped without an error reply.
    if (commandSet != 0) return;
    if (protocolClass == 0)
        DecodeCoreRequest(source, destination, protocolClass, service, target, command, commandSet, dataLength, data);
    else
        DecodeProductRequest(source, destination, protocolClass, service, target, command, commandSet, dataLength,
                             data);
}

void DeviceClassAnyRequestDecoder::DecodeCoreRequest(uint32_t source, uint32_t, uint8_t, uint8_t, uint32_t target,
                                                     uint8_t command, uint8_t, uint8_t dataLength,
                                                     const uint8_t* data) {
    IKynetCoreRequestHandler* h = coreHandler_;
    // This return comes before the switch, so without a core handler even a ping gets no
    // acknowledgement and an unknown command no error.
    if (h == nullptr) return;
    // A null data pointer counts as zero bytes, so the length checks below also guard the reads:
    // null data with a dataLength of 4 gives n = 0, and needs(2) fails.
    const uint32_t n = data != nullptr ? dataLength : 0;
    auto needs = [n](uint32_t bytes) { return n >= bytes; };
    switch (command) {
        case 0: h->RxDeviceInfoRequest(source, target); break;
        case 1: h->RxCoreRequest1(source, target); break;
        case 2: h->RxCoreRequest2(source, target, data, n); break;
        case 3: h->RxCoreRequest3(source, target); break;
        case 4:
            // The acknowledgement is sent before the handler runs, so the handler's work does not
            // delay it.
            if (coreRefinement_ != nullptr) coreRefinement_->SendCoreAck(source, target);
            h->RxPingRequest(source, target);
            break;
        case 5:
        case 6:
            // Commands 5 and 6 are answered with the error first and then the protocol list.
            // Command 7 gets the list alone, and all three reach the same handler operation.
            if (coreRefinement_ != nullptr) {
                coreRefinement_->SendCoreError7(source, target);
                coreRefinement_->SendProtocolsReply(source, target);
            }
            h->RxProtocolsRequest(source, target);
            break;
        case 7:
            if (coreRefinement_ != nullptr) coreRefinement_->SendProtocolsReply(source, target);
            h->RxProtocolsRequest(source, target);
            break;
        case 8: h->RxRebootRequest(source, target); break;
        case 9:
            if (needs(2)) h->RxCoreRequest9(source, target, Get16(data));
            break;
        case 10:
            // With exactly 3 bytes the length passed is 0 and the pointer stands just past the
            // data, so the handler must check the length before reading.
            if (needs(3)) h->RxCoreRequest10(source, target, data[0], data[1], data[2], data + 3, n - 3);
            break;
        case 11:
            if (needs(2)) h->RxCoreRequest11(source, target, Get16(data));
            break;
        case 12: h->RxCoreRequest12(source, target); break;
        case 13: h->RxCoreRequest13(source, target); break;
        // The length handed on is all that arrived, not the text's own length: "ab", a zero and
        // two more bytes give 5.
        case 14:
            // Only a text that ends inside what arrived.
            if (n > 0 && std::memchr(data, 0, n) != nullptr)
                h->RxCoreRequest14(source, target, reinterpret_cast<const char*>(data), n);
            break;
        case 15:
            if (needs(2)) h->RxPublishInfoRequest(source, target, Get16(data));
            break;
        case 16: h->RxCoreRequest16(source, target); break;
        case 18:
            if (needs(3)) h->RxGetResourceIDRequest(source, target, Get16(data), data[2]);
            break;
        case 19:
            if (needs(6)) h->RxRefreshResourceIDRequest(source, target, Get32(data), Get16(data + 4));
            break;
        case 20:
            if (needs(4)) h->RxReleaseResourceIDRequest(source, target, Get32(data));
            break;
        case 21:
            // The fields are packed without padding: 4 bytes at 0, 2 at 4, 1 at 6 and 4 at 7,
            // which makes 11.
            if (needs(11))
                h->RxRegisterPublishIDRequest(source, target, Get32(data), Get16(data + 4), data[6], Get32(data + 7));
            break;
        case 22:
            if (needs(6)) h->RxUnRegisterPublishIDRequest(source, target, Get32(data), Get16(data + 4));
            break;
        case 23:
            if (needs(3)) h->RxPublishDiagnosticRequest(source, target, Get16(data), data[2]);
            break;
        default:  // 17 and everything above 23
            // Only an unknown command gets this error. A known command with too little data leaves
            // the switch without a reply.
            if (coreRefinement_ != nullptr) coreRefinement_->SendCoreError4(source, target);
            break;
    }
}

void DeviceClassAnyRequestDecoder::DecodeProductRequest(uint32_t source, uint32_t, uint8_t, uint8_t, uint32_t target,
                                                        uint8_t command, uint8_t, uint8_t dataLength,
                                                        const uint8_t* data) {
    IKynetCVRequestHandler* h = productHandler_;
    if (h == nullptr) return;
    const uint32_t n = data != nullptr ? dataLength : 0;
    switch (command) {
        case 0:
            // The first 4 bytes are the two 16-bit numbers and the rest is the value, so 10 bytes
            // leave a value of 6. The buffer is local to this case, so the handler must not keep a
            // reference to it.
            if (n >= 4) {
                PktBuffer value(data + 4, n - 4);
                h->RxSetElementPropertyRequest(source, target, Get16(data), Get16(data + 2), value);
            }
            break;
        case 1:
            if (n >= 4) h->RxGetElementPropertyRequest(source, target, Get16(data), Get16(data + 2), data + 4, n - 4);
            break;
        case 2:
            // The text follows 8 fixed bytes (two single bytes and three 16-bit values). No
            // terminator is looked for, so its end is given by n - 8 alone.
            if (n >= 8)
                h->RxSetMessageTextRequest(source, target, reinterpret_cast<const char*>(data + 8), n - 8, data[0],
                                           data[1], Get16(data + 2), Get16(data + 4), Get16(data + 6));
            break;
        case 3:
            if (n >= 3) h->RxCacheOperationRequest(source, target, data[0], Get16(data + 1));
            break;
        default:
            // The core refinement sends the error for product commands too; the product refinement
            // is not used for decoding.
            if (coreRefinement_ != nullptr) coreRefinement_->SendCoreError4(source, target);
            break;
    }
}

}  // namespace ky
