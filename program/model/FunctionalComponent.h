#pragma once
// Readers of the product and comm-link entries of the init file.
#include "xml/XmlElement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

class FunctionalComponent {
public:
    // For an "Option" element: `names` gets one entry more than the element
    // has children, the first ones being the "name" attributes of its
    // "Product" children in order; returns their number. Any other element:
    // 0, `names` unchanged.
    int16_t ParseProducts(plat::XmlElement& element, std::vector<std::string>& names);
    // For a "Product" element: `names` becomes the "Name" contents of its
    // "CommLink" children in order; returns their number. Else 0.
    int16_t GetProductCommLinks(plat::XmlElement& element, std::vector<std::string>& names);
};

} // namespace tdl
