#pragma once
// The run-time errors (invalid call, overflow, subscript, type mismatch...)
// that the model raises where a caller relies on their numbers. They carry
// the program's name as source and the run-time's own description.
#include "error/ProgramError.h"

#include <cstdint>
#include <string>

namespace tdl {

inline constexpr int32_t kErrObjectNotSet = 91;
inline constexpr int32_t kErrFileAccess = 75;

inline std::string RuntimeErrorText(int32_t number)
{
    switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 13: return "Type mismatch";
    case 53: return "File not found";
    case 75: return "Path/File access error";
    case 91: return "Object variable or With block variable not set";
    default: return "Application-defined or object-defined error";
    }
}

inline plat::ProgramError RuntimeError(int32_t number)
{
    return plat::ProgramError(number, "Tindrel", RuntimeErrorText(number));
}

} // namespace tdl
