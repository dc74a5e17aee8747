/*
 * Drives the controller from an init file to the device. A test writes the XML fixture, often with
 * one change, to a folder of its own, opens it as TindrelData and binds it with Init; InitDevice
 * then builds the registers and properties of one product, which reads, writes and lookups work
 * on. EventLog gathers events, progress and status in one list, and RecordingDevice keeps the
 * transfers, so both the order of notices and the traffic can be checked. Errors are compared by
 * number, and often by source and text.
 */
#include "model/Globals.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"
#include "InitFixture.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

using namespace tdl;
using namespace tdl::test;

namespace {

// The controller's own errors count up from this base, which is negative as a signed 32-bit
// number.
constexpr int32_t kBase = static_cast<int32_t>(0x80040000u);

// One object serves as event sink, progress bar and status display, so the order of calls across
// the three interfaces shows in a single list.
class EventLog : public ControllerEventSink, public IProgress, public IStatusDisplay {
public:
    std::vector<std::string> lines;
    void DeviceNamesChanged(const std::vector<std::string>& names) override
    {
        std::string line = "DeviceNamesChanged";
        for (const auto& n : names)
            line += " " + n;
        lines.push_back(line);
    }
    void CurrentProductChanged(int32_t& vid, int32_t& pid, std::string& name) override
    {
        lines.push_back("CurrentProductChanged " + std::to_string(vid) + " " + std::to_string(pid) + " " + name);
    }
    void DataFileOpened(const std::string& path, const std::string& name) override
    {
        lines.push_back("DataFileOpened " + path + " " + name);
    }
    void SetRange(int32_t maximum, int32_t minimum) override
    {
        lines.push_back("SetRange " + std::to_string(maximum) + " " + std::to_string(minimum));
    }
    void TickProgress(int32_t steps) override { lines.push_back("Tick " + std::to_string(steps)); }
    void Show(bool) override { lines.push_back("Show"); }
    void DisplayStatusMessage(const std::string& text) override { lines.push_back("Status " + text); }
};

class ControllerTest : public ::testing::Test {
protected:
    // An ASSERT that fails here ends Load but not the test that called it. The file must be open
    // before Init binds it, and the sinks are attached after Init, so the log starts with what the
    // test itself causes.
    void Load(const std::string& text)
    {
        path = folder.Write("init.xml", text);
        ASSERT_TRUE(initFile.InitToRead(path));
        ASSERT_TRUE(initFile.CheckVendorID(0x7A31));
        controller.Init(&initFile);
        controller.Subscribe(&log);
        controller.SetProgressBar(&log);
        controller.SetStatusDisplay(&log);
    }

    TempFolder folder{"controller"};
    std::string path;
    // Declared before the controller, which is given its address, so that it is destroyed after
    // it.
    TindrelData initFile;
    TindrelController controller;
    EventLog log;
};

} // namespace

TEST_F(ControllerTest, LoadsProductsLinksAndRegisters)
{
    Load(FixtureText());
    EXPECT_EQ(controller.GetInitFileVersion(), "2.5.0");
    EXPECT_EQ(controller.vid(), 0x7A31);
    const std::vector<std::string> all{"Alpha", "Beta", "Gamma"};
    EXPECT_EQ(controller.GetDeviceNames("Option_Name_All", ""), all);
    // The first call filled the cache, and from then on the option is not looked at.
    EXPECT_EQ(controller.GetDeviceNames("Other", ""), all);  // answered from the cache
    EXPECT_EQ(controller.GetCommLinkNames("Alpha", ""), (std::vector<std::string>{"SerialKynet", "Demo"}));
    // Beta is a known product without links and Nobody is no product at all; both get the same
    // error.
    for (const char* product : {"Beta", "Nobody"}) {
        auto err = ErrorOf([&] { controller.GetCommLinkNames(product, ""); });
        EXPECT_EQ(err.Number(), kBase + 9);
        EXPECT_EQ(err.Source(), "TindrelController::GetCommLinkNames");
        EXPECT_EQ(err.Description(), std::string("Unable to find comm links for ") + product);
    }
    EXPECT_EQ(controller.GetComponentName("Gamma"), "Comp Two");
    std::vector<std::string> names;
    EXPECT_EQ(controller.GetComponentProductNames("Comp One", names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"}));

    ASSERT_TRUE(controller.InitDevice("Alpha"));
    // GetDeviceNames ran twice, but only the call that filled the cache raised an event. The ids
    // are in decimal: 31281 is 0x7A31 and 6699 is 0x1A2B.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"DeviceNamesChanged Alpha Beta Gamma",
                                                   "CurrentProductChanged 31281 6699 Alpha"}));
    EXPECT_EQ(controller.pid(), 0x1A2B);
    EXPECT_EQ(controller.BoardID(), 0xC4A0);
    EXPECT_EQ(controller.deviceName(), "Alpha");

    struct Reg { const char* name; int32_t base, address, value; int16_t reference; };
    // The reference counts from 0 within each register list: 0 to 3 for base 0x0A00, then 0 again
    // for Volume at 0x0B10.
    const Reg regs[] = {
        {"PLL Div MSB", 0x0A00, 0x01, 0x12, 0}, {"PLL Div LSB", 0x0A00, 0x02, 0x00, 1},
        {"Dep One", 0x0A00, 0x1F, 0xA5, 2},     {"Dep Two", 0x0A00, 0x20, 0x00, 3},
        {"Volume", 0x0B10, 0x00, 0xFF, 0},
    };
    ASSERT_EQ(controller.GetI2CRegisterCount(), 5);
    for (int16_t i = 0; i < 5; ++i) {
        auto r = controller.GetI2CRegister(i);
        EXPECT_EQ(r->Name(), regs[i].name);
        EXPECT_EQ(r->BaseAddress(), regs[i].base);
        EXPECT_EQ(r->Address(), regs[i].address);
        EXPECT_EQ(r->value(), regs[i].value) << r->Name();
        EXPECT_EQ(r->Reference(), regs[i].reference);
        EXPECT_EQ(r->MaxBits(), 8);
        // Defaults taken from the init file do not make a register dirty.
        EXPECT_FALSE(r->IsDirty());
    }
    auto msb = controller.GetI2CRegister(0);
    EXPECT_EQ(msb->Description(), "Divider high byte");
    for (int16_t b = 0; b < 8; ++b)
        EXPECT_EQ(msb->GetBitFlags(b), b < 4 ? RegisterObject::kReadWrite : RegisterObject::kReadOnly);
    EXPECT_EQ(msb->GetBitDescription(2), "low nibble");
    EXPECT_EQ(msb->GetBitDescription(5), "");
    auto lsb = controller.GetI2CRegister(1);
    EXPECT_EQ(lsb->GetBitFlags(0), 0);  // "readonly" is not an access word
    EXPECT_EQ(lsb->GetBitFlags(6), RegisterObject::kWriteOnly);
    EXPECT_EQ(lsb->GetBitFlags(7), RegisterObject::kReserved);
    EXPECT_EQ(lsb->GetBitDescription(7), "spare");

    EXPECT_EQ(controller.GetI2CRegisterIndex("PLL Div MSB"), 0);
    // The index lookup is exact about case and answers -1, while the lookup by name below ignores
    // case and raises for an unknown name.
    EXPECT_EQ(controller.GetI2CRegisterIndex("pll div msb"), -1);
    EXPECT_EQ(controller.GetI2CRegisterByName("pll div MSB"), msb);
    // Both ends of the range are tried: 5 is the first index past the five registers, and 2 the
    // first past the two properties.
    for (auto call : std::vector<std::function<void()>>{[&] { controller.GetI2CRegisterByName("Nope"); },
                                                        [&] { controller.GetI2CRegister(-1); },
                                                        [&] { controller.GetI2CRegister(5); },
                                                        [&] { controller.GetProperty(2); }})
        EXPECT_EQ(ErrorOf(call).Number(), 5);

    ASSERT_EQ(controller.GetPropertyCount(), 2);
    auto gain = controller.GetProperty(0);
    EXPECT_EQ(gain->Name(), "Gain");
    EXPECT_EQ(gain->WidgetType(), "Range");
    EXPECT_EQ(gain->helpTip(), "gain.rtf");
    EXPECT_EQ(gain->ImageFilepath(), "Images/gain.jpg");
    EXPECT_EQ(gain->Description(), "Overall gain");
    ASSERT_EQ(gain->BitsetCount(), 2);
    // The fixture spells this register in lower case; it still resolves to the very object in the
    // register table, so a change through either is seen by both.
    EXPECT_EQ(gain->GetBitset(1)->Parent(), msb);
    EXPECT_EQ(gain->GetBitset(1)->Count(), 4);
    EXPECT_EQ(controller.GetPropertyByName("Mute")->WidgetType(), "Boolean");
    // Searches the bit sets of the properties, so the caller need not know which property holds
    // it.
    EXPECT_EQ(controller.GetPropertyBitsetByName("Mute bit")->ParentRegister(), "Volume");
    // Property names are exact about case, unlike register names: gain does not find Gain. The
    // source names TindlProperty although the controller was called.
    auto err = ErrorOf([&] { controller.GetPropertyByName("gain"); });
    EXPECT_EQ(err.Number(), 502);
    EXPECT_EQ(err.Source(), "TindlProperty::GetPropertyByName");
    EXPECT_EQ(err.Description(), "Invalid property name of gain");
    err = ErrorOf([&] { controller.GetPropertyBitsetByName("Nope"); });
    EXPECT_EQ(err.Number(), 502);
    EXPECT_EQ(err.Source(), "TindlProperty::GetPropertyBitsetByName");
    EXPECT_EQ(err.Description(), "Invalid bitset name of Nope");
    EXPECT_EQ(controller.GetGroupCount(), 0);
    // With no groups the answer is a null pointer, not an error as for registers and properties,
    // so a caller has to test it.
    EXPECT_EQ(controller.GetGroup(0, 0), nullptr);
    EXPECT_EQ(controller.GetPropertyValue(0), 0);

    // A second load replaces the product: Gamma's register now stands at index 0 and Alpha's
    // properties are gone.
    ASSERT_TRUE(controller.InitDevice("Gamma"));
    auto width = controller.GetI2CRegister(0);
    EXPECT_EQ(width->MaxBits(), 16);
    EXPECT_EQ(width->value(), 0x34);  // a default sets the low byte only
    // Bit 9 lies in the high byte, so access marks reach across the full 16 bits.
    EXPECT_EQ(width->GetBitFlags(9), RegisterObject::kReadWrite);
    EXPECT_EQ(controller.GetPropertyCount(), 0);
    EXPECT_EQ(controller.BoardID(), 0xC300);
}

TEST_F(ControllerTest, RefusesMalformedInitFilesAndKeepsTheCurrentProduct)
{
    const std::string text = FixtureText();
    struct Case { const char* what; std::string content; const char* product; };
    // Each case but the unknown product changes one place of a fixture that loads. 4:8 marks a
    // ninth bit on an 8-bit register, 1A5 is 421 and so above the 255 of one byte, and 0:9 names
    // ten bits. Replace throws when its text is not found, so a changed fixture cannot quietly
    // turn a case into a test of the untouched file.
    const Case cases[] = {
        {"interface other than I2C", Replace(text, "<ConfigInterface>i2c</ConfigInterface>", "<ConfigInterface>SPI</ConfigInterface>"), "Alpha"},
        {"ninth bit mark", Replace(text, "<Bits access=\"ReadOnly\">4:7</Bits>", "<Bits access=\"ReadOnly\">4:8</Bits>"), "Alpha"},
        {"mark beyond the register", Replace(text, "<Bits access=\"readonly\">0</Bits>", "<Bits>9</Bits>"), "Alpha"},
        {"register name differing in case", Replace(text, "<RegisterName>Volume</RegisterName>", "<RegisterName>pll div lsb</RegisterName>"), "Alpha"},
        {"group name differing in case", Replace(text, "description=\"Audio\"", "description=\"VIDEO\""), "Alpha"},
        {"unknown dependency", Replace(text, "<Dependency>Dep Two</Dependency>", "<Dependency>Dep Three</Dependency>"), "Alpha"},
        {"dependency in another list", Replace(text, "<Dependency>Dep Two</Dependency>", "<Dependency>Volume</Dependency>"), "Alpha"},
        {"dependency cycle", Replace(text, "<RegisterName>Dep Two</RegisterName>", "<RegisterName>Dep Two</RegisterName><Dependency>PLL Div MSB</Dependency>"), "Alpha"},
        {"register depending on itself", Replace(text, "<Dependency>Dep Two</Dependency>", "<Dependency>Dep One</Dependency>"), "Alpha"},
        // A Dependency anywhere below the list counts; where its parent
        // names no register, the load fails.
        {"dependency below a register's child", Replace(text, "<Description>Divider high byte</Description>", "<Description>Divider high byte<Dependency>Dep Two</Dependency></Description>"), "Alpha"},
        {"dependency before the registers", Replace(text, "description=\"Video\">", "description=\"Video\"><Dependency>Dep Two</Dependency>"), "Alpha"},
        {"dependency after the registers", Replace(text, "</RegisterList>\n        <RegisterList baseAddress=\"0B10\"", "<Note><Dependency>Dep Two</Dependency></Note></RegisterList>\n        <RegisterList baseAddress=\"0B10\""), "Alpha"},
        {"unknown bit-set register", Replace(text, "<RegisterName>pll div msb</RegisterName>", "<RegisterName>Nothing</RegisterName>"), "Alpha"},
        {"foreign element among registers", Replace(text, "</Register>\n          <Register>\n            <Address>1F", "</Register>\n<Note/>\n          <Register>\n            <Address>1F"), "Alpha"},
        {"foreign element among properties", Replace(text, "</Property>\n          <Property name=\"Mute\">", "</Property>\n<Other/>\n          <Property name=\"Mute\">"), "Alpha"},
        {"register of 32 bits", Replace(text, "<RegisterWordSize>1</RegisterWordSize>", "<RegisterWordSize>4</RegisterWordSize>"), "Alpha"},
        {"word size 0", Replace(text, "<RegisterWordSize>1</RegisterWordSize>", "<RegisterWordSize>0</RegisterWordSize>"), "Alpha"},
        {"bad hexadecimal", Replace(text, "<Address>1F</Address>", "<Address>1G</Address>"), "Alpha"},
        {"default above one byte", Replace(text, "<Default>A5</Default>", "<Default>1A5</Default>"), "Alpha"},
        {"missing PID", Replace(text, "<PID>1A2B</PID>", ""), "Alpha"},
        {"missing register name", Replace(text, "<RegisterName>Dep Two</RegisterName>", ""), "Alpha"},
        {"bad widget type", Replace(text, "<UI>Range</UI>", "<UI>range</UI>"), "Alpha"},
        {"bad bit string", Replace(text, "description=\"low nibble\">0:3<", "description=\"low nibble\">0-3<"), "Alpha"},
        {"bit index wider than a word", Replace(text, "<BitIndex>0:3</BitIndex>", "<BitIndex>0:9</BitIndex>"), "Alpha"},
        {"property without bit sets", Replace(text, "<BitsDescriptor>\n              <Name>Mute bit</Name>\n              <RegisterName>Volume</RegisterName>\n              <ParentBit>7</ParentBit>\n              <BitIndex>0</BitIndex>\n            </BitsDescriptor>", ""), "Alpha"},
        {"unknown product", text, "Nobody"},
        {"product named like a register", Replace(text, "<RegisterName>Volume</RegisterName>", "<RegisterName>Volume</RegisterName><Description>Gamma</Description>"), "Gamma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TindrelData data;
        const std::string file = folder.Write("bad.xml", c.content);
        // These files still open without complaint; the fault comes to light when the product is
        // loaded.
        ASSERT_TRUE(data.InitToRead(file));
        TindrelController bad;
        bad.Init(&data);
        bad.Subscribe(&log);
        // A good product is loaded first, so there is something to keep. It has to differ from the
        // one under test, hence Beta where Gamma is the product that must fail.
        if (std::string(c.product) != "Gamma")
            ASSERT_TRUE(bad.InitDevice("Gamma"));
        else
            ASSERT_TRUE(bad.InitDevice("Beta"));
        // Drops the events of the good load; an empty list afterwards proves that the failed load
        // announced nothing.
        log.lines.clear();
        auto err = ErrorOf([&] { bad.InitDevice(c.product); });
        // Whatever the cause, the caller gets this one error with the path of the file, so
        // SCOPED_TRACE is what tells the cases apart.
        EXPECT_EQ(err.Number(), kBase + 9);
        EXPECT_EQ(err.Source(), "TindrelController::InitDevice");
        EXPECT_EQ(err.Description(), "Invalid syntax in initialization file " + file);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_NE(bad.deviceName(), c.product);  // the previous product stays
        // The old registers must still be there, so a load that fails halfway may not have cleared
        // or partly replaced them.
        EXPECT_GE(bad.GetI2CRegisterCount(), 1);
        EXPECT_FALSE(bad.GetI2CRegister(0)->Name().empty());
    }
}

TEST_F(ControllerTest, InitAndDeviceNameGates)
{
    auto err = ErrorOf([&] { controller.Init(nullptr); });
    EXPECT_EQ(err.Number(), kBase + 6);
    EXPECT_EQ(err.Source(), "TindrelController::Init");
    EXPECT_EQ(err.Description(), "Invalid init TindrelData");

    // A file with a version and a vendor id is enough for opening and Init; the lack of components
    // is reported when the names are asked for.
    Load("<SignalTindrel version=\"2.5.0\"><VID>7A31</VID></SignalTindrel>");
    err = ErrorOf([&] { controller.GetDeviceNames("Option_Name_All", ""); });
    EXPECT_EQ(err.Number(), kBase + 6);
    EXPECT_EQ(err.Source(), "TindrelController::GetDeviceNames");
    EXPECT_EQ(err.Description(), "No Functional Components found in the init file");

    TindrelData other;
    ASSERT_TRUE(other.InitToRead(folder.Write("other.xml", FixtureText())));
    TindrelController fresh;
    fresh.Init(&other);
    // The option is checked here because this controller has no names cached yet.
    err = ErrorOf([&] { fresh.GetDeviceNames("Accessory", ""); });
    EXPECT_EQ(err.Number(), kBase + 8);
    EXPECT_EQ(err.Description(), "No boards with the option Accessory were found in the init file");
    // The failed query was not cached, so a known option still works on the same controller.
    EXPECT_EQ(fresh.GetDeviceNames("Product", ""), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST_F(ControllerTest, ReadsAndWritesWithProgressAndStatus)
{
    Load(FixtureText());
    controller.GetDeviceNames("Option_Name_All", "");
    ASSERT_TRUE(controller.InitDevice("Alpha"));
    log.lines.clear();
    RecordingDevice device;

    controller.WriteI2CRegister(device, "");
    // An empty name means the whole table: the range is set to the five registers, then each gives
    // a status line and a tick.
    std::vector<std::string> expected{"SetRange 5 0"};
    for (const char* n : {"PLL Div MSB", "PLL Div LSB", "Dep One", "Dep Two", "Volume"}) {
        expected.push_back(std::string("Status Writing register value for ") + n);
        expected.push_back("Tick 1");
    }
    EXPECT_EQ(log.lines, expected);
    // The registers with dependents write them right after themselves.
    ASSERT_EQ(device.transfers.size(), 8u);  // MSB, Dep One, Dep Two, LSB, Dep One, Dep Two, Dep Two, Volume
    EXPECT_EQ(device.transfers[1].parameter, 0x1F);
    EXPECT_EQ(device.transfers[2].parameter, 0x20);

    log.lines.clear();
    device.transfers.clear();
    controller.WriteI2CRegister(device, "PLL Div MSB");
    // A write of one register gives a status line but no range and no tick.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Status Writing register value for PLL Div MSB"}));
    ASSERT_EQ(device.transfers.size(), 3u);
    // Written by name, the register and its dependents go out on connector -1.
    for (const Transfer& t : device.transfers)
        EXPECT_EQ(t.connector, -1);
    EXPECT_EQ(device.transfers[0].data, (std::vector<uint8_t>{0x12}));

    log.lines.clear();
    device.transfers.clear();
    // Here the name must match in case. A miss raises nothing: the status line appears, but no
    // transfer follows.
    controller.WriteI2CRegister(device, "pll div msb");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Status Writing register value for pll div msb"}));
    EXPECT_TRUE(device.transfers.empty());

    log.lines.clear();
    device.answers[{0x0B10, 0}] = {0x42};
    controller.ReadI2CRegister(device, "Volume");
    // A read of one register is the reverse of the write: a tick and no status line.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Tick 1"}));
    EXPECT_EQ(controller.GetI2CRegisterByName("volume")->value(), 0x42);

    log.lines.clear();
    controller.ReadI2CRegister(device, "");
    EXPECT_EQ(log.lines.front(), "SetRange 5 0");
    EXPECT_EQ(log.lines[1], "Status Reading register value for PLL Div MSB");
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Tick 1"), 5);

    log.lines.clear();
    controller.ReadPropertyByName(device, "Gain");
    controller.WritePropertyByName(device, "Mute");
    // For a single property the read gives a status line and a tick, the write a status line
    // alone.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Status Reading property value for Gain", "Tick 1",
                                                   "Status Writing property value for Mute"}));
    log.lines.clear();
    controller.ReadPropertyByName(device, "");
    controller.WritePropertyByName(device, "");
    // With an empty name the two properties are counted and ticked, and the status text says
    // register where the single calls say property.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "SetRange 2 0", "Status Reading register value for Gain", "Tick 1",
                             "Status Reading register value for Mute", "Tick 1", "SetRange 2 0",
                             "Status Writing register value for Gain", "Tick 1",
                             "Status Writing register value for Mute", "Tick 1"}));
    // An unknown property raises, whereas an unknown register name was passed over above.
    EXPECT_EQ(ErrorOf([&] { controller.WritePropertyByName(device, "Nope"); }).Number(), 502);

    // No sink given keeps the current one.
    controller.SetProgressBar(nullptr);
    log.lines.clear();
    controller.ReadI2CRegister(device, "Volume");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Tick 1"}));
}

TEST_F(ControllerTest, ConnectDeviceMatchesTheReportedName)
{
    Load(FixtureText());
    controller.GetDeviceNames("Option_Name_All", "");
    // Clears the event raised by listing the names, so that the log holds the connection alone.
    log.lines.clear();
    RecordingDevice device;
    // The product is found inside the longer name that the device reports, whatever the case:
    // GAMMA matches Gamma.
    device.name = "ACME GAMMA board rev 2";
    ASSERT_TRUE(controller.ConnectDevice("path(0x1)", device));
    EXPECT_EQ(device.connectedPath, "path(0x1)");
    // One successful connection announces the product twice, and listeners have to cope with the
    // repeat.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CurrentProductChanged 31281 3 Gamma",
                                                   "CurrentProductChanged 31281 3 Gamma"}));
    EXPECT_EQ(controller.deviceName(), "Gamma");

    std::vector<std::string> messages;
    // The hook refers to a local list, so it is removed again before the test ends.
    SetMessageHook([&](const std::string& m) { messages.push_back(m); });
    device.name = "Stranger";
    EXPECT_FALSE(controller.ConnectDevice("p", device));
    SetMessageHook(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Successful connection to Stranger but unable to find product in initialization file " +
                               path + ".  Disconnecting from Stranger.");
    // The link had been opened by then, and the controller closes it itself when no product fits.
    EXPECT_EQ(device.disconnects, 1);

    // Now the device refuses the path, so the attempt ends before a product is chosen and no event
    // is raised.
    device.connectAnswer = false;
    log.lines.clear();
    EXPECT_FALSE(controller.ConnectDevice("p", device));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ControllerTest, DeletesOnlyTheInitCopyItMadeItself)
{
    const std::string given = folder.Write("given.xml", FixtureText());
    std::string copy;
    {
        // The block ends the life of the controller, and with it the copy: its removal is tied to
        // destruction, so the checks on the copy's content have to stay inside.
        TindrelData data;
        ASSERT_TRUE(data.InitToRead(given));
        TindrelController owner;
        owner.Init(&data);
        // The process id in the suffix keeps copies made by parallel runs apart.
        copy = owner.CopyInitFile(given, "_test" + std::to_string(::getpid()));
        ASSERT_FALSE(copy.empty());
        EXPECT_TRUE(std::filesystem::exists(copy));
        EXPECT_EQ(ReadText(copy), ReadText(given));
    }
    EXPECT_FALSE(std::filesystem::exists(copy));
    // The file that was handed in belongs to the caller and must outlive the controller.
    EXPECT_TRUE(std::filesystem::exists(given));
}
