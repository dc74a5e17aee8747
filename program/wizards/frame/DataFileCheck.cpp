#include "DataFileCheck.h"

#include "error/ProgramError.h"
#include "model/Globals.h"
#include "xml/XmlElement.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace tdl {

namespace {

constexpr const char* kRootTag = "TindrelData";
constexpr const char* kComponentTag = "FunctionalComponent";
constexpr const char* kEnclosureTag = "EnclosureData";

// The product names of a functional component, in file order.
std::vector<std::string> ProductNames(const plat::XmlElement& component) {
    std::vector<std::string> names;
    for (plat::XmlElement d = component.SearchForTag(component, "ProductDescription"); d;
         d = component.SearchForTag(d, "ProductDescription")) {
        const std::string name = d.FirstChildWithTag("Name").Content();
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// The boards a file says it holds the settings of: the products of its
// enclosure records, in file order. The component is a copy of the init
// file's and lists every product it serves (Wirelyn and Tarn-HD15 share
// one), so it cannot tell them apart; a wizard names the saved board in the
// enclosure record. A file without one (a plain register file) names none.
std::vector<std::string> SavedBoards(const plat::XmlElement& root) {
    std::vector<std::string> names;
    for (int32_t e = 0; e < root.NumChildrenHavingTag(kEnclosureTag); ++e) {
        const plat::XmlElement enclosure = root.GetNthChildWithTag(kEnclosureTag, e);
        for (int32_t p = 0; p < enclosure.NumChildrenHavingTag("Product"); ++p) {
            const std::string name = enclosure.GetNthChildWithTag("Product", p).GetAttrValue("name");
            if (!name.empty()) names.push_back(name);
        }
    }
    return names;
}

// The names, each once, in file order, as the text says them: "A", "A or B",
// "A, B or C" (joined by `last` before the final one).
std::string Listed(const std::vector<std::string>& names, const char* last) {
    std::vector<std::string> once;
    for (const std::string& name : names)
        if (std::find(once.begin(), once.end(), name) == once.end()) once.push_back(name);
    std::string text;
    for (size_t i = 0; i < once.size(); ++i) text += (i == 0 ? "" : i + 1 == once.size() ? last : ", ") + once[i];
    return text;
}

} // namespace

std::string DataFileCheck::Refusal(const std::string& path, const std::vector<std::string>& products,
                                   const std::string& served) {
    {
        std::ifstream probe(path, std::ios::binary);
        if (!probe) return std::strerror(errno);
    }
    plat::XmlElement root = plat::XmlElement::Create();
    if (!root.LoadXmlFile(path)) return root.LastErrorText();
    if (root.Tag() != kRootTag) return "it is not a data file (its root element is " + root.Tag() + ")";

    const int32_t components = root.NumChildrenHavingTag(kComponentTag);
    if (components == 0) return "it holds the settings of no product";
    if (components > 1) return "it holds the settings of more than one product";
    const plat::XmlElement component = root.FirstChildWithTag(kComponentTag);
    // A file that names its boards is theirs, and says so; one that does not
    // is its component's, any product of it. Such a plain register file
    // records none of them as the one it was saved for (each opens it), so
    // it is named by all of them, not by the first alone.
    std::vector<std::string> names = SavedBoards(root);
    std::string owners = Listed(names, " and ");
    if (names.empty()) {
        names = ProductNames(component);
        owners = names.empty() ? component.FirstChildWithTag("Name").Content() : Listed(names, " or ");
    }
    const bool ours = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return std::find(products.begin(), products.end(), name) != products.end();
    });
    // The product comes before the version: another product's file is
    // another product's, whatever its version.
    if (!ours) return "it is a " + owners + " file, not a " + served + " file";

    if (!root.HasAttribute("version")) return "it has no version";
    const std::string version = root.GetAttrValue("version");
    try {
        if (!VersionAtLeast(version, MinimumDataFileVersion()))
            return "File version " + version + " does not meet minimum of " + MinimumDataFileVersion();
    } catch (const plat::ProgramError& e) {
        return "its version " + version + " cannot be read: " + e.Description();
    }
    return {};
}

} // namespace tdl
