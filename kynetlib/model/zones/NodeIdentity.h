#pragma once
// How a node's identity reply becomes a discovery record: its product type
// and its version text. Pure functions: any thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ky {

// (device class, family byte, model letter code, qualifier) -> CVProductType
// number; the class numbers 17 to 20 where no model matches.
uint32_t DeviceInfoToProductType(uint8_t deviceClass, uint8_t family, uint8_t letter, uint8_t qualifier);
// Each number in decimal, padded to two digits, joined by "."; a number of
// three digits makes "unknown".
std::string FormatVersion(uint8_t a, uint8_t b, uint8_t c);
// The version text of a device-query record ("%u.%u.%u" of three bytes),
// read from a field of `size` bytes up to its first NUL: true, with the three
// numbers, only for the text three bytes print as (each 0 to 255 in decimal,
// no sign, blank, leading zero or other text).
bool ParseVersion(const char* text, size_t size, uint8_t (&parts)[3]);

} // namespace ky
