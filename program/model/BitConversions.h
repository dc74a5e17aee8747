#pragma once
// Conversions between the three forms of a register's content: Boolean bit
// arrays (index i = bit i), byte arrays (index 0 = least significant byte)
// and 32-bit integers; and the bit strings of the init file ("0:2,5:7").
// Every routine is a free function without state; failures are raised.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tdl {

// Replaces `bits` by a fresh array of at least 8 entries and marks the
// positions the text names; every digit is one position, "a:b" an inclusive
// range, "," ends a position. Returns the number of markings made (a position
// marked twice counts twice).
int16_t ParseBitString(std::string_view bitString, std::vector<bool>& bits);

std::vector<bool> ByteToBits(uint8_t value);
// At most 8 entries.
uint8_t BitsToByte(const std::vector<bool>& bits);
// "0"/"1" characters, most significant first; other characters count as 0.
uint8_t BitStringToByte(const std::string& bitString);
// Entries start .. start + count - 1 as the first entries of an 8-entry array.
std::vector<bool> Extract8Bits(const std::vector<bool>& bits, int32_t start, int32_t count);
// Bytes 0 .. count - 1, byte 0 least significant; four bytes may give a
// negative number.
int32_t BytesToLong(const std::vector<uint8_t>& bytes, int32_t count);
// `bytes` becomes 4 bytes, least significant first; returns how many of them
// the value occupies (1 to 4).
int16_t LongToBytes(int32_t value, std::vector<uint8_t>& bytes);
// Low byte, high byte.
std::vector<uint8_t> IntToBytes(int16_t value);
uint8_t HighByte(int16_t value);

} // namespace tdl
