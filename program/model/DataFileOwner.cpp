#include "model/DataFileOwner.h"

#include <algorithm>

namespace tdl {

namespace {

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

std::vector<std::string> Once(const std::vector<std::string>& names) {
    std::vector<std::string> once;
    for (const std::string& name : names)
        if (std::find(once.begin(), once.end(), name) == once.end()) once.push_back(name);
    return once;
}

// "A", "A or B", "A, B or C" (joined by `last` before the final one).
std::string Listed(const std::vector<std::string>& names, const char* last) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

} // namespace

DataFileOwner::DataFileOwner(const plat::XmlElement& root) {
    // A file that names its boards is theirs, and says so; one that does not
    // is its component's, any product of it. Such a plain register file
    // records none of them as the one it was saved for (each opens it), so
    // it is named by all of them, not by the first alone.
    products_ = Once(SavedBoards(root));
    owners_ = Listed(products_, " and ");
    if (products_.empty()) {
        const plat::XmlElement component = root.FirstChildWithTag(kComponentTag);
        products_ = Once(ProductNames(component));
        owners_ = products_.empty() ? component.FirstChildWithTag("Name").Content() : Listed(products_, " or ");
    }
}

bool DataFileOwner::HoldsAnyOf(const std::vector<std::string>& products) const {
    return std::any_of(products_.begin(), products_.end(), [&](const std::string& name) {
        return std::find(products.begin(), products.end(), name) != products.end();
    });
}

std::string DataFileOwner::NotOf(const std::string& served) const {
    return "a " + owners_ + " file, not a " + served + " file";
}

} // namespace tdl
