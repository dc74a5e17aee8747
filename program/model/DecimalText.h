#pragma once
// Decimal texts of the init and data files, read as the program always has:
// blanks around the number ignored, an optional sign, digits only.
#include <cstdint>
#include <string_view>

namespace tdl::DecimalText {

// No digits or a non-digit raise the type-mismatch error (13); a value
// outside -32768..32767 raises the overflow error (6).
int16_t ToInteger(std::string_view text);

// As ToInteger, for -2147483648..2147483647.
int32_t ToLong(std::string_view text);

} // namespace tdl::DecimalText
