#include "model/TindrelData.h"

#include "model/FunctionalComponent.h"
#include "model/Globals.h"
#include "model/HexText.h"

#include "error/ProgramError.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tdl {

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace

TindrelData::TindrelData() : path_(AppPath() + "/TindrelData.xml") {}

void TindrelData::RequireInitialized() const
{
    if (!initialized_)
        throw plat::ProgramError(1000, "TindrelData", "TindrelData must be initialized before use.");
}

plat::XmlElement TindrelData::OpenXMLFile(const std::string& path)
{
    plat::XmlElement element = plat::XmlElement::Create();
    if (!element.LoadXmlFile(path))
        throw plat::ProgramError(403, "TindrelData::OpenXMLFile",
                                 "Failed to open " + path + "-" + element.LastErrorText());
    return element;
}

plat::XmlElement TindrelData::Document()
{
    if (!document_)
        document_ = OpenXMLFile(path_);
    return document_;
}

bool TindrelData::IsOwnOpenDocument(const std::string& path) const
{
    return document_ && EqualIgnoringCase(path, path_);
}

plat::XmlElement TindrelData::LoadIfVersionOk(const std::string& path)
{
    plat::XmlElement root;
    if (IsOwnOpenDocument(path)) {
        root = document_;
    } else {
        root = plat::XmlElement::Create();
        if (!root.LoadXmlFile(path)) {
            ShowMessage("Unable to read " + path + ": " + root.LastErrorText());
            return {};
        }
    }
    if (!root.HasAttribute("version"))
        return {};
    try {
        if (!VersionAtLeast(root.GetAttrValue("version"), MinimumDataFileVersion()))
            return {};
    } catch (const plat::ProgramError& err) {
        ShowMessage("Unable to check the version of " + path + ": " + err.Description());
        return {};
    }
    return root;
}

bool TindrelData::InitToRead(const std::string& path)
{
    if (initialized_) {
        initialized_ = false;
        return false;
    }
    if (!FileExists(path))
        return false;
    plat::XmlElement root = LoadIfVersionOk(path);
    if (!root)
        return false;
    document_ = root;
    initialized_ = true;
    path_ = path;
    return true;
}

bool TindrelData::CheckFileVersion(const std::string& path)
{
    RequireInitialized();
    if (!IsOwnOpenDocument(path) && !FileExists(path))
        return false;
    return static_cast<bool>(LoadIfVersionOk(path));
}

bool TindrelData::CheckVendorID(int32_t vendorId)
{
    RequireInitialized();
    std::string vid = Document().FirstChildWithTag("VID").Content();
    if (EqualIgnoringCase(vid, HexText::Format(vendorId, 4)))
        return true;
    throw plat::ProgramError(1001, "TindrelData::CheckVendorID",
                             "Supplied vendorID parameter does not match the VID in " + path_);
}

bool TindrelData::CheckForProduct(const std::string& path, const std::string& productName)
{
    RequireInitialized();
    plat::XmlElement root;
    if (IsOwnOpenDocument(path)) {
        root = document_;
    } else {
        if (!FileExists(path) || productName.empty())
            return false;
        root = plat::XmlElement::Create();
        if (!root.LoadXmlFile(path)) {
            ShowMessage("Unable to read " + path + ": " + root.LastErrorText());
            return false;
        }
    }
    plat::XmlElement found = root.SearchForContent(root, productName);
    if (!found)
        return false;
    plat::XmlElement parent = found.GetParent();
    return parent.Tag() == "ProductDescription" && parent.GetParent().Tag() == "Product";
}

void TindrelData::CloseFile() { document_ = plat::XmlElement(); }

std::vector<plat::XmlElement> TindrelData::FunctionalComponents(const char* member)
{
    plat::XmlElement root = Document();
    std::vector<plat::XmlElement> components;
    for (plat::XmlElement child = root.GetChild(0); child; child = child.NextSibling())
        if (child.Tag() == "FunctionalComponent")
            components.push_back(child);
    if (components.empty())
        throw plat::ProgramError(1001, std::string("TindrelData") + member,
                                 "No Functional Components found in file " + path_);
    return components;
}

int16_t TindrelData::ProductNameList(std::vector<std::string>& names)
{
    RequireInitialized();
    names.clear();
    FunctionalComponent reader;
    for (plat::XmlElement& component : FunctionalComponents("::ProductList property")) {
        plat::XmlElement option = component.FirstChildWithTag("Option");
        std::vector<std::string> found;
        int16_t count = reader.ParseProducts(option, found);
        names.insert(names.end(), found.begin(), found.begin() + count);
    }
    if (names.size() > INT16_MAX)
        throw plat::ProgramError(plat::kErrOverflow, "Tindrel", "Overflow");
    return static_cast<int16_t>(names.size());
}

std::string TindrelData::Version()
{
    RequireInitialized();
    return Document().GetAttrValue("version");
}

int16_t TindrelData::SupportedCommList(const std::string& productName, std::vector<std::string>& linkNames)
{
    RequireInitialized();
    linkNames.clear();
    FunctionalComponent reader;
    for (plat::XmlElement& component : FunctionalComponents("::ProductList property")) {
        plat::XmlElement option = component.FirstChildWithTag("Option");
        for (plat::XmlElement product = option.GetChild(0); product; product = product.NextSibling()) {
            if (product.Tag() != "Product" || product.GetAttrValue("name") != productName)
                continue;
            std::vector<std::string> links;
            reader.GetProductCommLinks(product, links);
            linkNames.insert(linkNames.end(), links.begin(), links.end());
        }
    }
    if (linkNames.size() > INT16_MAX)
        throw plat::ProgramError(plat::kErrOverflow, "Tindrel", "Overflow");
    return static_cast<int16_t>(linkNames.size());
}

int32_t TindrelData::VendorID()
{
    RequireInitialized();
    return HexText::ToLong(Document().FirstChildWithTag("VID").Content());
}

plat::XmlElement TindrelData::RootNode() { return Document(); }

} // namespace tdl
