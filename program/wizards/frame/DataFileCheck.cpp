/*
 * Runs a chain of tests on a data file and returns the text of the first that fails, or an empty
 * string when all pass. The order matters: the file must open before it is parsed, and its root
 * and single component are checked before the owner and version are read from them.
 */
#include "DataFileCheck.h"

#include "error/ProgramError.h"
#include "model/DataFileOwner.h"
#include "model/Globals.h"
#include "xml/XmlElement.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tdl {

namespace {

constexpr const char* kRootTag = "TindrelData";
constexpr const char* kComponentTag = "FunctionalComponent";

} // namespace

std::string DataFileCheck::Refusal(const std::string& path, const std::vector<std::string>& products,
                                   const std::string& served) {
    {
        // Opened only so that errno can supply the reason; the scope closes the stream before the
        // parser opens the same path.
        std::ifstream probe(path, std::ios::binary);
        if (!probe) return std::strerror(errno);
    }
    plat::XmlElement root = plat::XmlElement::Create();
    if (!root.LoadXmlFile(path)) return root.LastErrorText();
    if (root.Tag() != kRootTag) return "it is not a data file (its root element is " + root.Tag() + ")";

    const int32_t components = root.NumChildrenHavingTag(kComponentTag);
    if (components == 0) return "it holds the settings of no product";
    if (components > 1) return "it holds the settings of more than one product";
    // The product comes before the version: another product's file is
    // another product's, whatever its version.
    const DataFileOwner owner(root);
    if (!owner.HoldsAnyOf(products)) return "it is " + owner.NotOf(served);

    if (!root.HasAttribute("version")) return "it has no version";
    const std::string version = root.GetAttrValue("version");
    try {
        if (!VersionAtLeast(version, MinimumDataFileVersion()))
            return "File version " + version + " does not meet minimum of " + MinimumDataFileVersion();
    } catch (const plat::ProgramError& e) {
        // A version that cannot be compared becomes a refusal too, so this ProgramError does not
        // reach the caller.
        return "its version " + version + " cannot be read: " + e.Description();
    }
    return {};
}

} // namespace tdl
