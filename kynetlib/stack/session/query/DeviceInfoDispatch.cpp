/*
 * Checks a device-information reply, copies it to a local buffer, converts its numbers to host
 * order there and calls the fitting operation of the query handler. The choice narrows from the
 * family byte to the format byte to the model letter. The handler gets pointers into the local
 * copy, which end with the call.
 */
#include "DeviceInfoDispatch.h"

#include <cstring>

namespace ky {
namespace {

// Puts the big-endian 16- or 32-bit value at `at` into host order, when the
// reply holds it.
void ToHost16(uint8_t* bytes, uint32_t length, uint32_t at) {
    // A value the reply holds only partly stays as received: with 37 bytes, the value at 36 is not
    // converted.
    if (at + 2 > length) return;
    const uint16_t value = static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
    std::memcpy(bytes + at, &value, sizeof value);
}

void ToHost32(uint8_t* bytes, uint32_t at) {
    // There is no length check here, so the caller must ensure 4 bytes at this offset. The casts
    // keep a high first byte such as 0x80 from being shifted into the sign bit of an int.
    const uint32_t value = static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
                           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    std::memcpy(bytes + at, &value, sizeof value);
}

using EnclosureSlot = void (KynetQueryHandler::*)(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t);

EnclosureSlot EnclosureByLetter(uint8_t letter) {
    // The returned pointers name virtual operations, so a call through them reaches the handler's
    // override.
    switch (letter) {
        case 0x40: return &KynetQueryHandler::RxEnclosure40Reply;
        case 0x42: return &KynetQueryHandler::RxEnclosure42Reply;
        case 0x45: return &KynetQueryHandler::RxEnclosure45Reply;
        case 0x47: return &KynetQueryHandler::RxEnclosure47Reply;
        case 0x49: return &KynetQueryHandler::RxEnclosure49Reply;
        case 0x4B: return &KynetQueryHandler::RxEnclosure4BReply;
        case 0x4C: return &KynetQueryHandler::RxEnclosure4CReply;
        case 0x4D: return &KynetQueryHandler::RxEnclosure4DReply;
        case 0x4E: return &KynetQueryHandler::RxEnclosure4EReply;
        default: return &KynetQueryHandler::RxEnclosureReply;
    }
}

}  // namespace

void DispatchDeviceInfo(KynetQueryHandler& handler, uint32_t source, const uint8_t* data, uint32_t length) {
    // A reply is at most what an 89-byte packet carries after its 20 bytes of header and status.
    constexpr uint32_t kMaxData = 69;
    if (data == nullptr || length < kDeviceInfoFixedLength) return;
    // Cutting the length before the copy keeps it inside the buffer and limits the extension to 69
    // - 36 = 33 bytes.
    if (length > kMaxData) length = kMaxData;
    uint8_t body[kMaxData];
    std::memcpy(body, data, length);
    // This must come before the handler calls, because handlers read the sub-kind in host order.
    ToHost32(body, 3);

    const uint8_t family = body[0];
    const uint8_t format = body[1];
    const uint8_t letter = body[2];
    const uint32_t extLength = length - kDeviceInfoFixedLength;
    const uint8_t* ext = extLength > 0 ? body + kDeviceInfoFixedLength : nullptr;

    if (family == 0) return;
    if (family >= 5) {
        handler.RxQueryError(source, KynetQueryStatus{1});
        return;
    }
    // Tested before the format byte, so a power supply reply is delivered whatever its format.
    if (family == 4) {
        handler.RxPowerSupplyReply(source, body, length);
        return;
    }
    if (format != 1) {
        handler.RxQueryError(source, KynetQueryStatus{2});
        return;
    }
    switch (family) {
        case 1:
            // These are offsets 0, 2 and 4 of the extension; all three are converted only when the
            // reply has at least 42 bytes.
            ToHost16(body, length, 36);
            ToHost16(body, length, 38);
            ToHost16(body, length, 40);
            (handler.*EnclosureByLetter(letter))(source, body, length, ext, extLength);
            break;
        case 2:
            if (letter == 'A')
                handler.RxControllerAReply(source, body, length);
            else if (letter == 'H')
                handler.RxControllerHReply(source, body, length);
            else if (letter == 'F')
                handler.RxControllerFReply(source, body, length);
            else
                handler.RxControllerReply(source, body, length);
            break;
        case 3:
            // Accessory letters other than C and J are dropped without an error call.
            if (letter == 'C') {
                handler.RxAccessoryCReply(source, body, length);
            } else if (letter == 'J') {
                ToHost16(body, length, 37);
                ToHost16(body, length, 39);
                handler.RxAccessoryJReply(source, body, length, ext, extLength);
            }
            break;
        default:
            break;
    }
}

}  // namespace ky
