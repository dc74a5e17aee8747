#include "xml/XmlElement.h"

#include "file/AtomicFile.h"

#include "error/ProgramError.h"
#include "xml/XmlOwnText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int32_t kErrObjectNotSet = 91;

bool IsElement(pugi::xml_node node) { return node.type() == pugi::node_element; }

pugi::xml_node FirstElementChild(pugi::xml_node node)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (IsElement(c))
            return c;
    return {};
}

pugi::xml_node NextElementSibling(pugi::xml_node node)
{
    for (pugi::xml_node c = node.next_sibling(); c; c = c.next_sibling())
        if (IsElement(c))
            return c;
    return {};
}

// Whether the element's name is the tag (a tag holding a zero is no name).
bool SameName(const char* name, const std::string& tag)
{
    for (size_t i = 0; i < tag.size(); ++i)
        if (name[i] != tag[i] || name[i] == '\0')
            return false;
    return name[tag.size()] == '\0';
}

// The first element after `from` in document order, staying below `top`,
// that matches: the subtree of `from`, then each following sibling and its
// subtree, level by level up to `top`. Subtrees are walked by pugixml
// itself (one call of ours per node, no recursion).
template <class Match>
pugi::xml_node FindAfter(pugi::xml_node from, pugi::xml_node top, const Match& match)
{
    struct Walker : pugi::xml_tree_walker {
        explicit Walker(const Match& m) : match(m) {}
        bool for_each(pugi::xml_node& node) override
        {
            if (!IsElement(node) || !match(node))
                return true;
            found = node;
            return false;
        }
        const Match& match;
        pugi::xml_node found;
    } walker(match);
    from.traverse(walker);
    for (pugi::xml_node level = from; !walker.found && level && level != top; level = level.parent())
        for (pugi::xml_node sibling = level.next_sibling(); sibling && !walker.found; sibling = sibling.next_sibling()) {
            if (IsElement(sibling) && match(sibling))
                return sibling;
            sibling.traverse(walker);
        }
    return walker.found;
}

using detail::OwnText;

constexpr unsigned kParseOptions = pugi::parse_default;

// The text node that OwnText reads; none when the element has none.
pugi::xml_node OwnTextNode(pugi::xml_node node)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            return c;
    return {};
}

// Whether the element below `top` has the own text (and the tag, when one is
// given).
bool Qualifies(pugi::xml_node node, pugi::xml_node top, const std::string& content, const char* tag)
{
    return node && node != top && IsElement(node) && (tag == nullptr || std::strcmp(tag, node.name()) == 0) &&
           OwnText(node) == content;
}

// The element that a walk over every element below `top` in document order
// finds first with the own text `content` (not empty) and, when `tag` is
// given, the tag `tag`, found from the text nodes alone: the first matching
// text node that is the own text of a qualifying element gives that element;
// an element before it in document order whose own text comes later (mixed
// content) can only be one of its ancestors, every other element before it
// having been passed whole. Both are found at once: the first with any tag
// (`any`) and the first with the tag (`tagged`, when a tag is given), which
// never comes before it. Text nodes are offered in document order.
struct OwnTextFinder {
    OwnTextFinder(pugi::xml_node t, const std::string& c, const char* g) : top(t), content(c), tag(g) {}

    // A text node whose value is the content; false once both are found.
    bool Offer(pugi::xml_node node)
    {
        const pugi::xml_node_type type = node.type();
        if (type != pugi::node_pcdata && type != pugi::node_cdata)
            return true;
        pugi::xml_node parent = node.parent();
        if (OwnTextNode(parent) != node)
            return true;
        if (!any)
            any = Earliest(parent, nullptr);
        if (tag != nullptr && !tagged)
            tagged = Earliest(parent, tag);
        return !any || (tag != nullptr && !tagged);
    }

    // The qualifying element nearest the top among the element and its
    // ancestors; none when none qualifies.
    pugi::xml_node Earliest(pugi::xml_node element, const char* withTag) const
    {
        pugi::xml_node found;
        for (pugi::xml_node up = element; up && up != top; up = up.parent())
            if (Qualifies(up, top, content, withTag))
                found = up;
        return found;
    }

    pugi::xml_node top;
    const std::string& content;
    const char* tag;
    pugi::xml_node any;
    pugi::xml_node tagged;
};

// Offers every text node below the top, by a pugixml walk: no call per
// element of ours.
struct OwnTextWalker : pugi::xml_tree_walker {
    explicit OwnTextWalker(OwnTextFinder& f) : finder(f) {}
    bool for_each(pugi::xml_node& node) override
    {
        // An element's value is empty, a text node's its text: most nodes
        // are told apart by their first character alone.
        const char* text = node.value();
        if (text[0] != finder.content[0] || std::string_view(text) != finder.content)
            return true;
        return finder.Offer(node);
    }
    OwnTextFinder& finder;
};

// The first place of the needle (not empty) in [from, to). Its first byte is
// looked for with memchr, which is many times faster than memmem where that
// byte is rare, as it mostly is in a name; where it turns out not to be,
// memmem takes over.
const char* FindBytes(const char* from, const char* to, const std::string& needle)
{
    size_t misses = 0;
    const size_t patience = static_cast<size_t>(to - from) / 256 + 16;
    while (from < to) {
        const auto* at = static_cast<const char*>(std::memchr(from, needle[0], static_cast<size_t>(to - from)));
        if (at == nullptr || static_cast<size_t>(to - at) < needle.size())
            return nullptr;
        if (std::memcmp(at, needle.data(), needle.size()) == 0)
            return at;
        from = at + 1;
        if (++misses > patience)
            return static_cast<const char*>(
                ::memmem(from, static_cast<size_t>(to - from), needle.data(), needle.size()));
    }
    return nullptr;
}

// Where a node begins in the text of a document parsed in place.
const char* StartOf(pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_element:
    case pugi::node_pi:
    case pugi::node_declaration:
        return node.name();
    default:
        return node.value();
    }
}

// The text of a document parsed in place, where the strings of its nodes
// lie in document order, each ended by a zero.
struct InPlaceText {
    const char* begin;
    const char* end;

    bool Holds(const char* p) const
    {
        const auto at = reinterpret_cast<uintptr_t>(p);
        return at >= reinterpret_cast<uintptr_t>(begin) && at < reinterpret_cast<uintptr_t>(end);
    }

    // The text node below `top` whose value begins at `at`: the descent
    // takes at each level the last child that begins at or before it.
    // Nothing when no text node begins there; false when a node lies
    // outside the text (the document is not as parsed in place).
    bool TextNodeAt(pugi::xml_node top, const char* at, pugi::xml_node& found) const
    {
        found = pugi::xml_node();
        pugi::xml_node node = top;
        for (;;) {
            pugi::xml_node pick;
            for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
                const char* start = StartOf(c);
                if (!Holds(start))
                    return false;
                if (reinterpret_cast<uintptr_t>(start) > reinterpret_cast<uintptr_t>(at))
                    break;
                pick = c;
            }
            if (!pick)
                return true;
            const pugi::xml_node_type type = pick.type();
            if (type == pugi::node_element) {
                node = pick;
                continue;
            }
            if ((type == pugi::node_pcdata || type == pugi::node_cdata) && pick.value() == at)
                found = pick;
            return true;
        }
    }

    // Offers the text nodes below `top` whose value is the finder's content,
    // found by scanning the text for the content and its ending zero; false
    // when the document turns out not to be as parsed in place.
    bool Scan(pugi::xml_node top, OwnTextFinder& finder) const
    {
        const char* from = top.name();
        if (!Holds(from))
            return false;
        // Up to where the next node after the top's subtree begins.
        const char* to = end;
        for (pugi::xml_node up = top; up; up = up.parent())
            if (pugi::xml_node next = up.next_sibling()) {
                to = StartOf(next);
                if (!Holds(to))
                    return false;
                break;
            }
        std::string needle = finder.content;
        needle.push_back('\0');
        while (from < to) {
            const char* at = FindBytes(from, to, needle);
            if (at == nullptr)
                return true;
            pugi::xml_node node;
            if (!TextNodeAt(top, at, node))
                return false;
            if (node && !finder.Offer(node))
                return true;
            from = at + 1;
        }
        return true;
    }
};

} // namespace

XmlElement XmlElement::Create()
{
    auto doc = std::make_shared<Document>();
    pugi::xml_node node = doc->xml.append_child(pugi::node_element);
    return XmlElement(doc, node);
}

void XmlElement::RequireElement(const char* member) const
{
    if (!node_)
        throw ProgramError(kErrObjectNotSet, std::string("XmlElement::") + member,
                           "Object variable or With block variable not set");
}

bool XmlElement::LoadXmlFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = "Unable to open file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Not a plain file (or one that cannot tell its size): read to the end.
        std::string text;
        char chunk[65536];
        ssize_t n = 0;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                text.append(chunk, static_cast<size_t>(n));
        ::close(fd);
        if (n < 0) {
            lastError_ = "Unable to read file " + path;
            return false;
        }
        return LoadXml(text);
    }
    // The text is read into a buffer that the document takes over and parses
    // where it lies: one copy of the file in memory, none made by the parser.
    const size_t size = static_cast<size_t>(info.st_size);
    char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size > 0 ? size : 1));
    if (buffer == nullptr) {
        ::close(fd);
        throw std::bad_alloc();
    }
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                break;  // the file became shorter while it was read
            pugi::get_memory_deallocation_function()(buffer);
            ::close(fd);
            lastError_ = "Unable to read file " + path;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    auto doc = std::make_shared<Document>();
    if (doc->xml.load_buffer_inplace_own(buffer, got, kParseOptions)) {
        // Parsed where it was read (not converted from another encoding
        // into a buffer of the parser's own): the text can be searched.
        const InPlaceText text{buffer, buffer + got};
        if (text.Holds(doc->xml.document_element().name())) {
            doc->text = buffer;
            doc->size = got;
        }
        return Adopt(std::move(doc));
    }
    // The parse changed the text in place; where it failed is told from the
    // file as it reads now (the file changed meanwhile: from its new text).
    doc.reset();
    std::ifstream again(path, std::ios::binary);
    std::ostringstream text;
    text << again.rdbuf();
    return LoadXml(text.str());
}

bool XmlElement::LoadXml(std::string_view text)
{
    auto doc = std::make_shared<Document>();
    pugi::xml_parse_result result = doc->xml.load_buffer(text.data(), text.size(), kParseOptions);
    if (!result) {
        // Line and column as an editor shows them, counted up to the offset.
        const std::size_t offset = std::min<std::size_t>(static_cast<std::size_t>(std::max<ptrdiff_t>(result.offset, 0)),
                                                         text.size());
        std::size_t line = 1, lineStart = 0;
        for (std::size_t i = 0; i < offset; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        lastError_ = std::string("XML parse error: ") + result.description() + " at line " + std::to_string(line) +
                     ", column " + std::to_string(offset - lineStart + 1);
        return false;
    }
    return Adopt(std::move(doc));
}

bool XmlElement::Adopt(std::shared_ptr<Document> doc)
{
    pugi::xml_node root = doc->xml.document_element();
    if (!root) {
        lastError_ = "XML parse error: no root element";
        return false;
    }
    doc_ = std::move(doc);
    node_ = root;
    lastError_.clear();
    return true;
}

bool XmlElement::SaveXml(const std::string& path) const
{
    lastReason_.clear();
    if (!node_) {
        lastError_ = "Nothing to save";
        return false;
    }
    namespace fs = std::filesystem;
    // A file that may not be written to stays as it is, as it would if it
    // were written in place; one that may keeps its permissions.
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        lastReason_ = std::strerror(errno);
        lastError_ = "Unable to save " + path + ": " + lastReason_;
        return false;
    }
    // Through a link the file it points to is replaced, not the link.
    fs::path target(path);
    std::error_code linkError;
    if (fs::is_symlink(target, linkError)) {
        fs::path resolved = fs::canonical(target, linkError);
        if (!linkError)
            target = resolved;
    }
    // A new file gets the usual permissions, a replaced one keeps its own.
    std::optional<mode_t> mode;
    if (exists)
        mode = existing.st_mode & 07777;
    AtomicFile file(target);
    if (!file.Open()) {
        lastError_ = file.Error();
        lastReason_ = file.Reason();
        return false;
    }
    // The element is written as the root of a document of its own, straight
    // from where it lies (no copy of the tree): the declaration, then the
    // element and its subtree. The text goes to the file in large pieces as
    // it is printed, never whole in memory. A piece that fails to be written
    // is not forgotten: the file fails every later write and the commit.
    static constexpr size_t kPiece = 64 * 1024;
    struct FileWriter : pugi::xml_writer {
        explicit FileWriter(AtomicFile& to) : file(to) { buffer.reserve(kPiece); }
        void write(const void* data, size_t size) override
        {
            if (buffer.size() + size > kPiece)
                Flush();
            if (size >= kPiece)
                file.Write(data, size);
            else
                buffer.append(static_cast<const char*>(data), size);
        }
        bool Flush()
        {
            const bool written = file.Write(buffer);
            buffer.clear();
            return written;
        }
        AtomicFile& file;
        std::string buffer;
    } writer(file);
    writer.write("<?xml version=\"1.0\"?>\n", 22);
    node_.print(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    if (!writer.Flush() || !file.Commit(mode)) {
        lastReason_ = file.Reason();
        lastError_ = "Unable to save " + path + ": " + lastReason_;
        return false;
    }
    lastError_.clear();
    return true;
}

std::string XmlElement::Tag() const { return node_ ? node_.name() : std::string(); }

void XmlElement::Tag(const std::string& tag)
{
    RequireElement("Tag");
    Changed();
    node_.set_name(tag.c_str());
}

std::string XmlElement::Content() const { return node_ ? OwnText(node_) : std::string(); }

void XmlElement::Content(const std::string& content)
{
    RequireElement("Content");
    Changed();
    for (pugi::xml_node c = node_.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            node_.remove_child(c);
        c = next;
    }
    if (!content.empty())
        node_.prepend_child(pugi::node_pcdata).set_value(content.c_str());
}

int32_t XmlElement::NumChildren() const
{
    int32_t n = 0;
    for (pugi::xml_node c = FirstElementChild(node_); c; c = NextElementSibling(c))
        ++n;
    return n;
}

XmlElement XmlElement::GetChild(int32_t index) const
{
    if (index < 0)
        return {};
    for (pugi::xml_node c = FirstElementChild(node_); c; c = NextElementSibling(c))
        if (index-- == 0)
            return Wrap(c);
    return {};
}

int32_t XmlElement::NumChildrenHavingTag(const std::string& tag) const
{
    int32_t n = 0;
    for (pugi::xml_node c = FirstElementChild(node_); c; c = NextElementSibling(c))
        if (SameName(c.name(), tag))
            ++n;
    return n;
}

XmlElement XmlElement::GetNthChildWithTag(const std::string& tag, int32_t n) const
{
    if (n < 0)
        return {};
    for (pugi::xml_node c = FirstElementChild(node_); c; c = NextElementSibling(c))
        if (SameName(c.name(), tag) && n-- == 0)
            return Wrap(c);
    return {};
}

XmlElement XmlElement::FirstChildWithTag(const std::string& tag) const
{
    return GetNthChildWithTag(tag, 0);
}

XmlElement XmlElement::GetParent() const
{
    if (!node_)
        return {};
    pugi::xml_node parent = node_.parent();
    return IsElement(parent) ? Wrap(parent) : XmlElement();
}

XmlElement XmlElement::NextSibling() const
{
    if (!node_)
        return {};
    return Wrap(NextElementSibling(node_));
}

bool XmlElement::HasAttribute(const std::string& name) const
{
    return node_ && node_.attribute(name.c_str());
}

std::string XmlElement::GetAttrValue(const std::string& name) const
{
    return node_ ? node_.attribute(name.c_str()).value() : std::string();
}

void XmlElement::AddAttribute(const std::string& name, const std::string& value)
{
    RequireElement("AddAttribute");
    Changed();
    node_.append_attribute(name.c_str()).set_value(value.c_str());
}

XmlElement XmlElement::NewChild(const std::string& tag, const std::string& content)
{
    RequireElement("NewChild");
    Changed();
    pugi::xml_node child = node_.append_child(tag.c_str());
    if (!content.empty())
        child.append_child(pugi::node_pcdata).set_value(content.c_str());
    return Wrap(child);
}

void XmlElement::NewChild(const char* tag, const std::string& content, const char* attribute,
                          const std::string& value)
{
    RequireElement("NewChild");
    Changed();
    pugi::xml_node child = node_.append_child(tag);
    if (!content.empty())
        child.append_child(pugi::node_pcdata).set_value(content.c_str());
    child.append_attribute(attribute).set_value(value.c_str());
}

XmlElement XmlElement::AddChildTree(const XmlElement& tree)
{
    RequireElement("AddChildTree");
    tree.RequireElement("AddChildTree");
    Changed();
    // Copy through a detached document first, so that a tree can be appended
    // below itself without copying its own new child.
    pugi::xml_document copy;
    copy.append_copy(tree.node_);
    return Wrap(node_.append_copy(copy.first_child()));
}

void XmlElement::CopyFrom(const XmlElement& tree)
{
    RequireElement("CopyFrom");
    tree.RequireElement("CopyFrom");
    if (tree.node_ == node_)
        return;
    Changed();
    pugi::xml_document copy;
    pugi::xml_node source = copy.append_copy(tree.node_);
    while (pugi::xml_node c = node_.first_child())
        node_.remove_child(c);
    while (pugi::xml_attribute a = node_.first_attribute())
        node_.remove_attribute(a);
    node_.set_name(source.name());
    for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute())
        node_.append_attribute(a.name()).set_value(a.value());
    for (pugi::xml_node c = source.first_child(); c; c = c.next_sibling())
        node_.append_copy(c);
}

template <class Match>
XmlElement XmlElement::Search(const XmlElement& start, Match match) const
{
    if (!node_)
        return {};
    pugi::xml_node from = node_;
    if (start.node_ && start.node_ != node_) {
        // The start must lie below this element; otherwise nothing is found.
        pugi::xml_node up = start.node_.parent();
        while (up && up != node_)
            up = up.parent();
        if (!up)
            return {};
        from = start.node_;
    }
    return Wrap(FindAfter(from, node_, match));
}

XmlElement XmlElement::SearchForTag(const XmlElement& start, const std::string& tag) const
{
    return Search(start, [&](pugi::xml_node n) { return SameName(n.name(), tag); });
}

bool XmlElement::FromTheTop(const XmlElement& start) const
{
    return node_ && (!start.node_ || start.node_ == node_);
}

XmlElement XmlElement::SearchForTagAndContent(const XmlElement& start, const std::string& tag,
                                              const std::string& content) const
{
    if (FromTheTop(start) && !content.empty())
        return Wrap(FindOwnText(content, tag.c_str()).second);
    return Search(start, [&](pugi::xml_node n) { return SameName(n.name(), tag) && OwnText(n) == content; });
}

XmlElement XmlElement::SearchForContent(const XmlElement& start, const std::string& content) const
{
    if (FromTheTop(start) && !content.empty())
        return Wrap(FindOwnText(content, nullptr).first);
    return Search(start, [&](pugi::xml_node n) { return OwnText(n) == content; });
}

std::pair<XmlElement, XmlElement> XmlElement::SearchForContentAndTag(const std::string& content,
                                                                     const std::string& tag) const
{
    if (!node_)
        return {};
    if (content.empty())
        return {SearchForContent(*this, content), SearchForTagAndContent(*this, tag, content)};
    const auto [any, tagged] = FindOwnText(content, tag.c_str());
    return {Wrap(any), Wrap(tagged)};
}

std::pair<pugi::xml_node, pugi::xml_node> XmlElement::FindOwnText(const std::string& content, const char* tag) const
{
    // A document as a file was parsed in place is searched through its
    // text, which is read far faster than its nodes; any other by a walk.
    if (doc_ && doc_->text != nullptr) {
        OwnTextFinder finder(node_, content, tag);
        const InPlaceText text{doc_->text, doc_->text + doc_->size};
        if (text.Scan(node_, finder))
            return {finder.any, finder.tagged};
    }
    OwnTextFinder finder(node_, content, tag);
    OwnTextWalker walker(finder);
    pugi::xml_node top = node_;
    top.traverse(walker);
    return {finder.any, finder.tagged};
}

XmlElement XmlElement::SearchForAttribute(const XmlElement& start, const std::string& tag,
                                          const std::string& attribute, const std::string& value) const
{
    return Search(start, [&](pugi::xml_node n) {
        if (!SameName(n.name(), tag))
            return false;
        pugi::xml_attribute a = n.attribute(attribute.c_str());
        return a && value == a.value();
    });
}

} // namespace plat
