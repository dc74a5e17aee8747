// The init file that ships with the program loads every product, and every
// product's registers survive a round trip through the demo device.
#include "CorvaneRegistration.h"
#include "devices/DemoDevice.h"
#include "model/FunctionalComponent.h"
#include "model/Globals.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tdl;

namespace {

// The build has to define TINDREL_BIN_DIR as a string for this to compile.
const std::string kShipped = std::string(TINDREL_BIN_DIR) + "/Tindrel.xml";

// Records what the controller reports, so a test can compare the announced range and the steps
// with the register count.
struct Progress : IProgress {
    // One (maximum, minimum) pair per SetRange call, in the order of the parameters. A second
    // announcement would add a pair and so be noticed.
    std::vector<std::pair<int32_t, int32_t>> ranges;
    int ticks = 0;
    void SetRange(int32_t maximum, int32_t minimum) override { ranges.emplace_back(maximum, minimum); }
    void TickProgress(int32_t steps) override { ticks += steps; }
    void Show(bool) override {}
};

} // namespace

// Walks from the product list to each product's registers, properties and links, then to the names
// and board IDs that other code looks up. A product must be made current with InitDevice before
// its registers or properties are asked for.
TEST(ShippedInitFileTest, LoadsEveryProduct)
{
    TindrelData initFile;
    ASSERT_TRUE(initFile.InitToRead(kShipped));
    EXPECT_TRUE(initFile.CheckVendorID(0x7A31));
    EXPECT_TRUE(VersionAtLeast(initFile.Version(), "2.5.0"));
    TindrelController controller;
    controller.Init(&initFile);
    // The comparison covers order as well as content, so adding, removing or moving a product in
    // the init file means changing this list too.
    const std::vector<std::string> expected{"Wirelyn", "Tarn-HD15", "Pelder", "Lorvet_Channel1",
                                            "Lorvet_Channel2", "Lorvet_Channel3", "Tarnex-HD15"};
    EXPECT_EQ(controller.GetDeviceNames("Option_Name_All", ""), expected);

    // A set drops duplicates, so its size equals the number of products only if no two of them
    // report the same board ID.
    std::set<int32_t> boardIds;
    for (const std::string& product : expected) {
        SCOPED_TRACE(product);
        // Stops the test on failure, since the checks below would otherwise look at a product that
        // was not set up.
        ASSERT_TRUE(controller.InitDevice(product));
        EXPECT_GT(controller.GetI2CRegisterCount(), 0);
        EXPECT_GT(controller.GetPropertyCount(), 0);
        EXPECT_FALSE(controller.GetCommLinkNames(product, "").empty());
        boardIds.insert(controller.BoardID());
        for (int16_t i = 0; i < controller.GetPropertyCount(); ++i)
            EXPECT_FALSE(controller.GetProperty(i)->ImageFilepath().empty());
    }
    EXPECT_EQ(boardIds.size(), expected.size());

    // What the wizards look up by name.
    controller.InitDevice("Pelder");
    // These are exact names, including blanks and underscores. Renaming a register in the init
    // file makes its index -1 here.
    for (const char* reg : {"Red Offset", "Green Offset", "Blue Offset", "Red Gain", "Green Gain", "Blue Gain",
                            "DE_DLY", "DE_TOP", "DE_CNT MSB", "DE_CNT LSB", "DE_LIN MSB", "DE_LIN LSB",
                            "PLL Div MSB", "PLL Div LSB", "Phase Adjust", "VCO/CPMP", "CTL_1_MODE",
                            "Hsync output pulsewidth"})
        EXPECT_NE(controller.GetI2CRegisterIndex(reg), -1) << reg;
    for (const char* element : {"Brightness", "Contrast", "Red Gain", "Green Gain", "Blue Gain",
                                "Horizontal Position", "Vertical Position", "Height", "Width", "Fine Tune",
                                "Phase Timing"})
        EXPECT_EQ(controller.GetPropertyByName(element)->Name(), element);
    controller.InitDevice("Wirelyn");
    for (const char* reg : {"Red_Skew", "Green_Skew", "Blue_Skew", "Color_Peak", "Color_Gain", "HS_Out_Width"})
        EXPECT_NE(controller.GetI2CRegisterIndex(reg), -1) << reg;
    // A property and the register behind it can have different names, so the link is checked
    // through the property's first bitset.
    EXPECT_EQ(controller.GetPropertyByName("Horizontal Pulse Width")->GetBitset(0)->ParentRegister(),
              "HS_Out_Width");

    // The board IDs the self-tests look up, each under its product.
    plat::XmlElement root = initFile.RootNode();
    // The IDs are text here because they are compared with the content of XML elements, not with
    // numbers.
    struct Board { const char* id; const char* product; const char* type; const char* className; };
    const Board boards[] = {
        {"C4A0", "Wirelyn", "CVProductType_Gristan", "WirelynIOBoard"},
        {"C4A4", "Wirelyn", "CVProductType_Gristan", "WirelynIOBoard"},
        {"C4B2", "Wirelyn", "CVProductType_Gristan", "WirelynIOBoard"},
        {"C020", "Tarn-HD15", "CVProductType_SorvikD", "Tarn_HD15IOBoard"},
        {"C0A0", "Tarn-HD15", "CVProductType_SorvikD", "Tarn_HD15IOBoard"},
    };
    for (const Board& b : boards) {
        plat::XmlElement id = root.SearchForTagAndContent(root, "BoardID", b.id);
        // The parent is taken from the element found, so a failed search has to end the test
        // first.
        ASSERT_FALSE(id.IsNone()) << b.id;
        // The product's details are siblings of its BoardID element, so one step up reaches the
        // description that holds them all. An ID listed under another product would give that
        // product's name and fail.
        plat::XmlElement description = id.GetParent();
        EXPECT_EQ(description.FirstChildWithTag("Name").Content(), b.product);
        EXPECT_EQ(description.FirstChildWithTag("CVProductType").Content(), b.type);
        EXPECT_EQ(description.FirstChildWithTag("IProductClassName").Content(), b.className);
    }
}

// Looks products up by numeric board ID and product type, and expects each to report the ID asked
// for. Several IDs lead to the same product name, so BoardID must follow the request and not a
// fixed value per product.
TEST(ShippedInitFileTest, BoardIdsOfTheSelfTestsGiveTheirProducts)
{
    // The class registry is shared by the whole process. The classes are registered before the
    // first lookup, and the two Unregister calls at the end take the names out again for the tests
    // that follow.
    corvane::RegisterCorvaneClasses();
    TindrelData initFile;
    ASSERT_TRUE(initFile.InitToRead(kShipped));
    struct Board { int32_t id; corvane::CVProductType type; const char* name; };
    const Board boards[] = {
        {0xC4A0, corvane::CVProductType_Gristan, "Wirelyn"}, {0xC4A1, corvane::CVProductType_Gristan, "Wirelyn"},
        {0xC4A2, corvane::CVProductType_Gristan, "Wirelyn"}, {0xC4A3, corvane::CVProductType_Gristan, "Wirelyn"},
        {0xC4A4, corvane::CVProductType_Gristan, "Wirelyn"}, {0xC4B0, corvane::CVProductType_Gristan, "Wirelyn"},
        {0xC4B1, corvane::CVProductType_Gristan, "Wirelyn"}, {0xC4B2, corvane::CVProductType_Gristan, "Wirelyn"},
        {0xC020, corvane::CVProductType_SorvikD, "Tarn-HD15"}, {0xC0A0, corvane::CVProductType_SorvikD, "Tarn-HD15"},
    };
    for (const Board& b : boards) {
        // Declared inside the loop so that each lookup starts with a null pointer and cannot pass
        // with the product of the previous board.
        std::shared_ptr<IProduct> product;
        ASSERT_TRUE(initFile.GetProduct(product, b.id, b.type)) << std::hex << b.id;
        EXPECT_EQ(product->Name(), b.name);
        EXPECT_EQ(product->BoardID(), b.id);
    }
    plat::ClassRegistry::Instance().Unregister(corvane::kSystemClassName);
    plat::ClassRegistry::Instance().Unregister(corvane::kUtilitiesClassName);
}

// Gives each register a known value, writes them all, sets the values to 0, reads them back and
// compares. This runs for each product in the init file.
TEST(ShippedInitFileTest, RegistersRoundTripThroughTheDemoDevice)
{
    TindrelData initFile;
    ASSERT_TRUE(initFile.InitToRead(kShipped));
    TindrelController controller;
    controller.Init(&initFile);
    Progress progress;
    // The controller is given the address of this object, so the same object has to stay in place
    // for both the write and the read.
    controller.SetProgressBar(&progress);
    for (const std::string& product : controller.GetDeviceNames("Option_Name_All", "")) {
        SCOPED_TRACE(product);
        controller.InitDevice(product);
        // A new device for each product keeps values written for the previous one from satisfying
        // the comparison.
        DemoDevice device;
        const int16_t count = controller.GetI2CRegisterCount();
        // The pattern stays within a byte and does not repeat within 256 registers, so swapped
        // registers are noticed. Index 0 gets 3, index 36 gets 255, and index 37 gives 262, which
        // the mask cuts to 6.
        for (int16_t i = 0; i < count; ++i)
            controller.GetI2CRegister(i)->value((i * 7 + 3) & 0xFF);
        // Assigns over the existing object, which clears the counts while the address held by the
        // controller stays valid.
        progress = Progress();
        controller.WriteI2CRegister(device, "");
        EXPECT_EQ(progress.ranges, (std::vector<std::pair<int32_t, int32_t>>{{count, 0}}));
        EXPECT_EQ(progress.ticks, count);
        // Without this step the comparison below would pass even if the read did nothing.
        for (int16_t i = 0; i < count; ++i)
            controller.GetI2CRegister(i)->value(0);
        controller.ReadI2CRegister(device, "");
        // The counts are not cleared between write and read, so the read adds its own tick per
        // register to those of the write.
        EXPECT_EQ(progress.ticks, 2 * count);
        for (int16_t i = 0; i < count; ++i) {
            EXPECT_EQ(controller.GetI2CRegister(i)->value(), (i * 7 + 3) & 0xFF);
            EXPECT_FALSE(controller.GetI2CRegister(i)->IsDirty());
        }
    }
}
