#pragma once
// Hexadecimal texts of the init and data files: read as if "&H" were put in
// front (so eight digits with the top bit set give a negative number), and
// written in upper case without a prefix.
#include <cstdint>
#include <string>
#include <string_view>

namespace tdl::HexText {

// Blanks around the digits are ignored; no digits or a non-hex character
// raise the type-mismatch error (13), more than eight significant digits
// the overflow error (6).
int32_t ToLong(std::string_view text);

// Upper-case hexadecimal of the value's 32 bits, zero-padded on the left to
// at least `digits` digits (0: no padding).
std::string Format(int32_t value, int digits = 0);

} // namespace tdl::HexText
