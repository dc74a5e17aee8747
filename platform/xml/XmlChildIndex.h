#pragma once
// The element children of one element that have a given tag, found again by
// a key: the value of one attribute, or the child's own text. Built by one
// walk over the children; where several children share a key, the first in
// document order is the one found, as a walk would find it.
//
// The index holds the keys as they stood when it was built or the child was
// added with Add; it must not be used after an indexed child is removed.
#include "xml/XmlElement.h"

#include <string>
#include <unordered_map>

namespace plat {

class XmlChildIndex {
public:
    // No parent: finds nothing.
    XmlChildIndex() = default;
    // Indexes the children of `parent` tagged `tag` by the attribute named
    // `attribute`, or by their own text when `attribute` is empty.
    XmlChildIndex(const XmlElement& parent, const std::string& tag, const std::string& attribute);

    // The first indexed child with the key; none when there is none.
    XmlElement Find(const std::string& key) const;
    // The own text of that child (as XmlElement::Content reads it), where
    // the document holds it; null when there is no such child.
    const char* FindText(const std::string& key) const;
    // Records a child just added under the parent, by its key as it stands
    // (a key that is already indexed keeps its first child).
    void Add(const XmlElement& child);

private:
    std::string KeyOf(pugi::xml_node child) const;

    XmlElement parent_;
    std::string attribute_;
    std::unordered_map<std::string, pugi::xml_node> children_;
};

} // namespace plat
