/*
 * Walks a descriptor item by item, carrying the current report size, count and ID along and adding
 * up bits per direction and report ID. The sums become byte lengths after the last item, once the
 * collections are known to balance, so a refusal at any point leaves the lengths as they were
 * cleared at the start.
 */
#include "hid/HidReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace plat {

namespace {

enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };

// Main item tags.
constexpr uint8_t kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB, kEndCollection = 0xC;
// Global item tags.
constexpr uint8_t kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9, kPush = 0xA, kPop = 0xB;

constexpr size_t kMaxPushDepth = 32;
// With the ID byte added, 65534 bytes make 65535, the largest value a uint16_t length holds, so
// the cast in LongestReport cannot wrap.
constexpr uint64_t kMaxReportBits = 65534ull * 8;

struct Globals {
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// Rounds up to whole bytes before adding the ID byte: 3 bits give (3 + 7) / 8 = 1, so the length
// is 2. No entry at all gives 0, while a report declared with 0 bits still gives 1.
uint16_t LongestReport(const std::map<uint8_t, uint64_t>& bitsById) {
    uint64_t longest = 0;
    for (const auto& [id, bits] : bitsById) longest = std::max(longest, (bits + 7) / 8);
    return bitsById.empty() ? 0 : static_cast<uint16_t>(longest + 1);
}

} // namespace

bool HidReportDescriptor::Parse(const uint8_t* data, size_t size, HidReportLengths& lengths) {
    lengths = {};
    if (data == nullptr || size == 0) return false;

    Globals globals;
    std::vector<Globals> stack;
    int collectionDepth = 0;
    std::map<uint8_t, uint64_t> bits[3]; // input, output, feature

    size_t pos = 0;
    while (pos < size) {
        const uint8_t prefix = data[pos++];
        if (prefix == 0xFE) { // long item: size byte, tag byte, data
            // pos never exceeds size, so the subtraction cannot wrap; pos + 2 is not formed before
            // the check.
            if (size - pos < 2) return false;
            const size_t dataSize = data[pos];
            pos += 2;
            if (size - pos < dataSize) return false;
            pos += dataSize;
            continue;
        }
        // The code 3 means four bytes: prefix 0x77 has both low bits set, 0x75 has 1 there and
        // carries one byte.
        const size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (size - pos < dataSize) return false;
        uint32_t value = 0;
        // Data is little-endian: the bytes 00 F0 give 0xF000.
        for (size_t i = 0; i < dataSize; ++i) value |= static_cast<uint32_t>(data[pos + i]) << (8 * i);
        pos += dataSize;

        const uint8_t type = (prefix >> 2) & 3;
        const uint8_t tag = prefix >> 4;
        if (type == kMain) {
            int direction = -1;
            if (tag == kInput) direction = 0;
            else if (tag == kOutput) direction = 1;
            else if (tag == kFeature) direction = 2;
            else if (tag == kCollection) ++collectionDepth;
            else if (tag == kEndCollection && --collectionDepth < 0) return false;
            if (direction >= 0) {
                // Size and count can each be any 32-bit value; a 32-bit product could wrap to a
                // small number and pass the limit.
                const uint64_t itemBits = static_cast<uint64_t>(globals.reportSize) * globals.reportCount;
                // Fields of the same direction and ID share one sum. Key 0 collects fields that
                // come before any report ID item, as an explicit ID 0 is refused.
                uint64_t& total = bits[direction][globals.reportId];
                if (itemBits > kMaxReportBits || total + itemBits > kMaxReportBits) return false;
                total += itemBits;
            }
        } else if (type == kGlobal) {
            switch (tag) {
            case kReportSize: globals.reportSize = value; break;
            case kReportCount: globals.reportCount = value; break;
            case kReportId:
                if (value == 0 || value > 0xFF) return false;
                globals.reportId = static_cast<uint8_t>(value);
                break;
            case kPush:
                if (stack.size() >= kMaxPushDepth) return false;
                stack.push_back(globals);
                break;
            case kPop:
                if (stack.empty()) return false;
                // Size, count and ID come back together; the bit sums are not part of the saved
                // state.
                globals = stack.back();
                stack.pop_back();
                break;
            default: break;
            }
        }
        // Local items name usages and do not change lengths.
    }
    if (collectionDepth != 0) return false;

    lengths.input = LongestReport(bits[0]);
    lengths.output = LongestReport(bits[1]);
    lengths.feature = LongestReport(bits[2]);
    return true;
}

} // namespace plat
