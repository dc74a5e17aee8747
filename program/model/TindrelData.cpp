/*
 * Keeps one product or enclosure data file as an XML tree in memory and answers questions about it
 * or fills it with register values. InitToRead or InitToWrite comes first: it sets the path, the
 * tree and the flag that RequireInitialized tests. Reads and edits then go through Document(),
 * which loads the tree from the path when none is held, and nothing reaches the disk before
 * SaveFile. ReadChannelRegisterValue keeps an index into that tree between calls, so the members
 * here that edit or replace the tree drop the index first. Failures are either thrown as
 * ProgramError or returned as false, often with the reason left in the last-error texts.
 */
#include "model/TindrelData.h"

#include "model/ConnectorAddress.h"
#include "model/DecimalText.h"
#include "model/Enclosure.h"
#include "model/FunctionalComponent.h"
#include "model/Globals.h"
#include "model/HexText.h"
#include "model/IConfigController.h"
#include "model/ProductTypes.h"
#include "model/RuntimeError.h"
#include "model/Tarn_HD15.h"
#include "model/WirelynIOBoard.h"

#include "error/ProgramError.h"
#include "text/TextCase.h"
#include "xml/XmlChildIndex.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <unordered_map>

namespace tdl {

namespace {

bool FileExists(const std::string& path)
{
    // The error_code overload reports a failed lookup as false instead of throwing; a folder is
    // false too, since only a regular file counts.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

constexpr const char* kNamespace = "urn:corvane:tindrel:data";

std::string Now()
{
    // Local time without a zone. The format gives 19 characters, as in 2001-02-03 04:05:06, so the
    // 32-byte buffer has room for the ending zero.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}



// The first child with the tag whose attribute has the value.
plat::XmlElement ChildWithAttribute(const plat::XmlElement& parent, const std::string& tag, const std::string& name,
                                    const std::string& value)
{
    // Only direct children are looked at, and both tag and value must match exactly, case
    // included. No match gives an empty element, which tests as false.
    for (plat::XmlElement c = parent.GetChild(0); c; c = c.NextSibling())
        if (c.Tag() == tag && c.GetAttrValue(name) == value)
            return c;
    return {};
}

// Counts the read failures a device reports while it is watched.
class FailureCounter : public DeviceEventSink {
public:
    // A device that is no event source leaves source_ null: nothing is subscribed, the count stays
    // 0, and a failed read then shows only as an exception.
    explicit FailureCounter(IDevice& device) : source_(dynamic_cast<IDeviceEventSource*>(&device))
    {
        if (source_)
            source_->Subscribe(this);
    }
    ~FailureCounter() override
    {
        // The device holds a plain pointer to this object, so the subscription has to end before
        // the object does; the device must outlive the counter.
        if (source_)
            source_->Unsubscribe(this);
    }
    // A copy would share source_ and unsubscribe in its destructor without ever having subscribed.
    FailureCounter(const FailureCounter&) = delete;
    FailureCounter& operator=(const FailureCounter&) = delete;
    void ReadFailure(int32_t, int32_t) override { ++failures; }
    int failures = 0;

private:
    IDeviceEventSource* source_;
};

} // namespace

// What ReadChannelRegisterValue found for one product of one enclosure: a
// wizard reads every register of every connector in turn, and walking the
// file for each would cost connectors x registers per value.
struct TindrelData::StoredValues {
    // The first three fields are the key of the cache: a request that differs in one of them makes
    // ReadChannelRegisterValue build a new one.
    int32_t kynetId;
    std::string productName;
    bool output;
    plat::XmlChildIndex connectors;                           // by connector number
    std::unordered_map<int16_t, plat::XmlChildIndex> values;  // connector -> values by name
};

// The default path lies beside the program and applies until one of the Init methods is given
// another.
TindrelData::TindrelData() : path_(AppPath() + "/TindrelData.xml") {}

// Defined here, not in the header, because destroying stored_ needs the full StoredValues type,
// which this source completes.
TindrelData::~TindrelData() = default;

void TindrelData::RequireInitialized() const
{
    if (!initialized_)
        throw plat::ProgramError(1000, "TindrelData", "TindrelData must be initialized before use.");
}

plat::XmlElement TindrelData::OpenXMLFile(const std::string& path)
{
    plat::XmlElement element = plat::XmlElement::Create();
    // The caller gets a loaded tree or an exception, never an empty element, so Document() can be
    // used without a check.
    if (!element.LoadXmlFile(path))
        throw plat::ProgramError(403, "TindrelData::OpenXMLFile",
                                 "Failed to open " + path + "-" + element.LastErrorText());
    return element;
}

// Returns false when the save fails, but throws 403 when no tree is held and the file at path_
// cannot be opened. Both error texts are cleared by a successful save.
bool TindrelData::SaveFile()
{
    plat::XmlElement document = Document();
    const bool saved = document.SaveXml(path_);
    lastError_ = saved ? "" : document.LastErrorText();
    lastReason_ = saved ? "" : document.LastErrorReason();
    // Saved, though not all of it reached the disk for sure: the operator's
    // file is in place, the log keeps why.
    if (saved && !document.LastSaveWarning().empty()) {
        // The file is already saved here, so a failing log must not turn the result into an error;
        // hence the swallowed exceptions.
        try { LogError(document.LastSaveWarning(), 0, "TindrelData::SaveFile"); } catch (...) {}
    }
    return saved;
}

// The write methods have one text for both uses; SaveFile is the one that fills the error and its
// reason separately.
void TindrelData::WriteFailed(const std::string& reason)
{
    lastError_ = reason;
    lastReason_ = reason;
}

plat::XmlElement TindrelData::Document()
{
    // Loads on first need. After CloseFile the next call therefore reads the file at path_ again,
    // and edits that were not saved before the close are gone.
    if (!document_)
        document_ = OpenXMLFile(path_);
    return document_;
}

// Compares spelling alone, ignoring case: a relative and a full path to one file count as
// different, and the caller then reads the disk copy rather than the tree in memory.
bool TindrelData::IsOwnOpenDocument(const std::string& path) const
{
    return document_ && plat::EqualsNoCase(path, path_);
}

// Gives the root of an acceptable file, or an empty element. It does not touch document_ or path_,
// so a file can be checked without replacing the open one.
plat::XmlElement TindrelData::LoadIfVersionOk(const std::string& path, bool tellUnreadable)
{
    plat::XmlElement root;
    if (IsOwnOpenDocument(path)) {
        // The open tree is judged as it stands in memory, unsaved edits included, and without
        // another load.
        root = document_;
    } else {
        root = plat::XmlElement::Create();
        if (!root.LoadXmlFile(path)) {
            lastError_ = root.LastErrorText();
            if (tellUnreadable) {
                // When reportAs_ is set it stands in for the path in the message, so the operator
                // sees that name instead of the one actually opened.
                const std::string text = "Unable to read " + (reportAs_.empty() ? path : reportAs_) + ": " + lastError_;
                ShowMessage(text);
                try { LogError(text, 0, "TindrelData::CheckFileVersion"); } catch (...) {}
            }
            return {};
        }
    }
    // Tested apart from the comparison below so that a missing attribute gets its own reason
    // instead of being compared as an empty version.
    if (!root.HasAttribute("version")) {
        lastError_ = "No version attribute";
        return {};
    }
    try {
        if (!VersionAtLeast(root.GetAttrValue("version"), MinimumDataFileVersion())) {
            lastError_ = "File version " + root.GetAttrValue("version") + " does not meet minimum of " +
                         MinimumDataFileVersion();
            return {};
        }
    } catch (const plat::ProgramError& err) {
        // VersionAtLeast may throw on a version text it cannot handle; that counts as a refused
        // file, and the operator is told whatever tellUnreadable says.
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
    lastError_.clear();
    if (!FileExists(path)) {
        lastError_ = "File not found";
        return false;
    }
    // Its caller tells the operator why, whatever the reason: it knows the
    // file by the name the operator gave.
    plat::XmlElement root = LoadIfVersionOk(path, false);
    if (!root)
        return false;
    // Assigned only after the file passed its checks, so a file that is missing, unreadable or too
    // old leaves the tree and path_ as they were. The index goes as well, because it refers to the
    // previous tree.
    document_ = root;
    stored_.reset();
    initialized_ = true;
    path_ = path;
    return true;
}

bool TindrelData::CheckFileVersion(const std::string& path)
{
    RequireInitialized();
    // A document begun by InitToWrite may have no file on disk yet, so the existence test is
    // skipped for the open one.
    if (!IsOwnOpenDocument(path) && !FileExists(path))
        return false;
    return static_cast<bool>(LoadIfVersionOk(path, true));
}

// The result is true or an exception, never false, so a caller must be ready to catch 1001.
bool TindrelData::CheckVendorID(int32_t vendorId)
{
    RequireInitialized();
    std::string vid = Document().FirstChildWithTag("VID").Content();
    // Text is compared, not numbers: case is ignored, but the VID in the file needs the same
    // digits and leading zeros that HexText::Format gives for a width of 4, which is how
    // InitToWrite writes it.
    if (plat::EqualsNoCase(vid, HexText::Format(vendorId, 4)))
        return true;
    // The fixed text, then both values: the operator can tell a file of
    // another vendor from one whose VID is missing.
    throw plat::ProgramError(1001, "TindrelData::CheckVendorID",
                             "Supplied vendorID parameter does not match the VID in " + ReportedPath() +
                                 ": expected " + HexText::Format(vendorId, 4) + ", found " +
                                 (vid.empty() ? std::string("no VID") : vid));
}

// Looks in the open tree when the path names it, otherwise in a tree loaded for this call alone. A
// missing file or, for such a file, an empty name gives false without a message; an unreadable
// file also shows one.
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
    // The search compares content in any element, so the parents decide whether the hit is a
    // product name: it must sit in a ProductDescription directly inside a Product.
    plat::XmlElement found = root.SearchForContent(root, productName);
    if (!found)
        return false;
    plat::XmlElement parent = found.GetParent();
    return parent.Tag() == "ProductDescription" && parent.GetParent().Tag() == "Product";
}

void TindrelData::CloseFile()
{
    // Drops the tree without saving. The path and the initialized state stay, so a later call may
    // still work by loading the file again.
    document_ = plat::XmlElement();
    stored_.reset();
}

// Collects the components directly below the root, in file order. The member text is appended to
// the class name as the error source, so it must bring its own colons.
std::vector<plat::XmlElement> TindrelData::FunctionalComponents(const char* member)
{
    plat::XmlElement root = Document();
    std::vector<plat::XmlElement> components;
    for (plat::XmlElement child = root.GetChild(0); child; child = child.NextSibling())
        if (child.Tag() == "FunctionalComponent")
            components.push_back(child);
    if (components.empty())
        throw plat::ProgramError(1001, std::string("TindrelData") + member,
                                 "No Functional Components found in file " + ReportedPath());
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
        // The returned count, not the size of the list, says how many names are valid, so just
        // that many are copied.
        int16_t count = reader.ParseProducts(option, found);
        names.insert(names.end(), found.begin(), found.begin() + count);
    }
    // The result is a 16-bit count: 32767 names still fit, while 32768 would turn negative in the
    // cast below.
    if (names.size() > INT16_MAX)
        throw plat::ProgramError(plat::kErrOverflow, "Tindrel", "Overflow");
    return static_cast<int16_t>(names.size());
}

std::string TindrelData::Version()
{
    RequireInitialized();
    return Document().GetAttrValue("version");
}

// Gathers the links of the products with exactly this name across the components. Links are
// appended as found, so one offered by two matching products is listed twice; an unknown product
// gives 0 and an empty list.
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
    // The VID is stored as hexadecimal text, so a content of 0010 stands for 16.
    return HexText::ToLong(Document().FirstChildWithTag("VID").Content());
}

plat::XmlElement TindrelData::RootNode() { return Document(); }

} // namespace tdl

namespace tdl {

// Starts an empty document in memory; the disk is untouched until SaveFile. The init document must
// itself be initialized, since its VendorID() throws 1000 otherwise. An empty path keeps the
// current one.
bool TindrelData::InitToWrite(TindrelData& initDocument, const std::string& path)
{
    if (initialized_) {
        initialized_ = false;
        return false;
    }
    if (!path.empty())
        path_ = path;
    plat::XmlElement root = plat::XmlElement::Create();
    root.Tag("TindrelData");
    root.AddAttribute("xmlns", kNamespace);
    root.AddAttribute("lastModified", Now());
    // The minimum version is written so that LoadIfVersionOk accepts the file when it is read
    // back.
    root.AddAttribute("version", MinimumDataFileVersion());
    root.NewChild("VID", HexText::Format(initDocument.VendorID(), 4));
    document_ = root;
    stored_.reset();
    initialized_ = true;
    lastError_.clear();
    lastReason_.clear();
    return true;
}

bool TindrelData::AddProduct(TindrelData& initDocument, const std::string& productName)
{
    stored_.reset();
    plat::XmlElement root = Document();
    // A product already present is a success, not an error. As whole components are added below,
    // this is the usual way out for the second product of a component: if A and B share one,
    // adding A brings B along.
    if (root.SearchForContent(root, productName))
        return true;
    plat::XmlElement initRoot = initDocument.RootNode();
    plat::XmlElement found = initRoot.SearchForContent(initRoot, productName);
    // The four steps up lead from the name through ProductDescription, Product and Option to the
    // FunctionalComponent; the tag test below confirms the last one.
    plat::XmlElement component = found.GetParent().GetParent().GetParent().GetParent();
    if (!found || component.Tag() != "FunctionalComponent")
        throw plat::ProgramError(kErrObjectNotSet, "TindrelData::AddProduct",
                                 "Cannot locate product " + productName + " in " + initDocument.Path());
    root.AddChildTree(component);
    return true;
}

// Stores the controller's current register values in the tree, finding each register by base
// address and name. On false, values set before the failure remain in the tree, so it should not
// be saved as complete.
bool TindrelData::WriteSimpleData(IConfigController& controller)
{
    RequireInitialized();
    lastError_.clear();
    lastReason_.clear();
    stored_.reset();
    try {
        plat::XmlElement root = Document();
        // The register names of each register list, by the list's base
        // address, gathered by one walk: a register is then found without a
        // walk from the root. The first in document order is the one found,
        // as a search would find it.
        std::unordered_map<std::string, std::unordered_map<std::string, plat::XmlElement>> lists;
        for (plat::XmlElement l = root.SearchForTag(root, "RegisterList"); l; l = root.SearchForTag(l, "RegisterList")) {
            if (!l.HasAttribute("baseAddress"))
                continue;
            // The first list with a base address wins as a whole: a later one with the same
            // address is not merged in, even for names the first one lacks.
            auto [names, added] = lists.try_emplace(l.GetAttrValue("baseAddress"));
            if (added)
                for (plat::XmlElement n = l.SearchForTag(l, "RegisterName"); n; n = l.SearchForTag(n, "RegisterName"))
                    names->second.try_emplace(n.Content(), n);
        }
        const int16_t count = controller.GetI2CRegisterCount();
        for (int16_t i = 0; i < count; ++i) {
            auto reg = controller.GetI2CRegister(i);
            const std::string base = HexText::Format(reg->BaseAddress(), 4);
            const auto list = lists.find(base);
            // A missing list ends the write with an error, whereas a register merely absent from
            // its list is skipped below.
            if (list == lists.end()) {
                WriteFailed("No register list with base address " + base + " in the file");
                return false;
            }
            const auto name = list->second.find(reg->Name());
            if (name == list->second.end())
                continue;
            // RegisterName and Value are children of the same element, so the value is reached
            // through the name's parent.
            plat::XmlElement registerElement = name->second.GetParent();
            // These values are hexadecimal text, unlike the decimal ones WriteEnclosureData
            // stores; a reader of either must use the matching conversion.
            const std::string text = HexText::Format(reg->value());
            if (plat::XmlElement value = registerElement.FirstChildWithTag("Value"))
                value.Content(text);
            else
                registerElement.NewChild("Value", text);
        }
        return true;
    } catch (const plat::ProgramError& err) {
        WriteFailed(err.Description());
        return false;
    }
}

plat::XmlElement TindrelData::FindEnclosure(int32_t kynetId)
{
    // The key is compared as text, so kynetID must be written with this same one-argument Format,
    // as WriteEnclosureData does.
    return ChildWithAttribute(Document(), "EnclosureData", "kynetID", HexText::Format(kynetId));
}

// Reads every register of each connector from the device and stores the values under the
// enclosure's record, then the slot population. A failed read does not stop the work: the rest is
// still written and the result is false. The changes are in memory until SaveFile.
bool TindrelData::WriteEnclosureData(Enclosure& enclosure, IConfigController& controller, IDevice& device,
                                     IProgress* progress)
{
    RequireInitialized();
    lastError_.clear();
    lastReason_.clear();
    stored_.reset();
    bool allRead = true;
    // The first value that could not be read names the failure.
    auto readFailed = [&](const std::string& name, int16_t connector) {
        if (allRead)
            WriteFailed("Unable to read " + name + " of connector " + std::to_string(connector) + " from the device");
        allRead = false;
    };
    try {
        plat::XmlElement record = FindEnclosure(enclosure.KynetAddress());
        // The attributes are set only when the record is made; an enclosure already in the file
        // keeps the ones it has.
        if (!record) {
            record = Document().NewChild("EnclosureData", "");
            record.AddAttribute("name", enclosure.Name());
            record.AddAttribute("kynetID", HexText::Format(enclosure.KynetAddress()));
            record.AddAttribute("type", enclosure.DeviceType());
            record.AddAttribute("description", enclosure.Description());
            record.AddAttribute("version", enclosure.Version());
            record.AddAttribute("ProductQualifier", enclosure.ProductQualifier());
        }

        FailureCounter watch(device);
        // A connector element made here holds no values yet: with no two
        // registers of one name, each of its values is simply added.
        std::vector<std::shared_ptr<RegisterObject>> registers;
        std::set<std::string> names;
        const int16_t registerCount = controller.GetI2CRegisterCount();
        for (int16_t i = 0; i < registerCount; ++i) {
            registers.push_back(controller.GetI2CRegister(i));
            names.insert(registers.back()->Name());
        }
        // The set drops repeats: registers A, B, A give 3 entries but 2 names, so they are not
        // distinct and values must be looked up even in a new connector element.
        const bool namesDistinct = names.size() == registers.size();
        // The values of one connector; a register whose read failed keeps
        // what the file held for it. Each connector's values are found
        // through an index of its children, built once.
        auto writeConnector = [&](plat::XmlElement connectorElement, int16_t connector, bool made) {
            const bool lookUp = !made || !namesDistinct;
            plat::XmlChildIndex stored = lookUp ? plat::XmlChildIndex(connectorElement, "RegisterValue", "name")
                                                : plat::XmlChildIndex();
            for (const auto& reg : registers) {
                int16_t address = CalculateASPI(connector, reg.get(), enclosure.EnclosureType());
                // Cleared before each read so that a failure is charged to the register being read
                // and not to the ones after it.
                watch.failures = 0;
                int32_t read = 0;
                try {
                    read = reg->ReadValue(device, address);
                } catch (const plat::ProgramError&) {
                    readFailed(reg->Name(), connector);
                    continue;
                }
                // A device can report a failure through the event and still return a number; that
                // number must not replace the stored value.
                if (watch.failures > 0) {
                    readFailed(reg->Name(), connector);
                    continue;
                }
                const std::string text = std::to_string(read);
                const std::string& name = reg->Name();
                if (!lookUp) {
                    connectorElement.NewChild("RegisterValue", text, "name", name);
                } else if (plat::XmlElement value = stored.Find(name)) {
                    value.Content(text);
                } else {
                    plat::XmlElement added = connectorElement.NewChild("RegisterValue", text);
                    added.AddAttribute("name", name);
                    // The index was built before this element existed. Without adding it, a second
                    // register of the same name would make a second element instead of updating
                    // this one.
                    stored.Add(added);
                }
            }
        };
        // Writes the values of the product's connector, found again or made.
        auto writeConnectorOf = [&](plat::XmlElement product, plat::XmlChildIndex& connectors, const char* tag,
                                    int16_t connector) {
            // A connector element carries its number as its own text, which is why the indexes
            // over Source and Destination are given an empty attribute name.
            const std::string text = std::to_string(connector);
            if (plat::XmlElement element = connectors.Find(text)) {
                writeConnector(element, connector, false);
                return;
            }
            plat::XmlElement added = product.NewChild(tag, text);
            connectors.Add(added);
            writeConnector(added, connector, true);
        };

        if (const auto* products = enclosure.GetProducts()) {
            for (const auto& [key, product] : *products) {
                plat::XmlElement productElement = ChildWithAttribute(record, "Product", "name", product->Name());
                if (!productElement) {
                    productElement = record.NewChild("Product", "");
                    productElement.AddAttribute("name", product->Name());
                    productElement.AddAttribute("functionalComponent", product->FunctionalComponent());
                    productElement.AddAttribute("connectorsPerSlot", std::to_string(product->ConnectorsPerSlot()));
                    productElement.AddAttribute("boardID", HexText::Format(product->BoardID()));
                }
                const std::vector<int16_t> channels = product->channels();
                const int16_t count = product->Count();
                const int32_t direction = product->Direction();
                // Direction 0 stands under Source, 1 under Destination and 2 under both, so a
                // two-way product has its connectors read and written twice, with the progress
                // range restarted for the second pass.
                if (direction == 0 || direction == 2) {
                    if (progress) {
                        progress->SetRange(count, 0);
                        progress->Show(true);
                    }
                    plat::XmlChildIndex sources(productElement, "Source", "");
                    for (int16_t i = 0; i < count; ++i) {
                        // The checked access makes a Count() larger than the channel list throw
                        // out_of_range, which is turned into a failed write below.
                        const int16_t connector = channels.at(static_cast<size_t>(i));
                        writeConnectorOf(productElement, sources, "Source", connector);
                        if (progress)
                            progress->TickProgress(1);
                    }
                }
                if (direction == 1 || direction == 2) {
                    if (progress) {
                        progress->SetRange(count, 0);
                        progress->Show(true);
                    }
                    plat::XmlChildIndex destinations(productElement, "Destination", "");
                    for (int16_t i = 0; i < count; ++i) {
                        const int16_t connector = channels.at(static_cast<size_t>(i));
                        if (progress)
                            progress->TickProgress(1);
                        writeConnectorOf(productElement, destinations, "Destination", connector);
                    }
                }
            }
        }

        plat::XmlElement slots = record.FirstChildWithTag("SlotPopulation");
        if (!slots)
            slots = record.NewChild("SlotPopulation", "");
        // Indexed by slot number so that writing an enclosure again updates its Slot elements
        // rather than adding duplicates.
        plat::XmlChildIndex numbered(slots, "Slot", "number");
        std::vector<int32_t> boardIds;
        const int16_t slotCount = enclosure.GetSlotPops(boardIds);
        for (int16_t s = 0; s < slotCount; ++s) {
            const std::string text = HexText::Format(boardIds.at(static_cast<size_t>(s)));
            const std::string number = std::to_string(s);
            if (plat::XmlElement slot = numbered.Find(number)) {
                slot.Content(text);
            } else {
                plat::XmlElement added = slots.NewChild("Slot", text);
                added.AddAttribute("number", number);
                numbered.Add(added);
            }
        }
    } catch (const plat::ProgramError& err) {
        // The progress bar is hidden on the handled failures as well as at the normal end, so it
        // does not stay on screen after an error.
        if (progress)
            progress->Show(false);
        WriteFailed(err.Description());
        return false;
    } catch (const std::out_of_range&) {
        if (progress)
            progress->Show(false);
        WriteFailed("The enclosure lists fewer connectors than it counts");
        return false;
    }
    if (progress)
        progress->Show(false);
    return allRead;
}

// Lists the enclosures in file order. The list ends with one blank record that the result does not
// count: 3 enclosures give a list of 4 and a result of 3, so loop by the result.
int16_t TindrelData::GetAllEnclosures(std::vector<corvane::CVNode>& records)
{
    records.clear();
    for (plat::XmlElement e = Document().GetChild(0); e; e = e.NextSibling()) {
        if (e.Tag() != "EnclosureData")
            continue;
        // Checked before adding, so the list never holds more than 32767 counted records and the
        // cast below cannot overflow.
        if (records.size() == INT16_MAX)
            throw RuntimeError(plat::kErrOverflow);
        corvane::CVNode node;
        node.name = e.GetAttrValue("name");
        node.description = e.GetAttrValue("description");
        node.Version = e.GetAttrValue("version");
        const int16_t qualifier = DecimalText::ToInteger(e.GetAttrValue("ProductQualifier"));
        // The node keeps the qualifier in one byte; a value such as 256 would become 0 in the
        // cast, so it is refused.
        if (qualifier < 0 || qualifier > 255)
            throw RuntimeError(plat::kErrOverflow);
        node.productQualifier = static_cast<uint8_t>(qualifier);
        node.deviceType = static_cast<corvane::CVProductType>(DecimalText::ToLong(e.GetAttrValue("type")));
        node.kynetID = HexText::ToLong(e.GetAttrValue("kynetID"));
        records.push_back(node);
    }
    const int16_t count = static_cast<int16_t>(records.size());
    records.emplace_back();
    return count;
}

// Gives the board numbers in the order of the Slot elements, without looking at their number
// attribute, plus one uncounted 0 at the end. An unknown enclosure throws 1002, while one without
// slots returns 0.
int16_t TindrelData::GetSlotPops(int32_t kynetId, std::vector<int32_t>& boardIds)
{
    plat::XmlElement record = FindEnclosure(kynetId);
    if (!record)
        throw plat::ProgramError(1002, "TindrelData::GetSlotPops",
                                 "Cannot find enclosure 0x" + HexText::Format(kynetId) + " in " + ReportedPath());
    boardIds.clear();
    plat::XmlElement slots = record.FirstChildWithTag("SlotPopulation");
    for (plat::XmlElement slot = slots.GetChild(0); slot; slot = slot.NextSibling()) {
        if (slot.Tag() != "Slot")
            continue;
        if (boardIds.size() == INT16_MAX)
            throw RuntimeError(plat::kErrOverflow);
        boardIds.push_back(HexText::ToLong(slot.Content()));
    }
    const int16_t count = static_cast<int16_t>(boardIds.size());
    boardIds.push_back(0);
    return count;
}

// Looks up a value that WriteEnclosureData stored. False means there is none or it could not be
// read, and value is then unchanged. Except for the initialized check, which throws, a
// ProgramError also ends as false.
bool TindrelData::ReadChannelRegisterValue(int16_t& value, Enclosure& enclosure, const std::string& productName,
                                           int16_t connector, int16_t direction, const std::string& registerName)
{
    RequireInitialized();
    // A two-way product has both a Source and a Destination for a connector, so the caller must
    // ask for one side, 0 or not 0.
    if (direction == 2)
        return false;
    try {
        if (!document_)
            document_ = OpenXMLFile(path_);
        const int32_t kynetId = enclosure.KynetAddress();
        const bool output = direction != 0;
        StoredValues* cache = stored_.get();
        // A wizard asks for many registers of one product in a row, so one cached product is
        // enough; changing the enclosure, product or side discards it.
        if (!cache || cache->kynetId != kynetId || cache->productName != productName || cache->output != output) {
            // One walk down to the product's connectors; the values below each
            // connector are indexed when it is first read.
            plat::XmlElement record = FindEnclosure(kynetId);
            plat::XmlElement product = ChildWithAttribute(record, "Product", "name", productName);
            stored_ = std::make_unique<StoredValues>(StoredValues{
                kynetId, productName, output, plat::XmlChildIndex(product, output ? "Destination" : "Source", ""),
                {}});
            cache = stored_.get();
        }
        auto values = cache->values.find(connector);
        // A connector the file lacks gets an entry too, so asking for its other registers does not
        // repeat the search.
        if (values == cache->values.end())
            values = cache->values
                         .emplace(connector, plat::XmlChildIndex(cache->connectors.Find(std::to_string(connector)),
                                                                 "RegisterValue", "name"))
                         .first;
        const char* stored = values->second.FindText(registerName);
        if (!stored)
            return false;
        value = DecimalText::ToInteger(stored);
        return true;
    } catch (const plat::ProgramError&) {
        return false;
    }
}

bool TindrelData::GetProduct(std::shared_ptr<IProduct>& product, int32_t boardId, corvane::CVProductType productType)
{
    RequireInitialized();
    try {
        return GetProductOrRaise(product, boardId, productType);
    } catch (const plat::ProgramError& err) {
        // Creating the type converter failed: that error is the caller's.
        if (err.Source() == "ClassFactory::CreateObject")
            throw;
        throw plat::ProgramError(1001, "TindrelData::GetProduct", "Invalid XML file");
    }
}

// Finds the description that has both the board number and the product type, then makes the board
// object for it. False means no such board; an inconsistent entry throws. The product argument is
// set only on success.
bool TindrelData::GetProductOrRaise(std::shared_ptr<IProduct>& product, int32_t boardId,
                                    corvane::CVProductType productType)
{
    if (boardId < 1)
        return false;
    const std::string text = HexText::Format(boardId);
    plat::XmlElement root = Document();
    plat::XmlElement found = root.SearchForTagAndContent(root, "BoardID", text);
    if (!found || found.GetParent().Tag() != "ProductDescription")
        return false;
    auto utilities = CreateUtilities();
    plat::XmlElement description = found.GetParent();
    // One board number can appear under several product types, so the search moves on from the
    // last hit until the type fits or no hit is left.
    while (utilities->StringToCVProductType(description.FirstChildWithTag("CVProductType").Content()) != productType) {
        found = root.SearchForContent(found, text);
        if (!found)
            return false;
        description = found.GetParent();
    }
    // The class name is taken from the product's first description, which need not be the one
    // found, so that description must list the same board number and type or the entry is refused.
    plat::XmlElement first = description.GetParent().FirstChildWithTag("ProductDescription");
    bool listed = false;
    for (plat::XmlElement id = first.FirstChildWithTag("BoardID"); id; id = id.NextSibling())
        if (id.Tag() == "BoardID" && HexText::ToLong(id.Content()) == boardId)
            listed = true;
    if (!listed || utilities->CVProductTypeToString(productType) != first.FirstChildWithTag("CVProductType").Content())
        throw RuntimeError(plat::kErrInvalidCall);
    const std::string className = first.FirstChildWithTag("IProductClassName").Content();
    std::shared_ptr<IOBoardProduct> board;
    // A new board class needs its own branch here; a class name in the file without one throws.
    if (className == "WirelynIOBoard")
        board = std::make_shared<WirelynIOBoard>();
    else if (className == "Tarn_HD15IOBoard")
        board = std::make_shared<Tarn_HD15>();
    else
        throw RuntimeError(plat::kErrInvalidCall);
    board->SetBoardID(boardId);
    product = board;
    return true;
}

} // namespace tdl
