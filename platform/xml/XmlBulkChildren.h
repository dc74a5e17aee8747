#pragma once
// Childless elements `<tag attribute="value">text</tag>` added by the
// thousand below the elements of one document, their attribute values taken
// from one short list: the register values of a data file, written and then
// saved.
//
// The children are kept outside the tree, in the order added, with a small
// mark in each parent. They become elements, exactly as
// XmlElement::NewChild(tag, text, attribute, value) would have made them,
// as soon as anything could see them missing: a walk over their parent's
// children, a search that could find one of them, a copy of the tree, a
// child appended to their parent after them. A save prints them straight
// from where they are kept, in the bytes the elements would have printed
// as; only what it cannot print that way is made into elements first. So a
// writer that only adds and saves never pays for building them, and every
// handle of the document still sees the same document as with NewChild.
//
// Several objects may add to one document; while one adds, what another
// kept becomes elements first. An object may outlive its document. Not
// thread-safe, as the document is not.
#include "xml/XmlElement.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class XmlBulkChildren {
public:
    // Children of the tag whose attribute takes one of `values`, below the
    // elements of the document of `document`.
    XmlBulkChildren(const XmlElement& document, std::string tag, std::string attribute,
                    std::vector<std::string> values);

    // A new last child of `parent`, with the attribute set to
    // values[index] (std::out_of_range past the list) and the own text
    // `content`. A parent of another document gets it through NewChild.
    void Add(XmlElement& parent, size_t index, std::string_view content);

private:
    XmlElement document_;
    std::shared_ptr<XmlElement::Pending> pending_;
};

} // namespace plat
