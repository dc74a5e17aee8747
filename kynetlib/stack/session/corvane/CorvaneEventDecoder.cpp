/*
 * Turns a received status, given as severity, code and data bytes, into a call on an event
 * handler. A short message enters at DecodeShortMessage, which hands a status on to DecodeStatus;
 * a status can also enter there directly. Warnings and errors become calls without details, while
 * severity 0 goes on to DecodeInformation, which checks that the data hold a layout's fixed fields
 * before it reads them. DecodeStatus cuts the length to 255 first, and the stack arrays further
 * down rely on that limit.
 */
#include "CorvaneEventDecoder.h"

#include "IKynetCVEventHandler.h"
#include "KynetBytes.h"

#include <cstring>

namespace ky {
namespace {

// A packet carries at most 69 data bytes; more is never expected, but the
// decoder bounds itself by what it is given, so the areas are sized for it.
constexpr uint32_t kMaxData = 255;
// 128 entries. The longest list is the one behind a two-byte head, with (255 - 2) / 2 = 126
// entries. ReadList checks no bound, so a layout with a longer list needs a larger array.
constexpr uint32_t kMaxList = kMaxData / 2 + 1;

// The number of BE16 entries that can be read from `at`, at most `announced`.
uint32_t Present(uint32_t announced, uint32_t length, uint32_t at, uint32_t entrySize = 2) {
    // The subtraction below is unsigned: if the data ended before `at`, it would wrap to a huge
    // room and the announced count would stand.
    if (length <= at) return 0;
    // An entry cut short does not count: with 5 announced, length 10 and a list from byte 3, the 7
    // bytes left give room for 3.
    const uint32_t room = (length - at) / entrySize;
    return announced < room ? announced : room;
}

// Relies on the caller for the count: it is what Present returned, or twice that where the entries
// are pairs.
void ReadList(uint16_t* out, const uint8_t* from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) out[i] = bytes::Get16(from + 2 * i);
}

}  // namespace

void CorvaneEventDecoder::DecodeShortMessage(IKynetCVEventHandler* handler, uint32_t source, uint32_t destination,
                                             uint8_t protocolClass, uint8_t service, uint8_t severity,
                                             uint16_t code, uint32_t length, const uint8_t* data) {
    if (handler == nullptr) return;
    if (service == kAckService) {
        handler->OnAcknowledge();
    } else if (service == kStatusService) {
        // One status message gives two calls, the acknowledgement first; it is reported even when
        // the status is then dropped as too short.
        handler->OnAcknowledge();
        DecodeStatus(handler, source, destination, protocolClass, service, severity, code, length, data);
    }
}

void CorvaneEventDecoder::DecodeStatus(IKynetCVEventHandler* handler, uint32_t source, uint32_t, uint8_t, uint8_t,
                                       uint8_t severity, uint16_t code, uint32_t length, const uint8_t* data) {
    if (handler == nullptr) return;
    // With length 0, layouts with fixed fields return before they touch the null pointer. Code 2
    // still reports a heartbeat of zero entries, and code 27 needs no data.
    if (data == nullptr) length = 0;
    if (length > kMaxData) length = kMaxData;
    switch (severity) {
    case 0:
        DecodeInformation(*handler, source, code, length, data);
        return;
    // The handler learns only which warning or error came: the source and the data bytes are not
    // passed on.
    case 1:
        switch (code) {
        case 1: handler->OnWarningNoSocket(); return;
        case 2: handler->OnWarningBadCable(); return;
        case 3: handler->OnWarningBadCableCount(); return;
        case 4: handler->OnWarningObsolete(); return;
        case 5: handler->OnWarningSyncTimeout(); return;
        default: handler->OnUnhandledEvent(severity, code); return;
        }
    case 2:
        switch (code) {
        case 1: handler->OnErrorTimeout(); return;
        case 2: handler->OnErrorRequestFailed(); return;
        case 3: handler->OnErrorDeviceMismatch(); return;
        case 4: handler->OnErrorUnknownRequest(); return;
        case 5: handler->OnErrorBadPacket(); return;
        case 6: handler->OnErrorInvalidNamespace(); return;
        case 7: handler->OnErrorUnsupportedRequest(); return;
        case 8: handler->OnErrorResourceAllocated(); return;
        case 9: handler->OnErrorSyncTimeout(); return;
        case 10: handler->OnErrorSlaveTimeout(); return;
        case 11: handler->OnErrorBufferOverflow(); return;
        case 12: handler->OnErrorConfigurationError(); return;
        case 13: handler->OnErrorUnnamedElement(); return;
        case 14: handler->OnErrorNetworkTimeout(); return;
        default: handler->OnUnhandledEvent(severity, code); return;
        }
    default:
        handler->OnUnhandledEvent(severity, code);
        return;
    }
}

void CorvaneEventDecoder::DecodeInformation(IKynetCVEventHandler& h, uint32_t source, uint16_t code,
                                            uint32_t length, const uint8_t* d) {
    using bytes::Get16;
    using bytes::Get32;
    uint16_t list[kMaxList];
    switch (code) {
    case 0:
        h.OnUnhandledEvent(0, 0);
        return;
    case 2: {  // VM heartbeat: 4-byte entries, a remainder is ignored
        uint8_t states[kMaxList];
        // The number of entries follows from the length, not from a count in the data. Entry i is
        // read from bytes 4i + 1 to 4i + 3, so the reads stay inside: 9 bytes give 2 entries, with
        // values at 1 and 5 and states at 3 and 7.
        const uint32_t n = length / 4;
        for (uint32_t i = 0; i < n; ++i) {
            list[i] = Get16(d + 4 * i + 1);
            states[i] = d[4 * i + 3];
        }
        h.OnVMHeartbeat(static_cast<uint8_t>(n), list, states, false);
        return;
    }
    case 4:
    case 5:  // master / slave status: only a single entry is reported
        // The packet has the source before the output, the handler takes them the other way round:
        // 01 00 05 00 09 is reported as output 9, source 5.
        if (length < 5 || d[0] != 1) return;
        if (code == 4)
            h.OnMasterStatus(Get16(d + 3), Get16(d + 1));
        else
            h.OnSlaveStatus(source, Get16(d + 3), Get16(d + 1));
        return;
    case 6:
        if (length < 21) return;
        h.OnMatrixInfo(Get16(d), Get16(d + 2), Get16(d + 4), Get16(d + 6), Get16(d + 8), Get16(d + 14), d[16],
                       Get32(d + 17), d + 21);
        return;
    case 8:
    case 9: {
        if (length < 3) return;
        const uint32_t n = Present(d[2], length, 3);
        ReadList(list, d + 3, n);
        if (code == 8)
            h.OnMasterInputStatus(Get16(d), list, static_cast<uint16_t>(n));
        else
            h.OnSlaveInputStatus(source, Get16(d), list, static_cast<uint16_t>(n));
        return;
    }
    case 10:
    case 11:
    case 12: {
        if (length < 2) return;
        const uint32_t n = Present(d[1], length, 2);
        ReadList(list, d + 2, n);
        // Codes 10, 11 and 12 become kinds 0, 1 and 2, so the three codes must stay consecutive.
        h.OnSlots(static_cast<uint8_t>(code - 10), d[0], list, static_cast<uint8_t>(n));
        return;
    }
    case 13:
        if (length < 5) return;
        h.OnKeyMapping(d[0], Get16(d + 1), Get16(d + 3));
        return;
    case 14: {
        if (length < 4) return;
        const uint32_t n = Present(d[1], length, 4);
        ReadList(list, d + 4, n);
        h.OnLinkTable(d[0], Get16(d + 2), list, static_cast<uint16_t>(n));
        return;
    }
    case 15: {
        if (length < 7) return;
        const uint32_t n = Present(d[6], length, 7);
        ReadList(list, d + 7, n);
        h.OnTrivantNodeState(d[0], d[1], Get16(d + 2), Get16(d + 4), list, static_cast<uint16_t>(n));
        return;
    }
    case 16:
        if (length < 11) return;
        h.OnTrivantMetrics(d[0], Get16(d + 1), Get16(d + 3), Get16(d + 5), Get16(d + 7), Get16(d + 9));
        return;
    case 17: {
        if (length < 5) return;
        // The data have no terminator of their own. At most 250 characters are copied, which
        // leaves room for the zero; an event of exactly 5 bytes gives an empty text.
        char text[kMaxData + 1];
        std::memcpy(text, d + 5, length - 5);
        text[length - 5] = 0;
        h.OnNamespaceElement(d[0], Get16(d + 1), Get16(d + 3), text);
        return;
    }
    case 18:
        if (length < 5) return;
        // The cast restores the sign: 0xFFF6 arrives as -10.
        h.OnGainStatus(Get16(d + 1), d[0], static_cast<int16_t>(Get16(d + 3)));
        return;
    case 19:
    case 20: {
        if (length < 6) return;
        const uint32_t n = Present(d[5], length, 6);
        ReadList(list, d + 6, n);
        h.OnVMInputOutput(static_cast<uint8_t>(code - 19), Get16(d), Get16(d + 2), static_cast<uint16_t>(n), list);
        return;
    }
    case 21:
        if (length < 11) return;
        // The arguments are not in packet order: the value at byte 5 goes before the one at byte
        // 1.
        h.OnSPSettings(d[0], Get16(d + 5), Get16(d + 1), d[3], d[4], Get32(d + 7));
        return;
    case 22: {
        if (length < 4) return;
        const uint32_t n = Present(d[3], length, 4);
        ReadList(list, d + 4, n);
        h.OnAvailablePresets(d[0], static_cast<uint16_t>(n), list);
        return;
    }
    case 23: {
        if (length < 9) return;
        // The count is in units of 4-byte pairs, and bytes 7 and 8 are skipped. With 3 pairs
        // announced in 18 bytes, (18 - 9) / 4 = 2 pairs are present: 4 values are read and the
        // last byte is ignored.
        const uint32_t pairs = Present(d[6], length, 9, 4);
        ReadList(list, d + 9, 2 * pairs);
        h.OnLocalPreset(Get16(d), Get16(d + 2), static_cast<uint16_t>(pairs), list);
        return;
    }
    case 24:
        if (length < 8) return;
        h.OnReplication(Get16(d), Get16(d + 2), Get16(d + 4), Get16(d + 6));
        return;
    case 26: {
        if (length < 4) return;
        // The handler gets no length, only the zero behind the copied bytes; a zero among the data
        // looks the same to it.
        uint8_t copy[kMaxData + 1];
        std::memcpy(copy, d + 4, length - 4);
        copy[length - 4] = 0;
        h.OnElementBinding(Get16(d), Get16(d + 2), copy);
        return;
    }
    case 27:
        h.OnDisconnectAll();
        return;
    case 28:
        if (length < 2) return;
        h.OnChangeToAll(Get16(d));
        return;
    // These codes are dropped silently, while code 0 and the codes left to the default reach
    // OnUnhandledEvent.
    case 1: case 3: case 7: case 25: case 40: case 41:
        return;
    default:  // 29 to 39 and 42 on
        h.OnUnhandledEvent(0, code);
        return;
    }
}

}  // namespace ky
