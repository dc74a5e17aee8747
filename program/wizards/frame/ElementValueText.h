#pragma once
// How the wizards show an element's value under the slider.
#include <cstdint>
#include <string>

namespace tdl {

class ElementValueText {
public:
    // A skew element (name contains "skew", any case) counts 2 ns per step:
    // value * 2 followed by " ns"; any other element its decimal value.
    static std::string FormatValueText(const std::string& elementName, int32_t value);
    // Cut after the first "." and the two characters that follow it.
    static std::string TrimToTwoDecimals(const std::string& text);
};

} // namespace tdl
