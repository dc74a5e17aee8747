#include "xml/XmlChildIndex.h"

#include "xml/XmlOwnText.h"

#include <algorithm>
#include <cstring>

namespace plat {

XmlChildIndex::XmlChildIndex(const XmlElement& parent, const std::string& tag, const std::string& attribute)
    : parent_(parent), attribute_(attribute)
{
    for (pugi::xml_node c = parent.node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(c.name(), tag.c_str()) == 0)
            order_.push_back({KeyOf(c), c, true});
    children_.reserve(order_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        children_.push_back({order_[i].key, i});
    // Equal keys keep their document order, so the first child stays first.
    std::stable_sort(children_.begin(), children_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (size_t i = 1; i < children_.size(); ++i)
        if (children_[i].key == children_[i - 1].key)
            order_[children_[i].order].first = false;
    children_.erase(std::unique(children_.begin(), children_.end(),
                                [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                    children_.end());
}

std::string_view XmlChildIndex::KeyOf(pugi::xml_node child) const
{
    return attribute_.empty() ? detail::OwnText(child) : child.attribute(attribute_.c_str()).value();
}

std::vector<XmlChildIndex::Entry>::const_iterator XmlChildIndex::Lower(std::string_view key) const
{
    return std::lower_bound(children_.begin(), children_.end(), key,
                            [](const Entry& entry, std::string_view k) { return entry.key < k; });
}

XmlElement XmlChildIndex::Find(std::string_view key) const
{
    // The usual case first: the child after the last one found.
    if (next_ < order_.size() && order_[next_].first && order_[next_].key == key)
        return parent_.Wrap(order_[next_++].child);
    auto at = Lower(key);
    if (at == children_.end() || at->key != key)
        return XmlElement();
    next_ = at->order + 1;
    return parent_.Wrap(order_[at->order].child);
}

void XmlChildIndex::Add(const XmlElement& child)
{
    if (!child.node_)
        return;
    const std::string_view key = KeyOf(child.node_);
    auto at = Lower(key);
    const bool first = at == children_.end() || at->key != key;
    if (first)
        children_.insert(at, Entry{key, order_.size()});
    order_.push_back({key, child.node_, first});
}

} // namespace plat
