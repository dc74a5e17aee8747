#include "xml/XmlBulkChildren.h"

#include "xml/XmlElementModels.h"

#include <charconv>
#include <cstring>
#include <random>
#include <unordered_set>
#include <utility>

namespace plat {

namespace {

// The processing instruction that stands where a parent's kept children go.
constexpr const char* kMarkName = "kept";

// Text a save may print as it is: what the XML library prints unchanged as
// an element's text (no escapes, no line ends), and not empty (an element
// without text prints in another form).
bool PrintsAsItIs(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < 0x20 || c > 0x7E || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
            return false;
    return true;
}

// A number no file is likely to hold in a mark of its own: a loaded file
// may carry processing instructions of any name.
std::string NewNonce()
{
    thread_local std::mt19937_64 numbers{(static_cast<uint64_t>(std::random_device{}()) << 32) ^
                                         std::random_device{}()};
    char text[17];
    const auto end = std::to_chars(text, text + sizeof text, numbers(), 16).ptr;
    return std::string(text, end);
}

// How much printed text is passed on at once.
constexpr size_t kPiece = 64 * 1024;

struct StringWriter : pugi::xml_writer {
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

} // namespace

struct XmlElement::Pending {
    // The children of one parent, [first, end) of the children below.
    struct Group {
        pugi::xml_node parent;
        pugi::xml_node mark;
        size_t first;
        size_t end;
    };

    std::string tag;
    std::string attribute;
    std::vector<std::string> values;
    // Each value's start tag as the library prints it (escapes included);
    // empty where that print did not come out as expected.
    std::vector<std::string> opens;
    std::string close;
    std::string nonce;
    // How a mark of this object begins in a printed document; its group's
    // number and "?>" follow.
    std::string markStart;

    std::vector<Group> groups;
    std::unordered_set<const void*> parents;  // of the groups
    std::vector<uint32_t> valueOf;            // per child: its value
    std::vector<size_t> textEnd;              // per child: where its text ends in `texts`
    std::string texts;
    bool printable = true;  // every child prints from here

    std::string_view Text(size_t child) const
    {
        const size_t begin = child == 0 ? 0 : textEnd[child - 1];
        return std::string_view(texts).substr(begin, textEnd[child] - begin);
    }

    void Clear()
    {
        groups.clear();
        parents.clear();
        valueOf.clear();
        textEnd.clear();
        texts.clear();
        printable = true;
    }
};

XmlBulkChildren::XmlBulkChildren(const XmlElement& document, std::string tag, std::string attribute,
                                 std::vector<std::string> values)
    : document_(document), pending_(std::make_shared<XmlElement::Pending>())
{
    document_.RequireElement("XmlBulkChildren");
    XmlElement::Pending& kept = *pending_;
    kept.tag = std::move(tag);
    kept.attribute = std::move(attribute);
    kept.values = std::move(values);
    kept.nonce = NewNonce();
    kept.markStart = std::string("<?") + kMarkName + " " + kept.nonce + ".";
    // The start tags come from the library's own printer, so that they carry
    // its escapes: one element with the text "0" per value.
    pugi::xml_document scratch;
    pugi::xml_node element = scratch.append_child(kept.tag.c_str());
    element.append_child(pugi::node_pcdata).set_value("0");
    pugi::xml_attribute attr = element.append_attribute(kept.attribute.c_str());
    kept.close = std::string("</") + element.name() + ">";
    const std::string tail = "0" + kept.close;
    for (const std::string& value : kept.values) {
        attr.set_value(value.c_str());
        StringWriter printed;
        element.print(printed, "", pugi::format_raw, pugi::encoding_utf8);
        const std::string& text = printed.text;
        const bool asExpected =
            text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
        kept.opens.push_back(asExpected ? text.substr(0, text.size() - tail.size()) : std::string());
    }
}

void XmlBulkChildren::Add(XmlElement& parent, size_t index, std::string_view content)
{
    XmlElement::Pending& kept = *pending_;
    const std::string& value = kept.values.at(index);
    parent.RequireElement("NewChild");
    if (parent.doc_ != document_.doc_) {
        parent.NewChild(kept.tag.c_str(), std::string(content), kept.attribute.c_str(), value);
        return;
    }
    XmlElement::Document& doc = *parent.doc_;
    if (doc.pending != pending_) {
        // Another object's children first, so that these come after them.
        parent.SettleAll();
        doc.pending = pending_;
    }
    parent.Changed();
    // A parent added to again after others gets a second group: its marks
    // follow each other as its last children, and print and become
    // elements in the order the children were added.
    if (kept.groups.empty() || kept.groups.back().parent != parent.node_) {
        pugi::xml_node mark = parent.node_.append_child(pugi::node_pi);
        mark.set_name(kMarkName);
        mark.set_value((kept.nonce + "." + std::to_string(kept.groups.size())).c_str());
        kept.parents.insert(parent.node_.internal_object());
        kept.groups.push_back({parent.node_, mark, kept.valueOf.size(), kept.valueOf.size()});
    }
    kept.texts.append(content);
    kept.textEnd.push_back(kept.texts.size());
    kept.valueOf.push_back(static_cast<uint32_t>(index));
    ++kept.groups.back().end;
    if (kept.printable && (kept.opens[index].empty() || !PrintsAsItIs(content)))
        kept.printable = false;
}

void XmlElement::SettleAll() const
{
    if (!doc_ || !doc_->pending)
        return;
    // Taken from the document first: the elements made below are appended
    // while it has nothing kept.
    const std::shared_ptr<Pending> kept = std::move(doc_->pending);
    for (Pending::Group& group : kept->groups)
        group.parent.remove_child(group.mark);
    {
        XmlElementModels models(XmlElement(doc_, doc_->xml.document_element()), kept->tag, kept->attribute,
                                kept->values);
        for (const Pending::Group& group : kept->groups) {
            XmlElement parent(doc_, group.parent);
            for (size_t child = group.first; child < group.end; ++child)
                models.AddCopy(parent, kept->valueOf[child], std::string(kept->Text(child)));
        }
    }
    kept->Clear();
}

void XmlElement::SettleChildrenOf(pugi::xml_node parent) const
{
    if (doc_->pending->parents.count(parent.internal_object()) != 0)
        SettleAll();
}

void XmlElement::SettleTagged(const char* tag) const
{
    if (tag == nullptr || std::strcmp(tag, doc_->pending->tag.c_str()) == 0)
        SettleAll();
}

bool XmlElement::PrintWithKept(pugi::xml_writer& out, const char* indent) const
{
    const std::shared_ptr<Pending> kept = doc_->pending;
    if (!kept->printable) {
        SettleAll();
        node_.print(out, indent, pugi::format_default, pugi::encoding_utf8);
        return true;
    }
    // Each group's children print one a line at the mark's depth below this
    // element, as element children do: what goes between two of them. Empty
    // for a group outside this element, which this print does not show.
    std::vector<std::string> breaks(kept->groups.size());
    size_t expected = 0;
    for (size_t g = 0; g < kept->groups.size(); ++g) {
        size_t depth = 1;
        pugi::xml_node up = kept->groups[g].parent;
        while (up && up != node_) {
            up = up.parent();
            ++depth;
        }
        if (!up)
            continue;
        std::string between(1, '\n');
        for (size_t d = 0; d < depth; ++d)
            between.append(indent);
        breaks[g] = std::move(between);
        ++expected;
    }

    // Passes the print on, each mark replaced by its group's children. A
    // mark is whole once its ">" has come: text is held back from a "<"
    // that has no ">" after it yet.
    struct Splicer : pugi::xml_writer {
        Splicer(pugi::xml_writer& to, const Pending& k, const std::vector<std::string>& b)
            : target(to), kept(k), breaks(b), used(k.groups.size(), false)
        {
        }
        void write(const void* data, size_t size) override
        {
            held.append(static_cast<const char*>(data), size);
            if (held.size() >= kPiece)
                Pass(false);
        }
        void Pass(bool last)
        {
            size_t end = held.size();
            if (!last) {
                const size_t open = held.rfind('<');
                if (open != std::string::npos && held.find('>', open) == std::string::npos)
                    end = open;
            }
            const std::string& mark = kept.markStart;
            size_t from = 0;
            while (from < end) {
                const void* found = ::memmem(held.data() + from, end - from, mark.data(), mark.size());
                if (found == nullptr)
                    break;
                const size_t at = static_cast<size_t>(static_cast<const char*>(found) - held.data());
                size_t group = 0;
                const char* digits = held.data() + at + mark.size();
                const auto [stop, error] = std::from_chars(digits, held.data() + end, group);
                const size_t after = static_cast<size_t>(stop - held.data());
                const bool ours = error == std::errc() && after + 2 <= end && held.compare(after, 2, "?>") == 0 &&
                                  group < used.size() && !breaks[group].empty() && !used[group];
                if (!ours) {
                    out.append(held, from, at + 1 - from);
                    from = at + 1;
                    continue;
                }
                out.append(held, from, at - from);
                Emit(group);
                used[group] = true;
                ++found_;
                from = after + 2;
                if (out.size() >= kPiece)
                    Send();
            }
            out.append(held, from, end - from);
            held.erase(0, end);
            Send();
        }
        void Emit(size_t g)
        {
            const Pending::Group& group = kept.groups[g];
            for (size_t child = group.first; child < group.end; ++child) {
                if (child != group.first)
                    out += breaks[g];
                out += kept.opens[kept.valueOf[child]];
                out += kept.Text(child);
                out += kept.close;
            }
        }
        void Send()
        {
            if (!out.empty())
                target.write(out.data(), out.size());
            out.clear();
        }

        pugi::xml_writer& target;
        const Pending& kept;
        const std::vector<std::string>& breaks;
        std::vector<bool> used;
        std::string held;
        std::string out;
        size_t found_ = 0;
    } splicer(out, *kept, breaks);
    node_.print(splicer, indent, pugi::format_default, pugi::encoding_utf8);
    splicer.Pass(true);
    return splicer.found_ == expected;
}

} // namespace plat
