/*
 * Converts through unsigned shifts and checks arguments before touching any byte. The array and
 * count that LongToBytes yields give the same value back through BytesToLong.
 */
#include "modules/BitConversions.h"

#include <string>

#include "error/ProgramError.h"

namespace corvane::BitConversions {

int32_t BytesToLong(std::span<const uint8_t> bytes, int32_t count) {
    if (count >= 5) {
        throw plat::ProgramError(plat::kErrDuplicate, "Function:BytesToLong",
                                 std::to_string(count) + " bytes is too many to convert to long, max is 4");
    }
    if (count <= 0) return 0;
    // Count is positive here, so the cast to size_t cannot wrap.
    if (static_cast<size_t>(count) > bytes.size()) {
        throw plat::ProgramError(plat::kErrSubscript, "Function:BytesToLong", "Subscript out of range");
    }
    uint32_t value = 0;
    // Bytes {0x34, 0x12} with count 2 give 0x12, then 0x1234.
    for (int32_t i = count - 1; i >= 0; --i) value = (value << 8) | bytes[static_cast<size_t>(i)];
    return static_cast<int32_t>(value);
}

int16_t LongToBytes(int32_t value, std::vector<uint8_t>& bytes) {
    if (value < 0) {
        throw plat::ProgramError(plat::kErrDuplicate, "Function:LongToBytes",
                                 "Cannot convert a negative long to bytes");
    }
    bytes.assign(4, 0);
    // As many bytes as the value's hexadecimal digits fill, at least one.
    int16_t count = 0;
    uint32_t rest = static_cast<uint32_t>(value);
    // The body runs before the test, so 0 still counts as one byte; 256 gives {0, 1, 0, 0} and
    // count 2.
    do {
        bytes[static_cast<size_t>(count++)] = static_cast<uint8_t>(rest & 0xFF);
        rest >>= 8;
    } while (rest != 0);
    return count;
}

} // namespace corvane::BitConversions
