#include "xml/XmlChildIndex.h"

#include "xml/XmlOwnText.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

bool KeyBefore(const std::pair<std::string_view, pugi::xml_node>& entry, std::string_view key)
{
    return entry.first < key;
}

} // namespace

XmlChildIndex::XmlChildIndex(const XmlElement& parent, const std::string& tag, const std::string& attribute)
    : parent_(parent), attribute_(attribute)
{
    for (pugi::xml_node c = parent.node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(c.name(), tag.c_str()) == 0)
            children_.emplace_back(KeyOf(c), c);
    // Equal keys keep their document order, so the first child stays first.
    std::stable_sort(children_.begin(), children_.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    children_.erase(std::unique(children_.begin(), children_.end(),
                                [](const Entry& a, const Entry& b) { return a.first == b.first; }),
                    children_.end());
}

std::string_view XmlChildIndex::KeyOf(pugi::xml_node child) const
{
    return attribute_.empty() ? detail::OwnText(child) : child.attribute(attribute_.c_str()).value();
}

XmlElement XmlChildIndex::Find(std::string_view key) const
{
    auto at = std::lower_bound(children_.begin(), children_.end(), key, KeyBefore);
    return at != children_.end() && at->first == key ? parent_.Wrap(at->second) : XmlElement();
}

void XmlChildIndex::Add(const XmlElement& child)
{
    if (!child.node_)
        return;
    const std::string_view key = KeyOf(child.node_);
    auto at = std::lower_bound(children_.begin(), children_.end(), key, KeyBefore);
    if (at == children_.end() || at->first != key)
        children_.emplace(at, key, child.node_);
}

} // namespace plat
