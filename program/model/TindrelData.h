#pragma once
// The program's one access path to XML files on disk. One instance opened
// for reading holds the init file for the whole run; others create, extend
// and read data files. Members marked "init" need a successful InitToRead
// first (else error 1000); members that need the document and find none open
// the file at Path() first (error 403 when that fails). GUI thread only.
#include "xml/XmlElement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

class TindrelData {
public:
    // Path: the program's folder + "/TindrelData.xml"; not initialised.
    TindrelData();

    // Opens an existing file whose version is at least the minimum
    // data-file version. An already initialised object answers false and is
    // no longer initialised.
    bool InitToRead(const std::string& path);
    // init: the file at the path has a version at least the minimum.
    bool CheckFileVersion(const std::string& path);
    // init: the VID of the document equals the vendor ID (error 1001 if not).
    bool CheckVendorID(int32_t vendorId);
    // init: the file at the path describes the product.
    bool CheckForProduct(const std::string& path, const std::string& productName);
    bool IsInitialized() const { return initialized_; }
    // Releases the document; the initialised flag stays.
    void CloseFile();
    const std::string& Path() const { return path_; }
    // init: the product names of every functional component; error 1001
    // when the file has none.
    int16_t ProductNameList(std::vector<std::string>& names);
    // init: the root's version attribute.
    std::string Version();
    // init: the comm-link names of the product, whatever their protocol;
    // error 1001 when the file has no functional component.
    int16_t SupportedCommList(const std::string& productName, std::vector<std::string>& linkNames);
    // init: the VID content read as hexadecimal.
    int32_t VendorID();
    // The document's root.
    plat::XmlElement RootNode();

private:
    plat::XmlElement OpenXMLFile(const std::string& path);
    plat::XmlElement Document();
    void RequireInitialized() const;
    // Loads the file (or takes the open document for the object's own
    // path); none when it cannot be loaded or its version is too low.
    plat::XmlElement LoadIfVersionOk(const std::string& path);
    bool IsOwnOpenDocument(const std::string& path) const;
    std::vector<plat::XmlElement> FunctionalComponents(const char* member);

    std::string path_;
    bool initialized_ = false;
    plat::XmlElement document_;
};

} // namespace tdl
