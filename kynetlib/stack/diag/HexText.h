#pragma once
// Integers to and from hexadecimal text in fixed widths ("0x" and 8, 4 or 2
// lower-case digits; signed forms with a leading "+" or "-"). The text forms
// of the asynchronous records depend on these widths. Re-entrant. Failures
// throw std::runtime_error with the texts "Coding error in ky::HexValue.",
// "Exception converting in ky::FromHexString." and "Out of range in
// FromHexString.".
#include <cstdint>
#include <string>
#include <string_view>

namespace ky {

std::string HexString(uint32_t value);
std::string HexString(uint16_t value);
std::string HexString(uint8_t value);
std::string HexString(int32_t value);
std::string HexString(int16_t value);
std::string HexString(int8_t value);

// 0-15 for '0'-'9', 'a'-'f', 'A'-'F'.
uint8_t HexValue(char digit);

void FromHexString(std::string_view text, uint32_t& value);
void FromHexString(std::string_view text, uint16_t& value);
void FromHexString(std::string_view text, uint8_t& value);
void FromHexString(std::string_view text, int32_t& value);
void FromHexString(std::string_view text, int16_t& value);
void FromHexString(std::string_view text, int8_t& value);

} // namespace ky
