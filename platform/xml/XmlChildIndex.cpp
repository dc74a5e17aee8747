/*
 * Finds a parent's children by key through a map filled at construction; elements created later
 * must be passed to Add to be found.
 */
#include "xml/XmlChildIndex.h"

#include <cstring>

namespace plat {

XmlChildIndex::XmlChildIndex(const XmlElement& parent, const std::string& tag, const std::string& attribute)
    : parent_(parent), attribute_(attribute)
{
    // Of children sharing a key the first in document order stays, since try_emplace never
    // replaces.
    for (pugi::xml_node c = parent_.node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(c.name(), tag.c_str()) == 0)
            children_.try_emplace(KeyOf(c), c);
}

std::string XmlChildIndex::KeyOf(pugi::xml_node child) const
{
    // A child lacking the attribute gets the empty key.
    return attribute_.empty() ? XmlElement::OwnText(child) : child.attribute(attribute_.c_str()).value();
}

XmlElement XmlChildIndex::Find(const std::string& key) const
{
    const auto found = children_.find(key);
    return found == children_.end() ? XmlElement() : parent_.Wrap(found->second);
}

const char* XmlChildIndex::FindText(const std::string& key) const
{
    const auto found = children_.find(key);
    return found == children_.end() ? nullptr : XmlElement::OwnText(found->second);
}

void XmlChildIndex::Add(const XmlElement& child)
{
    // Tag and parent go unchecked; a key already present keeps its earlier child.
    if (child.node_)
        children_.try_emplace(KeyOf(child.node_), child.node_);
}

} // namespace plat
