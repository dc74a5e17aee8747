#include "xml/XmlChildIndex.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace plat {

namespace {

size_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

} // namespace

XmlChildIndex::XmlChildIndex(const XmlElement& parent, const std::string& tag, const std::string& attribute)
    : parent_(parent), tag_(tag), attribute_(attribute)
{
    Collect(nullptr);
    Sort();
}

XmlChildIndex::XmlChildIndex(const XmlElement& parent, const std::string& tag, const std::string& attribute,
                             const XmlChildIndex& shape)
    : parent_(parent), tag_(tag), attribute_(attribute)
{
    if (Collect(shape.tag_ == tag_ && shape.attribute_ == attribute_ ? &shape : nullptr))
        children_ = shape.children_;  // same keys in the same places: same hashes, same order
    else
        Sort();
}

bool XmlChildIndex::Collect(const XmlChildIndex* shape)
{
    bool same = shape != nullptr;
    if (same)
        order_.reserve(shape->order_.size());
    for (pugi::xml_node c = parent_.node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(c.name(), tag_.c_str()) == 0) {
            const std::string_view key = KeyOf(c);
            const size_t at = order_.size();
            if (same && at < shape->order_.size() && shape->order_[at].key == key) {
                order_.push_back({key, shape->order_[at].hash, c, shape->order_[at].first});
                continue;
            }
            same = false;
            order_.push_back({key, HashOf(key), c, true});
        }
    return same && order_.size() == shape->order_.size();
}

void XmlChildIndex::Sort()
{
    children_.reserve(order_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        children_.push_back({order_[i].hash, i});
    std::sort(children_.begin(), children_.end(),
              [](const Entry& a, const Entry& b) { return a.hash != b.hash ? a.hash < b.hash : a.order < b.order; });
    // Within a run of one hash, a later child with an earlier child's key is
    // never the one found.
    for (size_t i = 1; i < children_.size(); ++i)
        for (size_t j = i; j-- > 0 && children_[j].hash == children_[i].hash;)
            if (order_[children_[j].order].key == order_[children_[i].order].key) {
                order_[children_[i].order].first = false;
                break;
            }
}

std::string_view XmlChildIndex::KeyOf(pugi::xml_node child) const
{
    return attribute_.empty() ? XmlElement::OwnText(child) : child.attribute(attribute_.c_str()).value();
}

size_t XmlChildIndex::Lookup(std::string_view key, size_t hash) const
{
    auto at = std::lower_bound(children_.begin(), children_.end(), hash,
                               [](const Entry& entry, size_t h) { return entry.hash < h; });
    for (; at != children_.end() && at->hash == hash; ++at)
        if (order_[at->order].key == key)
            return at->order;
    return order_.size();
}

size_t XmlChildIndex::Place(std::string_view key) const
{
    // The usual case first: the child after the last one found.
    if (next_ < order_.size() && order_[next_].first && order_[next_].key == key)
        return next_++;
    const size_t found = Lookup(key, HashOf(key));
    if (found != order_.size())
        next_ = found + 1;
    return found;
}

XmlElement XmlChildIndex::Find(std::string_view key) const
{
    const size_t found = Place(key);
    return found == order_.size() ? XmlElement() : parent_.Wrap(order_[found].child);
}

const char* XmlChildIndex::FindText(std::string_view key) const
{
    const size_t found = Place(key);
    return found == order_.size() ? nullptr : XmlElement::OwnText(order_[found].child);
}

void XmlChildIndex::Add(const XmlElement& child)
{
    if (!child.node_)
        return;
    const std::string_view key = KeyOf(child.node_);
    const size_t hash = HashOf(key);
    const bool first = Lookup(key, hash) == order_.size();
    // After every entry of its hash: the child is the last in document order.
    auto at = std::upper_bound(children_.begin(), children_.end(), hash,
                               [](size_t h, const Entry& entry) { return h < entry.hash; });
    children_.insert(at, Entry{hash, order_.size()});
    order_.push_back({key, hash, child.node_, first});
}

} // namespace plat
