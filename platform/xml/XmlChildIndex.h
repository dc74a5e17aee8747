#pragma once
// The element children of one element that have a given tag, found again by
// a key: the value of one attribute, or the child's own text. Built by one
// walk over the children; where several children share a key, the first in
// document order is the one found, as a walk would find it.
//
// The index sees what it was built from and the children recorded with
// Add; it refers to the keys where the document holds them, so it must not
// be used after the parent's children or the keys of indexed children change
// in any other way (XmlElement::Revision tells). Finding costs a binary
// search over the keys' hashes instead of a walk over every child, which
// matters when a file holds thousands of them; keys asked for in document
// order (the usual way a file is read) are found by looking at the child
// after the last one found.
#include "xml/XmlElement.h"

#include <string>
#include <string_view>
#include <vector>

namespace plat {

class XmlChildIndex {
public:
    // No parent: finds nothing.
    XmlChildIndex() = default;
    // Indexes the children of `parent` tagged `tag` by the attribute named
    // `attribute`, or by their own text when `attribute` is empty.
    XmlChildIndex(const XmlElement& parent, const std::string& tag, const std::string& attribute);
    // The same, taking what `shape` (an index of the same tag and attribute,
    // still valid) worked out about its keys where this parent's children
    // carry the same keys in the same order: the elements of a file often
    // repeat one list of keys, and hashing and sorting it again for each
    // would cost more than the look-ups it serves.
    XmlChildIndex(const XmlElement& parent, const std::string& tag, const std::string& attribute,
                  const XmlChildIndex& shape);

    // The first indexed child with the key; none when there is none.
    XmlElement Find(std::string_view key) const;
    // The own text of that child (as XmlElement::Content reads it), where
    // the document holds it; null when there is no such child.
    const char* FindText(std::string_view key) const;
    // Records a child just added under the parent, by its key as it stands
    // (a key that is already indexed keeps its first child).
    void Add(const XmlElement& child);

private:
    struct Entry {
        size_t hash;   // of the key
        size_t order;  // its place in order_
    };
    struct InOrder {
        std::string_view key;
        size_t hash;
        pugi::xml_node child;
        bool first;  // no earlier child has the key
    };

    std::string_view KeyOf(pugi::xml_node child) const;
    // Walks the parent's children into order_, reusing the hashes and first
    // marks of `shape` while its keys match; true when all of them matched.
    bool Collect(const XmlChildIndex* shape);
    // Sorts the entries by hash and marks the keys seen before.
    void Sort();
    // The first child in document order with the key, as a place in order_;
    // order_.size() when there is none.
    size_t Lookup(std::string_view key, size_t hash) const;
    // Find's answer as a place in order_; order_.size() when there is none.
    size_t Place(std::string_view key) const;

    XmlElement parent_;
    std::string tag_;
    std::string attribute_;
    std::vector<Entry> children_;  // by hash, then document order
    std::vector<InOrder> order_;   // in document order
    mutable size_t next_ = 0;      // the entry of order_ after the last one found
};

} // namespace plat
