// System's zone table, version gate and capture-log members against a
// protocol library that records every call.
#include <functional>
#include <string>
#include <vector>

#include "StubLibrary.h"

using corvane::CVControlBaudRate_19200;
using corvane::CVControlBaudRate_9600;

using SystemZones = StubLibrary;

// A zone is identified by all its settings. An equal request returns the number already handed out
// without another library call; a different baud, file or password gives a new number.
TEST_F(SystemZones, SameSettingsShareOneZoneAndOneLibraryCall) {
    auto system = NewSystem();
    // The second, identical open must leave the log at a single entry, which the comparison with
    // the whole log checks.
    EXPECT_EQ(system->OpenSerialZone(1, CVControlBaudRate_9600, true), 0);
    EXPECT_EQ(system->OpenSerialZone(1, CVControlBaudRate_9600, true), 0);
    const std::vector<std::string> expected = {
        "VBI_CVCommInit type=1 baud=9600 util= keep=1 com=1 auth=(nil) user=yuj qrrf password=elm dew"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(system->GetZone(0).handleValue, 0x1000);
    EXPECT_TRUE(system->GetZone(0).registered);

    // Another baud is another zone; the config-file and IP zones carry their own records.
    EXPECT_EQ(system->OpenSerialZone(1, CVControlBaudRate_19200, true), 1);
    // The zones are opened in a fixed order, so the index in the call log equals the zone number:
    // calls[2] belongs to the file zone and calls[3] to the IP zone.
    EXPECT_EQ(system->OpenConfigFile("/tmp/system.vorm"), 2);
    EXPECT_EQ(system->OpenIPZone("127.0.0.1", "operator", "secret", 3500), 3);
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2], "VBI_CVCommInit type=0 baud=9600 util=/tmp/system.vorm keep=0 com=0 auth=(nil) "
                        "user=yuj qrrf password=elm dew");
    EXPECT_EQ(calls[3], "VBI_CVCommInit type=7 baud=9600 util=127.0.0.1 keep=1 com=3500 auth=(nil) "
                        "user=operator password=secret");
    // Same address, other credentials: another zone.
    EXPECT_EQ(system->OpenIPZone("127.0.0.1", "operator", "other", 3500), 4);
}

// A closed number stays tied to its settings. Opening port 1 again returns 0 and calls the library
// afresh, and port 2 gets the next number.
TEST_F(SystemZones, ClosedNumbersAreReopenedOnlyWithEqualSettings) {
    auto system = NewSystem();
    ASSERT_EQ(system->OpenSerialZone(1), 0);
    system->CloseZone(0);
    EXPECT_FALSE(system->GetZone(0).registered);
    EXPECT_EQ(system->OpenSerialZone(1), 0);
    EXPECT_EQ(system->OpenSerialZone(2), 1);
    const auto calls = Calls();
    // Open, close, reopen and the open of port 2: four calls. The reopen is a real library call,
    // because the old handle was destroyed.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1], "CVCommDestroy 0x1000");
}

TEST_F(SystemZones, TableHoldsSixteenZones) {
    auto system = NewSystem();
    // Ports 1 to 16 differ, so each takes a new number, 0 to 15, and the table is full.
    for (int16_t port = 1; port <= 16; ++port) ASSERT_EQ(system->OpenSerialZone(port), port - 1);
    const int calls = CallCount();
    EXPECT_EQ(system->OpenSerialZone(17), -1);
    // The full table is checked before equal settings are looked up, so even port 1, open as zone
    // 0, is refused. Callers cannot count on sharing once all sixteen numbers are taken.
    EXPECT_EQ(system->OpenSerialZone(1), -1); // even a request equal to an open zone
    EXPECT_EQ(system->lastError(), kBadValueCode);
    EXPECT_EQ(CallCount(), calls);
}

// Unlike a closed number, one whose open failed is free for any settings: port 3 fails, and port 4
// then gets 0.
TEST_F(SystemZones, FailedOpenGivesItsNumberBack) {
    auto system = NewSystem();
    Force("VBI_CVCommInit", 0xFD0D0001u);
    EXPECT_EQ(system->OpenSerialZone(3), -1);
    EXPECT_EQ(system->lastError(), 4245487617.0);
    // The forced answer stays in effect until it is replaced, so success has to be set before the
    // next open.
    Force("VBI_CVCommInit", 0xFF000000u);
    EXPECT_EQ(system->OpenSerialZone(4), 0);
}

TEST_F(SystemZones, RefusedSettingsCallNothing) {
    auto system = NewSystem();
    // One above 32767, the largest signed 16-bit number. The last line of the test shows that
    // 32767 itself is accepted.
    EXPECT_EQ(system->OpenIPZone("127.0.0.1", "u", "p", 32768), -1);
    EXPECT_EQ(system->lastError(), kBadValueCode);
    EXPECT_EQ(system->OpenEthernetZone(0, 5), -1);
    EXPECT_EQ(system->lastError(), kBadValueCode);
    EXPECT_EQ(CallCount(), 0);
    EXPECT_EQ(system->OpenIPZone("127.0.0.1", "u", "p", 32767), 0);
}

// Closing is stricter than the forwarding members: a number never handed out is ignored here and
// does not fall back to entry 0, which would close a zone the caller did not name.
TEST_F(SystemZones, CloseZoneOnlyClosesZonesItOpened) {
    auto system = NewSystem();
    system->CloseZone(0); // nothing handed out yet
    ASSERT_EQ(system->OpenSerialZone(1), 0);
    for (int16_t never : {int16_t(-1), int16_t(1), int16_t(5), int16_t(15)}) system->CloseZone(never);
    // Still 1, the open itself, so none of the four numbers reached the library. The real close
    // makes it 2, and closing again adds nothing.
    EXPECT_EQ(CallCount(), 1);
    EXPECT_TRUE(system->GetZone(0).registered);
    system->CloseZone(0);
    system->CloseZone(0); // already closed
    EXPECT_EQ(CallCount(), 2);
}

// Opening a zone depends on the library's version. Of the versions tried, 1.5.18 and 1.5.19 pass;
// 1.5.17 is too old, 1.6.0 and 2.0.0 are too new, and "1.5" lacks its third part.
TEST_F(SystemZones, VersionGate) {
    const struct {
        const char* version;
        int16_t zone;
        double lastError;
    } cases[] = {
        {"1.5.17", -1, 4245487632.0}, // 0xFD0D0010
        {"1.5.18", 0, kSuccessCode},
        {"1.5.19", 0, kSuccessCode},
        {"1.6.0", -1, 4245487632.0},
        {"2.0.0", -1, 4245487632.0},
        {"1.5", -1, 4245487632.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The stub must report the new version before the System is created, and its log must
        // start empty for the count at the end of the row.
        Reset(c.version);
        auto system = NewSystem();
        EXPECT_EQ(system->Version(), std::string(c.version) + "-1.1.11");
        EXPECT_EQ(system->MinimumKynetLibVersion(), c.version);
        EXPECT_EQ(system->OpenSerialZone(1), c.zone);
        EXPECT_EQ(system->lastError(), c.lastError);
        // A refused version means the open call is never made. Asking for the version leaves no
        // entry in the log, so an accepted row counts exactly one call.
        EXPECT_EQ(CallCount(), c.zone < 0 ? 0 : 1);
    }
}

TEST_F(SystemZones, LogFilePath) {
    auto system = NewSystem();
    std::vector<std::string> shown;
    // Catches the messages as text, so the test can check their wording and order.
    system->SetMessageHook([&](const std::string& text) { shown.push_back(text); });
    // The extension is refused here and the append mode in the next call. Both are settled before
    // the library is asked, so the call count stays 0.
    EXPECT_FALSE(system->SetLogFilePath("c:\\logs\\", true, ".txt"));
    EXPECT_EQ(system->lastError(), 4261478401.0); // 0xFE010001
    EXPECT_FALSE(system->SetLogFilePath("c:\\logs\\", false, ".acp"));
    EXPECT_EQ(CallCount(), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"Only .acp logging extensions supported.",
                                               "Appending to log file not supported yet."}));
    EXPECT_EQ(system->LogFilePath(), "");

    // The extension is compared without regard to case. The library receives the folder without
    // its trailing backslash, while LogFilePath returns the full path with the file name added.
    EXPECT_TRUE(system->SetLogFilePath("c:\\logs\\", true, ".ACP"));
    EXPECT_EQ(Calls(), std::vector<std::string>{"CVSetLogFilePath c:\\logs"});
    EXPECT_EQ(system->LogFilePath(), "c:\\logs\\KynetLib.acp");
    EXPECT_EQ(system->DefaultLogFilePath(), "c:\\");
}

TEST_F(SystemZones, LastErrorText) {
    auto system = NewSystem();
    EXPECT_EQ(system->lastError(), kSuccessCode);
    // The code comes in as a double above the signed 32-bit range and must reach the library with
    // the same bits, 0xff028002.
    EXPECT_EQ(system->TranslateReturnType(4278353922.0), "Timeout"); // 0xFF028002 as unsigned
    EXPECT_EQ(Calls().back(), "VBI_TranslateReturnType 0xff028002 size=255");
    // A refused preset number puts BadValue in the last error without a library failure, so
    // LastErrorMsg has a known beginning to test.
    EXPECT_FALSE(system->ExecuteGlobalPreset(64));
    EXPECT_EQ(system->LastErrorMsg().rfind("BadValue Last System Error: ", 0), 0u);
}

// Zone 0 stays open and zone 1 is closed, and each member is then called with number 1. It must
// refuse instead of using the old handle or falling back to the open zone.
TEST_F(SystemZones, ForwardingMembersRefuseNumbersThatAreNotOpen) {
    auto system = NewSystem();
    std::vector<int16_t> list;
    // Nothing open yet: not even the default number reaches the library.
    EXPECT_EQ(system->GetVMNumbers(list, 0), 0);
    EXPECT_EQ(system->lastError(), kBadValueCode);
    EXPECT_EQ(CallCount(), 0);

    ASSERT_EQ(system->OpenSerialZone(1), 0);
    ASSERT_EQ(system->OpenSerialZone(2), 1);
    system->CloseZone(1);
    Force("CVPingNode", 0xFF028002u);  // a call on the open zone sets another code before each row
    int16_t word = 0;
    int32_t value = 0;
    corvane::CVVirtualMatrix vm;
    corvane::CVNode node;
    corvane::CVTrivantMetrics metrics;
    // GetTrivantNodeState throws for fewer than 18 elements, so a shorter vector would end the
    // test before the zone check could be seen.
    std::vector<int16_t> eighteen(18);
    const struct {
        const char* what;
        // Members that return a count or a text are turned into a bool, so for them refusal means
        // 0 or an empty text.
        std::function<bool(corvane::System&)> call;  // true: the member reported success
    } members[] = {
        {"ping", [](corvane::System& s) { return s.PingDevice(0x10, 1); }},
        {"switch", [](corvane::System& s) { return s.ExecuteSwitch(1, 2, 0, 1); }},
        {"disconnect all", [](corvane::System& s) { return s.ExecuteDisconnectAll(-1, 1); }},
        {"global preset", [](corvane::System& s) { return s.ExecuteGlobalPreset(3, 1); }},
        {"define global preset", [](corvane::System& s) { return s.DefineGlobalPreset(3, 1); }},
        {"status", [&](corvane::System& s) { return s.RequestStatus(1, word, -1, 1); }},
        {"gain setting", [&](corvane::System& s) { return s.RequestGainSetting(1, 0, word, -1, 1); }},
        {"message", [](corvane::System& s) { return s.SetMessageText(0x10, "hi", 1, 50, 1); }},
        {"vm numbers", [&](corvane::System& s) { return s.GetVMNumbers(list, 1) != 0; }},
        {"node addresses",
         [&](corvane::System& s) {
             std::vector<int32_t> addresses;
             return s.GetNodeAddresses(corvane::CVProductType_Sorvik, addresses, 1) != 0;
         }},
        {"slot ids", [&](corvane::System& s) { return s.GetIOSlotIDs(0x10, list, 1) != 0; }},
        {"preset numbers", [&](corvane::System& s) { return s.GetLPNumbers(list, 1, 1) != 0; }},
        {"single vm", [&](corvane::System& s) { return s.GetSingleVM(1, vm, 1); }},
        {"single node", [&](corvane::System& s) { return s.GetSingleNode(0x10, node, 1); }},
        {"name space", [](corvane::System& s) { return !s.GetNamespaceElement(0x10, 0, 0, 0, 1).empty(); }},
        {"vm name space", [](corvane::System& s) { return !s.GetVMNamespaceElement(1, 0, 0, 0, 1).empty(); }},
        {"single channel",
         [](corvane::System& s) {
             corvane::CVVirtualChannel channel;
             channel.number = 1;
             return s.GetSingleVC(channel, 1, 1);
         }},
        {"sig-proc set", [](corvane::System& s) { return s.ConfigSigProcParam(0x10, 0, 1, 2, 3, 5, 1, 1); }},
        {"sig-proc get", [&](corvane::System& s) { return s.GetSigProcParam(0x10, 0, 1, 2, 3, value, 1, 1); }},
        {"fabric node",
         [&](corvane::System& s) { return s.GetTrivantNodeState(0x30, corvane::TrivantStage_Center, 5, eighteen, 1) != 0; }},
        {"fabric metrics", [&](corvane::System& s) { return s.GetTrivantMetrics(0x30, metrics, 1); }},
        {"fragmentation", [](corvane::System& s) { return s.EnableFragmentation(0x10, true, 1); }},
        {"cache", [](corvane::System& s) { return s.CacheOperation(0x10, 1, 0, 1); }},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.what);
        // Goes to the open zone and fails with the forced code. Without it, kBadValueCode from the
        // previous row would still stand and hide a member that sets no error.
        EXPECT_FALSE(system->PingDevice(0x10, 0));
        // Read after the ping, which makes a library call of its own.
        const int before = CallCount();
        EXPECT_FALSE(m.call(*system));
        EXPECT_EQ(system->lastError(), kBadValueCode);
        EXPECT_EQ(CallCount(), before);
    }
    // RebootDevice stands outside the table because it is checked by its last error and the call
    // count alone, after the same failing ping.
    EXPECT_FALSE(system->PingDevice(0x10, 0));
    const int before = CallCount();
    system->RebootDevice(0x10, 1);
    EXPECT_EQ(system->lastError(), kBadValueCode);
    EXPECT_EQ(CallCount(), before);

    // The open number, and a number never handed out (entry 0, open), go through.
    EXPECT_TRUE(system->ExecuteSwitch(1, 2, 0, 0));
    // A closed number and an unknown one are treated differently: 1 was refused above, while 9 was
    // never handed out and uses entry 0. Both switches reach the library, hence two more calls.
    EXPECT_TRUE(system->ExecuteSwitch(1, 2, 0, 9));
    EXPECT_EQ(CallCount(), before + 2);
}
