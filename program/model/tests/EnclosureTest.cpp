/*
 * Follows enclosure data from board ids to a saved file and back. An Enclosure takes a node's
 * basics first and then its slots' board ids, which the init file turns into board products with
 * connector numbers. WriteEnclosureData reads the chosen product's registers for those connectors
 * through a device and puts the values into the TindrelData document, which SaveFile writes to
 * disk. The device here computes its answers from the address and register, so each stored value
 * can be predicted. The later tests cover failed reads, repeated writes, exact file bytes and the
 * number of file operations.
 */
#include "CorvaneRegistration.h"
#include "com/ClassFactory.h"
#include "com/ScopedClassRegistration.h"
#include "model/ConnectorAddress.h"
#include "model/Enclosure.h"
#include "model/ProductTypes.h"
#include "model/Tarn_HD15.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"
#include "model/WirelynIOBoard.h"
#include "InitFixture.h"
#include "RecordingDevice.h"
#include "CountingFileOps.h"
#include "WriteFailureTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

using namespace tdl;
using namespace tdl::test;

namespace {

// The enumerator as a plain integer, for Node and CalculateASPI. Its value is 24, which is the
// type the enclosure's texts show further down.
constexpr int32_t kSorvikD = corvane::CVProductType_SorvikD;

// Answers every read with a value made of the connector index and the
// register address; reports a read failure for one connector index.
class ConnectorDevice : public RecordingDevice, public IDeviceEventSource {
public:
    // The connector here is the address that CalculateASPI gives, not the connector number:
    // address 8 and parameter 1 give 8 * 3 + 1 = 25. The mask keeps the result below 128, so the
    // small biases the tests add still fit in one byte.
    static int32_t ValueFor(int16_t connector, int32_t parameter) { return (connector * 3 + parameter) & 0x7F; }

    std::vector<uint8_t> ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                  int16_t& connector) override
    {
        transfers.push_back({false, processorId, parameterId, {}, byteCount, connector});
        // A failed read still returns a byte, and the event is the only sign of the failure. Code
        // that does not subscribe, or ignores the event, would store that byte as a real value.
        if (connector == failingConnector)
            for (DeviceEventSink* sink : sinks)
                sink->ReadFailure(processorId, parameterId);
        // The count is passed by reference and has to agree with the single byte returned.
        byteCount = 1;
        return {static_cast<uint8_t>(ValueFor(connector, parameterId) + bias)};
    }
    void Subscribe(DeviceEventSink* sink) override { sinks.push_back(sink); }
    // Sinks are plain pointers that this class does not own, so a sink has to be unsubscribed
    // before it is destroyed. Every entry for the sink is removed, also when it subscribed twice.
    void Unsubscribe(DeviceEventSink* sink) override { sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end()); }

    std::vector<DeviceEventSink*> sinks;
    // An address that no read in these tests uses, so nothing fails until a test sets another one.
    int16_t failingConnector = -100;
    // Added to each reading, so values of a later write can be told from those of an earlier one.
    int bias = 0;
};

// Only the id and the type vary. The fixed texts are the ones that the tests look for again in the
// saved attributes and in the records read back.
corvane::CVNode Node(int32_t kynetId, int32_t type)
{
    corvane::CVNode node;
    node.kynetID = kynetId;
    node.deviceType = static_cast<corvane::CVProductType>(type);
    node.name = "cage";
    node.description = "demo enclosure";
    node.Version = "1.2";
    node.productQualifier = 3;
    return node;
}

} // namespace

class EnclosureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Looking up a product by board id needs the type converter, which is created through the
        // class registry, so the classes have to be registered before any lookup.
        corvane::RegisterCorvaneClasses();
        // Both board kinds listed for SorvikD enclosures.
        const std::string text = Replace(FixtureText(), "<CVProductType>CVProductType_Gristan</CVProductType>",
                                         "<CVProductType>CVProductType_SorvikD</CVProductType>");
        initPath = folder.Write("init.xml", text);
        ASSERT_TRUE(initFile.InitToRead(initPath));
        controller.Init(&initFile);
        controller.GetDeviceNames("Option_Name_All", "");
        ASSERT_TRUE(controller.InitDevice("Alpha"));
    }
    void TearDown() override
    {
        // The registry is shared by the whole process, so the entries are taken out again and do
        // not reach other tests.
        plat::ClassRegistry::Instance().Unregister(corvane::kSystemClassName);
        plat::ClassRegistry::Instance().Unregister(corvane::kUtilitiesClassName);
    }

    TempFolder folder{"enclosure"};
    std::string initPath;
    TindrelData initFile;
    TindrelController controller;
};

TEST_F(EnclosureTest, ProductsAndBoardIds)
{
    WirelynIOBoard board;
    board.SetBoardID(0xC4A0);
    // The board id can be set once; this second call leaves 0xC4A0 in place.
    board.SetBoardID(0xC4A1);
    EXPECT_EQ(board.BoardID(), 0xC4A0);
    EXPECT_EQ(board.Name(), "Wirelyn");
    EXPECT_EQ(board.ConnectorsPerSlot(), 4);
    EXPECT_EQ(board.FunctionalComponent(), "Enclosure IO Board");
    EXPECT_EQ(board.GetCommLinks(), (std::vector<std::string>{"SerialKynet", ""}));
    EXPECT_TRUE(board.IsIOBoard());
    EXPECT_EQ(board.Direction(), 0);
    // The count limits how many numbers are taken: 7 is dropped, and a closing 0 follows the two
    // that are kept.
    board.Init({5, 6, 7}, 2);
    EXPECT_EQ(board.Count(), 2);
    EXPECT_EQ(board.channels(), (std::vector<int16_t>{5, 6, 0}));
    EXPECT_EQ(Tarn_HD15().Name(), "Tarn-HD15");
    EXPECT_EQ(Tarn_HD15().ConnectorsPerSlot(), 16);

    struct Case { int32_t boardId; int32_t type; bool found; const char* name; };
    // Both the id and the enclosure type have to match: 0xC4A0 is found for SorvikD but not for
    // type 1. Id 0 and an unlisted id give false, not an error.
    const Case cases[] = {
        {0, kSorvikD, false, ""},          {0xC4A0, kSorvikD, true, "Wirelyn"},
        {0xC4A1, kSorvikD, true, "Wirelyn"}, {0xC020, kSorvikD, true, "Tarn-HD15"},
        {0xC4A0, 1, false, ""},            {0xBEEF, kSorvikD, false, ""},
    };
    for (const Case& c : cases) {
        std::shared_ptr<IProduct> product;
        EXPECT_EQ(initFile.GetProduct(product, c.boardId, static_cast<corvane::CVProductType>(c.type)), c.found)
            << std::hex << c.boardId;
        if (c.found) {
            EXPECT_EQ(product->Name(), c.name);
            // Two ids lead to the Wirelyn board, and the product carries the one that was asked
            // for, so 0xC4A1 does not come back as 0xC4A0.
            EXPECT_EQ(product->BoardID(), c.boardId);
        }
    }
    // An entry that names no board product class.
    std::shared_ptr<IProduct> product;
    // Unlike an unknown id, a listed id without a usable class is an error in the init file and is
    // raised, not answered with false.
    auto err = ErrorOf([&] { initFile.GetProduct(product, 0xC300, corvane::CVProductType_Class_Accessory); });
    EXPECT_EQ(err.Number(), 1001);
    EXPECT_EQ(err.Source(), "TindrelData::GetProduct");
    EXPECT_EQ(err.Description(), "Invalid XML file");
    // An object that has not opened a file raises 1000, so false is left to mean that the id is
    // not listed.
    TindrelData closed;
    EXPECT_EQ(ErrorOf([&] { closed.GetProduct(product, 0xC4A0, corvane::CVProductType_SorvikD); }).Number(), 1000);

    // Without the automation library the type converter cannot be created.
    plat::ScopedClassRegistration missing(corvane::kUtilitiesClassName, std::nullopt);
    EXPECT_EQ(ErrorOf([&] { initFile.GetProduct(product, 0xC4A0, corvane::CVProductType_SorvikD); }).Number(),
              plat::kErrClassNotRegistered);
}

TEST_F(EnclosureTest, ConnectorAddressesAndProductTypeTexts)
{
    // The registers differ in nothing but their name, so a different address for the same
    // connector and type comes from the name.
    auto reg = [](const char* name) {
        auto r = std::make_shared<RegisterObject>();
        r->Init(0, 0, 0, 8, name, "");
        return r;
    };
    struct Case { int16_t connector; const char* name; int32_t type; int16_t result; };
    // Type 24 gives (connector - 1) * 8 whatever the name: connector 3 gives 16. Type 1 adds an
    // offset for the colour, 0 for red, 1 for green and 2 for blue, so Blue_Skew on connector 3
    // gives 16 + 2 = 18; the Color names add 0. Type 19 gives the connector number itself.
    // Connector 0 and the lower-case name give -1 for type 1.
    const Case cases[] = {
        {0, "Red_Skew", 1, -1},    {1, "Any", 24, 0},          {3, "Any", 24, 16},
        {2, "Green_Skew", 1, 9},   {2, "Color_Gain", 1, 8},    {2, "green_skew", 1, -1},
        {2, "Red_Skew", 1, 8},     {3, "Blue_Skew", 1, 18},    {2, "Color_Peak", 1, 8},
        {5, "Any", 19, 5},         {4096, "Any", 24, 32760},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateASPI(c.connector, reg(c.name).get(), c.type), c.result) << c.name << " " << c.connector;
    // A missing register gives -1 even for type 24, where the name plays no part.
    EXPECT_EQ(CalculateASPI(1, nullptr, 24), -1);
    // 4096 * 8 is 32768, one more than int16_t can hold, so the overflow is raised as error 6.
    // Connector 4096 with 32760 is the last that fits.
    EXPECT_EQ(ErrorOf([&] { CalculateASPI(4097, reg("Any").get(), 24); }).Number(), 6);

    auto utilities = CreateUtilities();
    EXPECT_EQ(utilities->CVProductTypeToString(corvane::CVProductType_SorvikD), "CVProductType_SorvikD");
    // 25 has no name in the conversion, so a fixed text comes back and no error is raised.
    EXPECT_EQ(utilities->CVProductTypeToString(static_cast<corvane::CVProductType>(25)), "unrecognized CVProductType");
    EXPECT_EQ(utilities->StringToCVProductType("CVProductType_Gristan"), corvane::CVProductType_Gristan);
    // The names are matched with their case, and a text that matches none gives Class_All, so a
    // caller cannot tell a misspelt name from that type.
    EXPECT_EQ(utilities->StringToCVProductType("cvproducttype_gristan"), corvane::CVProductType_Class_All);
}

TEST_F(EnclosureTest, SlotPopulationsGiveConnectorNumbers)
{
    Enclosure enclosure;
    EXPECT_EQ(enclosure.EnclosureType(), corvane::CVProductType_Class_Enclosure);
    // Null means that the slots have not been defined yet; an enclosure defined with no slots has
    // an empty list instead, as the end of this test shows.
    EXPECT_EQ(enclosure.GetProducts(), nullptr);
    enclosure.SetNodeBasics(Node(0x12AB34, kSorvikD));
    // The type has to be set first, because the boards are looked up by id and type together.
    // Slots 0 and 2 hold the same kind of board and share one product, so three slots give two
    // entries.
    enclosure.DefineSlotPops({0xC4A0, 0xC020, 0xC4A1}, 3, &initFile);
    const auto* products = enclosure.GetProducts();
    ASSERT_NE(products, nullptr);
    ASSERT_EQ(products->size(), 2u);
    // The key is the number of the first slot that holds this kind of board.
    EXPECT_EQ((*products)[0].first, "0");
    EXPECT_EQ((*products)[0].second->Name(), "Wirelyn");
    EXPECT_EQ((*products)[0].second->Count(), 8);
    // A slot's numbers start at slot * connectors per slot + 1: with four per slot, slot 0 gives 1
    // to 4 and slot 2 gives 9 to 12. Count leaves out the closing 0.
    EXPECT_EQ((*products)[0].second->channels(), (std::vector<int16_t>{1, 2, 3, 4, 9, 10, 11, 12, 0}));
    EXPECT_EQ((*products)[1].first, "1");
    std::vector<int16_t> tarn;
    // The same rule with 16 connectors per slot puts slot 1 at 1 * 16 + 1 = 17, up to 32.
    for (int16_t c = 17; c <= 32; ++c)
        tarn.push_back(c);
    tarn.push_back(0);
    EXPECT_EQ((*products)[1].second->channels(), tarn);
    std::vector<int32_t> slots;
    // The returned number leaves out the closing 0, so the vector is one longer than the slot
    // count.
    EXPECT_EQ(enclosure.GetSlotPops(slots), 3);
    EXPECT_EQ(slots, (std::vector<int32_t>{0xC4A0, 0xC020, 0xC4A1, 0}));  // each slot's own board

    // A board that names no product leaves its slot at 0.
    Enclosure unknown;
    unknown.SetNodeBasics(Node(2, kSorvikD));
    unknown.DefineSlotPops({0xBEEF, 0xC4A1}, 2, &initFile);
    // The vector still holds the four entries of the call above; it is replaced, not appended to.
    EXPECT_EQ(unknown.GetSlotPops(slots), 2);
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 0xC4A1, 0}));
    EXPECT_EQ(unknown.GetProducts()->at(0).first, "1");
    // The slot that names no product still counts for the numbering: the board in slot 1 starts at
    // 5, not at 1.
    EXPECT_EQ(unknown.GetProducts()->at(0).second->channels(), (std::vector<int16_t>{5, 6, 7, 8, 0}));

    Enclosure empty;
    empty.SetNodeBasics(Node(1, kSorvikD));
    empty.DefineSlotPops({}, 0, &initFile);
    EXPECT_TRUE(empty.GetProducts()->empty());
    EXPECT_EQ(empty.GetSlotPops(slots), 0);
    EXPECT_EQ(slots, (std::vector<int32_t>{0}));
    EXPECT_EQ(empty.DeviceType(), "24");
    EXPECT_EQ(empty.ProductQualifier(), "3");
}

TEST_F(EnclosureTest, EnclosureDataIsWrittenAndReadBack)
{
    Enclosure enclosure;
    enclosure.SetNodeBasics(Node(0x12AB34, kSorvikD));
    enclosure.DefineSlotPops({0xC4A0, 0xC020, 0xC4A1}, 3, &initFile);
    TindrelData data;
    const std::string path = (folder.Path() / "enclosure.xml").string();
    ASSERT_TRUE(data.InitToWrite(initFile, path));
    ConnectorDevice device;
    // The document needs InitToWrite before this call, and the boards need their connector
    // numbers, since those decide which addresses are read.
    ASSERT_TRUE(data.WriteEnclosureData(enclosure, controller, device, nullptr));
    ASSERT_TRUE(data.WriteEnclosureData(enclosure, controller, device, nullptr));  // no duplicates
    ASSERT_TRUE(data.SaveFile());

    TindrelData back;
    ASSERT_TRUE(back.InitToRead(path));
    std::vector<corvane::CVNode> records;
    // The answer is the number of enclosures, while the vector has one more element at its end, so
    // loops have to go by the answer.
    ASSERT_EQ(back.GetAllEnclosures(records), 1);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kynetID, 0x12AB34);
    EXPECT_EQ(records[0].deviceType, corvane::CVProductType_SorvikD);
    EXPECT_EQ(records[0].name, "cage");
    EXPECT_EQ(records[0].description, "demo enclosure");
    EXPECT_EQ(records[0].Version, "1.2");
    EXPECT_EQ(records[0].productQualifier, 3);
    std::vector<int32_t> slots;
    EXPECT_EQ(back.GetSlotPops(0x12AB34, slots), 3);
    EXPECT_EQ(slots, (std::vector<int32_t>{0xC4A0, 0xC020, 0xC4A1, 0}));
    // An unknown id is raised as an error, not returned as zero slots, and the message gives the
    // id in hexadecimal.
    auto err = ErrorOf([&] { back.GetSlotPops(0xABC, slots); });
    EXPECT_EQ(err.Number(), 1002);
    EXPECT_EQ(err.Source(), "TindrelData::GetSlotPops");
    EXPECT_EQ(err.Description(), "Cannot find enclosure 0xABC in " + path);

    plat::XmlElement root = back.RootNode();
    EXPECT_EQ(root.NumChildrenHavingTag("EnclosureData"), 1);
    plat::XmlElement record = root.FirstChildWithTag("EnclosureData");
    EXPECT_EQ(record.GetAttrValue("kynetID"), "12AB34");
    EXPECT_EQ(record.NumChildrenHavingTag("Product"), 2);
    // One Source for each of the eight connectors on slots 0 and 2. Appending on the second write
    // would have given 16.
    EXPECT_EQ(record.FirstChildWithTag("Product").NumChildrenHavingTag("Source"), 8);
    EXPECT_EQ(record.FirstChildWithTag("Product").GetAttrValue("boardID"), "C4A0");
    EXPECT_EQ(record.FirstChildWithTag("SlotPopulation").NumChildrenHavingTag("Slot"), 3);
    // Each connector is stored with the registers of the product chosen in the controller, here
    // Alpha, so the choice has to be made before the write.
    EXPECT_EQ(record.FirstChildWithTag("Product").FirstChildWithTag("Source").NumChildrenHavingTag("RegisterValue"),
              controller.GetI2CRegisterCount());
    // Attributes in the order the file layout gives them.
    const std::string text = ReadText(path);
    // Parsed attributes would not show their order, so the raw text is searched for the elements
    // as written.
    for (const char* part : {"<EnclosureData name=\"cage\" kynetID=\"12AB34\" type=\"24\" description=\"demo enclosure\" "
                             "version=\"1.2\" ProductQualifier=\"3\"",
                             "<Product name=\"Wirelyn\" functionalComponent=\"Enclosure IO Board\" connectorsPerSlot=\"4\" "
                             "boardID=\"C4A0\"",
                             "<Slot number=\"1\">C020</Slot>"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    for (const auto& [key, product] : *enclosure.GetProducts()) {
        std::vector<int16_t> channels = product->channels();
        // Going by Count stops before the closing 0 in the channel list, which is no connector.
        for (int16_t i = 0; i < product->Count(); ++i) {
            const int16_t connector = channels[static_cast<size_t>(i)];
            for (int16_t r = 0; r < controller.GetI2CRegisterCount(); ++r) {
                auto reg = controller.GetI2CRegister(r);
                // The device's values are not negative, so -1 cannot pass for one if the call
                // leaves the argument untouched.
                int16_t value = -1;
                ASSERT_TRUE(back.ReadChannelRegisterValue(value, enclosure, product->Name(), connector, 0, reg->Name()));
                // The device was asked with the calculated address, not the connector number:
                // connector 9 of this type is read at (9 - 1) * 8 = 64.
                EXPECT_EQ(value, ConnectorDevice::ValueFor(CalculateASPI(connector, reg.get(), kSorvikD),
                                                           reg->Address()));
            }
        }
    }
    int16_t value = 0;
    // Each of these lookups differs in one argument from one that succeeds. Connector 5 is missing
    // because Wirelyn boards sit in slots 0 and 2, which have 1 to 4 and 9 to 12.
    EXPECT_FALSE(back.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 1, 2, "Volume"));
    EXPECT_FALSE(back.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 1, 1, "Volume"));
    EXPECT_FALSE(back.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 5, 0, "Volume"));
    EXPECT_FALSE(back.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 1, 0, "Nothing"));
}

TEST_F(EnclosureTest, AFailedReadIsNeitherStoredNorTakenFromAnotherConnector)
{
    Enclosure enclosure;
    enclosure.SetNodeBasics(Node(0x77, kSorvikD));
    enclosure.DefineSlotPops({0xC4A0}, 1, &initFile);
    TindrelData data;
    const std::string path = (folder.Path() / "failing.xml").string();
    ASSERT_TRUE(data.InitToWrite(initFile, path));
    ConnectorDevice device;
    device.failingConnector = (2 - 1) * 8;  // the address of connector 2
    // The failure makes the result false but does not stop the write: connector 3 comes after the
    // failing one and is still stored, as the lookups at the end show.
    EXPECT_FALSE(data.WriteEnclosureData(enclosure, controller, device, nullptr));
    // The reason starts with this text and names the connector by its number, 2, not by the
    // address 8 at which the read failed.
    EXPECT_EQ(data.LastErrorReason().rfind("Unable to read ", 0), 0u) << data.LastErrorReason();
    EXPECT_NE(data.LastErrorReason().find(" of connector 2 from the device"), std::string::npos);
    // What was read is in the document; saving it is the caller's choice.
    ASSERT_TRUE(data.SaveFile());

    TindrelData back;
    ASSERT_TRUE(back.InitToRead(path));
    int16_t value = 0;
    EXPECT_TRUE(back.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 1, 0, "Volume"));
    // The value is absent, so the lookup says false and does not fall back on the neighbours,
    // which both have one.
    EXPECT_FALSE(back.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 2, 0, "Volume"));
    EXPECT_TRUE(back.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 3, 0, "Volume"));
}

// What is read through the object that writes the values is the document as
// it stands after each write, also where a write adds what was missing.
TEST_F(EnclosureTest, ValuesReadFollowTheWritesOfTheSameObject)
{
    Enclosure enclosure;
    enclosure.SetNodeBasics(Node(0x77, kSorvikD));
    enclosure.DefineSlotPops({0xC4A0}, 1, &initFile);
    TindrelData data;
    ASSERT_TRUE(data.InitToWrite(initFile, (folder.Path() / "follow.xml").string()));
    int16_t value = -1;
    // A lookup before the first write finds nothing, and that miss must not be remembered, or it
    // would hide the value written below.
    EXPECT_FALSE(data.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 1, 0, "Volume"));
    ConnectorDevice device;
    auto volume = controller.GetI2CRegisterByName("Volume");
    // Connector 1 has address 0, so the expected value is Volume's own address, cut to seven bits.
    const int32_t read = ConnectorDevice::ValueFor(CalculateASPI(1, volume.get(), kSorvikD), volume->Address());
    // The first pass adds the missing elements and the second overwrites their values. A stale
    // lookup would still give the first value after the second write.
    for (int bias : {0, 5}) {
        device.bias = bias;
        ASSERT_TRUE(data.WriteEnclosureData(enclosure, controller, device, nullptr));
        // Nothing has been saved at this point; the value comes from the document in memory.
        ASSERT_TRUE(data.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 1, 0, "Volume"));
        EXPECT_EQ(value, read + bias);
    }
}

// The bytes of a saved data file are what earlier releases wrote: a new file
// with a product and two enclosures saved twice, and an older file with
// repeated, reordered and foreign elements extended in place. Only the
// creation time differs from run to run.
TEST_F(EnclosureTest, SavedFilesKeepTheirBytes)
{
    // Replaces the one part that changes with the clock. Only the first match is masked, so a
    // second time stamp in the file would still be compared and make the texts differ.
    auto savedText = [](const std::string& path) {
        const std::string text = ReadText(path);
        const std::regex stamp("lastModified=\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\"");
        EXPECT_TRUE(std::regex_search(text, stamp)) << "no creation time in " << path;
        return std::regex_replace(text, stamp, "lastModified=\"STAMP\"", std::regex_constants::format_first_only);
    };
    // The expected texts are files in the test data folder and are compared byte for byte, so a
    // change in layout, order or line ends needs new files there.
    auto fixture = [](const char* name) {
        return ReadText(std::filesystem::path(TINDREL_TESTDATA_DIR) / "model" / name);
    };

    Enclosure first;
    first.SetNodeBasics(Node(0x12AB34, kSorvikD));
    first.DefineSlotPops({0xC4A0, 0xC020, 0xC4A1}, 3, &initFile);
    Enclosure second;
    second.SetNodeBasics(Node(0x5, kSorvikD));
    second.DefineSlotPops({0xC4A1}, 1, &initFile);
    // One device serves the three blocks below. Its bias is raised before later writes, so the
    // values in a file tell which write they come from.
    ConnectorDevice device;
    {
        TindrelData data;
        const std::string path = (folder.Path() / "new.xml").string();
        ASSERT_TRUE(data.InitToWrite(initFile, path));
        ASSERT_TRUE(data.AddProduct(initFile, "Alpha"));
        // Gives each register a value of its own: 0x0A, 0x1A, 0x2A and so on.
        for (int16_t i = 0; i < controller.GetI2CRegisterCount(); ++i)
            controller.GetI2CRegister(i)->value(0x10 * i + 0xA);
        ASSERT_TRUE(data.WriteSimpleData(controller));
        ASSERT_TRUE(data.WriteEnclosureData(first, controller, device, nullptr));
        ASSERT_TRUE(data.WriteEnclosureData(second, controller, device, nullptr));
        // The repeated write of the first enclosure raises its readings by 1, while the second
        // keeps those of bias 0. The expected file thus shows that a rewrite replaces values in
        // the right enclosure.
        device.bias = 1;
        ASSERT_TRUE(data.WriteEnclosureData(first, controller, device, nullptr));
        ASSERT_TRUE(data.SaveFile());
        EXPECT_EQ(savedText(path), fixture("saved_new_data.xml"));
    }
    {
        // The older file is copied into the test's own folder, because the save writes back to the
        // path it was read from and would change the test data.
        const std::string path = folder.Write("older.xml", fixture("older_data.xml"));
        TindrelData data;
        ASSERT_TRUE(data.InitToRead(path));
        device.bias = 2;
        ASSERT_TRUE(data.WriteEnclosureData(first, controller, device, nullptr));
        ASSERT_TRUE(data.SaveFile());
        EXPECT_EQ(savedText(path), fixture("saved_older_data.xml"));
        int16_t value = 0;
        // The first of two connectors with one number holds the values.
        ASSERT_TRUE(data.ReadChannelRegisterValue(value, first, "Wirelyn", 1, 0, "Volume"));
        auto volume = controller.GetI2CRegisterByName("Volume");
        EXPECT_EQ(value, ConnectorDevice::ValueFor(CalculateASPI(1, volume.get(), kSorvikD), volume->Address()) + 2);
    }
    {
        // As a wizard saves a system: the product, every value of a new
        // enclosure (one connector failing), the simple data, one save; then
        // the values read through the same object and a second save.
        TindrelData data;
        const std::string path = (folder.Path() / "system.xml").string();
        ASSERT_TRUE(data.InitToWrite(initFile, path));
        ASSERT_TRUE(data.AddProduct(initFile, "Alpha"));
        device.bias = 3;
        // Address 8 is connector 2 of the Wirelyn boards. The Tarn connectors, 17 to 32, start at
        // address 128, so no other connector fails.
        device.failingConnector = (2 - 1) * 8;
        // The false is expected and the work goes on: the product, the other connectors and the
        // simple data still reach the file.
        EXPECT_FALSE(data.WriteEnclosureData(first, controller, device, nullptr));
        ASSERT_TRUE(data.WriteSimpleData(controller));
        ASSERT_TRUE(data.SaveFile());
        const std::string saved = savedText(path);
        EXPECT_EQ(saved, fixture("saved_system_data.xml"));
        int16_t value = 0;
        ASSERT_TRUE(data.ReadChannelRegisterValue(value, first, "Wirelyn", 1, 0, "Volume"));
        auto volume = controller.GetI2CRegisterByName("Volume");
        EXPECT_EQ(value, ConnectorDevice::ValueFor(CalculateASPI(1, volume.get(), kSorvikD), volume->Address()) + 3);
        // Saving again without a change has to give the same bytes, so neither the first save nor
        // the lookup may have altered the document.
        ASSERT_TRUE(data.SaveFile());
        EXPECT_EQ(savedText(path), saved);
    }
}

// One save of a product with its enclosure: the writers build the document in
// memory and the file on disk keeps its old bytes until the one save at the
// end, which replaces it with one rename.
TEST_F(EnclosureTest, WritersWorkInMemoryAndOneSaveReplacesTheFileOnce)
{
    Enclosure enclosure;
    enclosure.SetNodeBasics(Node(0x12AB34, kSorvikD));
    enclosure.DefineSlotPops({0xC4A0, 0xC020}, 2, &initFile);
    ConnectorDevice device;
    std::filesystem::create_directories(folder.Path() / "saves");
    const std::string path = (folder.Path() / "saves" / "settings.xml").string();
    // The temporary stream is closed at the end of this statement, so the old bytes are on disk
    // before anything else runs.
    std::ofstream(path, std::ios::binary) << "old bytes";

    // Created before the document, so file operations of the writers would be counted as well as
    // those of the save.
    plat::CountingFileOps counting;
    TindrelData data;
    ASSERT_TRUE(data.InitToWrite(initFile, path));
    ASSERT_TRUE(data.AddProduct(initFile, "Alpha"));
    ASSERT_TRUE(data.WriteEnclosureData(enclosure, controller, device, nullptr));
    ASSERT_TRUE(data.WriteSimpleData(controller));
    // Checked before SaveFile, where the count still covers just the four calls above; even
    // InitToWrite leaves the existing file alone.
    EXPECT_EQ(counting.Calls(), 0);
    EXPECT_EQ(ReadText(path), "old bytes");

    ASSERT_TRUE(data.SaveFile()) << data.LastErrorText();
    EXPECT_EQ(counting.Calls("rename"), 1);
    // Together with the total of one, this shows that the single rename is the one that puts the
    // new file in place.
    EXPECT_EQ(counting.RenamesOnto(path), 1);
    TindrelData back;
    ASSERT_TRUE(back.InitToRead(path));
    int16_t value = 0;
    EXPECT_TRUE(back.ReadChannelRegisterValue(value, enclosure, "Wirelyn", 1, 0, "Volume"));
    TindrelController reader;
    reader.Init(&initFile);
    reader.GetDeviceNames("Option_Name_All", "");
    // The same file serves both ways of reading: enclosure values by lookup, and the simple data
    // by a controller that has listed the products.
    EXPECT_TRUE(reader.InitDeviceFromFile(path));

    // A save that fails at any of its calls keeps the old file and says why.
    plat::ExpectOldFileKeptOnWriteFailures("TindrelData::SaveFile", path, [&](std::string& reason) {
        // Each attempt starts with a new object, so neither the document nor the error text of a
        // failed attempt carries over into the next. The chain stops at the first step that fails.
        TindrelData again;
        const bool saved = again.InitToWrite(initFile, path) && again.AddProduct(initFile, "Alpha") &&
                           again.WriteEnclosureData(enclosure, controller, device, nullptr) &&
                           again.WriteSimpleData(controller) && again.SaveFile();
        reason = again.LastErrorReason();
        // The full text is the bare reason with the path in front, so a caller can show either
        // one.
        EXPECT_EQ(again.LastErrorText(), "Unable to save " + path + ": " + reason);
        return saved;
    });
}
