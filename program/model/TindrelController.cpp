/*
 * Turns the init file, or a data file saved for one product, into registers, groups and
 * properties, and moves their values to and from a device. Init must come first, then
 * GetDeviceNames, whose product and component lists ConnectDevice and InitDeviceFromFile search.
 * Both loaders fill a local ProductModel through BuildProduct and replace model_ only once all of
 * it was read, so a failed load leaves the current product usable. The read and write methods then
 * work on model_, report through the optional status and progress objects, and sinks hear of each
 * change of product.
 */
#include "model/TindrelController.h"

#include "model/BitConversions.h"
#include "model/DataFileOwner.h"
#include "model/Globals.h"
#include "model/HexText.h"
#include "model/DecimalText.h"
#include "model/RuntimeError.h"
#include "model/TindrelData.h"
#include "text/TextCase.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <utility>

namespace tdl {

namespace {

constexpr const char* kProtocol = "CVSignalProcessing";
constexpr const char* kAllOptions = "Option_Name_All";

plat::ProgramError ObjectError(int32_t offset, const std::string& source, const std::string& text)
{
    return plat::ProgramError(plat::kObjectErrorBase + offset, source, text);
}

// The child that must be there; a missing one fails the load.
plat::XmlElement Child(const plat::XmlElement& parent, const std::string& tag)
{
    // The handle that comes back is tested as a bool. Raising here lets the loaders chain Child
    // calls without a test after each step.
    plat::XmlElement child = parent.FirstChildWithTag(tag);
    if (!child)
        throw RuntimeError(kErrObjectNotSet);
    return child;
}

// The match is by exact case. Any other text gives 0, so the bit carries no access flag and the
// load goes on.
int16_t AccessFlag(const std::string& access)
{
    if (access == "ReadWrite")
        return RegisterObject::kReadWrite;
    if (access == "Reserved")
        return RegisterObject::kReserved;
    if (access == "ReadOnly")
        return RegisterObject::kReadOnly;
    if (access == "WriteOnly")
        return RegisterObject::kWriteOnly;
    return 0;
}

// True when the dependency graph (register position -> dependents) has a
// cycle; walked without recursion.
bool HasCycle(const std::vector<std::vector<size_t>>& dependents)
{
    // kOpen marks a register on the path being walked, kDone one whose dependents are all
    // finished. Only meeting an open one closes a cycle: with 0 -> 1 and 1 -> 0, both are open
    // when 1 leads back to 0. A register naming itself counts too, while two registers sharing a
    // dependent do not, as it is done by the second visit.
    enum : uint8_t { kNew, kOpen, kDone };
    std::vector<uint8_t> state(dependents.size(), kNew);
    for (size_t start = 0; start < dependents.size(); ++start) {
        if (state[start] != kNew)
            continue;
        std::vector<std::pair<size_t, size_t>> stack{{start, 0}};
        state[start] = kOpen;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next < dependents[node].size()) {
                // The step to the next dependent is taken before the push below: emplace_back may
                // move the stack's storage, after which node and next refer to nothing.
                size_t to = dependents[node][next++];
                if (state[to] == kOpen)
                    return true;
                if (state[to] == kNew) {
                    state[to] = kOpen;
                    stack.emplace_back(to, 0);
                }
            } else {
                state[node] = kDone;
                stack.pop_back();
            }
        }
    }
    return false;
}

} // namespace

TindrelController::~TindrelController()
{
    // The working copy belongs to this object. The error code overload keeps a failed removal from
    // throwing out of the destructor.
    if (!ownInitCopy_.empty()) {
        std::error_code ec;
        std::filesystem::remove(ownInitCopy_, ec);
    }
}

// Copies the init file into the temporary folder and returns the new path, or an empty string on
// failure, in which case an earlier copy stays and is still owned.
std::string TindrelController::CopyInitFile(const std::string& initFilePath, const std::string& suffix)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string name = fs::path(initFilePath).filename().string();
    // Drops the last four characters, taken to be the extension: "boards.xml" with suffix "_2"
    // becomes "boards_2.xml". A name of four characters or fewer is kept whole.
    if (name.size() > 4)
        name = name.substr(0, name.size() - 4);
    fs::path target = fs::temp_directory_path(ec) / (name + suffix + ".xml");
    if (ec || !fs::copy_file(initFilePath, target, fs::copy_options::overwrite_existing, ec) || ec)
        return {};
    // An equal path was just overwritten with the new copy, so removing it would delete the file
    // about to be returned.
    if (!ownInitCopy_.empty() && ownInitCopy_ != target.string())
        fs::remove(ownInitCopy_, ec);
    ownInitCopy_ = target.string();
    return ownInitCopy_;
}

// Keeps the root element, path and vendor for all later searches; the product lists and the model
// are left as they are. A null pointer is refused before anything changes.
void TindrelController::Init(TindrelData* initFile)
{
    if (!initFile)
        throw ObjectError(6, "TindrelController::Init", "Invalid init TindrelData");
    initRoot_ = initFile->RootNode();
    // Messages name the file the operator knows, not a working copy of it
    // that is gone once the program ends.
    initPath_ = initFile->ReportedPath();
    vendorId_ = initFile->VendorID();
}

std::string TindrelController::GetInitFileVersion() { return initRoot_.GetAttrValue("version"); }

// Adds to names without clearing it, so that one list can gather several components. The path
// walked is FunctionalComponent, Option, an element whose tag is the option's name,
// ProductDescription, Name. kAllOptions takes the products under every such element; an element
// that is not a FunctionalComponent adds nothing.
void TindrelController::AppendProductNames(plat::XmlElement component, const std::string& optionName,
                                           std::vector<std::string>& names)
{
    if (component.Tag() != "FunctionalComponent")
        return;
    plat::XmlElement option = component.FirstChildWithTag("Option");
    for (plat::XmlElement child = option.GetChild(0); child; child = child.NextSibling()) {
        if (optionName != kAllOptions && child.Tag() != optionName)
            continue;
        for (plat::XmlElement d = child.FirstChildWithTag("ProductDescription"); d; d = d.NextSibling())
            if (d.Tag() == "ProductDescription")
                names.push_back(d.FirstChildWithTag("Name").Content());
    }
}

std::vector<std::string> TindrelController::GetDeviceNames(const std::string& optionName, const std::string&)
{
    // A list already filled is returned as it is: optionName is not looked at and the sinks are
    // not told again.
    if (!productNames_.empty())
        return productNames_;
    const char* source = "TindrelController::GetDeviceNames";
    std::vector<plat::XmlElement> components;
    for (plat::XmlElement child = initRoot_.GetChild(0); child; child = child.NextSibling())
        if (child.Tag() == "FunctionalComponent")
            components.push_back(child);
    if (components.empty())
        throw ObjectError(6, source, "No Functional Components found in the init file");
    std::vector<std::string> componentNames;
    std::vector<std::string> names;
    for (const plat::XmlElement& component : components) {
        componentNames.push_back(component.FirstChildWithTag("Name").Content());
        AppendProductNames(component, optionName, names);
    }
    // InitDeviceFromFile looks for its file's component in this list, so this method must have run
    // before a data file can be opened. The list is set even when the option turns out to have no
    // boards.
    componentNames_ = componentNames;
    if (names.empty())
        throw ObjectError(8, source, "No boards with the option " + optionName + " were found in the init file");
    // Product counts are handed out as int16_t, as in GetComponentProductNames, so more than 32767
    // are refused.
    if (names.size() > INT16_MAX)
        throw RuntimeError(plat::kErrOverflow);
    productNames_ = names;
    // The loop runs over a copy of the sinks, so a handler may subscribe or unsubscribe without
    // disturbing it.
    for (ControllerEventSink* sink : std::vector<ControllerEventSink*>(sinks_))
        sink->DeviceNamesChanged(productNames_);
    return productNames_;
}

std::vector<std::string> TindrelController::GetCommLinkNames(const std::string& productName, const std::string&)
{
    std::vector<std::string> names;
    plat::XmlElement found = initRoot_.SearchForContent(initRoot_, productName);
    if (found) {
        // From the product's Name two steps lead up past ProductDescription to the option's
        // element, whose CommLink children are read. Other children may stand between them.
        plat::XmlElement product = found.GetParent().GetParent();
        for (plat::XmlElement link = product.FirstChildWithTag("CommLink"); link; link = link.NextSibling()) {
            if (link.Tag() != "CommLink")
                continue;
            plat::XmlElement protocol = link.FirstChildWithTag("Protocol");
            plat::XmlElement name = link.FirstChildWithTag("Name");
            if (protocol && name && protocol.Content() == kProtocol)
                names.push_back(name.Content());
        }
    }
    // An unknown product and one without a link for kProtocol end in the same error, and
    // commLinkNames_ keeps its former content.
    if (names.empty())
        throw ObjectError(9, "TindrelController::GetCommLinkNames", "Unable to find comm links for " + productName);
    commLinkNames_ = names;
    return names;
}

// Connects, then picks the product from the name the board reports and loads it. False means no
// connection is left open: either it failed or no product matched. A matching product that cannot
// be loaded raises InitDevice's error instead, with the device still connected.
bool TindrelController::ConnectDevice(const std::string& path, IDevice& device)
{
    if (!device.ConnectToPath(path))
        return false;
    const std::string reported = device.productName();
    const std::string reportedLower = plat::Lower(reported);
    for (const std::string& product : productNames_) {
        // Only the first six characters of a product's name are looked for, anywhere in the
        // reported name and in any case: "Tarn-HD15" is found through "tarn-h". Products that
        // share these six letters are told apart by order alone, the first in productNames_
        // winning.
        if (reportedLower.find(plat::Lower(product.substr(0, 6))) == std::string::npos)
            continue;
        if (!InitDevice(product))
            throw plat::ProgramError(plat::kObjectErrorBase + 300, "Tindrel",
                                     RuntimeErrorText(plat::kObjectErrorBase + 300));
        // InitDevice has raised this event already, so sinks hear of the product twice on this
        // path and must bear the repeat.
        RaiseCurrentProductChanged();
        return true;
    }
    ShowMessage("Successful connection to " + reported + " but unable to find product in initialization file " +
                initPath_ + ".  Disconnecting from " + reported + ".");
    device.Disconnect();
    return false;
}

// Builds the error and leaves the throw to the caller. The cause the loader caught is not carried
// along, only the method and the init file's path.
plat::ProgramError TindrelController::SyntaxError(const std::string& member) const
{
    return ObjectError(9, "TindrelController::" + member, "Invalid syntax in initialization file " + initPath_);
}

std::string TindrelController::GetComponentName(const std::string& productName)
{
    return ComponentNameOf(initRoot_.SearchForContent(initRoot_, productName));
}

// The four steps up from a product's Name are ProductDescription, the option's element, Option and
// FunctionalComponent. A match at another depth, such as the same text in a description, ends on a
// different tag and is refused.
std::string TindrelController::ComponentNameOf(const plat::XmlElement& found) const
{
    plat::XmlElement up = found.GetParent().GetParent().GetParent().GetParent();
    if (!found || up.Tag() != "FunctionalComponent")
        throw ObjectError(6, "Invalid XML File ", initRoot_.LastErrorText());
    return up.FirstChildWithTag("Name").Content();
}

// Expects the component's own Name as the first match, since its parent is taken for the
// component. If that parent has another tag, names comes back empty with a count of 0. If nothing
// matches, the error leaves names untouched.
int16_t TindrelController::GetComponentProductNames(const std::string& componentName, std::vector<std::string>& names)
{
    plat::XmlElement found = initRoot_.SearchForContent(initRoot_, componentName);
    if (!found)
        throw ObjectError(6, "Invalid XML File ", initRoot_.LastErrorText());
    names.clear();
    AppendProductNames(found.GetParent(), kAllOptions, names);
    if (names.size() > INT16_MAX)
        throw RuntimeError(plat::kErrOverflow);
    return static_cast<int16_t>(names.size());
}

bool TindrelController::InitDevice(const std::string& productName)
{
    // Everything is read into these locals and stored in the members after the try block, so an
    // error on the way leaves the current product as it was.
    ProductModel model;
    int32_t productId = 0;
    int32_t boardId = 0;
    std::string componentName;
    try {
        // The first Name element with the product's name, and the component
        // of the first element of any tag with it, found by one walk.
        const auto [first, name] = initRoot_.SearchForContentAndTag(productName, "Name");
        if (!name)
            throw RuntimeError(kErrObjectNotSet);
        componentName = ComponentNameOf(first);
        plat::XmlElement description = name.GetParent();
        productId = HexText::ToLong(Child(description, "PID").Content());
        boardId = HexText::ToLong(Child(description, "BoardID").Content());
        plat::XmlElement configInterface = Child(description, "ConfigInterface");
        // Only products set up over I2C can be loaded; the case of the text does not matter.
        if (plat::Lower(configInterface.Content()) != "i2c")
            throw RuntimeError(plat::kErrInvalidCall);
        // Climbs to the nearest enclosing component, however deep the description lies, because
        // the register and property lists belong to the component and not to the single product.
        plat::XmlElement component = configInterface.GetParent();
        while (component && component.Tag() != "FunctionalComponent")
            component = component.GetParent();
        if (!component)
            throw RuntimeError(kErrObjectNotSet);
        // The root's tag decides where register values come from: under TindrelData from each
        // register's Value, otherwise from its Default.
        BuildProduct(model, Child(Child(component, "Attributes"), "I2CAttributes"),
                     initRoot_.Tag() == "TindrelData");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw SyntaxError("InitDevice");
    }
    model_ = std::move(model);
    deviceName_ = productName;
    componentName_ = componentName;
    productId_ = productId;
    boardId_ = boardId;
    RaiseCurrentProductChanged();
    return true;
}

bool TindrelController::InitDeviceFromFile(const std::string& dataFilePath)
{
    const char* source = "TindrelController::InitDeviceFromFile";
    plat::XmlElement root = plat::XmlElement::Create();
    // The raised text names the file only: a caller that tells the operator
    // why reads the parser's reason from the file itself.
    if (!root.LoadXmlFile(dataFilePath))
        throw ObjectError(6, source, "Unable to load data file " + dataFilePath);
    if (root.Tag() != "TindrelData")
        throw ObjectError(6, source,
                          "File " + dataFilePath + " is not a data file.  Must have root tag of " + "TindrelData");
    // Worked out here but acted on later, once the product is known; only a file without a
    // component is judged by it at once.
    const bool recentEnough = VersionAtLeast(root.GetAttrValue("version"), MinimumDataFileVersion());
    const std::string tooOld = "File version does not meet minimum of " + MinimumDataFileVersion();
    plat::XmlElement component = root.SearchForTag(root, "FunctionalComponent");
    // A file without a component names no product: its version is all that
    // can be judged, and it has nothing to load (the run-time error of the
    // missing element, not the text about too many components).
    if (!component) {
        if (!recentEnough)
            throw ObjectError(6, source, tooOld);
        throw plat::ProgramError(kErrObjectNotSet, source, RuntimeErrorText(kErrObjectNotSet));
    }
    // The first component's parent is asked, so this counts components standing side by side.
    if (component.GetParent().NumChildrenHavingTag("FunctionalComponent") > 1)
        throw ObjectError(6, source,
                          "Invalid file " + dataFilePath + " has more than on " + "FunctionalComponent" + " tag.");
    const std::string componentName = component.FirstChildWithTag("Name").Content();
    // Names are compared exactly, case included. The list is empty until GetDeviceNames has run,
    // and then every file is refused here.
    if (std::find(componentNames_.begin(), componentNames_.end(), componentName) == componentNames_.end())
        throw ObjectError(13, source, "Cannot locate product " + componentName + " in init file " + initPath_);

    // The product comes before the version: a file the init file cannot
    // place, or of another product than the one chosen, is named as such
    // rather than as too old for the chosen product.
    std::string deviceName = deviceName_;
    plat::XmlElement found;
    // A fault of the data file itself (a product the init file does not
    // list, or no settings of the current product): raised as the file's,
    // not as a syntax error of the init file.
    std::optional<plat::ProgramError> fileFault;
    try {
        std::vector<std::string> products;
        GetComponentProductNames(componentName, products);
        if (products.empty())
            throw RuntimeError(plat::kErrSubscript);
        // The current product is kept if this component offers it, otherwise the component's first
        // product is taken. With products A and B and B current, B stays; with C or nothing
        // current, A is chosen.
        if (deviceName.empty() || std::find(products.begin(), products.end(), deviceName) == products.end())
            deviceName = products.front();
        // Searches the data file's component, not the init file: the settings must be there for
        // the product just chosen.
        found = component.SearchForContent(component, deviceName);
        if (!found) {
            std::vector<std::string> named;
            AppendProductNames(component, kAllOptions, named);
            // Finds the first product in the data file that the init file does not list for this
            // component. If there is one it is the better reason to give; if not, the file merely
            // lacks the chosen product.
            const auto other = std::find_if(named.begin(), named.end(), [&](const std::string& name) {
                return std::find(products.begin(), products.end(), name) == products.end();
            });
            fileFault = other != named.end()
                            ? ObjectError(13, source, "Cannot locate product " + *other + " in init file " + initPath_)
                            : ObjectError(6, source,
                                          "File " + dataFilePath + " holds no settings for product " + deviceName);
            throw *fileFault;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // The throw a few steps above lands in this handler as well. It goes out unchanged, while
        // any other failure becomes a syntax error.
        if (fileFault) throw *fileFault;
        throw SyntaxError("InitDeviceFromFile");
    }
    if (!recentEnough) {
        // The minimum is the chosen product's: a file of another product is
        // that product's, not an old one of the chosen.
        const DataFileOwner owner(root);
        // With no product chosen yet there is no owner to compare with, and the file is simply too
        // old.
        if (!deviceName_.empty() && !owner.HoldsAnyOf({deviceName_}))
            throw ObjectError(6, source, "File " + dataFilePath + " is " + owner.NotOf(deviceName_));
        throw ObjectError(6, source, tooOld);
    }

    ProductModel model;
    int32_t productId = 0;
    try {
        plat::XmlElement description = Child(found.GetParent().GetParent(), "ProductDescription");
        productId = HexText::ToLong(Child(description, "PID").Content());
        if (plat::Lower(Child(description, "ConfigInterface").Content()) != "i2c")
            throw RuntimeError(plat::kErrInvalidCall);
        // The flag is fixed to true: a register without a Value element fails the load and Default
        // is not consulted.
        BuildProduct(model, Child(Child(component, "Attributes"), "I2CAttributes"), true);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw SyntaxError("InitDeviceFromFile");
    }
    // A register read as 0 is still clean, because setting the value it already has changes
    // nothing. Marking all of them shows that none of the file's values has been exchanged with a
    // board yet.
    for (const auto& reg : model.registers)
        reg->IsDirty(true);
    model_ = std::move(model);
    deviceName_ = deviceName;
    componentName_ = componentName;
    productId_ = productId;
    // Sinks learn of the new product through DataFileOpened alone; CurrentProductChanged is not
    // raised here.
    for (ControllerEventSink* sink : std::vector<ControllerEventSink*>(sinks_))
        sink->DataFileOpened(dataFilePath, deviceName_);
    return true;
}

void TindrelController::BuildProduct(ProductModel& model, plat::XmlElement i2cAttributes, bool fromDataFile)
{
    // The word size counts bytes, so 1, 2 and 3 give registers of 8, 16 and 24 bits. Four would
    // need 32 bits, which MaxValue cannot express.
    int16_t wordSize = DecimalText::ToInteger(Child(i2cAttributes, "RegisterWordSize").Content());
    // A register value is a signed 32-bit number: 31 bits at most.
    if (wordSize < 1 || wordSize > 3)
        throw RuntimeError(plat::kErrOverflow);
    // Registers come first, as the properties find theirs by name in model.registerKeys.
    ReadRegisterLists(model, i2cAttributes, wordSize, fromDataFile);
    ReadProperties(model, i2cAttributes, wordSize);
}

// Reads each RegisterList in turn: its registers with bit flags and starting values, then the
// dependencies among them, then one group naming them. Any fault throws and the caller drops the
// partly filled model.
void TindrelController::ReadRegisterLists(ProductModel& model, plat::XmlElement i2cAttributes, int16_t wordSize,
                                          bool fromDataFile)
{
    const int16_t bitCount = static_cast<int16_t>(wordSize * 8);
    // The children a register is read from: the first of each tag, every
    // Bits child in order. Kept across registers so that nothing is
    // allocated again for each.
    struct Parts {
        plat::XmlElement address, name, description, defaultText, value;
        std::vector<plat::XmlElement> bits;
    } parts;
    std::vector<bool> positions;
    // Each list's registers counted once, and room for all of them made at
    // once: the name map is not rehashed as it grows.
    std::vector<int32_t> counts;
    size_t total = 0;
    for (plat::XmlElement list = i2cAttributes.FirstChildWithTag("RegisterList"); list; list = list.NextSibling())
        if (list.Tag() == "RegisterList") {
            counts.push_back(list.NumChildrenHavingTag("Register"));
            total += static_cast<size_t>(counts.back());
        }
    model.registers.reserve(total);
    model.registerKeys.reserve(total);
    size_t listIndex = 0;
    for (plat::XmlElement list = i2cAttributes.FirstChildWithTag("RegisterList"); list; list = list.NextSibling()) {
        if (list.Tag() != "RegisterList")
            continue;
        const std::string baseText = list.GetAttrValue("baseAddress");
        const int32_t baseAddress = HexText::ToLong(baseText);

        // The list's registers join the product's as they are read: a name
        // found at or after `first` belongs to this list. A name met twice,
        // in this list or an earlier one, fails the load.
        const size_t first = model.registers.size();
        // The counting loop above skips the same tags in the same order, so listIndex stays in
        // step with the list being read.
        const int32_t count = counts[listIndex++];
        if (count > INT16_MAX)
            throw RuntimeError(plat::kErrOverflow);
        plat::XmlElement element = list.FirstChildWithTag("Register");
        // The registers of a list must follow one another without another element between them.
        // With Register, Note, Register the count is 2, and position 1 meets Note and fails the
        // load.
        for (int32_t position = 0; position < count; ++position, element = element.NextSibling()) {
            if (element.Tag() != "Register")
                throw RuntimeError(plat::kErrInvalidCall);
            // Handles are moved, not copied: a move hands the document's
            // reference on instead of taking a new one.
            for (plat::XmlElement* slot : {&parts.address, &parts.name, &parts.description, &parts.defaultText,
                                           &parts.value})
                *slot = plat::XmlElement();
            parts.bits.clear();
            for (plat::XmlElement child = element.GetChild(0); child;) {
                // The sibling is fetched first because child may be moved into a slot below and
                // then no longer leads anywhere.
                plat::XmlElement next = child.NextSibling();
                const std::string_view tag = child.TagView();
                plat::XmlElement* slot = tag == "Address"        ? &parts.address
                                         : tag == "RegisterName" ? &parts.name
                                         : tag == "Description"  ? &parts.description
                                         : tag == "Default"      ? &parts.defaultText
                                         : tag == "Value"        ? &parts.value
                                                                 : nullptr;
                // The first element of a tag fills its slot. A repeated one, or one of an unknown
                // tag, falls through both branches and is ignored.
                if (slot && !*slot)
                    *slot = std::move(child);
                else if (tag == "Bits")
                    parts.bits.push_back(std::move(child));
                child = std::move(next);
            }
            if (!parts.address || !parts.name)
                throw RuntimeError(kErrObjectNotSet);
            const int32_t address = HexText::ToLong(parts.address.ContentView());
            const std::string name = parts.name.Content();
            const std::string_view defaultText = parts.defaultText.ContentView();

            // The reference is the register's place within its own list and starts at 0 again for
            // each list, so it is no index into model.registers once there is a second list.
            auto reg = std::make_shared<RegisterObject>(baseAddress, address, static_cast<int16_t>(position),
                                                        bitCount, name, parts.description.Content());

            // Adds up what ParseBitString returns over all Bits of the register. For an 8-bit
            // register, 5 and then 4 make 9 and fail the load. Bits elements that overlap count
            // twice.
            int32_t marked = 0;
            for (const plat::XmlElement& bits : parts.bits) {
                const int16_t flag = AccessFlag(bits.GetAttrValue("access"));
                const std::string bitDescription = bits.GetAttrValue("description");
                marked += ParseBitString(bits.ContentView(), positions);
                if (marked > bitCount)
                    throw RuntimeError(plat::kErrInvalidCall);
                // positions is indexed by bit number, and each marked bit takes this element's
                // flag. A bit named by a later element gets the later flag, but keeps an earlier
                // description if the later one is empty.
                for (size_t p = 0; p < positions.size(); ++p) {
                    if (!positions[p])
                        continue;
                    reg->SetBitFlags(static_cast<int16_t>(p), flag);
                    if (!bitDescription.empty())
                        reg->SetBitDescription(static_cast<int16_t>(p), bitDescription);
                }
            }

            if (fromDataFile) {
                if (!parts.value)
                    throw RuntimeError(kErrObjectNotSet);
                // The setter refuses a value outside the register's range, for 8 bits 0 to 255,
                // and marks the register dirty if the value is not 0.
                reg->value(HexText::ToLong(parts.value.ContentView()));
            } else {
                // A missing or empty Default counts as 00. The range test limits it to one byte
                // whatever the word size.
                const int32_t byte = HexText::ToLong(defaultText.empty() ? std::string_view("00") : defaultText);
                if (byte < 0 || byte > 255)
                    throw RuntimeError(plat::kErrOverflow);
                // Fills the low eight bits; in a wider register the others stay false. A5 sets
                // bits 0, 2, 5 and 7. SetBit leaves the dirty mark alone, so default values do not
                // look like changes.
                for (int16_t b = 0; b < 8; ++b)
                    reg->SetBit(b, (byte >> b) & 1);
            }
            // The size before the push is the index the register is about to get, so this must
            // stay ahead of push_back. Keys are in lower case: CTRL and ctrl are the same name and
            // collide.
            if (!model.registerKeys.emplace(plat::Lower(name), model.registers.size()).second)
                throw RuntimeError(plat::kErrDuplicate);
            model.registers.push_back(std::move(reg));
            // The limit holds over all lists together, which lets register indexes and counts be
            // int16_t everywhere else.
            if (model.registers.size() > INT16_MAX)
                throw RuntimeError(plat::kErrOverflow);
        }

        // Dependencies name registers of this list; a cycle would make reads
        // and writes recurse without end.
        auto inList = [&](const std::string& registerName) {
            // The map covers the whole product, so an index below first belongs to an earlier list
            // and is refused. The result is relative to the list: with first at 10, index 13
            // becomes 3.
            auto key = model.registerKeys.find(plat::Lower(registerName));
            if (key == model.registerKeys.end() || key->second < first)
                throw RuntimeError(plat::kErrInvalidCall);
            return key->second - first;
        };
        std::vector<std::vector<size_t>> dependents(model.registers.size() - first);
        std::vector<std::pair<size_t, size_t>> links;
        // A Dependency sits inside the register that owns it and holds the name of the dependent
        // one. Each search goes on from the element found last.
        for (plat::XmlElement dep = list.SearchForTag(list, "Dependency"); dep; dep = list.SearchForTag(dep, "Dependency")) {
            const size_t owner = inList(Child(dep.GetParent(), "RegisterName").Content());
            const size_t target = inList(dep.Content());
            dependents[owner].push_back(target);
            links.emplace_back(owner, target);
        }
        // Tested before any link is made. Registers hold their dependents by shared_ptr, so a
        // cycle would also keep them from ever being freed.
        if (HasCycle(dependents))
            throw RuntimeError(plat::kErrInvalidCall);
        for (const auto& [owner, target] : links)
            model.registers[first + owner]->AddDependency(model.registers[first + target]);

        // One group per list, named by the list's description and made after its registers so that
        // it can list their names in file order.
        auto group = std::make_shared<TindlGroup>();
        group->Name(list.GetAttrValue("description"));
        group->ID("0x" + baseText);
        for (size_t i = first; i < model.registers.size(); ++i)
            group->AddRegister(model.registers[i]->Name());
        // Group names are unique without regard to case, like register names, but across groups
        // only: a group may be called the same as a register.
        if (!model.groupKeys.emplace(plat::Lower(group->Name()), model.groups.size()).second)
            throw RuntimeError(plat::kErrDuplicate);
        model.groups.push_back(std::move(group));
    }
}

void TindrelController::ReadProperties(ProductModel& model, plat::XmlElement i2cAttributes, int16_t wordSize)
{
    // Properties need registers: the first list must hold one.
    const bool hasRegister = static_cast<bool>(Child(i2cAttributes, "RegisterList").FirstChildWithTag("Register"));
    // Only the first PropertyList is read, unlike register lists, of which there may be several.
    plat::XmlElement propertyList = i2cAttributes.FirstChildWithTag("PropertyList");
    const int32_t propertyCount = propertyList.NumChildrenHavingTag("Property");
    if (propertyCount > 0 && !hasRegister)
        throw RuntimeError(plat::kErrInvalidCall);
    if (propertyCount > INT16_MAX)
        throw RuntimeError(plat::kErrOverflow);
    std::vector<bool> positions;
    plat::XmlElement element = propertyList.FirstChildWithTag("Property");
    for (int32_t i = 0; i < propertyCount; ++i, element = element.NextSibling()) {
        // As with registers, the properties must stand next to each other: another element between
        // two of them fails the load.
        if (element.Tag() != "Property")
            throw RuntimeError(plat::kErrInvalidCall);
        auto property = std::make_shared<TindlProperty>();
        // Without a UI element the widget type stays "None". A text the setter does not know
        // raises its error, which the loader reports as a syntax error.
        if (plat::XmlElement ui = element.FirstChildWithTag("UI"))
            property->WidgetType(ui.Content());
        std::vector<std::string> names;
        std::vector<std::shared_ptr<RegisterObject>> registers;
        std::vector<std::string> bitStrings;
        // Other elements may stand between the descriptors. The three lists grow together, one
        // entry per descriptor, so their sizes agree when Init checks them.
        for (plat::XmlElement d = element.FirstChildWithTag("BitsDescriptor"); d; d = d.NextSibling()) {
            if (d.Tag() != "BitsDescriptor")
                continue;
            names.push_back(Child(d, "Name").Content());
            auto key = model.registerKeys.find(plat::Lower(Child(d, "RegisterName").Content()));
            if (key == model.registerKeys.end())
                throw RuntimeError(plat::kErrInvalidCall);
            // The property gets the model's own register and not a copy, so a value set through
            // either is seen by both.
            registers.push_back(model.registers[key->second]);
            // ParentBit is what the bit set is built from. BitIndex is only parsed to see that it
            // asks for no more bits than a register has, and is not kept.
            bitStrings.push_back(Child(d, "ParentBit").Content());
            if (ParseBitString(Child(d, "BitIndex").Content(), positions) > wordSize * 8)
                throw RuntimeError(plat::kErrInvalidCall);
        }
        // A property without a BitsDescriptor brings empty lists, for which Init raises an error,
        // so it fails the load.
        property->Init(element.GetAttrValue("name"), names, registers, bitStrings);
        property->helpTip(element.FirstChildWithTag("HelpTip").Content());
        property->ImageFilepath(element.FirstChildWithTag("ImageFile").Content());
        property->Description(element.FirstChildWithTag("Description").Content());
        model.properties.push_back(std::move(property));
    }
}

void TindrelController::RaiseCurrentProductChanged()
{
    // Copied so that a handler that loads another product does not change what the sinks after it
    // receive.
    int32_t vendorId = vendorId_;
    int32_t productId = productId_;
    std::string name = deviceName_;
    for (ControllerEventSink* sink : std::vector<ControllerEventSink*>(sinks_))
        sink->CurrentProductChanged(vendorId, productId, name);
}

// A null pointer and a repeated subscription are ignored, so each sink is called once per event.
// The pointers are not owned: a sink must unsubscribe before it is destroyed.
void TindrelController::Subscribe(ControllerEventSink* sink)
{
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void TindrelController::Unsubscribe(ControllerEventSink* sink)
{
    // Events already under way run over a copy of the list, so a sink removed by a handler may
    // still be called in that round and must live until it ends.
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void TindrelController::SetProgressBar(IProgress* progress)
{
    // A null pointer keeps the progress bar set before, so one cannot be taken away through this
    // call.
    if (progress)
        progress_ = progress;
}

void TindrelController::Status(const std::string& text)
{
    if (status_)
        status_->DisplayStatusMessage(text);
}

void TindrelController::Tick()
{
    // One tick stands for one register or property; the loops below set the range to the number of
    // items first.
    if (progress_)
        progress_->TickProgress(1);
}

// The cast cannot cut the number short, since loading refuses more than 32767 registers.
int16_t TindrelController::GetI2CRegisterCount() { return static_cast<int16_t>(model_.registers.size()); }

std::shared_ptr<RegisterObject> TindrelController::GetI2CRegister(int16_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= model_.registers.size())
        throw RuntimeError(plat::kErrInvalidCall);
    return model_.registers[static_cast<size_t>(index)];
}

// Compares names exactly and reports a missing one as -1, whereas GetI2CRegisterByName ignores
// case and raises an error.
int16_t TindrelController::GetI2CRegisterIndex(const std::string& registerName)
{
    for (size_t i = 0; i < model_.registers.size(); ++i)
        if (model_.registers[i]->Name() == registerName)
            return static_cast<int16_t>(i);
    return -1;
}

std::shared_ptr<RegisterObject> TindrelController::GetI2CRegisterByName(const std::string& registerName)
{
    auto key = model_.registerKeys.find(plat::Lower(registerName));
    if (key == model_.registerKeys.end())
        throw RuntimeError(plat::kErrInvalidCall);
    return model_.registers[key->second];
}

// An empty name reads all registers in file order. A given name must match exactly; an unknown one
// reads nothing and raises nothing.
void TindrelController::ReadI2CRegister(IDevice& device, const std::string& registerName)
{
    if (!registerName.empty()) {
        for (const auto& entry : model_.registers) {
            if (entry->Name() != registerName)
                continue;
            // Held here: a handler of the device's events may load another product.
            std::shared_ptr<RegisterObject> reg = entry;
            // Starts at -1 for each register read from here; ReadValue takes it by reference and
            // uses the same one for the dependents.
            int16_t connector = -1;
            reg->ReadValue(device, connector);
            Tick();
            return;
        }
        return;
    }
    if (progress_)
        progress_->SetRange(static_cast<int32_t>(model_.registers.size()), 0);
    // Runs over a copy, which keeps the registers alive and the loop valid if a handler loads
    // another product midway. A register that depends on another is read with its owner and once
    // more in its own turn.
    for (const auto& reg : std::vector<std::shared_ptr<RegisterObject>>(model_.registers)) {
        Status("Reading register value for " + reg->Name());
        int16_t connector = -1;
        reg->ReadValue(device, connector);
        Tick();
    }
}

// Works as ReadI2CRegister does, except that a write by name sends a status text, even for an
// unknown name, and does not move the progress bar.
void TindrelController::WriteI2CRegister(IDevice& device, const std::string& registerName)
{
    if (!registerName.empty()) {
        Status("Writing register value for " + registerName);
        for (const auto& entry : model_.registers) {
            if (entry->Name() != registerName)
                continue;
            std::shared_ptr<RegisterObject> reg = entry;
            int16_t connector = -1;
            reg->WriteValue(device, connector);
            return;
        }
        return;
    }
    if (progress_)
        progress_->SetRange(static_cast<int32_t>(model_.registers.size()), 0);
    // The dirty mark is not looked at: every register is written, changed or not, and again the
    // loop holds its own copy of the list.
    for (const auto& reg : std::vector<std::shared_ptr<RegisterObject>>(model_.registers)) {
        Status("Writing register value for " + reg->Name());
        int16_t connector = -1;
        reg->WriteValue(device, connector);
        Tick();
    }
}

int16_t TindrelController::GetPropertyCount() { return static_cast<int16_t>(model_.properties.size()); }

std::shared_ptr<TindlProperty> TindrelController::GetProperty(int16_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= model_.properties.size())
        throw RuntimeError(plat::kErrInvalidCall);
    return model_.properties[static_cast<size_t>(index)];
}

// Exact match in file order. Since an unknown name raises an error, callers can use the result
// without a null test.
std::shared_ptr<TindlProperty> TindrelController::GetPropertyByName(const std::string& propertyName)
{
    for (const auto& property : model_.properties)
        if (property->Name() == propertyName)
            return property;
    throw plat::ProgramError(502, "TindlProperty::GetPropertyByName", "Invalid property name of " + propertyName);
}

// Bit set names are not checked for being unique across properties; the first property in file
// order that has the name supplies it.
std::shared_ptr<Bitset> TindrelController::GetPropertyBitsetByName(const std::string& bitsetName)
{
    for (const auto& property : model_.properties)
        if (auto set = property->GetBitsetByName(bitsetName))
            return set;
    throw plat::ProgramError(502, "TindlProperty::GetPropertyBitsetByName", "Invalid bitset name of " + bitsetName);
}

// An empty name reads all properties. Unlike a register name, an unknown property name raises an
// error, after the status text has been shown.
void TindrelController::ReadPropertyByName(IDevice& device, const std::string& propertyName)
{
    if (!propertyName.empty()) {
        Status("Reading property value for " + propertyName);
        // The returned shared_ptr lives until the end of this statement, so the property survives
        // a handler that replaces the model during the read.
        GetPropertyByName(propertyName)->ReadValue(device);
        Tick();
        return;
    }
    if (progress_)
        progress_->SetRange(static_cast<int32_t>(model_.properties.size()), 0);
    // The copied list serves the same purpose as in ReadI2CRegister. Properties that share a
    // register read it once for each of them.
    for (const auto& property : std::vector<std::shared_ptr<TindlProperty>>(model_.properties)) {
        Status("Reading register value for " + property->Name());
        property->ReadValue(device);
        Tick();
    }
}

// Mirrors ReadPropertyByName, but a write by name leaves the progress bar alone; only the full
// pass sets a range and ticks.
void TindrelController::WritePropertyByName(IDevice& device, const std::string& propertyName)
{
    if (!propertyName.empty()) {
        Status("Writing property value for " + propertyName);
        GetPropertyByName(propertyName)->WriteValue(device);
        return;
    }
    if (progress_)
        progress_->SetRange(static_cast<int32_t>(model_.properties.size()), 0);
    // Writes in file order from a copy of the list. An error from the device ends the pass, with
    // the properties before it already written.
    for (const auto& property : std::vector<std::shared_ptr<TindlProperty>>(model_.properties)) {
        Status("Writing register value for " + property->Name());
        property->WriteValue(device);
        Tick();
    }
}

} // namespace tdl
