#pragma once
// Letter case of names and texts, byte by byte as std::tolower and
// std::toupper see them: the names the program compares without regard to
// case (products, registers, classes, members, options, paths) and the
// answers it reads ("True", "on"). One place, so that every comparison
// agrees with every other.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace plat {

inline char LowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
inline char UpperChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

inline std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerChar);
    return out;
}

inline std::string Upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), UpperChar);
    return out;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerChar(x) == LowerChar(y); });
}

// True when part stands in text, letter case aside (an empty part always does).
inline bool ContainsNoCase(std::string_view text, std::string_view part) {
    return Lower(text).find(Lower(part)) != std::string::npos;
}

} // namespace plat
