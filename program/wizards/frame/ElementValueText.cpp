/*
 * Turns an element's slider value into display text, with the unit for skew elements, and shortens
 * decimal text before it is shown.
 */
#include "ElementValueText.h"

#include "text/TextCase.h"

namespace tdl {

std::string ElementValueText::FormatValueText(const std::string& elementName, int32_t value) {
    // Widened to 64 bits before doubling: 2147483647 becomes 4294967294, which int32_t cannot
    // hold.
    if (plat::ContainsNoCase(elementName, "skew")) return std::to_string(static_cast<int64_t>(value) * 2) + " ns";
    return std::to_string(value);
}

std::string ElementValueText::TrimToTwoDecimals(const std::string& text) {
    const auto dot = text.find('.');
    if (dot == std::string::npos) return text;
    // With "3.14159" the dot is at 1, so four characters stay: "3.14"; substr stops at the end for
    // shorter text such as "7.5".
    return text.substr(0, dot + 3);
}

} // namespace tdl
