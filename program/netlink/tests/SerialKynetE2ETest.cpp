// The program against the simulated node program on pseudo-terminals mapped
// as COM ports: the Wirelyn wizard and the advanced view reach the board
// through the serial network link, with the scripted UI.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ComNode.h"
#include "NodeCommandWhen.h"
#include "ReadJson.h"
#include "TindrelRun.h"

namespace tdl::test {
namespace {

namespace fs = std::filesystem;

// An enclosure of the Wirelyn board's kind with one Wirelyn board (0xC4A0) in slot 1.
struct Enclosure : ComNode {
    Enclosure(TindrelRun& run, int com) : ComNode(run, com, "123456") {
        EXPECT_TRUE(process->Command("identity E videoCage"));
        EXPECT_TRUE(process->Command("slots 0 50336 0"));
    }
    std::vector<std::string> Requests(const std::string& name) const {
        std::vector<std::string> found;
        for (const auto& line : Lines())
            if (line.find("\"name\":\"" + name + "\"") != std::string::npos) found.push_back(line);
        return found;
    }
};

std::string Preferences(const TindrelRun& run) {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(run.ConfigDir()))
        if (entry.is_regular_file()) all += TindrelRun::ReadFile(entry.path());
    return all;
}

const std::string kDiscovered = "Discovered a single enclosure: Gristan videoCage (0x123456)";

TEST(SerialKynetE2E, WizardDiscoversTheEnclosureAndWritesOneSetPerSliderMove) {
    TindrelRun run;
    run.CopyWizardResources();
    Enclosure enclosure(run, 1);
    const fs::path dump = run.Root() / "after.json";
    const int code = run.Run({"-wWirelyn"},
                             {"OK", "@node WIRELYN_Wizard Source6", "@element WIRELYN_Wizard Red_Skew",
                              "@value WIRELYN_Wizard 5", "@node WIRELYN_Wizard Source7",
                              "@node WIRELYN_Wizard Source6", "@dump WIRELYN_Wizard " + dump.string(),
                              "@item WIRELYN_Wizard Quit", "No"},
                             60000);
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_NE(run.Find("msgbox", kDiscovered), nullptr) << run.TranscriptText();

    const QJsonObject state = ReadJson(dump);
    EXPECT_EQ(state["tree"].toArray().size(), 6); // the enclosure, the board, its four connectors
    EXPECT_EQ(state["slider"].toObject()["value"].toInt(), 5); // read back from the node
    const auto sets = enclosure.Requests("sigproc-set");
    ASSERT_EQ(sets.size(), 1u);
    // Source 6 of a Gristan enclosure: ASPI 40; Red_Skew is register 0 of the
    // board's processor 0x0A00, one byte.
    EXPECT_NE(sets[0].find("\"destination\":\"0x00123456\""), std::string::npos) << sets[0];
    EXPECT_NE(sets[0].find("\"aspi\":40,\"sigProcID\":2560,\"paramID\":0,\"width\":1,\"count\":1,\"value\":\"05\""),
              std::string::npos)
        << sets[0];
}

TEST(SerialKynetE2E, SaveToSystemResetsTheCacheRebootsAndPings) {
    TindrelRun run;
    run.CopyWizardResources();
    Enclosure enclosure(run, 1);
    const int code = run.Run({"-wWirelyn"},
                             {"OK", "@node WIRELYN_Wizard Source5", "@item WIRELYN_Wizard SyncToFlash", "OK",
                              "@item WIRELYN_Wizard Quit"},
                             60000);
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_NE(run.Find("msgbox", "Success saving settings."), nullptr) << run.TranscriptText();
    const auto lines = enclosure.Lines();
    std::vector<std::string> order;
    for (const auto& line : lines) {
        if (line.find("\"command\":3,\"name\":\"node\",\"data\":\"010000\"") != std::string::npos) order.push_back("cache");
        if (line.find("\"name\":\"reboot\"") != std::string::npos) order.push_back("reboot");
        if (line.find("\"name\":\"ping\"") != std::string::npos && !order.empty()) order.push_back("ping");
    }
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "cache");
    EXPECT_EQ(order[1], "reboot");
    EXPECT_EQ(order[2], "ping");
}

TEST(SerialKynetE2E, SilentNodeThenOtherSettingsThatReachAnEnclosure) {
    TindrelRun run;
    run.CopyWizardResources();
    Enclosure silent(run, 1);
    ASSERT_TRUE(silent.process->Command("mode silent"));
    Enclosure answering(run, 2);
    const fs::path dump = run.Root() / "tree.json";
    const int code = run.Run({"-wWirelyn"},
                             {"Change Settings", "COM2 19200 keep", "Retry", "OK",
                              "@dump WIRELYN_Wizard " + dump.string(), "@item WIRELYN_Wizard Quit"},
                             90000);
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    const TranscriptLine* help = run.Find("nocomm", "COM1");
    ASSERT_NE(help, nullptr) << run.TranscriptText();
    EXPECT_EQ(help->text, "COM1 9600  Baud");
    EXPECT_NE(run.Find("serialsettings", "COM1 9600 keep"), nullptr) << run.TranscriptText();
    EXPECT_NE(run.Find("msgbox", kDiscovered), nullptr) << run.TranscriptText();
    EXPECT_EQ(ReadJson(dump)["tree"].toArray().size(), 6);
    const std::string prefs = Preferences(run);
    EXPECT_NE(prefs.find("COM_Port=2"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("Baud=19200"), std::string::npos) << prefs;
}

TEST(SerialKynetE2E, NodeThatStopsAnsweringMidEditIsReportedAndNothingHangs) {
    TindrelRun run;
    run.CopyWizardResources();
    Enclosure enclosure(run, 1);
    // Once the wizard has read its first element, the node falls silent.
    NodeCommandWhen silencer(*enclosure.process, [&] { return !enclosure.Requests("sigproc-get").empty(); },
                             "mode silent");
    const int code = run.Run({"-wWirelyn"},
                             {"OK", "@node WIRELYN_Wizard Source6", "@element WIRELYN_Wizard Red_Skew", "@wait 1000",
                              "@value WIRELYN_Wizard 9", "@item WIRELYN_Wizard Quit"},
                             90000);
    silencer.Stop();
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_NE(run.Find("status", "Communication to device lost"), nullptr) << run.TranscriptText();
}

TEST(SerialKynetE2E, AdvancedViewReadsTheBoardOverTheLink) {
    TindrelRun run;
    run.CopyWizardResources();
    Enclosure enclosure(run, 1);
    // Connector 6 of the Gristan enclosure. The registers that the enclosure
    // gives an address on a connector are read through the link; the first
    // one without such an address stops the command with the link's error.
    const int code = run.Run({}, {"@product AdvancedForm Wirelyn", "OK", "@menu AdvancedForm/Communication/SerialKynet",
                                  "@press AdvancedForm Read Configuration", "0x123456", "6", "OK",
                                  "@menu AdvancedForm/File/Quit"},
                             90000);
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    std::vector<std::string> addressed;
    for (const auto& line : enclosure.Requests("sigproc-get")) {
        const size_t at = line.find("\"aspi\":");
        addressed.push_back(line.substr(at, line.find(",\"width\"") - at));
    }
    const std::vector<std::string> expected = {
        "\"aspi\":40,\"sigProcID\":2560,\"paramID\":0",  "\"aspi\":41,\"sigProcID\":2560,\"paramID\":1",
        "\"aspi\":42,\"sigProcID\":2560,\"paramID\":2",  "\"aspi\":40,\"sigProcID\":2560,\"paramID\":3",
        "\"aspi\":40,\"sigProcID\":2560,\"paramID\":4"};
    EXPECT_EQ(addressed, expected) << run.TranscriptText();
    EXPECT_NE(run.Find("msgbox", "ASPI required parameter"), nullptr) << run.TranscriptText();
}

TEST(SerialKynetE2E, AMissingPortIsToldWithItsDeviceAndReasonAndTheSettingsCheckAsksTheEnclosure) {
    TindrelRun run;
    run.CopyWizardResources();
    Enclosure enclosure(run, 2);
    const std::string missing = (run.Root() / "no-such-port").string();
    run.SetEnv("CORVANE_COM1=" + missing);
    // Choosing Wirelyn opens the serial link on COM1, which does not exist.
    // The Serial Settings check then asks the enclosure named in the KynetID
    // field (asked for: the field holds none), which answers on COM2.
    const int code = run.Run({}, {"@product AdvancedForm Wirelyn", "OK", "OK",
                                  "@menu AdvancedForm/Options/Serial Settings", "COM2 19200 nokeep", "0x123456",
                                  "@menu AdvancedForm/File/Quit", "No"},
                             90000);
    EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    const std::string reason = "COM1 (" + missing + "): No such file or directory";
    const TranscriptLine* box = run.Find("msgbox", "Unable to open the serial port");
    ASSERT_NE(box, nullptr) << run.TranscriptText();
    EXPECT_EQ(box->text, "Unable to open the serial port " + reason);
    const std::string log = TindrelRun::ReadFile(run.Root() / "TindrelError.log");
    EXPECT_NE(log.find("raised from SerialKynet::OpenZone\n" + reason + "\n"), std::string::npos) << log;

    EXPECT_NE(run.Find("serialsettings", "COM1 9600 keep"), nullptr) << run.TranscriptText();
    EXPECT_NE(run.Find("input", "Enter the KynetID of the target enclosure"), nullptr) << run.TranscriptText();
    EXPECT_EQ(run.Find("msgbox", "Unable to communicate to hardware"), nullptr)
        << "the enclosure answered the check: " << run.TranscriptText();
    const std::string prefs = Preferences(run);
    EXPECT_NE(prefs.find("COM_Port=2"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("Baud=19200"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("KeepLinkOpen=False"), std::string::npos) << prefs;
    // The link was opened again on the new port and asked the enclosure.
    const auto pings = enclosure.Requests("ping");
    ASSERT_FALSE(pings.empty()) << TindrelRun::ReadFile(enclosure.journal);
    EXPECT_NE(pings.back().find("\"destination\":\"0x00123456\""), std::string::npos) << pings.back();
}

// A KynetID typed as text that cannot be one is refused as such, at every
// door that asks for it (reading, loading, the serial-settings check):
// the operator hears of the ID, not of a link that failed, and nothing goes
// out to the node.
TEST(SerialKynetE2E, ATypedTextThatIsNoKynetIdIsRefusedAndNothingIsSent) {
    struct Door {
        const char* name;
        std::vector<std::string> asks;  // the script lines that ask for the KynetID
        std::vector<std::string> quit;  // the lines that end the run
    };
    const std::string quit = "@menu AdvancedForm/File/Quit";
    const Door doors[] = {
        {"ReadConfiguration", {"@press AdvancedForm Read Configuration"}, {quit}},
        {"LoadConfiguration", {"@press AdvancedForm Load Configuration"}, {quit}},
        // The settings changed: Quit asks whether to save them.
        {"SerialSettings", {"@menu AdvancedForm/Options/Serial Settings", "COM1 9600 keep"}, {quit, "No"}},
    };
    for (const Door& door : doors) {
        for (const char* typed : {"zzz", "0xzz", "12345", "0x123456789"}) {
            SCOPED_TRACE(door.name);
            SCOPED_TRACE(typed);
            TindrelRun run;
            run.CopyWizardResources();
            Enclosure enclosure(run, 1);
            std::vector<std::string> script = {"@product AdvancedForm Wirelyn", "OK"};
            script.insert(script.end(), door.asks.begin(), door.asks.end());
            script.push_back(typed);
            script.push_back("OK");
            script.insert(script.end(), door.quit.begin(), door.quit.end());
            const int code = run.Run({}, script, 30000);
            EXPECT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
            const TranscriptLine* box = run.Find("msgbox", "Bad format for Kynet ID.");
            EXPECT_NE(box, nullptr) << run.TranscriptText();
            if (box) {
                EXPECT_EQ(box->text, std::string("Bad format for Kynet ID.  Use '0x' as the prefix next time\n\n") + typed +
                                         " is not a KynetID: one is 0x and one to eight hexadecimal digits, such as 0x123456");
            }
            EXPECT_EQ(run.Find("msgbox", "Unable to"), nullptr) << run.TranscriptText();
            EXPECT_EQ(run.Find("status", "Failed to connect"), nullptr) << run.TranscriptText();
            EXPECT_EQ(enclosure.Lines(), std::vector<std::string>{}) << run.TranscriptText();
        }
    }
}

} // namespace
} // namespace tdl::test
