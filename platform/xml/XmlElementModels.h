#pragma once
// Childless elements of one tag and one attribute, added again and again
// below the elements of one document: a writer that adds thousands of
// `<tag attribute="value">text</tag>` children with a few values repeating.
//
// Each model is parsed once into the document (under a holder element, the
// last child of the element given, while this object lives), so that every
// copy shares the model's tag, attribute name and value with it instead of
// copying three strings into the document. AddCopy gives exactly what
// XmlElement::NewChild(tag, text, attribute, value) would, and falls back to
// it where a model could not be made or the parent is of another document.
//
// The holder is removed when this object ends, also when an exception
// leaves the writer: nothing of it is saved. Between construction and end
// the element given has one child more; the document must outlive this
// object. Not thread-safe, as the document is not.
#include "xml/XmlElement.h"

#include <string>
#include <vector>

namespace plat {

class XmlElementModels {
public:
    // Models for `values`, in their order, below `document`.
    XmlElementModels(const XmlElement& document, std::string tag, std::string attribute,
                     const std::vector<std::string>& values);
    ~XmlElementModels();
    XmlElementModels(const XmlElementModels&) = delete;
    XmlElementModels& operator=(const XmlElementModels&) = delete;

    // Whether copies share the models' texts (false: AddCopy adds each
    // child as NewChild does).
    bool Shared() const noexcept { return static_cast<bool>(holder_); }

    // A new last child of `parent`: the tag with the attribute set to
    // values[index], and the own text `content`.
    void AddCopy(XmlElement& parent, size_t index, const std::string& content) const;

private:
    XmlElement document_;
    std::string tag_;
    std::string attribute_;
    std::vector<std::string> values_;
    pugi::xml_node holder_;               // none: no models
    std::vector<pugi::xml_node> models_;  // one per value
};

} // namespace plat
