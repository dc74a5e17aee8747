// The program started on the Tarnex-HD15 board without -demo, driven by a UI
// script: it reaches the board through the serial network link, against the
// simulated node program on a pseudo-terminal mapped as COM1 (and COM2). The
// node answers at the product's own KynetID 0x301 and writes every request
// it receives to its journal, which the tests read.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ComNode.h"
#include "NodeCommandWhen.h"
#include "ReadJson.h"
#include "TindrelRun.h"

namespace tdl::test {
namespace {

namespace fs = std::filesystem;

// The board's display processor; every register of the board is one byte of it.
constexpr int kProcessor = 0x0B00;
// The connector that the wizard names for this board over the serial link.
constexpr int kAspi = 1;

// A node at the board's KynetID on a pseudo-terminal of its own.
struct Node : ComNode {
    Node(TindrelRun& run, int com) : ComNode(run, com, "301") {}
    std::vector<QJsonObject> Requests() const {
        std::vector<QJsonObject> all;
        for (const auto& line : Lines())
            all.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        return all;
    }
    std::vector<QJsonObject> Requests(const QString& name) const {
        std::vector<QJsonObject> found;
        for (const auto& r : Requests())
            if (r["name"].toString() == name) found.push_back(r);
        return found;
    }
};

std::vector<int> Params(const std::vector<QJsonObject>& requests) {
    std::vector<int> params;
    for (const auto& r : requests) params.push_back(r["paramID"].toInt());
    return params;
}

// Every register access went to the board's node, its processor and its connector.
void ExpectAllOnTheBoardsConnector(const std::vector<QJsonObject>& requests) {
    for (const auto& r : requests) {
        if (!r["name"].toString().startsWith("sigproc")) continue;
        const QString text = QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
        EXPECT_EQ(r["destination"].toString().toStdString(), "0x00000301") << text.toStdString();
        EXPECT_EQ(r["aspi"].toInt(), kAspi) << text.toStdString();
        EXPECT_EQ(r["sigProcID"].toInt(), kProcessor) << text.toStdString();
        EXPECT_EQ(r["width"].toInt(), 1) << text.toStdString();
        EXPECT_EQ(r["count"].toInt(), 1) << text.toStdString();
    }
}

// H_Position_MSB (1) and V_Position_MSB (3) carry the low bytes (0 and 2) as
// dependents: each transfer of a high byte is followed at once by the same
// transfer of its low byte. Returns how many high-byte transfers were seen.
int ExpectDependentsRightAfterTheirParents(const std::vector<QJsonObject>& transfers) {
    int parents = 0;
    for (size_t i = 0; i < transfers.size(); ++i) {
        const int param = transfers[i]["paramID"].toInt();
        if (param != 1 && param != 3) continue;
        ++parents;
        if (i + 1 == transfers.size()) {
            ADD_FAILURE() << "nothing after parameter " << param;
            break;
        }
        EXPECT_EQ(transfers[i + 1]["paramID"].toInt(), param - 1) << "after parameter " << param << " at " << i;
        EXPECT_EQ(transfers[i + 1]["aspi"].toInt(), transfers[i]["aspi"].toInt());
    }
    return parents;
}

// The program showed a message box with this text and title.
void ExpectMessageBox(const TindrelRun& run, const std::string& text, const std::string& title) {
    const TranscriptLine* box = run.Find("msgbox", text);
    ASSERT_NE(box, nullptr) << text << "\n" << run.TranscriptText();
    EXPECT_EQ(box->title, title) << text;
}

std::string Command(const QJsonObject& dump, const char* name, const char* field = "caption") {
    return dump["commands"].toObject()[name].toObject()[field].toVariant().toString().toStdString();
}

TEST(FendraSerialE2E, WithoutDemoTheLinkOpensReadsTheBoardAndOneChangeIsOneSet) {
    TindrelRun run;
    run.CopyWizardResources();
    Node node(run, 1);
    const fs::path start = run.Root() / "start.json";
    const fs::path wide = run.Root() / "wide.json";
    const fs::path edited = run.Root() / "edited.json";
    const fs::path reread = run.Root() / "reread.json";
    const fs::path advanced = run.Root() / "advanced.json";
    const int code = run.Run({"-wTarnex-HD15"},
                             {"@dump Fendra_Wizard " + start.string(), "@element Fendra_Wizard Horizontal Position",
                              "@dump Fendra_Wizard " + wide.string(), "@element Fendra_Wizard Brightness",
                              "@value Fendra_Wizard 90", "@dump Fendra_Wizard " + edited.string(),
                              "@element Fendra_Wizard Contrast", "@element Fendra_Wizard Brightness",
                              "@dump Fendra_Wizard " + reread.string(), "@item Fendra_Wizard AdvancedView",
                              "@dump AdvancedForm " + advanced.string(), "@item Fendra_Wizard Quit", "No"},
                             60000);
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();

    // The window opens on the first element the slider can edit, read from the board.
    const QJsonObject a = ReadJson(start);
    EXPECT_EQ(a["element"].toString().toStdString(), "Brightness");
    EXPECT_EQ(a["selectedElement"].toString().toStdString(), "Brightness");
    EXPECT_TRUE(a["slider"].toObject()["enabled"].toBool());
    EXPECT_EQ(a["connectedPicture"].toString().toStdString(), "connected_on_grey.jpg");
    EXPECT_TRUE(a["commands"].toObject()["FileMenu"].toBool());
    EXPECT_EQ(Command(a, "Enable_DisableCOM"), "&Disable COM1");
    EXPECT_EQ(Command(a, "SerialPortSettings", "enabled"), "false");
    EXPECT_EQ(run.Find("msgbox", "ASPI"), nullptr) << run.TranscriptText();
    // The first element (two registers, wider than the slider) was read from
    // the board: the wizard says it cannot edit it, not that the link failed.
    const QJsonObject w = ReadJson(wide);
    EXPECT_EQ(w["status"].toString().toStdString(),
              "Horizontal Position has the range 0 to 65535, wider than the slider's 0 to 32767; it cannot be edited "
              "here.");
    EXPECT_FALSE(w["slider"].toObject()["enabled"].toBool());
    EXPECT_EQ(w["connectedPicture"].toString().toStdString(), "connected_on_grey.jpg");
    EXPECT_TRUE(w["commands"].toObject()["FileMenu"].toBool());

    const auto all = node.Requests();
    ASSERT_FALSE(all.empty());
    ExpectAllOnTheBoardsConnector(all);
    // The read of the first element: the high byte, its dependent, the low byte.
    const auto gets = node.Requests("sigproc-get");
    EXPECT_GE(ExpectDependentsRightAfterTheirParents(gets), 1);
    const std::vector<int> params = Params(gets);
    const std::vector<int> firstElement = {1, 0, 0};
    EXPECT_NE(std::search(params.begin(), params.end(), firstElement.begin(), firstElement.end()), params.end());

    // One move of the slider: one set of Bright_Level (parameter 4), 90 = 0x5A.
    const auto sets = node.Requests("sigproc-set");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]["paramID"].toInt(), 4);
    EXPECT_EQ(sets[0]["value"].toString().toStdString(), "5a");
    EXPECT_EQ(sets[0]["direction"].toInt(), 0);

    const QJsonObject b = ReadJson(edited);
    EXPECT_EQ(b["slider"].toObject()["value"].toInt(), 90);
    EXPECT_TRUE(b["modified"].toBool());
    // Selected again, Brightness shows what the node now holds.
    const QJsonObject c = ReadJson(reread);
    EXPECT_EQ(c["element"].toString().toStdString(), "Brightness");
    EXPECT_EQ(c["slider"].toObject()["value"].toInt(), 90);
    EXPECT_EQ(node.Requests("sigproc-get").back()["paramID"].toInt(), 4);

    // The advanced view opened from the wizard addresses the node the wizard
    // reached and shows the value written.
    const QJsonObject view = ReadJson(advanced);
    EXPECT_EQ(view["controls"].toObject()["TXT_KynetID"].toObject()["text"].toString().toStdString(), "0x301");
    std::string bright;
    for (const auto& row : view["rows"].toArray())
        if (row.toObject()["name"].toString() == "Bright_Level") bright = row.toObject()["value"].toString().toStdString();
    EXPECT_EQ(bright, "5A");
}

TEST(FendraSerialE2E, OpeningADataFileWritesEveryRegisterWithItsDependentsToTheBoard) {
    TindrelRun run;
    run.CopyWizardResources();
    Node node(run, 1);
    const fs::path file = run.Root() / "tarnex.xml";
    const fs::path opened = run.Root() / "opened.json";
    // Brightness 90 is saved, then moved to 20, then the file is opened (the
    // 20 not saved); the settings are then the file's: Quit asks nothing.
    const int code = run.Run({"-wTarnex-HD15"},
                             {"@element Fendra_Wizard Brightness", "@value Fendra_Wizard 90", "@item Fendra_Wizard SaveAs",
                              file.string(), "@value Fendra_Wizard 20", "@item Fendra_Wizard Open", "No", file.string(),
                              "@dump Fendra_Wizard " + opened.string(), "@item Fendra_Wizard Quit"},
                             60000);
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(run.Find("msgbox", "error writing register"), nullptr) << run.TranscriptText();
    EXPECT_NE(run.Find("status", "Opened file: " + file.string()), nullptr) << run.TranscriptText();

    ExpectAllOnTheBoardsConnector(node.Requests());
    const auto sets = node.Requests("sigproc-set");
    ASSERT_GE(sets.size(), 2u);
    EXPECT_EQ(sets[0]["value"].toString().toStdString(), "5a");
    EXPECT_EQ(sets[1]["value"].toString().toStdString(), "14");
    // The file: all thirteen registers in the file's order, each high byte of
    // a position followed by its low byte as its dependent.
    const std::vector<QJsonObject> load(sets.begin() + 2, sets.end());
    EXPECT_EQ(Params(load), (std::vector<int>{0, 1, 0, 2, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(ExpectDependentsRightAfterTheirParents(load), 2);
    for (const auto& s : load)
        if (s["paramID"].toInt() == 4) {
            EXPECT_EQ(s["value"].toString().toStdString(), "5a");
        }

    // After the load the element is read again from the board.
    const QJsonObject d = ReadJson(opened);
    EXPECT_EQ(d["caption"].toString().toStdString(), "Tindrel-" + file.string());
    EXPECT_EQ(d["slider"].toObject()["value"].toInt(), 90);
}

TEST(FendraSerialE2E, OptionsMenuOverTheLinkCacheRestoreLoggingAndTheComPort) {
    TindrelRun run;
    run.CopyWizardResources();
    Node node(run, 1);
    const fs::path restored = run.Root() / "restored.json";
    const fs::path disabled = run.Root() / "disabled.json";
    const fs::path enabled = run.Root() / "enabled.json";
    const int code = run.Run({"-wTarnex-HD15"},
                             {"@element Fendra_Wizard Brightness", "@item Fendra_Wizard StartLogging",
                              "@item Fendra_Wizard SyncToFlash", "OK", "@item Fendra_Wizard RestoreFlash", "OK",
                              "@dump Fendra_Wizard " + restored.string(), "@item Fendra_Wizard Enable_DisableCOM",
                              "@dump Fendra_Wizard " + disabled.string(), "@item Fendra_Wizard Enable_DisableCOM",
                              "@dump Fendra_Wizard " + enabled.string(), "@item Fendra_Wizard Quit"},
                             60000);
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();

    ExpectMessageBox(run, "Success saving settings.", "Fendra Save To System");
    ExpectMessageBox(run, "Success restoring settings.", " Fendra Restore Settings");
    EXPECT_EQ(run.Find("msgbox", "Tried but failed to start logging"), nullptr) << run.TranscriptText();
    EXPECT_EQ(run.Find("msgbox", "Logging not supported"), nullptr) << run.TranscriptText();

    // Save to System: cache operation 1 (keep the settings in flash); restore:
    // operation 7, after which the selected element is read again.
    const auto all = node.Requests();
    ExpectAllOnTheBoardsConnector(all);
    std::vector<std::string> after;
    bool cacheSeen = false;
    for (const auto& r : all) {
        const std::string name = r["name"].toString().toStdString();
        if (name == "node" && r["command"].toInt() == 3) cacheSeen = true;
        if (!cacheSeen) continue;
        after.push_back(name + " " + (name == "node" ? r["data"].toString().toStdString()
                                                     : std::to_string(r["paramID"].toInt())));
    }
    ASSERT_GE(after.size(), 3u) << ::testing::PrintToString(after);
    EXPECT_EQ(after[0], "node 010000");
    EXPECT_EQ(after[1], "node 070000");
    EXPECT_EQ(after[2], "sigproc-get 4");
    const QJsonObject r = ReadJson(restored);
    EXPECT_EQ(r["status"].toString().toStdString(), "Settings restored.");
    EXPECT_EQ(Command(r, "StartLogging", "checked"), "true");

    // Disable COM closes the link and shows the failure state; Enable COM
    // connects to the board again and reads the element.
    const QJsonObject off = ReadJson(disabled);
    EXPECT_EQ(off["connectedPicture"].toString().toStdString(), "brokenlink_on_grey.jpg");
    EXPECT_EQ(Command(off, "Enable_DisableCOM"), "&Enable COM1");
    EXPECT_EQ(Command(off, "SerialPortSettings", "enabled"), "true");
    EXPECT_FALSE(off["commands"].toObject()["FileMenu"].toBool());
    const QJsonObject on = ReadJson(enabled);
    EXPECT_EQ(Command(on, "Enable_DisableCOM"), "&Disable COM1");
    EXPECT_EQ(on["connectedPicture"].toString().toStdString(), "connected_on_grey.jpg");
    EXPECT_TRUE(on["commands"].toObject()["FileMenu"].toBool());
    EXPECT_NE(run.Find("status", "Serial port connected on COM 1"), nullptr) << run.TranscriptText();
}

// A capture file read by the file format alone: the 24-byte file header
// (magic A1B2C3D4 written in this machine's byte order, version 2.4) and
// then records of a 16-byte header (seconds, microseconds, bytes kept,
// length on the wire) followed by the bytes kept, up to the end of the file.
struct CaptureFile {
    bool headerValid = false;
    bool wholeRecords = false;
    std::vector<std::string> records;

    static uint32_t U32(const std::string& b, size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    }
    static uint16_t U16(const std::string& b, size_t at) {
        return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
    }
    explicit CaptureFile(const std::string& bytes) {
        if (bytes.size() < 24) return;
        headerValid = U32(bytes, 0) == 0xA1B2C3D4u && U16(bytes, 4) == 2 && U16(bytes, 6) == 4;
        size_t at = 24;
        while (at + 16 <= bytes.size()) {
            const uint32_t kept = U32(bytes, at + 8);
            const uint32_t wire = U32(bytes, at + 12);
            if (kept > wire || kept > bytes.size() - at - 16) return;
            records.push_back(bytes.substr(at + 16, kept));
            at += 16 + kept;
        }
        wholeRecords = at == bytes.size();
    }
    // Records whose link header names the node's address 0x301 as the
    // destination (first six bytes) or as the source (next six bytes).
    size_t Count(size_t macOffset) const {
        const std::string node("\0\0\0\0\x03\x01", 6);
        size_t n = 0;
        for (const auto& r : records)
            if (r.size() >= 12 && r.compare(macOffset, 6, node) == 0) ++n;
        return n;
    }
};

TEST(FendraSerialE2E, TheCaptureLogStartedFromTheOptionsMenuIsInPlaceWhenTheProgramEnds) {
    TindrelRun run;
    run.CopyWizardResources();
    Node node(run, 1);
    // Logging starts before Brightness is read and set, so those requests
    // and their replies go into the log; Quit ends the program.
    const int code = run.Run({"-wTarnex-HD15"},
                             {"@item Fendra_Wizard StartLogging", "@element Fendra_Wizard Brightness",
                              "@value Fendra_Wizard 90", "@item Fendra_Wizard Quit", "No"},
                             60000);
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(run.Find("msgbox", "Tried but failed to start logging"), nullptr) << run.TranscriptText();
    ASSERT_EQ(node.Requests("sigproc-set").size(), 1u);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(run.ProgramDir()))
        if (entry.path().filename().string().rfind(".KynetLib.acp", 0) == 0) left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);

    const fs::path log = run.ProgramDir() / "KynetLib.acp";
    ASSERT_TRUE(fs::is_regular_file(log));
    const CaptureFile capture(TindrelRun::ReadFile(log));
    EXPECT_TRUE(capture.headerValid);
    EXPECT_TRUE(capture.wholeRecords);
    EXPECT_GE(capture.Count(0), 2u) << capture.records.size() << " records";
    EXPECT_GE(capture.Count(6), 2u) << capture.records.size() << " records";
}

TEST(FendraSerialE2E, FlashCommandsThatTheBoardRefusesAreReported) {
    TindrelRun run;
    run.CopyWizardResources();
    Node node(run, 1);
    // Once the wizard has read Brightness, the node answers every request with
    // an error. The wizard reads the wide first element (1, 0, 0) before it;
    // the advanced view's read of all registers at start comes earlier still.
    auto brightnessRead = [&] {
        const std::vector<int> params = Params(node.Requests("sigproc-get"));
        const std::vector<int> firstElement = {1, 0, 0};
        auto at = std::search(params.begin(), params.end(), firstElement.begin(), firstElement.end());
        return at != params.end() && std::find(at, params.end(), 4) != params.end();
    };
    NodeCommandWhen refuser(*node.process, brightnessRead, "mode error 2 1");
    const int code = run.Run({"-wTarnex-HD15"},
                             {"@element Fendra_Wizard Horizontal Position", "@element Fendra_Wizard Brightness",
                              "@wait 2000", "@item Fendra_Wizard SyncToFlash", "OK",
                              "@item Fendra_Wizard RestoreFlash", "OK", "@item Fendra_Wizard Quit"},
                             60000);
    refuser.Stop();
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();
    ExpectMessageBox(run, "Failed to sync to flash", "Fendra Save to System");
    ExpectMessageBox(run, "Failed to restore from flash.", " Fendra Restore Settings");
    EXPECT_EQ(run.Find("msgbox", "Success"), nullptr) << run.TranscriptText();
    EXPECT_EQ(run.Find("status", "Settings restored."), nullptr) << run.TranscriptText();
    // Both requests did reach the node.
    std::vector<std::string> cache;
    for (const auto& r : node.Requests("node"))
        if (r["command"].toInt() == 3) cache.push_back(r["data"].toString().toStdString());
    EXPECT_EQ(cache, (std::vector<std::string>{"010000", "070000"}));
}

TEST(FendraSerialE2E, SilentNodeThenSerialSettingsThatReachTheBoard) {
    TindrelRun run;
    run.CopyWizardResources();
    Node silent(run, 1);
    ASSERT_TRUE(silent.process->Command("mode silent"));
    Node answering(run, 2);
    const fs::path lost = run.Root() / "lost.json";
    const fs::path found = run.Root() / "found.json";
    // The advanced view's own read at start and after the settings change
    // finds no board ("OK" twice); the wizard's check is retried once and
    // cancelled.
    const int code = run.Run({"-wTarnex-HD15"},
                             {"OK", "Retry", "Cancel", "@dump Fendra_Wizard " + lost.string(),
                              "@item Fendra_Wizard SerialPortSettings", "COM2 9600 keep", "OK",
                              "@dump Fendra_Wizard " + found.string(), "@close Fendra_Wizard"},
                             120000);
    ASSERT_EQ(code, 0) << run.TranscriptText() << run.Stderr();

    int retries = 0;
    for (const auto& line : run.Transcript())
        if (line.kind == "msgbox" && line.title == "Communication Failure" &&
            line.text == "Unable to establish communication with Tarnex-HD15")
            ++retries;
    EXPECT_EQ(retries, 2) << run.TranscriptText();
    const QJsonObject a = ReadJson(lost);
    EXPECT_EQ(a["status"].toString().toStdString(), "Failed to get current status of Brightness setting.");
    // No link is up: the COM item offers to bring it up.
    EXPECT_EQ(Command(a, "Enable_DisableCOM"), "&Enable COM1");
    EXPECT_EQ(a["connectedPicture"].toString().toStdString(), "brokenlink_on_grey.jpg");
    EXPECT_EQ(a["valueText"].toString().toStdString(), "Communication Failure");
    EXPECT_FALSE(a["commands"].toObject()["FileMenu"].toBool());
    EXPECT_EQ(Command(a, "SerialPortSettings", "enabled"), "true");
    EXPECT_EQ(Command(a, "SyncToFlash", "enabled"), "false");
    EXPECT_TRUE(silent.Requests("sigproc-get").empty());

    const TranscriptLine* settings = run.Find("serialsettings", "COM1");
    ASSERT_NE(settings, nullptr) << run.TranscriptText();
    EXPECT_EQ(settings->text, "COM1 9600 keep");
    EXPECT_NE(run.Find("status", "Serial port connected on COM 2"), nullptr) << run.TranscriptText();
    const QJsonObject b = ReadJson(found);
    EXPECT_EQ(b["connectedPicture"].toString().toStdString(), "connected_on_grey.jpg");
    EXPECT_TRUE(b["commands"].toObject()["FileMenu"].toBool());
    EXPECT_EQ(Command(b, "Enable_DisableCOM"), "&Disable COM2");
    // The selected element, Brightness (parameter 4), was read from the board found.
    const auto gets = answering.Requests("sigproc-get");
    ASSERT_FALSE(gets.empty());
    ExpectAllOnTheBoardsConnector(answering.Requests());
    const std::vector<int> params = Params(gets);
    EXPECT_NE(std::find(params.begin(), params.end(), 4), params.end()) << ::testing::PrintToString(params);
}

} // namespace
} // namespace tdl::test
