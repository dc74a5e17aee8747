// Retry in the communication-failure box connects again: the program run as
// a process over the serial network link against the simulated node program
// on a pseudo-terminal mapped as COM1. The node is silent when the wizard
// starts and answers again before the operator answers the failure box, as a
// system switched on meanwhile; Retry then reaches it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ComNode.h"
#include "NodeCommandWhen.h"
#include "ReadJson.h"
#include "TindrelRun.h"

namespace tdl::test {
namespace {

namespace fs = std::filesystem;

std::string Text(const QJsonValue& v) { return v.toString().toStdString(); }

struct RetryCase {
    const char* name;
    std::vector<std::string> args;
    std::string address;                // the node's KynetID
    std::vector<std::string> setUp;     // node commands before the start
    std::string failure;                // the failure box that Retry answers
    // The node answers again once it has heard this many requests (all
    // unanswered: it drops what it hears while silent); 0: once the failure
    // box is up.
    std::size_t backAfterRequests;
    std::vector<std::string> beforeBox; // answers the start asks for before that box
    std::vector<std::string> afterRetry;
    std::string form;
    std::string element;                // the element the wizard shows once connected
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class WizardRetry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(WizardRetry, ConnectsAgainAndReachesTheNodeThatIsBack) {
    const RetryCase& c = GetParam();
    TindrelRun run;
    run.CopyWizardResources();
    ComNode node(run, 1, c.address);
    for (const std::string& command : c.setUp) ASSERT_TRUE(node.process->Command(command)) << command;
    ASSERT_TRUE(node.process->Command("mode silent"));
    const fs::path transcript = run.Root() / "transcript.txt";
    NodeCommandWhen back(
        *node.process,
        [&] {
            if (c.backAfterRequests > 0) return node.Lines().size() >= c.backAfterRequests;
            return TindrelRun::ReadFile(transcript).find(c.failure) != std::string::npos;
        },
        "mode answer");

    const fs::path dump = run.Root() / "connected.json";
    std::vector<std::string> script = c.beforeBox;
    script.push_back("Retry");
    script.insert(script.end(), c.afterRetry.begin(), c.afterRetry.end());
    script.push_back("@dump " + c.form + " " + dump.string());
    script.push_back("@item " + c.form + " Quit");
    const int code = run.Run(c.args, script, 120000);
    back.Stop();
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();

    // One failure box, answered Retry; the node heard the wizard after it.
    int boxes = 0;
    for (const auto& line : run.Transcript())
        if (line.kind == "msgbox" && line.text == c.failure) {
            ++boxes;
            EXPECT_EQ(line.answer, "Retry");
        }
    EXPECT_EQ(boxes, 1) << run.TranscriptText();
    const QJsonObject d = ReadJson(dump);
    EXPECT_EQ(Text(d["connectedPicture"]), "connected_on_grey.jpg") << TindrelRun::ReadFile(dump);
    EXPECT_TRUE(d["commands"].toObject()["FileMenu"].toBool());
    EXPECT_EQ(Text(d["commands"].toObject()["Enable_DisableCOM"].toObject()["caption"]), "&Disable COM1");
    EXPECT_EQ(Text(d["element"]), c.element);
    EXPECT_FALSE(d["valueWarning"].toBool()) << Text(d["valueText"]);
    bool read = false;
    for (const auto& line : node.Lines()) read = read || line.find("\"name\":\"sigproc-get\"") != std::string::npos;
    EXPECT_TRUE(read) << "no element read reached the node";
}

INSTANTIATE_TEST_SUITE_P(
    Wizards, WizardRetry,
    ::testing::Values(
        // The enclosure of a Wirelyn board (0xC4A0 in slot 1). Its discovery
        // is one query that listens for answers a while: the node is back
        // while the first one still listens, which finds nothing, and the
        // operator leaves the no-communication window. Retry discovers again.
        RetryCase{"Wirelyn",
                  {"-wWirelyn"},
                  "123456",
                  {"identity E videoCage", "slots 0 50336 0"},
                  "Unable to establish communication on SerialKynet",
                  1,
                  {"Cancel"},
                  {"OK"},  // "Discovered a single enclosure"
                  "WIRELYN_Wizard",
                  "Red_Skew"},
        // The Tarnex-HD15 board at its own KynetID: the advanced view's read
        // at start finds no board first. Each connection asks the node
        // itself and then queries for it; the node is back once the box is
        // up, within the first of those two.
        RetryCase{"Fendra",
                  {"-wTarnex-HD15"},
                  "301",
                  {},
                  "Unable to establish communication with Tarnex-HD15",
                  0,
                  {"OK"},
                  {},
                  "Fendra_Wizard",
                  "Brightness"}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// With no link up the COM item offers to enable it, and does: the node that
// was silent at the start answers now.
TEST(WizardComItem, WithNoLinkUpSaysEnableAndConnects) {
    TindrelRun run;
    run.CopyWizardResources();
    ComNode node(run, 1, "301");
    ASSERT_TRUE(node.process->Command("mode silent"));
    const fs::path transcript = run.Root() / "transcript.txt";
    const std::string failure = "Unable to establish communication with Tarnex-HD15";
    NodeCommandWhen back(
        *node.process, [&] { return TindrelRun::ReadFile(transcript).find(failure) != std::string::npos; },
        "mode answer");
    const fs::path down = run.Root() / "down.json";
    const fs::path up = run.Root() / "up.json";
    const int code = run.Run({"-wTarnex-HD15"},
                             {"OK", "Cancel", "@dump Fendra_Wizard " + down.string(), "@wait 1000",
                              "@item Fendra_Wizard Enable_DisableCOM", "@dump Fendra_Wizard " + up.string(),
                              "@item Fendra_Wizard Quit"},
                             120000);
    back.Stop();
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    auto caption = [](const QJsonObject& d) {
        return Text(d["commands"].toObject()["Enable_DisableCOM"].toObject()["caption"]);
    };
    const QJsonObject a = ReadJson(down);
    EXPECT_EQ(caption(a), "&Enable COM1");
    EXPECT_TRUE(a["commands"].toObject()["Enable_DisableCOM"].toObject()["enabled"].toBool());
    EXPECT_EQ(Text(a["connectedPicture"]), "brokenlink_on_grey.jpg");
    const QJsonObject b = ReadJson(up);
    EXPECT_EQ(caption(b), "&Disable COM1");
    EXPECT_EQ(Text(b["connectedPicture"]), "connected_on_grey.jpg");
    EXPECT_TRUE(b["commands"].toObject()["FileMenu"].toBool());
    EXPECT_EQ(run.Find("msgbox", "Unable to connect to COM"), nullptr) << run.TranscriptText();
    EXPECT_NE(run.Find("status", "Serial port connected on COM 1"), nullptr) << run.TranscriptText();
}

} // namespace
} // namespace tdl::test
