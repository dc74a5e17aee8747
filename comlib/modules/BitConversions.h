#pragma once
// Byte order conversions between Longs and the byte arrays of the signal-
// processing requests: bytes[0] is always the least significant byte.
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::BitConversions {

// The Long made of bytes[count - 1] (most significant) down to bytes[0];
// four bytes with the top bit set give a negative Long, count <= 0 gives 0.
// Raises 10 (source "Function:BytesToLong") for count >= 5 and 9 when
// bytes holds fewer than count elements.
int32_t BytesToLong(std::span<const uint8_t> bytes, int32_t count);

// Resizes bytes to 4 elements holding value least significant byte first
// (unused elements 0) and returns the number of significant bytes, 1 to 4.
// Raises 10 (source "Function:LongToBytes") for a negative value.
int16_t LongToBytes(int32_t value, std::vector<uint8_t>& bytes);

} // namespace corvane::BitConversions
