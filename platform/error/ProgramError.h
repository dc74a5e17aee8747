#pragma once
// The one exception type for failures that the program and the automation
// library raise: an error number, the raising member ("Class::Member") and a
// description, exactly as the operator or a calling script sees them.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace plat {

// Base for errors that objects raise on top of the run-time numbers.
inline constexpr int32_t kObjectErrorBase = static_cast<int32_t>(0x80040000u);

// Run-time error numbers that callers rely on.
enum RuntimeError : int32_t {
    kErrInvalidCall = 5,      // invalid procedure call or argument
    kErrOverflow = 6,
    kErrSubscript = 9,        // subscript out of range
    kErrDuplicate = 10,       // array fixed or temporarily locked / duplicate key
    kErrTypeMismatch = 13,
    kErrFileNotFound = 53,
};

class ProgramError : public std::runtime_error {
public:
    ProgramError(int32_t number, std::string source, std::string description)
        : std::runtime_error(description), number_(number), source_(std::move(source)),
          description_(std::move(description)) {}

    int32_t Number() const noexcept { return number_; }
    const std::string& Source() const noexcept { return source_; }
    const std::string& Description() const noexcept { return description_; }

private:
    int32_t number_;
    std::string source_;
    std::string description_;
};

} // namespace plat
