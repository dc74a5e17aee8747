/*
 * Turns device replies into node records, kept in one map by address. Slots that stand for one
 * product type call Record directly. The A, H, F and J slots first read the sub-kind to choose a
 * type and hand values they don't know to RxControllerReply. Record makes the final length and
 * duplicate checks, so a reply can pass a slot and still not be stored.
 */
#include "CVQueryHandler.h"

#include "ProductTypes.h"

#include <cstdio>
#include <cstring>

namespace {

// The sub-kind as the refining slots compare it: the 32-bit value of bytes
// 3-6, which the dispatch has already put into host order.
uint32_t SubKind(const uint8_t* body) {
    // Copied bytewise because body + 3 need not be aligned for a 32-bit read. Callers must first
    // make sure that 7 bytes are there (3 + 4).
    uint32_t value = 0;
    std::memcpy(&value, body + 3, sizeof value);
    return value;
}

}  // namespace

using namespace ky::product;

namespace ky {

void CVQueryHandler::Record(uint32_t address, uint32_t productType, const uint8_t* body, uint32_t length) {
    // The name starts at byte 12, so 12 is the shortest usable reply and gives an empty name. A
    // known address is left as first recorded, even if the new reply carries another type.
    if (body == nullptr || length < 12 || devices_.count(address) != 0) return;
    CVNodeRecord record;
    record.address = address;
    record.productType = productType;
    record.subKind = body[3];
    // The name may come without its terminator: take what the reply holds, at most 23 characters.
    const uint32_t room = length - 12 < sizeof record.name - 1 ? length - 12 : sizeof record.name - 1;
    const char* name = reinterpret_cast<const char*>(body + 12);
    // The record's name starts zero-filled and at most 23 of its 24 bytes are written, so a
    // terminator always remains. A 36-byte reply has 24 bytes from 12 on, and room is then 23.
    std::memcpy(record.name, name, strnlen(name, room));
    // The longest result, "255.255.255", is 11 characters and just fits the 12-byte field with its
    // terminator.
    std::snprintf(record.version, sizeof record.version, "%u.%u.%u", body[9], body[10], body[11]);
    devices_.emplace(address, record);
}

void CVQueryHandler::RxEnclosureReply(uint32_t a, const uint8_t* b, uint32_t n, const uint8_t*, uint32_t) {
    Record(a, Class_Enclosure, b, n);
}
void CVQueryHandler::RxEnclosure40Reply(uint32_t a, const uint8_t* b, uint32_t n, const uint8_t*, uint32_t) {
    Record(a, Sorvik, b, n);
}
void CVQueryHandler::RxEnclosure45Reply(uint32_t a, const uint8_t* b, uint32_t n, const uint8_t*, uint32_t) {
    Record(a, Gristan, b, n);
}
void CVQueryHandler::RxEnclosure47Reply(uint32_t a, const uint8_t* b, uint32_t n, const uint8_t*, uint32_t) {
    Record(a, Lumeth, b, n);
}
void CVQueryHandler::RxEnclosure49Reply(uint32_t a, const uint8_t* b, uint32_t n, const uint8_t*, uint32_t) {
    Record(a, Bay8a, b, n);
}
void CVQueryHandler::RxEnclosure4BReply(uint32_t a, const uint8_t* b, uint32_t n, const uint8_t*, uint32_t) {
    Record(a, Daverin, b, n);
}
void CVQueryHandler::RxEnclosure4CReply(uint32_t a, const uint8_t* b, uint32_t n, const uint8_t*, uint32_t) {
    Record(a, SorvikD, b, n);
}

void CVQueryHandler::RxControllerReply(uint32_t a, const uint8_t* b, uint32_t n) { Record(a, Class_Controller, b, n); }

void CVQueryHandler::RxControllerAReply(uint32_t a, const uint8_t* b, uint32_t n) {
    // Seven bytes are enough to read the sub-kind; Record still asks for 12 before it stores
    // anything.
    if (b == nullptr || n < 7) return;
    switch (SubKind(b)) {
        case 1: Record(a, SorvikFP, b, n); break;
        case 2: Record(a, TQ10, b, n); break;
        case 3:
        case 4: Record(a, TQ20, b, n); break;
        default: RxControllerReply(a, b, n); break;  // through the table: a subclass sees every unrefined controller
    }
}

void CVQueryHandler::RxControllerHReply(uint32_t a, const uint8_t* b, uint32_t n) {
    if (b == nullptr || n < 7) return;
    switch (SubKind(b)) {
        case 1: Record(a, Grid8x4, b, n); break;
        case 2: Record(a, Grid12x8, b, n); break;
        case 3: Record(a, TQ32, b, n); break;
        case 4: Record(a, Grid8x8, b, n); break;
        // Sub-kinds other than 1 to 4 are recorded as Class_Controller, unless a subclass
        // overrides RxControllerReply.
        default: RxControllerReply(a, b, n); break;
    }
}

void CVQueryHandler::RxControllerFReply(uint32_t a, const uint8_t* b, uint32_t n) {
    if (b == nullptr || n < 7) return;
    // Several sub-kinds share a type here: 1 and 3 give Key3RVK, 2 and 4 to 6 give Key12RVK, while
    // 0 or 7 falls through to the plain controller.
    switch (SubKind(b)) {
        case 1:
        case 3: Record(a, Key3RVK, b, n); break;
        case 2:
        case 4:
        case 5:
        case 6: Record(a, Key12RVK, b, n); break;
        default: RxControllerReply(a, b, n); break;
    }
}

void CVQueryHandler::RxAccessoryCReply(uint32_t a, const uint8_t* b, uint32_t n) { Record(a, Sorvik_StatusPanel, b, n); }

void CVQueryHandler::RxAccessoryJReply(uint32_t a, const uint8_t* b, uint32_t n, const uint8_t*, uint32_t) {
    if (b == nullptr || n < 7) return;
    if (SubKind(b) == 1)
        Record(a, WLM16, b, n);
    else
        RxControllerReply(a, b, n);
}

void CVQueryHandler::RxPowerSupplyReply(uint32_t a, const uint8_t* b, uint32_t n) { Record(a, Sorvik_PowerSupply, b, n); }
}  // namespace ky
