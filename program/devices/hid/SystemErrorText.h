#pragma once
// Message text of a system error number (errno), for error messages shown to
// the operator.
#include <cstdint>
#include <string>

namespace tdl {

// The C library's text for the number; "" when it has none.
std::string SystemErrorText(int32_t errorNumber);

} // namespace tdl
