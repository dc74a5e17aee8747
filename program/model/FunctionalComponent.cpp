/*
 * Collects names from the direct children of an init-file element, in document order, after
 * checking the tag of the element handed in.
 */
#include "model/FunctionalComponent.h"

#include "model/RuntimeError.h"

#include <climits>

namespace tdl {

int16_t FunctionalComponent::ParseProducts(plat::XmlElement& element, std::vector<std::string>& names)
{
    if (element.Tag() != "Option")
        return 0;
    int32_t children = element.NumChildren();
    // One slot per child of whatever tag, so the loop can store by index; with three children, two
    // of them products, four entries result and the last two stay empty.
    names.assign(static_cast<size_t>(children) + 1, std::string());
    int16_t count = 0;
    for (plat::XmlElement child = element.GetChild(0); child; child = child.NextSibling())
        if (child.Tag() == "Product") {
            // Tested before the increment, which would otherwise carry the count past 32767.
            if (count == INT16_MAX)
                throw RuntimeError(plat::kErrOverflow);
            names[static_cast<size_t>(count++)] = child.GetAttrValue("name");
        }
    return count;
}

int16_t FunctionalComponent::GetProductCommLinks(plat::XmlElement& element, std::vector<std::string>& names)
{
    if (element.Tag() != "Product")
        return 0;
    names.clear();
    for (plat::XmlElement child = element.GetChild(0); child; child = child.NextSibling())
        if (child.Tag() == "CommLink")
            names.push_back(child.FirstChildWithTag("Name").Content());
    // The list is already filled when this raises.
    if (names.size() > INT16_MAX)
        throw RuntimeError(plat::kErrOverflow);
    return static_cast<int16_t>(names.size());
}

} // namespace tdl
