#pragma once
// Failure of an operating-system call. The message is the given text followed
// directly (no separator) by the C library's text for errno as it was when the
// error was built; an empty text gives the error text alone.
#include <stdexcept>
#include <string>

namespace ky {

class KySystemError : public std::runtime_error {
public:
    explicit KySystemError(std::string text);
    // Same, with an explicit error number instead of errno.
    KySystemError(std::string text, int errorNumber);
    // The error number the text was built from.
    int ErrorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

} // namespace ky
