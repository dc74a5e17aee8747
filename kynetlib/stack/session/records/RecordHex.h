#pragma once
// Fixed-width hexadecimal fields of the asynchronous records' text form:
// unsigned values as "0x" and 8, 4 or 2 lower-case digits, signed ones with a
// leading "+" or "-" and the magnitude. Parsing follows the library's
// hexadecimal reading rules (a sign only on signed values, at most the
// type's digits) and reports failure by result instead of throwing.
#include <cstdint>
#include <string>
#include <string_view>

namespace ky::record_hex {

std::string Hex(uint32_t value);
std::string Hex(uint16_t value);
std::string Hex(uint8_t value);
std::string Hex(int16_t value);

bool Parse(std::string_view text, uint32_t& value);
bool Parse(std::string_view text, uint16_t& value);
bool Parse(std::string_view text, uint8_t& value);
bool Parse(std::string_view text, int16_t& value);

}  // namespace ky::record_hex
