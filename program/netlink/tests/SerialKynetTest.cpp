// The serial network link against a System object that records every call
// (registered in the class factory as the real one is), with a clock that
// does not wait and a scripted UI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "FakeSystem.h"
#include "com/ScopedClassRegistration.h"
#include "error/ProgramError.h"
#include "netlink/SerialKynet.h"
#include "ui/BusyCursor.h"
#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"

namespace tdl {
namespace {

using test::FakeSystem;

// A clock that moves only when told to, so waits of several seconds cost the test no time. A test
// may also push the current time forward directly to imitate a slow request.
class FakeClock : public SerialKynet::Clock {
public:
    std::chrono::steady_clock::time_point Now() override { return now; }
    void Sleep(std::chrono::milliseconds d) override {
        now += d;
        // Kept apart from the current time, so a test can tell the pauses the link asked for from
        // time that passed during requests.
        slept += d;
    }
    std::chrono::steady_clock::time_point now{};
    std::chrono::milliseconds slept{0};
};

// Keeps the names of the link's events in the order they arrive and drops their arguments. Tests
// compare the whole list, so an extra or repeated event fails them too.
struct Recorder : SerialLinkEventSink {
    std::vector<std::string> events;
    void WriteSuccess(int32_t, int32_t) override { events.push_back("WriteSuccess"); }
    void WriteFailure(int32_t, int32_t) override { events.push_back("WriteFailure"); }
    void ReadSuccess(int32_t, int32_t) override { events.push_back("ReadSuccess"); }
    void ReadFailure(int32_t, int32_t) override { events.push_back("ReadFailure"); }
    void Disconnected() override { events.push_back("Disconnected"); }
    void Connected() override { events.push_back("Connected"); }
};

// Declared here because a test further up than its definition already uses it.
std::vector<std::array<std::string, 4>> TranscriptOf(const std::string& path, const std::string& kind);

// Each test gets a fresh fake system, registered under the class name the link asks for, and an
// empty script. The factory hands out the same fake every time, so its call list runs on across
// all links a test creates.
class SerialKynetTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_ = std::make_shared<FakeSystem>();
        // The nodes that reply. A test makes a node silent by taking it out of this set.
        system_->answering = {0x10, 0x20};
        // Must be in place before a link is created, because creation fails with error 304 when
        // the class is not registered.
        registration_ = std::make_unique<plat::ScopedClassRegistration>(
            "Corvane.System", plat::ClassRegistration::InProcess([this] { return system_; }));
        Script({});
    }
    void TearDown() override {
        plat::SetUiService(nullptr);
        std::filesystem::remove(TranscriptPath());
    }

    // May be called again within a test: the new service then replaces the old one and ui_ points
    // to it. Anything that holds a reference to the service must therefore be built after this
    // call.
    void Script(std::vector<std::string> lines) {
        transcript_ = std::make_shared<plat::UiTranscript>(TranscriptPath());
        ui_ = std::make_shared<plat::ScriptedUiService>(std::move(lines), transcript_);
        ui_->SetExitHandler([this](int code) { exitCode_ = code; });
        plat::SetUiService(ui_);
    }

    static std::string TranscriptPath() {
        return (std::filesystem::temp_directory_path() /
                ("serialkynet_" + std::to_string(::getpid()) + ".tsv")).string();
    }
    // The last line of the transcript.
    static std::string LastTranscriptLine() {
        std::ifstream in(TranscriptPath());
        std::string line, last;
        while (std::getline(in, line)) last = line;
        // An empty or absent file gives an empty string.
        return last;
    }

    // Creating the link already opens its serial zone, so that call is in the system's list when
    // this returns. The recorder is subscribed afterwards and hears nothing of the creation.
    std::shared_ptr<SerialKynet> NewLink() {
        SerialKynet::Hooks hooks;
        hooks.clock = clock_;
        auto link = SerialKynet::Create(hooks);
        link->Subscribe(&events_);
        link->SubscribeSerial(&events_);
        return link;
    }
    // Gives a link that has already reached its node, with the calls and events of getting there
    // wiped, so a test counts only what it does itself.
    std::shared_ptr<SerialKynet> Connected(int32_t id = 0x10) {
        auto link = NewLink();
        int32_t vendor = SerialKynet::kVendorID;
        EXPECT_TRUE(link->connect(id, vendor));
        system_->calls.clear();
        events_.events.clear();
        return link;
    }

    std::shared_ptr<FakeSystem> system_;
    std::unique_ptr<plat::ScopedClassRegistration> registration_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::shared_ptr<plat::UiTranscript> transcript_;
    std::shared_ptr<plat::ScriptedUiService> ui_;
    int exitCode_ = 0;
    // The links receive this by address. They are locals of the test bodies and so are gone before
    // the fixture is.
    Recorder events_;
};

// Checks number, source and description exactly, since all three are part of what callers see. A
// call that returns normally is a failure as well.
void ExpectError(const std::function<void()>& call, int32_t number, const std::string& source,
                 const std::string& description) {
    try {
        call();
        ADD_FAILURE() << "no error " << number;
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), number);
        EXPECT_EQ(e.Source(), source);
        EXPECT_EQ(e.Description(), description);
    }
}

// The KynetID is read from the end of the browse string: the node's name
// before it is the node's own and may hold "(0x" and ")" itself.
TEST_F(SerialKynetTest, TheKynetIDIsReadFromTheEndOfTheBrowseString) {
    const struct {
        const char* browse;
        // Signed 32-bit, so eight digits can give a negative number: 0xffffffff is read as -1.
        int32_t id;
    } rows[] = {
        {"Sorvik Encl (0x1A2B3C)", 0x1A2B3C},
        {"x (0xffffffff)", -1},
        {"(0x0)", 0},
        {"Sorvik Rack (0x12) left (0x301)", 0x301},
        {"Sorvik Rack (0x12) (0x301)", 0x301},
        {"Sorvik Rack (0x12)(0x301)", 0x301},
        {"Sorvik Rack (0x12 (0x301)", 0x301},
        {"Sorvik (0x (0x301)", 0x301},
        {"Sorvik Rack (0xZZ) (0x301)", 0x301},
        {"Sorvik ) (0x) (0xabcdef01)", static_cast<int32_t>(0xABCDEF01)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.browse);
        EXPECT_EQ(SerialKynet::ExtractKynetID(row.browse), row.id);
    }
    // Every door that takes a browse string uses the node it names: two nodes,
    // one named after the other's ID.
    system_->enclosures = {0x12, 0x301};
    // Both nodes answer, so a link that picked the wrong ID out of the string would connect
    // without complaint; only the checks on the ID reveal it.
    system_->answering = {0x12, 0x301};
    system_->names = {{0x12, "Other"}, {0x301, "Rack (0x12) left"}};
    Script({"Sorvik Rack (0x12) left (0x301)"});
    auto link = NewLink();
    const std::string browse = link->Browse();
    ASSERT_EQ(browse, "Sorvik Rack (0x12) left (0x301)");
    corvane::CVNode node;
    link->CreateNode(browse, node);
    EXPECT_EQ(node.kynetID, 0x301);
    EXPECT_EQ(node.name, "Rack (0x12) left");
    // CreateNode has asked the node already. Without this the count below would include its
    // request.
    system_->calls.clear();
    EXPECT_TRUE(link->ConnectToPath(browse));
    EXPECT_EQ(link->Target(), 0x301);
    // The call list writes IDs in decimal: 769 is 0x301 and 18 is 0x12, the number that merely
    // stands in the node's name.
    EXPECT_EQ(system_->Count("GetSingleNode 769"), 1) << ::testing::PrintToString(system_->calls);
    EXPECT_EQ(system_->Count("GetSingleNode 18"), 0) << ::testing::PrintToString(system_->calls);
}

TEST_F(SerialKynetTest, BrowseStrings) {
    // What fails: no ID, no digits, nine digits, a sign or space among the digits, and anything
    // after the closing bracket, even a line break. A broken last group is not made good by a
    // sound one before it, as in "(0x301) (0x)".
    for (const char* bad : {"", "Sorvik Encl", "(0x", "(0x)", "(0xZZ)", "(0x12", "(0x123456789)", "(0x-1)",
                            "(0x 12)", "(0x12 )", "(0x+12)", "Sorvik Encl (0x12) ", "Sorvik Encl (0x12)x",
                            "Sorvik Encl (0x12)\n", "Sorvik Rack (0x301) (0x", "Sorvik Rack (0x301) (0x)",
                            "Sorvik (0x12) Rack)"}) {
        SCOPED_TRACE(bad);
        ExpectError([&] { SerialKynet::ExtractKynetID(bad); }, 900, "SerialKynet::ExtractKynetID",
                    "Invalid Browse string");
        auto link = NewLink();
        // Drops the zone opening from the link's creation, so that the empty list below means the
        // bad string caused no traffic.
        system_->calls.clear();
        // The same string that makes ExtractKynetID throw gives a plain false here.
        EXPECT_FALSE(link->ConnectToPath(bad));
        EXPECT_TRUE(system_->calls.empty());
    }
    corvane::CVNode node;
    node.kynetID = 0xABC;
    node.deviceType = corvane::CVProductType_Bay8a;
    node.name = "Rack 2";
    // The ID is written in upper-case hexadecimal without padding.
    EXPECT_EQ(SerialKynet::BrowseString(node), "Bay8k Rack 2 (0xABC)");
    node.deviceType = corvane::CVProductType_TQ10;
    // This type has no product word, yet the space that would follow the word stays, so the string
    // starts with a blank.
    EXPECT_EQ(SerialKynet::BrowseString(node), " Rack 2 (0xABC)");
}

TEST_F(SerialKynetTest, CreationNeedsTheSystemClass) {
    // Replaces the fixture's registration with none for the length of this test.
    plat::ScopedClassRegistration missing("Corvane.System", std::nullopt);
    ExpectError([&] { NewLink(); }, 304, "SerialKynet::Initialize", "Unable to get handle to Corvane.System.");
}

TEST_F(SerialKynetTest, OpensItsZoneAndTellsTheLibraryVersion) {
    auto link = NewLink();
    // These are the settings a new link starts with: port 1, 9600 baud, zone kept open.
    EXPECT_EQ(system_->calls, std::vector<std::string>{"OpenSerialZone 1 9600 keep"});
    EXPECT_EQ(link->LibraryVersionText(), "Library version: 1.5.19-1.1.11 (KynetLib.dll-CorvaneSystem.dll)");
    EXPECT_EQ(link->DevicePath(), "foo");
    EXPECT_EQ(link->FirmwareVersion(), "unknown");
}

TEST_F(SerialKynetTest, ConnectingAgainToTheSameTargetSendsNothing) {
    auto link = NewLink();
    ASSERT_TRUE(link->ConnectToPath("Sorvik Node (0x10)"));
    EXPECT_EQ(events_.events, std::vector<std::string>{"Connected"});
    EXPECT_EQ(link->productName(), "Sorvik Node (0x10)");
    EXPECT_EQ(link->ProductVendorID(), 0x7A31);
    system_->calls.clear();
    events_.events.clear();
    EXPECT_TRUE(link->ConnectToPath("Sorvik Node (0x10)"));
    // The link answers from its own state. Not even a check that the node is still there goes out.
    EXPECT_TRUE(system_->calls.empty());
    EXPECT_TRUE(events_.events.empty());
}

TEST_F(SerialKynetTest, SilentTargetIsTriedThreeTimesAndNeverCountsAsConnected) {
    auto link = NewLink();
    system_->calls.clear();
    EXPECT_FALSE(link->ConnectToPath("Sorvik Node (0x99)"));
    // 153 is 0x99, a node that is not in the answering set.
    EXPECT_EQ(system_->Count("GetSingleNode 153"), 3u);
    EXPECT_TRUE(events_.events.empty()); // no Connected for a failed attempt
    EXPECT_EQ(link->Target(), 0);
    EXPECT_FALSE(link->IsConnected());
    // The pauses between the three tries add up to exactly one second on the fake clock.
    EXPECT_EQ(clock_->slept, std::chrono::seconds(1) + std::chrono::milliseconds(0));
}

TEST_F(SerialKynetTest, RebootOfASilentTargetPingsSixTimes) {
    auto link = Connected();
    system_->answering.clear();
    // The reboot request goes out once and is not repeated; the link then pings to learn whether
    // the node has come back, and gives up after the sixth ping.
    EXPECT_FALSE(link->Reboot());
    EXPECT_EQ(system_->Count("RebootDevice 16"), 1u);
    EXPECT_EQ(system_->Count("PingDevice 16"), 6u);
    system_->answering = {0x10};
    EXPECT_TRUE(link->Reboot());
}

TEST_F(SerialKynetTest, WritesAndReadsGoThroughTheSignalProcessingRequests) {
    auto link = Connected();
    int32_t processor = 2, parameter = 7;
    int16_t connector = 5;
    std::vector<uint8_t> data = {0x34, 0x12};
    link->WriteTo(processor, parameter, data, 2, connector);
    // The bytes are joined with the lowest first: 0x34 and 0x12 make 0x1234, which is 4660.
    EXPECT_EQ(system_->calls.back(), "ConfigSigProcParam 16 dir 0 aspi 5 sp 2 param 7 value 4660 width 1 zone 0");
    // The count goes in as the number of bytes wanted and comes out as the number delivered, so it
    // has to be set again before each read.
    int16_t count = 1; // one byte asked: one byte returned
    EXPECT_EQ(link->ReadFrom(processor, parameter, count, connector), std::vector<uint8_t>{0x34});
    EXPECT_EQ(count, 1);
    // More is asked than there is: the two bytes present come back and the count drops from 4 to
    // 2.
    count = 4;
    EXPECT_EQ(link->ReadFrom(processor, parameter, count, connector), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(events_.events, (std::vector<std::string>{"WriteSuccess", "ReadSuccess", "ReadSuccess"}));

    system_->answering.clear();
    // A silent node raises no error. The write is reported through an event, and the read through
    // an event, an empty result and a count of 0.
    link->WriteTo(processor, parameter, data, 2, connector);
    count = 2;
    EXPECT_TRUE(link->ReadFrom(processor, parameter, count, connector).empty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(events_.events.back(), "ReadFailure");
    // The first three events belong to the successful transfers above, so index 3 is the failed
    // write.
    EXPECT_EQ(events_.events[3], "WriteFailure");
}

TEST_F(SerialKynetTest, RefusedTransfers) {
    auto link = NewLink();
    int32_t processor = 2, parameter = 7;
    // A connector of -1 stands for a transfer that names no connector, which the link refuses with
    // error 305.
    int16_t connector = 5, none = -1, count = 1;
    std::vector<uint8_t> data = {1};
    ExpectError([&] { link->WriteTo(processor, parameter, data, 1, connector); }, 303, "KynetSerial::WriteTo",
                "Cannot write packet to SerialKynet because not connected.");
    ExpectError([&] { link->ReadFrom(processor, parameter, count, connector); }, 303, "KynetSerial::ReadFrom",
                "Cannot read packet from SerialKynet because not connected.");
    link = Connected();
    ExpectError([&] { link->WriteTo(processor, parameter, data, 1, none); }, 305, "KynetSerial::WriteTo",
                "ASPI required parameter");
    ExpectError([&] { link->ReadFrom(processor, parameter, count, none); }, 305, "KynetSerial::ReadFrom",
                "ASPI required parameter");
    // Lowest byte first this is 0x80030201, whose top bit is set, so it lies above 0x7FFFFFFF, the
    // largest signed 32-bit value.
    std::vector<uint8_t> wide = {0x01, 0x02, 0x03, 0x80};
    ExpectError([&] { link->WriteTo(processor, parameter, wide, 4, connector); }, 6, "KynetSerial::WriteTo",
                "The value 0x80030201 does not fit the link's signed 32-bit value.");
    // A register beyond a parameter packet's ranges: refused with the packet's numbers and texts.
    const struct {
        int32_t processor, parameter;
        int16_t count;
        // The length of the buffer, given apart from the count so that the two can disagree: a
        // count of 3 over 2 bytes gives error 9.
        std::size_t bytes;
        // At width 1 the limit is 31 bytes, so 32 gives error 702. A count of 256 is also too many
        // but is reported as error 6.
        int32_t number;
        const char* text;
    } outOfRange[] = {
        {2, 0x10000, 1, 1, 700, "Parameter ID of 65536 out of range.  Range is 0 to 0xffff"},
        {2, -1, 1, 1, 700, "Parameter ID of -1 out of range.  Range is 0 to 0xffff"},
        {0x10000, 7, 1, 1, 701, "Signal Processor ID of 65536 out of range.  Range is 0 to 0xffff"},
        {2, 7, 32, 32, 702, "Number of data bytes of 32 too big for width of 1.  Max number of bytes is width * 31"},
        {2, 7, 3, 2, 9, "Subscript out of range"},
        {2, 7, 256, 256, 6, "Overflow"},
    };
    for (const auto& c : outOfRange) {
        int32_t p = c.processor, q = c.parameter;
        std::vector<uint8_t> bytes(c.bytes, 1);
        ExpectError([&] { link->WriteTo(p, q, bytes, c.count, connector); }, c.number, "KynetSerial::WriteTo",
                    c.text);
    }
    // The list was emptied when the link connected, so none of the refusals since then has let a
    // write through to the system.
    EXPECT_EQ(system_->Count("ConfigSigProcParam"), 0u);
    corvane::CVCommMethod ethernet;
    ethernet.settingType = corvane::CVCommSetting_Ethernet;
    ExpectError([&] { link->SetCommParameters(ethernet); }, 902, "SerialKynet::SetCommParameters",
                "Must be CVCommSetting_SerialPort.");
    corvane::CVNode node;
    // 0x1F is not in the answering set, so the string is well formed but its node cannot be found.
    ExpectError([&] { link->CreateNode("Sorvik X (0x1F)", node); }, 901, "SerialKynet:CreateNode",
                "Cannot find node 0x1F");
}

TEST_F(SerialKynetTest, SerialSettings) {
    auto link = Connected();
    corvane::CVCommMethod settings = link->CommSettings();
    // Closing and reopening the zone for nothing would cost the operator the waiting time measured
    // further down.
    link->SetCommParameters(settings); // unchanged: the zone is left alone
    EXPECT_TRUE(system_->calls.empty());
    EXPECT_EQ(clock_->slept.count(), 0);

    settings.comID = 2;
    settings.baud = corvane::CVControlBaudRate_19200;
    link->SetCommParameters(settings);
    // The order matters: the old zone is closed first, then the new port is opened, and the target
    // is asked again through the new zone to see whether it is still reachable.
    EXPECT_EQ(system_->calls, (std::vector<std::string>{"CloseZone 0", "OpenSerialZone 2 19200 keep",
                                                        "GetSingleNode 16 zone 1"}));
    // Reopening includes at least three seconds of pauses, which pass only on the fake clock.
    EXPECT_GE(clock_->slept, std::chrono::seconds(3));
    int32_t processor = 1, parameter = 1;
    int16_t connector = 0;
    std::vector<uint8_t> data = {9};
    link->WriteTo(processor, parameter, data, 1, connector);
    // Later requests must carry the new zone number 1; zone 0 is closed by now.
    EXPECT_EQ(system_->calls.back(), "ConfigSigProcParam 16 dir 0 aspi 0 sp 1 param 1 value 9 width 1 zone 1");

    // The target no longer answers on the new port: the link lets go of it.
    system_->answering.clear();
    settings.comID = 3;
    link->SetCommParameters(settings);
    EXPECT_FALSE(link->IsConnected());
    EXPECT_EQ(events_.events.back(), "Disconnected");
}

TEST_F(SerialKynetTest, DiscoveryListsEveryEnclosure) {
    // 0x30 is on the network but not in the answering set, so it can be discovered but not asked
    // for its name.
    system_->enclosures = {0x10, 0x30, 0x20};
    system_->names = {{0x10, "North"}, {0x20, "South"}};
    Script({"Sorvik South (0x20)"});
    auto link = NewLink();
    EXPECT_EQ(link->Browse(), "Sorvik South (0x20)");
    const std::string picked = LastTranscriptLine();
    // The list keeps the order of discovery, with a line of its own for the silent node. The
    // doubled backslash is meant: the transcript stores a line break as a backslash and an n,
    // keeping each entry on one line.
    EXPECT_NE(picked.find("Sorvik North (0x10)\\nno response from 0x30\\nSorvik South (0x20)"), std::string::npos)
        << picked;
    corvane::CVNode node;
    link->CreateNode("Sorvik South (0x20)", node);
    EXPECT_EQ(node.name, "South");
    ExpectError([&] { link->CreateNode("x (0x30)", node); }, 901, "SerialKynet:CreateNode", "Cannot find node 0x30");

    // A single enclosure leaves nothing to choose: a message box names it, "OK" closes the box,
    // and its browse string is returned.
    system_->enclosures = {0x10};
    Script({"OK"});
    EXPECT_EQ(link->Browse(), "Sorvik North (0x10)");
    EXPECT_NE(LastTranscriptLine().find("Discovered a single enclosure: Sorvik North (0x10)"), std::string::npos);
    // With no enclosure at all the result is an empty string, not an error.
    system_->enclosures = {};
    EXPECT_EQ(link->Browse(), "");
}

// A port name mapped onto a device that does not exist, and the current
// folder (where the error log goes) in a folder of the test's own.
class MissingPort {
public:
    // Changes the current folder and the environment of the whole process, so only one may be
    // alive at a time. It has to exist before the link, since creating the link already opens
    // COM1.
    MissingPort()
        : dir_(std::filesystem::temp_directory_path() / ("serialkynet_port_" + std::to_string(::getpid()))),
          previous_(std::filesystem::current_path()) {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        ::setenv("CORVANE_COM1", Device().c_str(), 1);
    }
    ~MissingPort() {
        ::unsetenv("CORVANE_COM1");
        // Leaves the folder before deleting it, so the process is not left in a folder that is
        // gone.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    // Nothing creates this file, which is where the expected "No such file or directory" comes
    // from.
    std::string Device() const { return (dir_ / "no-such-port").string(); }
    std::string Log() const {
        std::ifstream in(dir_ / "TindrelError.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path dir_, previous_;
};

TEST_F(SerialKynetTest, APortThatDoesNotOpenIsToldOnceWithItsDeviceAndTheSystemsReason) {
    MissingPort port;
    system_->openFails = true;
    // One answer is enough only if one box comes up; a second box would find the script empty.
    Script({"OK"});
    auto link = NewLink();
    int32_t id = 0x10, vendor = SerialKynet::kVendorID;
    EXPECT_FALSE(link->connect(id, vendor));  // tries to open the port again
    // One attempt when the link was created and one from connect.
    EXPECT_EQ(system_->Count("OpenSerialZone"), 2u);
    const std::string reason = "COM1 (" + port.Device() + "): No such file or directory";
    const auto boxes = TranscriptOf(TranscriptPath(), "msgbox");
    ASSERT_EQ(boxes.size(), 1u) << "told once for the same failure";
    EXPECT_EQ(boxes[0][2], "Unable to open the serial port " + reason);
    // The whole log is compared, so a second entry for the repeated failure would fail the test
    // too.
    EXPECT_EQ(port.Log(), "\n0 raised from SerialKynet::OpenZone\n" + reason + "\n");
    EXPECT_EQ(exitCode_, 0);
}

TEST_F(SerialKynetTest, ZonesAreClosedOnlyWhenHeld) {
    MissingPort port;
    Script({"OK"});
    system_->openFails = true;
    {
        auto link = NewLink();
        // -1 marks that no zone is held. The destructor goes by it, so no close request follows
        // for a zone that was never opened.
        EXPECT_EQ(link->Zone(), -1);
    }
    EXPECT_EQ(system_->Count("CloseZone"), 0u);
    system_->openFails = false;
    {
        // Created and dropped at once: the zone opens in the constructor's path and is closed when
        // the scope ends.
        auto link = NewLink();
    }
    EXPECT_EQ(system_->Count("CloseZone 0"), 1u);
}

TEST_F(SerialKynetTest, CacheSlotsAndLogging) {
    auto link = NewLink();
    EXPECT_FALSE(link->ResetCache()); // not connected: nothing sent
    EXPECT_EQ(system_->Count("CacheOperation"), 0u);
    // Ends the first link, which closes its zone, before the second one opens its own.
    link.reset();
    link = Connected();
    EXPECT_TRUE(link->ResetCache());
    EXPECT_TRUE(link->RestoreCache());
    // Resetting and restoring use the same request and differ only in the operation number, 1 and
    // 7.
    EXPECT_EQ(system_->calls, (std::vector<std::string>{"CacheOperation 16 op 1 index 0",
                                                        "CacheOperation 16 op 7 index 0"}));
    std::vector<int32_t> pops;
    int16_t count = 0;
    link->GetIOSlotPops(pops, count);
    EXPECT_EQ(count, 3);
    // 65534 does not fit a signed 16-bit number; it must come through as it is and not as -2.
    EXPECT_EQ(pops, (std::vector<int32_t>{0, 0x1234, 65534}));
    EXPECT_TRUE(link->StartLogging("/tmp/logs"));
    EXPECT_EQ(system_->calls.back(), "SetLogFilePath /tmp/logs .acp");
}

// Every request to the node takes the library's time-out of a silent node
// (7 s on the link's clock); at the request named `when`, the operator
// presses Cancel in the wait window (the scripted "@cancel QueryProgress").
class OperatorCancels {
public:
    // Hooks into the fake system's calls for as long as the hook is set. The hook holds this
    // object's address, so a test must clear it before the object goes: a link that lives longer
    // still closes its zone, and that call would run the hook.
    OperatorCancels(FakeSystem& system, FakeClock& clock, plat::ScriptedUiService& ui, std::string when, size_t nth)
        : ui_(ui), when_(std::move(when)), nth_(nth) {
        system.onCall = [this, &clock](const std::string& call) {
            // Opening and closing a zone concerns the local port and not the node, so these calls
            // take no time.
            const bool toNode = call.rfind("OpenSerialZone", 0) != 0 && call.rfind("CloseZone", 0) != 0;
            // Moves the time without counting it as sleep, because the link spends it inside a
            // request and not in a pause.
            if (toNode) clock.now += std::chrono::seconds(7);
            // The counter goes up only for calls that begin with the wanted text, and the
            // comparison for equality makes the cancel happen once.
            if (call.rfind(when_, 0) == 0 && ++seen_ == nth_) {
                auto plan = ui_.TakeNextAction();
                // On failure this leaves only the hook, not the test; the flag then stays false,
                // which the test checks for itself.
                ASSERT_EQ(plan.status, plat::ScriptedUiService::ActionPlan::Status::Run) << plan.reason;
                // Runs while the request is still under way, so that request counts as sent and
                // the cancel can stop only those after it.
                plan.run();
                cancelled = true;
            }
        };
    }
    bool cancelled = false;

private:
    plat::ScriptedUiService& ui_;
    std::string when_;
    size_t nth_;
    size_t seen_ = 0;
};

// The transcript's lines of one kind, as their four fields.
std::vector<std::array<std::string, 4>> TranscriptOf(const std::string& path, const std::string& kind) {
    std::vector<std::array<std::string, 4>> found;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        auto fields = plat::UiTranscript::ParseLine(line);
        if (fields[0] == kind) found.push_back(fields);
    }
    return found;
}

// Uncancelled, the connection would make 3 tries and the reboot 6 pings; cancelled during the
// second, both stop at 2. Browse has three enclosures and is cancelled while 0x30 (48) is asked,
// so 0x20 is never reached and 2 requests remain.
TEST_F(SerialKynetTest, CancelInTheWaitWindowDropsTheAttemptsAndPollsStillToCome) {
    const struct {
        const char* member;
        const char* cancelledDuring;  // the request under way when the operator cancels
        size_t nth;
        const char* counted;          // requests of this kind...
        size_t sent;                  // ...sent in all
        std::function<bool(SerialKynet&)> run;
    } cases[] = {
        {"ConnectToPath", "GetSingleNode 153", 2, "GetSingleNode 153", 2,
         [](SerialKynet& l) { return l.ConnectToPath("Sorvik Node (0x99)"); }},
        {"Reboot", "PingDevice 16", 2, "PingDevice 16", 2, [](SerialKynet& l) { return l.Reboot(); }},
        {"Browse", "GetSingleNode 48", 1, "GetSingleNode", 2,
         [](SerialKynet& l) { return !l.Browse().empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        system_->enclosures = {0x10, 0x30, 0x20};
        system_->answering = {0x10};
        // Needs 0x10 to answer, so the silence has to begin after this line.
        auto link = Connected();
        system_->answering.clear();
        // Comes before the canceller is built, because that keeps a reference to the current
        // service.
        Script({"@cancel QueryProgress"});
        OperatorCancels operatorCancels(*system_, *clock_, *ui_, c.cancelledDuring, c.nth);
        EXPECT_FALSE(c.run(*link));
        EXPECT_TRUE(operatorCancels.cancelled);
        EXPECT_EQ(system_->Count(c.counted), c.sent) << ::testing::PrintToString(system_->calls);
        EXPECT_EQ(exitCode_, 0);
        // The window came up with what the link waited for and was cancelled.
        const auto progress = TranscriptOf(TranscriptPath(), "progress");
        ASSERT_GE(progress.size(), 2u);
        EXPECT_EQ(progress.front()[1], "QueryProgress");
        // The window first reports 7 s, the length of one request that timed out, so it appears
        // after the first silent request.
        EXPECT_EQ(progress.front()[3], "7 s");
        bool cancelLine = false;
        for (const auto& p : progress) cancelLine = cancelLine || p[3] == "Cancel";
        EXPECT_TRUE(cancelLine);
        // The link is destroyed after the canceller and closes its zone then, so the hook must be
        // gone by that time.
        system_->onCall = nullptr;
    }
}

TEST_F(SerialKynetTest, TheCancelHoldsForTheRestOfTheCommandAndARetryOrTheNextCommandAsksAgain) {
    auto link = Connected();
    system_->answering.clear();
    int32_t processor = 2, parameter = 7;
    int16_t connector = 5, count = 1;
    // In order: the first line cancels the reboot, "Retry" answers the message box, and the last
    // one cancels the second reboot.
    Script({"@cancel QueryProgress", "Retry", "@cancel QueryProgress"});
    {
        // Its scope is what makes the requests below one command. The cancel stays in force until
        // this object goes or the operator chooses Retry.
        plat::BusyCursor command;  // one command of the operator
        OperatorCancels operatorCancels(*system_, *clock_, *ui_, "PingDevice 16", 2);
        EXPECT_FALSE(link->Reboot());
        system_->onCall = nullptr;
        // The pings of the cancelled reboot are wiped, so that anything in the list afterwards was
        // sent in spite of the cancel.
        system_->calls.clear();
        events_.events.clear();
        // Later requests of the same command are refused without being sent.
        EXPECT_TRUE(link->ReadFrom(processor, parameter, count, connector).empty());
        std::vector<uint8_t> data = {1};
        link->WriteTo(processor, parameter, data, 1, connector);
        EXPECT_FALSE(link->VerifyCommunications(0, 0));
        EXPECT_FALSE(link->ResetCache());
        EXPECT_TRUE(system_->calls.empty()) << ::testing::PrintToString(system_->calls);
        // A refused transfer still reports its failure event, so listeners see the same outcome as
        // with a silent node.
        EXPECT_EQ(events_.events, (std::vector<std::string>{"ReadFailure", "WriteFailure"}));
        // The operator's Retry asks again.
        EXPECT_EQ(plat::Ui().Message("Unable to establish communication", plat::MsgButtons::RetryCancel),
                  plat::MsgAnswer::Retry);
        EXPECT_FALSE(link->VerifyCommunications(0, 0));
        // The one ping shows that Retry lifted the cancel. The answer is still no, since the node
        // remains silent.
        EXPECT_EQ(system_->Count("PingDevice 16"), 1u);
        // Starts counting from zero, so the ping just sent does not count towards the third one it
        // waits for.
        OperatorCancels again(*system_, *clock_, *ui_, "PingDevice 16", 3);
        EXPECT_FALSE(link->Reboot());
        system_->onCall = nullptr;
    }
    // The next command asks again.
    system_->calls.clear();
    // The refused read above has set the count to 0.
    count = 1;
    EXPECT_TRUE(link->ReadFrom(processor, parameter, count, connector).empty());
    // The request goes out again although the last reboot was cancelled too: the end of the
    // command has lifted the cancel.
    EXPECT_EQ(system_->Count("GetSigProcParam"), 1u);
    EXPECT_EQ(exitCode_, 0);
}

TEST_F(SerialKynetTest, QuickRequestsShowNoWaitWindow) {
    auto link = Connected();
    EXPECT_TRUE(link->Reboot());
    EXPECT_TRUE(link->ConnectToPath("Sorvik Node (0x10)"));
    // No hook moves the clock here, so the requests take no time on it and the wait window has no
    // reason to appear.
    EXPECT_TRUE(TranscriptOf(TranscriptPath(), "progress").empty());
}

} // namespace
} // namespace tdl
