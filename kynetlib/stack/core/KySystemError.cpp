#include "stack/core/KySystemError.h"

#include <cerrno>
#include <cstring>

namespace ky {

namespace {
std::string ErrorText(int errorNumber)
{
    char buffer[256];
    // GNU strerror_r returns the text (possibly not in buffer).
    return ::strerror_r(errorNumber, buffer, sizeof buffer);
}
} // namespace

KySystemError::KySystemError(std::string text) : KySystemError(std::move(text), errno) {}

KySystemError::KySystemError(std::string text, int errorNumber)
    : std::runtime_error(text + ErrorText(errorNumber)), errorNumber_(errorNumber)
{
}

} // namespace ky
