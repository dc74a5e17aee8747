/*
 * Packs and unpacks register content by shifting and masking, with bit 0 and byte 0 as the least
 * significant ends throughout. The conversions pair up: bits to byte and back, and integer to
 * bytes and back for numbers that are not negative. Arguments a routine cannot represent raise an
 * error instead of being cut short. The bit-string parser is the one routine that keeps track of
 * its position in a text, and it grows its array through a helper.
 */
#include "model/BitConversions.h"

#include "model/RuntimeError.h"

namespace tdl {

namespace {

// Doubles the array until the index fits, so positions 8 and 9 turn 8 entries into 16. The array
// must not be empty on entry, because doubling zero would never end; the parser starts it at 8.
void Mark(std::vector<bool>& bits, int index, int16_t& count)
{
    while (static_cast<size_t>(index) >= bits.size())
        bits.resize(bits.size() * 2, false);
    bits[static_cast<size_t>(index)] = true;
    if (count == INT16_MAX)
        throw RuntimeError(plat::kErrOverflow);
    ++count;
}

} // namespace

// Works one character at a time, so "12" marks positions 1 and 2, not twelve. For "0:2,5:7" it
// marks 0, then 1 and 2 as the rest of the range, then 5, 6 and 7, and returns 6.
int16_t ParseBitString(std::string_view bitString, std::vector<bool>& bits)
{
    bits.assign(8, false);
    int16_t count = 0;
    int previous = -1;
    bool range = false;
    for (char c : bitString) {
        if (c >= '0' && c <= '9') {
            int index = c - '0';
            if (range) {
                // The start of the range was marked when its digit was read, so the loop begins
                // one higher and does not count it twice.
                for (int i = previous + 1; i <= index; ++i)
                    Mark(bits, i, count);
                previous = -1;
                range = false;
            } else {
                Mark(bits, index, count);
                previous = index;
            }
        } else if (c == ',') {
            previous = -1;
        } else if (c == ':') {
            range = true;
        } else {
            throw plat::ProgramError(plat::kObjectErrorBase + 100, "Function ParseBitString",
                                     "Invalid character " +
                                         std::to_string(static_cast<unsigned char>(c)) +
                                         " in parse string");
        }
    }
    return count;
}

std::vector<bool> ByteToBits(uint8_t value)
{
    std::vector<bool> bits(8, false);
    for (int i = 7; i >= 0; --i)
        bits[static_cast<size_t>(i)] = (value >> i) & 1;
    return bits;
}

uint8_t BitsToByte(const std::vector<bool>& bits)
{
    if (bits.size() > 8)
        throw plat::ProgramError(plat::kObjectErrorBase + 1, "Function:BitsToByte",
                                 "Too many bits, " + std::to_string(bits.size()) +
                                     ", passed to convert to byte, max is 8");
    // Entries missing from an array shorter than 8 leave their bits 0.
    unsigned value = 0;
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            value |= 1u << i;
    return static_cast<uint8_t>(value);
}

uint8_t BitStringToByte(const std::string& bitString)
{
    // Blanks are removed at both ends only; one between digits still takes up a bit position, as
    // 0. A text of nothing but blanks gives 0.
    size_t first = bitString.find_first_not_of(' ');
    std::string trimmed;
    if (first != std::string::npos)
        trimmed = bitString.substr(first, bitString.find_last_not_of(' ') - first + 1);
    if (trimmed.size() > 8)
        throw plat::ProgramError(plat::kObjectErrorBase + 0, "Function:BitStringToByte",
                                 "source bitString represents more than 8 bits");
    unsigned value = 0;
    // Counts from the right end, so the last character is bit 0: "101" gives 1 + 4 = 5.
    for (size_t k = 1; k <= trimmed.size(); ++k)
        if (trimmed[trimmed.size() - k] == '1')
            value |= 1u << (k - 1);
    return static_cast<uint8_t>(value);
}

std::vector<bool> Extract8Bits(const std::vector<bool>& bits, int32_t start, int32_t count)
{
    // The sum is made in 64 bits so that a large start cannot wrap round and pass the check.
    if (static_cast<int64_t>(bits.size()) < static_cast<int64_t>(start) + count)
        throw plat::ProgramError(plat::kObjectErrorBase + 0, "Function:Extract8Bits",
                                 "Not enough bits to extract beginning at " + std::to_string(start) +
                                     " thru " + std::to_string(static_cast<int64_t>(start) + count));
    if (start < 0 || count > 8)
        throw RuntimeError(plat::kErrSubscript);
    // The entries from count up to 7 stay false, so the result can go straight to BitsToByte.
    std::vector<bool> out(8, false);
    for (int32_t k = 0; k < count; ++k)
        out[static_cast<size_t>(k)] = bits[static_cast<size_t>(start + k)];
    return out;
}

int32_t BytesToLong(const std::vector<uint8_t>& bytes, int32_t count)
{
    if (count > 4)
        throw plat::ProgramError(10, "Function:BytesToLong",
                                 std::to_string(count) + " bytes is too many to convert to long, max is 4");
    if (count <= 0)
        throw RuntimeError(plat::kErrTypeMismatch);
    if (static_cast<size_t>(count) > bytes.size())
        throw RuntimeError(plat::kErrSubscript);
    // Unsigned, so shifting into the top bit is well defined. With {0x34, 0x12} and a count of 2,
    // the loop takes 0x12 first and ends at 0x1234, which is 4660.
    uint32_t value = 0;
    for (int32_t k = count - 1; k >= 0; --k)
        value = (value << 8) | bytes[static_cast<size_t>(k)];
    return static_cast<int32_t>(value);
}

int16_t LongToBytes(int32_t value, std::vector<uint8_t>& bytes)
{
    // Four bytes with the top bit set become a negative number in BytesToLong, and that number
    // cannot be turned back here.
    if (value < 0)
        throw plat::ProgramError(10, "Function:LongToBytes", "Cannot convert a negative long to bytes");
    bytes.assign(4, 0);
    int16_t count = 0;
    uint32_t v = static_cast<uint32_t>(value);
    // The body runs before the test so that 0 still occupies one byte. 0x1234 gives 0x34, then
    // 0x12, and a count of 2.
    do {
        bytes[static_cast<size_t>(count++)] = static_cast<uint8_t>(v & 0xFF);
        v >>= 8;
    } while (v != 0);
    return count;
}

uint8_t HighByte(int16_t value)
{
    return static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF);
}

std::vector<uint8_t> IntToBytes(int16_t value)
{
    if (value < 0)
        throw plat::ProgramError(10, "Function:IntToBytes", "Cannot convert a negative integer to bytes");
    return {static_cast<uint8_t>(value & 0xFF), HighByte(value)};
}

} // namespace tdl
