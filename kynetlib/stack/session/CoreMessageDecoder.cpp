/*
 * Turns the severity, code and payload of a core message into calls on an IKynetCoreEventHandler.
 * DecodeReply picks the branch by severity, and the helpers then pick the handler method by code.
 * Fixed layouts that are too short are dropped without a call, while counted lists are cut to what
 * has arrived. No state is kept between messages, and the pointers handed on lead into the
 * caller's data or a local array, so a handler must copy what it wants to keep.
 */
#include "CoreMessageDecoder.h"

#include "IKynetCoreEventHandler.h"
#include "KynetBytes.h"

namespace ky {
namespace {

// Count byte at 0, then big-endian 32-bit values at 1, 5, 9...; at most what
// the data holds.
uint32_t ReadList(const uint8_t* data, uint32_t length, uint32_t* values, uint32_t capacity) {
    // Without this check length - 1 would wrap to a huge value. With length 10 and a count byte of
    // 5, (10 - 1) / 4 = 2 values are present, so 2 are read.
    if (length == 0) return 0;
    uint32_t count = data[0];
    const uint32_t present = (length - 1) / 4;
    if (count > present) count = present;
    if (count > capacity) count = capacity;
    for (uint32_t i = 0; i < count; ++i) values[i] = bytes::Get32(data + 1 + 4 * i);
    return count;
}

void DecodeInformation(IKynetCoreEventHandler& h, uint32_t source, uint16_t code, const uint8_t* data,
                       uint32_t length) {
    switch (code) {
        case 1:
            h.RxDeviceInfo(source, data, length);
            break;
        case 2:
            // The handler gets no length here; the check guarantees it 6 bytes from data + 2.
            if (length >= 8) h.RxCoreInfo2(bytes::Get16(data), data + 2);
            break;
        case 4: {
            uint32_t values[32];
            const uint32_t count = ReadList(data, length, values, 32);
            h.RxCoreInfo4(values, count);
            break;
        }
        case 5:
            if (length >= 1) {
                uint8_t count = data[0];
                // Each entry takes two bytes and is passed on undecoded: length 6 with a count of
                // 4 leaves (6 - 1) / 2 = 2 entries.
                if (count > (length - 1) / 2) count = static_cast<uint8_t>((length - 1) / 2);
                h.RxCoreInfo5(count, data + 1);
            }
            break;
        case 6:
            h.RxCoreInfo6();
            break;
        case 7:
            h.RxPublishInfoPart(data, length);
            break;
        case 8:
            h.RxPublishInfoEnd();
            break;
        case 9:
            if (length >= 6) h.RxResourceIDInfo(bytes::Get32(data), bytes::Get16(data + 4));
            break;
        case 10:
            // 4 + 2 + 1 + 4 bytes, the last field starting at offset 7.
            if (length >= 11)
                h.RxRegisterPublishIDInfo(bytes::Get32(data), bytes::Get16(data + 4), data[6], bytes::Get32(data + 7));
            break;
        case 11:
            // Five bytes are the fixed part; with exactly 5 the handler is called with a remaining
            // length of 0.
            if (length >= 5)
                h.RxPublishDiagnosticPart(bytes::Get16(data), data[2], data[3], data[4], data + 5, length - 5);
            break;
        default:
            break;  // code 3 and codes outside 1 to 11
    }
}

void DecodeError(IKynetCoreEventHandler& h, uint16_t code) {
    switch (code) {
        case 1: h.RxCoreError1(); break;
        case 2: h.RxCoreError2(); break;
        case 3: h.RxCoreError3(); break;
        case 4: h.RxCoreError4(); break;
        case 5: h.RxCoreError5(); break;
        case 6: h.RxCoreError6(); break;
        case 7: h.RxCoreError7(); break;
        default: break;
    }
}

}  // namespace

void CoreMessageDecoder::DecodeShortMessage(IKynetCoreEventHandler& handler, uint8_t service) {
    // A short message of service 0x41 is then read as a reply with severity,
    // code and length 0, which calls nothing further.
    if (service == 0x40 || service == 0x41) handler.RxCoreMessage();
}

void CoreMessageDecoder::DecodeReply(IKynetCoreEventHandler& handler, uint32_t source, uint8_t service,
                                     uint8_t severity, uint16_t code, const uint8_t* data, uint32_t length) {
    // Makes the length checks cover null data too. Information codes 1 and 7 have no such check,
    // so their handlers can receive a null pointer with length 0.
    if (data == nullptr) length = 0;
    // Comes before the severity is looked at, so the handler sees it ahead of any call for the
    // content.
    if (service == 0x41) handler.RxCoreMessage();
    switch (severity) {
        case 0:
            DecodeInformation(handler, source, code, data, length);
            break;
        case 1:
            if (code == 1) handler.RxCoreWarning1();
            break;
        case 2:
            DecodeError(handler, code);
            break;
        case 3: {
            uint32_t values[32];
            const uint32_t count = ReadList(data, length, values, 32);
            handler.RxValueList(values, count);
            break;
        }
        default:
            // The payload is not passed on for these severities.
            handler.RxOtherSeverity(severity, code);
            break;
    }
}

}  // namespace ky
