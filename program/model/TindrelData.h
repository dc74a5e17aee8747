#pragma once
// The program's one access path to XML files on disk. One instance opened
// for reading holds the init file for the whole run; others create, extend
// and read data files. Members marked "init" need a successful InitToRead
// first (else error 1000); members that need the document and find none open
// the file at Path() first (error 403 when that fails). GUI thread only.
//
// The writers (InitToWrite, AddProduct, WriteSimpleData, WriteEnclosureData)
// build the document in memory and touch no file; SaveFile then writes the
// whole document at once, so that one save replaces the file once, and a
// failure on the way leaves the file on disk as it was.
#include "CorvaneTypes.h"
#include "model/IDevice.h"
#include "model/IProduct.h"
#include "model/IProgress.h"
#include "xml/XmlElement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tdl {

class Enclosure;
class IConfigController;

class TindrelData {
public:
    // Path: the program's folder + "/TindrelData.xml"; not initialised.
    TindrelData();
    ~TindrelData();
    TindrelData(const TindrelData&) = delete;
    TindrelData& operator=(const TindrelData&) = delete;

    // Starts a new data file (root, VID of the init document) for the path
    // (or the current path when empty). An already initialised object
    // answers false and is no longer initialised.
    bool InitToWrite(TindrelData& initDocument, const std::string& path);
    // Copies the functional component that holds the product from the init
    // document into this one, unless this one already holds the product.
    bool AddProduct(TindrelData& initDocument, const std::string& productName);
    // Opens an existing file whose version is at least the minimum
    // data-file version. An already initialised object answers false and is
    // no longer initialised. A failure is told to nobody: LastErrorText()
    // says why (the parser's text, "No version attribute", "File version
    // ... does not meet minimum of ...", "File not found").
    bool InitToRead(const std::string& path);
    // init: the file at the path has a version at least the minimum.
    bool CheckFileVersion(const std::string& path);
    // init: the VID of the document equals the vendor ID (error 1001 if not).
    bool CheckVendorID(int32_t vendorId);
    // init: the file at the path describes the product.
    bool CheckForProduct(const std::string& path, const std::string& productName);
    // init: every register's value into the copied component. False when a
    // register list is missing.
    bool WriteSimpleData(IConfigController& controller);
    // init: reads every register of every connector of the enclosure's
    // products from the device and stores the values with the slot
    // population. A value whose read failed is not stored; the result is
    // then false.
    bool WriteEnclosureData(Enclosure& enclosure, IConfigController& controller, IDevice& device,
                            IProgress* progress);
    // Writes the whole document to Path() in one atomic save (the file keeps
    // its old bytes unless the new ones are all on the disk). False when it
    // failed, with LastErrorText() and LastErrorReason() set. A file put in
    // place whose folder could not be flushed is saved: true, and the
    // flush's failure goes to the error log.
    bool SaveFile();
    // One record per enclosure of the file; `records` gets one more, empty.
    int16_t GetAllEnclosures(std::vector<corvane::CVNode>& records);
    // The slot board IDs of one enclosure (and a last 0); error 1002 when
    // the file has no such enclosure.
    int16_t GetSlotPops(int32_t kynetId, std::vector<int32_t>& boardIds);
    // init: the value stored for one register of one connector (direction 0
    // input, 1 output); false when it is not stored there.
    bool ReadChannelRegisterValue(int16_t& value, Enclosure& enclosure, const std::string& productName,
                                  int16_t connector, int16_t direction, const std::string& registerName);
    // init: builds the board product of a board ID in an enclosure of the
    // product type; false when the file has none. Error 1001 for an entry
    // that does not describe a known board product.
    bool GetProduct(std::shared_ptr<IProduct>& product, int32_t boardId, corvane::CVProductType productType);
    bool IsInitialized() const { return initialized_; }
    // Releases the document; the initialised flag stays.
    void CloseFile();
    const std::string& Path() const { return path_; }
    // Why the last read or write failed (the parser's or the system's text),
    // empty when it did not fail.
    const std::string& LastErrorText() const { return lastError_; }
    // The same in short, without the path: the system's reason when a save
    // failed ("No space left on device"), else what a writer did not find.
    const std::string& LastErrorReason() const { return lastReason_; }
    // The name the operator knows the file by, used in messages when the
    // file read is a working copy of it.
    void ReportAs(const std::string& name) { reportAs_ = name; }
    // That name; Path() when none was given.
    const std::string& ReportedPath() const { return reportAs_.empty() ? path_ : reportAs_; }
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
    void WriteFailed(const std::string& reason);
    plat::XmlElement FindEnclosure(int32_t kynetId);
    bool GetProductOrRaise(std::shared_ptr<IProduct>& product, int32_t boardId, corvane::CVProductType productType);
    plat::XmlElement Document();
    void RequireInitialized() const;
    // Loads the file (or takes the open document for the object's own
    // path); none when it cannot be loaded or its version is too low, with
    // LastErrorText() saying why. tellUnreadable: a file that cannot be
    // loaded is also shown and logged.
    plat::XmlElement LoadIfVersionOk(const std::string& path, bool tellUnreadable);
    bool IsOwnOpenDocument(const std::string& path) const;
    std::vector<plat::XmlElement> FunctionalComponents(const char* member);

    struct StoredValues;

    std::string path_;
    std::string lastError_;
    std::string lastReason_;
    std::string reportAs_;
    bool initialized_ = false;
    plat::XmlElement document_;
    // What ReadChannelRegisterValue found; every member that changes the
    // document drops it.
    std::unique_ptr<StoredValues> stored_;
};

} // namespace tdl
