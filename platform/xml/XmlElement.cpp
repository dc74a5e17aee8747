#include "xml/XmlElement.h"

#include "file/AtomicFile.h"

#include "error/ProgramError.h"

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

// Whether a name or text of the document is the string (one holding a zero
// never is). Stops at the first difference: most texts differ early.
bool SameText(const char* text, const std::string& string)
{
    for (size_t i = 0; i < string.size(); ++i)
        if (text[i] != string[i] || text[i] == '\0')
            return false;
    return text[string.size()] == '\0';
}

// The first element after `from` in document order, staying below `top`,
// that `match` accepts: the subtree of `from`, then each following sibling
// and its subtree, level by level up to `top`. Subtrees are walked by
// pugixml itself (one call of ours per node, no recursion).
template <class Match>
pugi::xml_node FindElementAfter(pugi::xml_node from, pugi::xml_node top, const Match& match)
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
        for (pugi::xml_node sibling = level.next_sibling(); sibling && !walker.found; sibling = sibling.next_sibling())
            if (walker.for_each(sibling))
                sibling.traverse(walker);
    return walker.found;
}

constexpr unsigned kParseOptions = pugi::parse_default;

} // namespace

XmlElement::XmlElement(const XmlElement& other)
    : doc_(other.doc_), node_(other.node_),
      status_(other.status_ ? std::make_unique<Status>(*other.status_) : nullptr)
{
}

XmlElement& XmlElement::operator=(const XmlElement& other)
{
    if (this != &other) {
        doc_ = other.doc_;
        node_ = other.node_;
        status_ = other.status_ ? std::make_unique<Status>(*other.status_) : nullptr;
    }
    return *this;
}

const std::string& XmlElement::NoText() noexcept
{
    static const std::string none;
    return none;
}

XmlElement::Status& XmlElement::MakeStatus() const
{
    if (!status_)
        status_ = std::make_unique<Status>();
    return *status_;
}

XmlElement XmlElement::Create()
{
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_node node = doc->append_child(pugi::node_element);
    return XmlElement(doc, node);
}

const char* XmlElement::OwnText(pugi::xml_node node)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        const pugi::xml_node_type type = c.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata)
            return c.value();
    }
    return "";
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
        MakeStatus().error = "Unable to open file " + path + ": " + std::strerror(errno);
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
            MakeStatus().error = "Unable to read file " + path;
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
            MakeStatus().error = "Unable to read file " + path;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    auto doc = std::make_shared<pugi::xml_document>();
    if (doc->load_buffer_inplace_own(buffer, got, kParseOptions))
        return Adopt(std::move(doc));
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
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result result = doc->load_buffer(text.data(), text.size(), kParseOptions);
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
        MakeStatus().error = std::string("XML parse error: ") + result.description() + " at line " +
                             std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
        return false;
    }
    return Adopt(std::move(doc));
}

bool XmlElement::Adopt(std::shared_ptr<pugi::xml_document> doc)
{
    pugi::xml_node root = doc->document_element();
    if (!root) {
        MakeStatus().error = "XML parse error: no root element";
        return false;
    }
    doc_ = std::move(doc);
    node_ = root;
    if (status_)
        status_->error.clear();
    return true;
}

bool XmlElement::SaveXml(const std::string& path) const
{
    Status& status = MakeStatus();
    status.reason.clear();
    status.warning.clear();
    if (!node_) {
        status.error = "Nothing to save";
        return false;
    }
    namespace fs = std::filesystem;
    // A file that may not be written to stays as it is, as it would if it
    // were written in place; one that may keeps its permissions.
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        status.reason = std::strerror(errno);
        status.error = "Unable to save " + path + ": " + status.reason;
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
        status.error = file.Error();
        status.reason = file.Reason();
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
        status.reason = file.Reason();
        status.error = "Unable to save " + path + ": " + status.reason;
        return false;
    }
    status.error.clear();
    status.warning = file.Warning();
    return true;
}

std::string XmlElement::Tag() const { return node_ ? node_.name() : std::string(); }

std::string_view XmlElement::TagView() const noexcept { return node_ ? node_.name() : ""; }

void XmlElement::Tag(const std::string& tag)
{
    RequireElement("Tag");
    node_.set_name(tag.c_str());
}

std::string XmlElement::Content() const { return node_ ? OwnText(node_) : std::string(); }

std::string_view XmlElement::ContentView() const noexcept { return node_ ? OwnText(node_) : ""; }

void XmlElement::Content(const std::string& content)
{
    RequireElement("Content");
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
        if (SameText(c.name(), tag))
            ++n;
    return n;
}

XmlElement XmlElement::GetNthChildWithTag(const std::string& tag, int32_t n) const
{
    if (n < 0)
        return {};
    for (pugi::xml_node c = FirstElementChild(node_); c; c = NextElementSibling(c))
        if (SameText(c.name(), tag) && n-- == 0)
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
    node_.append_attribute(name.c_str()).set_value(value.c_str());
}

XmlElement XmlElement::NewChild(const std::string& tag, const std::string& content)
{
    RequireElement("NewChild");
    pugi::xml_node child = node_.append_child(tag.c_str());
    if (!content.empty())
        child.append_child(pugi::node_pcdata).set_value(content.c_str());
    return Wrap(child);
}

void XmlElement::NewChild(const char* tag, const std::string& content, const char* attribute,
                          const std::string& value)
{
    RequireElement("NewChild");
    pugi::xml_node child = node_.append_child(tag);
    if (!content.empty())
        child.append_child(pugi::node_pcdata).set_value(content.c_str());
    child.append_attribute(attribute).set_value(value.c_str());
}

XmlElement XmlElement::AddChildTree(const XmlElement& tree)
{
    RequireElement("AddChildTree");
    tree.RequireElement("AddChildTree");
    // A tree appended below itself is copied through a detached document
    // first, so that the copy does not take in its own new child.
    for (pugi::xml_node up = node_; up; up = up.parent())
        if (up == tree.node_) {
            pugi::xml_document copy;
            copy.append_copy(tree.node_);
            return Wrap(node_.append_copy(copy.first_child()));
        }
    return Wrap(node_.append_copy(tree.node_));
}

void XmlElement::CopyFrom(const XmlElement& tree)
{
    RequireElement("CopyFrom");
    tree.RequireElement("CopyFrom");
    if (tree.node_ == node_)
        return;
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

pugi::xml_node XmlElement::SearchStart(const XmlElement& start) const
{
    if (!node_ || !start.node_ || start.node_ == node_)
        return node_;
    // The start must lie below this element; otherwise nothing is found.
    pugi::xml_node up = start.node_.parent();
    while (up && up != node_)
        up = up.parent();
    return up ? start.node_ : pugi::xml_node();
}

template <class Match>
XmlElement XmlElement::Search(const XmlElement& start, Match match) const
{
    const pugi::xml_node from = SearchStart(start);
    return from ? Wrap(FindElementAfter(from, node_, match)) : XmlElement();
}

XmlElement XmlElement::SearchForTag(const XmlElement& start, const std::string& tag) const
{
    return Search(start, [&](pugi::xml_node n) { return SameText(n.name(), tag); });
}

XmlElement XmlElement::SearchForTagAndContent(const XmlElement& start, const std::string& tag,
                                              const std::string& content) const
{
    return Search(start, [&](pugi::xml_node n) { return SameText(n.name(), tag) && SameText(OwnText(n), content); });
}

XmlElement XmlElement::SearchForContent(const XmlElement& start, const std::string& content) const
{
    return Search(start, [&](pugi::xml_node n) { return SameText(OwnText(n), content); });
}

std::pair<XmlElement, XmlElement> XmlElement::SearchForContentAndTag(const std::string& content,
                                                                     const std::string& tag) const
{
    const XmlElement any = SearchForContent(*this, content);
    // Nothing before the first element with the text has it.
    if (!any || SameText(any.node_.name(), tag))
        return {any, any};
    return {any, SearchForTagAndContent(any, tag, content)};
}

XmlElement XmlElement::SearchForAttribute(const XmlElement& start, const std::string& tag,
                                          const std::string& attribute, const std::string& value) const
{
    return Search(start, [&](pugi::xml_node n) {
        if (!SameText(n.name(), tag))
            return false;
        pugi::xml_attribute a = n.attribute(attribute.c_str());
        return a && value == a.value();
    });
}

} // namespace plat
