#pragma once
// One element of an XML document, as the init-file and data-file readers see
// it. An XmlElement is a handle: copies refer to the same element, and every
// change made through a handle changes the document, which lives as long as
// any handle to one of its elements. A default handle refers to no element
// ("none"); reading it answers empty values, changing it or walking from it
// raises run-time error 91.
//
// Children are elements only: text, comments and declarations are never
// counted or returned when walking children. Searches walk the subtree below
// the searched element in document order and never recurse, so deep files
// cannot exhaust the stack.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

namespace plat {

class XmlElement {
public:
    // A new document holding one empty element.
    static XmlElement Create();
    // No element.
    XmlElement() = default;
    // A copy refers to the same element and starts with the same texts about
    // the last load or save (LastErrorText and the like), which are its own
    // from then on.
    XmlElement(const XmlElement& other);
    XmlElement& operator=(const XmlElement& other);
    XmlElement(XmlElement&&) noexcept = default;
    XmlElement& operator=(XmlElement&&) noexcept = default;
    ~XmlElement() = default;

    bool IsNone() const noexcept { return !node_; }
    explicit operator bool() const noexcept { return static_cast<bool>(node_); }
    // Same element of the same document.
    bool operator==(const XmlElement& other) const noexcept { return node_ == other.node_; }

    // Loads a file; on success this handle becomes the file's root element.
    // On failure the handle is unchanged and LastErrorText() says why.
    bool LoadXmlFile(const std::string& path);
    // The same from text in memory.
    bool LoadXml(std::string_view text);
    // Writes this element and its subtree as an XML file. The file is written
    // beside its final name and renamed over it, so the old file stays whole
    // when the save fails; the result says whether it succeeded. A save that
    // succeeded may still leave a text for the log (LastSaveWarning).
    bool SaveXml(const std::string& path) const;

    std::string Tag() const;
    // The tag without a copy, for walks that only compare it: valid while
    // the element and its tag stay unchanged.
    std::string_view TagView() const noexcept;
    void Tag(const std::string& tag);
    // The element's own text.
    std::string Content() const;
    // The same without a copy, valid while the element's text stays unchanged.
    std::string_view ContentView() const noexcept;
    void Content(const std::string& content);

    int32_t NumChildren() const;
    XmlElement GetChild(int32_t index) const;
    int32_t NumChildrenHavingTag(const std::string& tag) const;
    XmlElement GetNthChildWithTag(const std::string& tag, int32_t n) const;
    XmlElement FirstChildWithTag(const std::string& tag) const;
    XmlElement GetParent() const;
    XmlElement NextSibling() const;

    bool HasAttribute(const std::string& name) const;
    // Empty when absent.
    std::string GetAttrValue(const std::string& name) const;
    // Appended after the existing attributes.
    void AddAttribute(const std::string& name, const std::string& value);

    // A new last child, returned.
    XmlElement NewChild(const std::string& tag, const std::string& content);
    // The same with one attribute, added after the content; for writers that
    // add many children and keep no handle to them.
    void NewChild(const char* tag, const std::string& content, const char* attribute, const std::string& value);
    // Appends a copy of the other element's subtree as the last child.
    XmlElement AddChildTree(const XmlElement& tree);
    // This element becomes a copy of the other tree (tag, attributes, text and
    // children); the other tree is unchanged.
    void CopyFrom(const XmlElement& tree);

    // Searches below this element, in document order after `start` (this
    // element itself as start: from the beginning), for the first element
    // that matches; none when there is none.
    XmlElement SearchForTag(const XmlElement& start, const std::string& tag) const;
    XmlElement SearchForTagAndContent(const XmlElement& start, const std::string& tag,
                                      const std::string& content) const;
    XmlElement SearchForContent(const XmlElement& start, const std::string& content) const;
    XmlElement SearchForAttribute(const XmlElement& start, const std::string& tag,
                                  const std::string& attribute, const std::string& value) const;
    // What SearchForContent and SearchForTagAndContent from this element
    // find: the first element with the own text, and the first with the own
    // text and the tag (searched for only after the first).
    std::pair<XmlElement, XmlElement> SearchForContentAndTag(const std::string& content,
                                                             const std::string& tag) const;

    // Text about the last failure of a load or save through this handle.
    const std::string& LastErrorText() const noexcept { return status_ ? status_->error : NoText(); }
    // The system's reason alone ("No space left on device") when the last
    // save through this handle failed; empty otherwise.
    const std::string& LastErrorReason() const noexcept { return status_ ? status_->reason : NoText(); }
    // What failed after the last save's file was in place (its folder not
    // flushed), when that save succeeded; empty otherwise.
    const std::string& LastSaveWarning() const noexcept { return status_ ? status_->warning : NoText(); }

private:
    friend class XmlChildIndex;

    XmlElement(std::shared_ptr<pugi::xml_document> doc, pugi::xml_node node) : doc_(std::move(doc)), node_(node) {}
    XmlElement Wrap(pugi::xml_node node) const { return node ? XmlElement(doc_, node) : XmlElement(); }
    void RequireElement(const char* member) const;
    // The element's own text: its first text or CDATA child, "" when it has
    // none.
    static const char* OwnText(pugi::xml_node node);
    bool Adopt(std::shared_ptr<pugi::xml_document> doc);
    // Where a search from `start` begins: none when `start` is not below.
    pugi::xml_node SearchStart(const XmlElement& start) const;
    template <class Match>
    XmlElement Search(const XmlElement& start, Match match) const;

    // The texts about the last load or save through this handle. Only a
    // handle that loaded or saved has them: the many handles made while
    // walking a document stay small and allocate nothing for them.
    struct Status {
        std::string error;
        std::string reason;
        std::string warning;
    };
    static const std::string& NoText() noexcept;
    Status& MakeStatus() const;

    std::shared_ptr<pugi::xml_document> doc_;
    pugi::xml_node node_;
    mutable std::unique_ptr<Status> status_;
};

} // namespace plat
