#pragma once
// System error helpers of the library.
#include <cstdint>
#include <string>

namespace corvane::Utility {

// The operating system's message text of an error number, without a line
// end; "" for a number the system has no text for.
std::string SystemErrorText(int32_t code);

// The calling thread's last system error number (errno).
int32_t LastSystemError();

} // namespace corvane::Utility
