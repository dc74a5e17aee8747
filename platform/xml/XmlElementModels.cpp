/*
 * Writes all the values out as one run of small elements, parses that text in a single pass below
 * a temporary holder node, and checks the result before use. The constructor ends with either one
 * verified model per value or no holder at all. AddCopy tests the holder on each call: with it,
 * the model at the index is copied; without it, the child is built through NewChild. The
 * destructor removes the holder together with its models.
 */
#include "xml/XmlElementModels.h"

#include <utility>

namespace plat {

namespace {

// A name the models' text can carry as it is (plain ASCII name characters).
bool PlainName(const std::string& name)
{
    if (name.empty())
        return false;
    // Digits, '-' and '.' are refused in first place only: "a1" passes, "1a" does not.
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

// Covers what would break a value in double quotes: a"b<c becomes a&quot;b&lt;c. A '>' or a single
// quote can stand there as it is.
void AppendEscaped(std::string& text, const std::string& value)
{
    for (char c : value) {
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '"': text += "&quot;"; break;
        default: text += c;
        }
    }
}

// Whether `model` is the childless element the writer asked for.
bool IsModel(pugi::xml_node model, const std::string& tag, const std::string& attribute, const std::string& value)
{
    const pugi::xml_attribute only = model.first_attribute();
    return model.type() == pugi::node_element && tag == model.name() && !model.first_child() && only &&
           !only.next_attribute() && attribute == only.name() && value == only.value();
}

} // namespace

XmlElementModels::XmlElementModels(const XmlElement& document, std::string tag, std::string attribute,
                                   const std::vector<std::string>& values)
    : document_(document), tag_(std::move(tag)), attribute_(std::move(attribute)), values_(values)
{
    document_.RequireElement("XmlElementModels");
    if (!PlainName(tag_) || !PlainName(attribute_))
        return;
    std::string text;
    for (const std::string& value : values_) {
        // Returning here leaves the holder unset, so AddCopy uses NewChild for every value, not
        // just this one.
        if (value.find('\0') != std::string::npos)
            return;
        text += '<';
        text += tag_;
        text += ' ';
        text += attribute_;
        text += "=\"";
        AppendEscaped(text, value);
        text += "\"/>";
    }
    document_.SettleChildren();
    document_.Changed();
    holder_ = document_.node_.append_child("models");
    // Only escapes are decoded: the values keep their white space and line
    // ends as NewChild would store them. The parsed text stays with the
    // document, and copies point into it.
    const pugi::xml_parse_result parsed = holder_.append_buffer(
        text.data(), text.size(), pugi::parse_minimal | pugi::parse_escapes, pugi::encoding_utf8);
    bool whole = static_cast<bool>(parsed);
    for (pugi::xml_node model = holder_.first_child(); whole && model; model = model.next_sibling()) {
        // The size test comes first, so a surplus node ends the loop instead of reading past the
        // values.
        whole = models_.size() < values_.size() && IsModel(model, tag_, attribute_, values_[models_.size()]);
        models_.push_back(model);
    }
    if (!whole || models_.size() != values_.size()) {
        document_.node_.remove_child(holder_);
        // Must be cleared after the removal: the destructor and AddCopy both take a set holder as
        // a live one.
        holder_ = pugi::xml_node();
        models_.clear();
    }
}

XmlElementModels::~XmlElementModels()
{
    if (holder_) {
        document_.Changed();
        document_.node_.remove_child(holder_);
    }
}

void XmlElementModels::AddCopy(XmlElement& parent, size_t index, const std::string& content) const
{
    // An index out of range throws here, before the parent changes; the unchecked models_[index]
    // below relies on it.
    const std::string& value = values_.at(index);
    if (!holder_ || parent.doc_ != document_.doc_) {
        parent.NewChild(tag_.c_str(), content, attribute_.c_str(), value);
        return;
    }
    parent.RequireElement("NewChild");
    parent.SettleChildren();
    parent.Changed();
    pugi::xml_node child = parent.node_.append_copy(models_[index]);
    if (!content.empty())
        child.append_child(pugi::node_pcdata).set_value(content.c_str());
}

} // namespace plat
