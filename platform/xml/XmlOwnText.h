#pragma once
// The text of an element as XmlElement::Content reads it, shared by the
// element and its child index.
#include <pugixml.hpp>

namespace plat::detail {

// The element's own text: its first text or CDATA child, "" when it has none.
inline const char* OwnText(pugi::xml_node node)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            return c.value();
    return "";
}

} // namespace plat::detail
