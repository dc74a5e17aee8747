// The built Tindrel program started as a process with a scripted UI: its
// command line, the init-file search, the dependency check, the demo start
// and its files, and the transcript of a scripted run.
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

const char* const kQuit = "@menu AdvancedForm/File/Quit";

std::string ShippedInitFile() { return TindrelRun::ReadFile(fs::path(TINDREL_BIN_DIR) / "Tindrel.xml"); }

int MsgBoxCount(const TindrelRun& run) {
    int n = 0;
    for (const auto& t : run.Transcript()) n += t.kind == "msgbox";
    return n;
}

// --- command line ---------------------------------------------------------

TEST(StartupE2E, HelpShowsTheUsageBoxTitledWithNameAndVersion) {
    for (const char* option : {"-help", "-h", "-H", "--help"}) {
        SCOPED_TRACE(option);
        TindrelRun run;
        EXPECT_EQ(run.Run({option}, {"OK"}), 0) << run.TranscriptText() << run.Stderr();
        const TranscriptLine* box = run.Find("msgbox", "Usage: ");
        ASSERT_NE(box, nullptr) << run.TranscriptText();
        EXPECT_TRUE(std::regex_match(box->title, std::regex("Tindrel v[0-9]+\\.[0-9]+\\.[0-9]+"))) << box->title;
        EXPECT_EQ(box->text.rfind("Usage: \r\n filename.xml  has to be first parameter\r\n-demo  ", 0), 0u);
        EXPECT_EQ(box->answer, "OK");
    }
}

TEST(StartupE2E, CommandLineExitCodes) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> script;
        int exitCode;
        const char* message; // nullptr: no message box at all
    };
    const Case cases[] = {
        {{"-bogus"}, {"OK"}, 1, "Unrecognized command line parameter: bogus"},
        {{"-auto", "-Bogus"}, {}, 1, nullptr},
        {{"-auto"}, {}, 5, nullptr},
        {{"Board.xml", "-auto"}, {}, 2, nullptr},
        // A product without a wizard: the choices, then exit code 1.
        {{"-wNoSuchBoard"}, {"OK"}, 1, "-w<productName>  display the product wizard UI."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        TindrelRun run;
        EXPECT_EQ(run.Run(c.args, c.script), c.exitCode) << run.TranscriptText() << run.Stderr();
        if (c.message) {
            EXPECT_NE(run.Find("msgbox", c.message), nullptr) << run.TranscriptText();
        } else {
            EXPECT_EQ(MsgBoxCount(run), 0) << run.TranscriptText();
        }
    }
}

// --- init file ------------------------------------------------------------

TEST(StartupE2E, MissingInitFileDeclinedOrSearchCancelled) {
    {
        TindrelRun run(false);
        EXPECT_EQ(run.Run({}, {"No"}), 2) << run.TranscriptText() << run.Stderr();
        const TranscriptLine* box = run.Find("msgbox", "Unable to find the initialization file Tindrel.xml in ");
        ASSERT_NE(box, nullptr) << run.TranscriptText();
        EXPECT_EQ(box->title, "Tindrel Init File Not Found");
        EXPECT_EQ(box->text, "Unable to find the initialization file Tindrel.xml in " + run.ProgramDir().string() +
                                 ". Do you want to search for it?");
    }
    {
        TindrelRun run(false);
        EXPECT_EQ(run.Run({}, {"Yes", "", "OK"}), 2) << run.TranscriptText();
        EXPECT_NE(run.Find("open", ""), nullptr);
        EXPECT_NE(run.Find("msgbox", "User canceled search for initialization file.  Closing Tindrel."), nullptr)
            << run.TranscriptText();
    }
}

TEST(StartupE2E, SearchFindsAnInitFileElsewhere) {
    TindrelRun run(false);
    const fs::path elsewhere = run.Root() / "elsewhere";
    fs::create_directories(elsewhere);
    TindrelRun::WriteFile(elsewhere / "Other.xml", ShippedInitFile());
    TindrelRun::WriteFile(elsewhere / "Tindrel.xml", ShippedInitFile());
    // A file of another name is refused with a request to locate the init file.
    EXPECT_EQ(run.Run({"-help"}, {"Yes", (elsewhere / "Other.xml").string(), "OK", "Yes",
                                  (elsewhere / "Tindrel.xml").string(), "OK"}),
              0)
        << run.TranscriptText() << run.Stderr();
    const TranscriptLine* locate = run.Find("msgbox", "Please locate Tindrel.xml.");
    ASSERT_NE(locate, nullptr);
    EXPECT_EQ(locate->title, "Locate Tindrel.xml");
    EXPECT_NE(run.Find("msgbox", "Usage: "), nullptr);
}

// An init file the program cannot start from: the program ends with the
// code the start-up gives (2 unreadable, 4 for the vendor's error), and says
// why, with the file's path, in a box, in TindrelError.log and on standard
// error.
TEST(StartupE2E, UnreadableInitFileOrOfAnotherVendorSaysWhy) {
    const std::string shipped = ShippedInitFile();
    const auto rootVersion = [&](const std::string& becomes) {
        return std::regex_replace(shipped, std::regex("(<[A-Za-z][^>]*) version=\"[0-9.]+\""), becomes,
                                  std::regex_constants::format_first_only);
    };
    struct Case {
        const char* name;
        std::string text;
        int exitCode;
        std::string reason;  // after the path, or its start
    };
    const Case cases[] = {
        {"version below the minimum", rootVersion("$01 version=\"1.0.0\""), 2,
         "Unable to read {init}: File version 1.0.0 does not meet minimum of 2.4.0.  Closing Tindrel."},
        {"no version attribute", rootVersion("$01"), 2, "Unable to read {init}: No version attribute.  Closing Tindrel."},
        {"broken XML", shipped.substr(0, shipped.size() / 2), 2, "Unable to read {init}: XML parse error: "},
        {"another vendor", std::regex_replace(shipped, std::regex("<VID>[0-9A-Fa-f]+</VID>"), "<VID>7A30</VID>"), 4,
         "Supplied vendorID parameter does not match the VID in {init}: expected 7A31, found 7A30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TindrelRun run(false);
        const fs::path init = run.ProgramDir() / "Tindrel.xml";
        TindrelRun::WriteFile(init, c.text);
        std::string reason = c.reason;
        reason.replace(reason.find("{init}"), 6, init.string());
        EXPECT_EQ(run.Run({}, {"OK", kQuit}), c.exitCode) << run.TranscriptText() << run.Stderr();
        const TranscriptLine* box = run.Find("msgbox", reason);
        if (!box) {
            ADD_FAILURE() << "no box says: " << reason << "\n" << run.TranscriptText();
            continue;
        }
        EXPECT_EQ(MsgBoxCount(run), 1) << run.TranscriptText();
        const fs::path log = run.Root() / "TindrelError.log";
        const std::string logged = fs::exists(log) ? TindrelRun::ReadFile(log) : std::string();
        EXPECT_NE(logged.find("\n" + box->text + "\n"), std::string::npos) << logged;
        EXPECT_NE(run.Stderr().find("Tindrel: " + box->text + "\n"), std::string::npos) << run.Stderr();
        // Named as the operator knows it, never by the working copy read.
        EXPECT_EQ(box->text.find(run.TempDir().string()), std::string::npos) << box->text;
    }
}

// No USB board where one is needed: the fixed texts keep their words, and
// the error log (and, where the start ends, standard error) says why: no
// board of the product's IDs among the HID devices there are (none on a
// machine without any), or no connection asked for.
TEST(StartupE2E, AMissingUsbBoardIsToldWithItsReason) {
    const std::string looked = "vendor ID 0x7A31, product ID 0x201";
    const std::string fixed = "Unable to connect or verify communications to device Pelder on USB-HID Device: USB-HID Device: ";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> script;
        bool autoConnect;
        int exitCode;
        std::string box;     // a message box the run shows
        std::string logged;  // the start of the log's line with the reason
        std::string reason;  // in that line after it
        bool onStderr;
    };
    const Case cases[] = {
        {"PelderWizardAtStart", {"-wPelder"}, {"Cancel"}, false, 7, "Unable to establish communication with Pelder",
         "The Pelder Wizard found no board to work with: USB-HID Device: ", looked, true},
        // The product's links are more than one: a box says so after the read.
        {"AdvancedViewAutoConnect", {}, {"@product AdvancedForm Pelder", "OK", "OK", kQuit, "No"}, true, 0,
         "Unable to connect or verify communications to device Pelder on USB-HID Device", fixed, looked, false},
        {"AdvancedViewRead", {}, {"@product AdvancedForm Pelder", "OK", "@press AdvancedForm Read Configuration", "OK", kQuit},
         false, 0, "Unable to connect or verify communications to device Pelder on USB-HID Device", fixed,
         "not connected (no connection to a board was asked for)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TindrelRun run;
        run.CopyWizardResources();
        if (c.autoConnect) TindrelRun::WriteFile(run.ConfigDir() / "Tindrel.ini", "[UserPreferences]\nAutoConnect=True\n");
        EXPECT_EQ(run.Run(c.args, c.script), c.exitCode) << run.TranscriptText() << run.Stderr();
        EXPECT_NE(run.Find("msgbox", c.box), nullptr) << run.TranscriptText();
        const fs::path logFile = run.Root() / "TindrelError.log";
        const std::string log = fs::exists(logFile) ? TindrelRun::ReadFile(logFile) : std::string();
        const size_t at = log.find(c.logged);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the log does not say: " << c.logged << "\n" << log;
            continue;
        }
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find(c.reason, c.logged.size()), std::string::npos) << line;
        if (c.onStderr) {
            EXPECT_NE(run.Stderr().find("Tindrel: " + line), std::string::npos) << run.Stderr();
        }
    }
}

// --- dependency check -----------------------------------------------------

TEST(StartupE2E, DependencyCheckFailuresExitWithCode8) {
    struct Case {
        const char* registry;
        std::string text; // the whole message, or its start when prefixOnly
        bool prefixOnly;
        const char* ending;
    };
    const Case cases[] = {
        {"ChilkatXml.Xml libshell_fake_components.so ShellFakeCreate",
         "Dependency check:  Found ChilkatXML 5.0.0, Require 5.0.1", false, ""},
        {"Corvane.System -",
         "Stopping execution. Unable to load Corvane.System ActiveX component.  Last error is: Class not "
         "registered: Corvane.System. Try running the registerActiveX_<OS version>.bat in ",
         true, "/../Depends.. "},
        {"Corvane.System libNoSuchLibrary.so CorvaneCreateObject",
         "Stopping execution. Unable to load Corvane.System ActiveX component.  Last error is: File not found: ",
         true, ".  Inability to find a file/dll may indicate incorrect versions of dependent files/dll as well. "
               "Tindrel dependencies are listed in Tindrel_Versions.htm found in the installation folder or on "
               "the distribution CD."},
        {"Corvane.System libshell_fake_components.so ShellFakeCreate",
         "Dependency check:  Found Corvane Unknown-1.1.10, Require 1.1.11", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registry);
        TindrelRun run;
        TindrelRun::WriteFile(run.Root() / "registry.txt", std::string(c.registry) + "\n");
        run.SetEnv("TINDREL_COM_REGISTRY=" + (run.Root() / "registry.txt").string());
        EXPECT_EQ(run.Run({"-help"}, {"OK"}), 8) << run.TranscriptText() << run.Stderr();
        ASSERT_EQ(MsgBoxCount(run), 1) << run.TranscriptText();
        const std::string& text = run.Transcript().front().text;
        if (c.prefixOnly) {
            EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
            const std::string ending = c.ending;
            ASSERT_GE(text.size(), ending.size());
            EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
        } else {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(run.Transcript().front().title, "");
    }
}

TEST(StartupE2E, DependencyCheckPassesWithTheShippedComponents) {
    TindrelRun run;
    EXPECT_EQ(run.Run({"-help"}, {"OK"}), 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(run.Find("msgbox", "Dependency check"), nullptr);
    EXPECT_EQ(run.Find("msgbox", "Stopping execution"), nullptr);
}

// --- demo start -----------------------------------------------------------

TEST(StartupE2E, DemoStartThenQuitWritesPacketLogAndPreferences) {
    // Quit, or the operator's close box on the window.
    for (const char* ending : {kQuit, "@close AdvancedForm"}) {
        SCOPED_TRACE(ending);
        TindrelRun run;
        EXPECT_EQ(run.Run({"-demo"}, {ending}), 0) << run.TranscriptText() << run.Stderr();
        EXPECT_NE(run.Find("status", "Select a product or Open File"), nullptr) << run.TranscriptText();

        std::vector<fs::path> logs;
        for (const auto& e : fs::directory_iterator(run.DriveC()))
            if (e.path().filename().string().rfind("Tindrel_PacketLog_", 0) == 0) logs.push_back(e.path());
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].extension(), ".txt");
        const std::string log = TindrelRun::ReadFile(logs[0]);
        EXPECT_TRUE(std::regex_search(
            log, std::regex("^Beginning packet log for Demo device, PID: 0x0, VID: 0x7A31 \\[[^\\]]+\\]\r\n")))
            << log;

        const std::string ini = TindrelRun::ReadFile(run.ConfigDir() / "Tindrel.ini");
        EXPECT_NE(ini.find("[UserPreferences]"), std::string::npos) << ini;
        for (const char* line : {"AutoConnect=False", "AutoLoadFileOpen=False", "LastKynetID=0x0000", "LastChannel=0",
                                 "Baud=9600", "COM_Port=1", "KeepLinkOpen=True"})
            EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;

        // The copies the program made are gone from the temporary folder.
        for (const auto& e : fs::directory_iterator(run.TempDir())) ADD_FAILURE() << "left behind: " << e.path();
    }
}

TEST(StartupE2E, StoredPreferencesAreReadBackAndMalformedOnesFallBack) {
    TindrelRun run;
    TindrelRun::WriteFile(run.ConfigDir() / "Tindrel.ini",
                          "[UserPreferences]\nAutoConnect=True\nLastKynetID=0x1F\nLastChannel=7\nBaud=fast\n"
                          "COM_Port=99999\nKeepLinkOpen=False\n");
    EXPECT_EQ(run.Run({"-demo"}, {kQuit}), 0) << run.TranscriptText() << run.Stderr();
    const std::string ini = TindrelRun::ReadFile(run.ConfigDir() / "Tindrel.ini");
    for (const char* line : {"AutoConnect=True", "LastKynetID=0x1F", "LastChannel=7", "Baud=9600", "COM_Port=1",
                             "KeepLinkOpen=False"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
}

// An earlier run killed just after it created the settings lock, before it
// wrote itself into it, left the lock file empty: Quit still ends at once,
// well before that file would pass for stale by its age (30 s), and writes
// the preferences.
TEST(StartupE2E, QuitWritesThePreferencesPastALockAKilledRunLeft) {
    TindrelRun run;
    TindrelRun::WriteFile(run.ConfigDir() / "Tindrel.ini.lock", "");
    EXPECT_EQ(run.Run({"-demo"}, {kQuit}, 25000), 0) << run.TranscriptText() << run.Stderr();
    EXPECT_NE(TindrelRun::ReadFile(run.ConfigDir() / "Tindrel.ini").find("[UserPreferences]"), std::string::npos);
    EXPECT_FALSE(fs::exists(run.ConfigDir() / "Tindrel.ini.lock"));
}

TEST(StartupE2E, OperatorsDataFileInTheTemporaryFolderSurvives) {
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"-demo"}, std::vector<std::string>{"-auto"}}) {
        SCOPED_TRACE(extra.front());
        TindrelRun run;
        const fs::path data = run.TempDir() / "Operator Board.xml";
        const std::string content = ShippedInitFile();
        TindrelRun::WriteFile(data, content);
        std::vector<std::string> args{data.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const int expected = extra.front() == "-auto" ? 2 : 0;
        EXPECT_EQ(run.Run(args, extra.front() == "-auto" ? std::vector<std::string>{}
                                                         : std::vector<std::string>{kQuit}),
                  expected)
            << run.TranscriptText() << run.Stderr();
        ASSERT_TRUE(fs::exists(data));
        EXPECT_EQ(TindrelRun::ReadFile(data), content);
        // Nothing else is left behind in the temporary folder.
        int files = 0;
        for (const auto& e : fs::directory_iterator(run.TempDir())) files += e.is_regular_file();
        EXPECT_EQ(files, 1);
    }
}

// --- no display -------------------------------------------------------------

// Every start but the usage needs a window; without a display the program
// says so on its error output and ends with a code, instead of aborting
// inside the toolkit.
TEST(StartupE2E, NoDisplayEndsWithAMessageNotAnAbort) {
    struct Case {
        std::vector<std::string> args;
        const char* platform;  // nullptr: the variable is not set
    };
    for (const Case& c : {Case{{"-demo"}, nullptr}, Case{{}, nullptr}, Case{{"-demo"}, "xcb"},
                          Case{{"-wWirelyn"}, "wayland"}, Case{{"-ky_unit_test", "-help"}, nullptr},
                          Case{{"-bogus", "-help"}, nullptr}}) {
        SCOPED_TRACE(c.platform ? c.platform : "unset");
        SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args.front());
        TindrelRun run;
        run.UnsetEnv("DISPLAY");
        run.UnsetEnv("WAYLAND_DISPLAY");
        run.UnsetEnv("QT_QPA_PLATFORM");
        if (c.platform) run.SetEnv(std::string("QT_QPA_PLATFORM=") + c.platform);
        EXPECT_EQ(run.Run(c.args, {"OK"}), 4) << run.Stderr();
        EXPECT_NE(run.Stderr().find("Tindrel: no display to show its windows on."), std::string::npos) << run.Stderr();
        EXPECT_EQ(run.Stdout(), "");
        EXPECT_TRUE(run.Transcript().empty()) << run.TranscriptText();
    }
}

// The usage needs no window: on a server it is printed on standard output
// (the usage box's title, a blank line, its lines) and the program ends with
// 0, as after the box. Read as the box is: any letter case, beside other
// options; an unknown option before it still ends the start (above).
TEST(StartupE2E, NoDisplayPrintsTheUsage) {
    const std::string usage = "Usage: \n filename.xml  has to be first parameter\n"
                              "-demo  run the app normally but without communicating with target board\n"
                              "-help  display this screen\n"
                              "-auto  batch mode. Open and load filename.xml and exit.\n"
                              "-w<productName>  display the product wizard UI. (choices: Pelder, Lorvet, "
                              "Wirelyn, Tarn_HD15, or Tarnex_HD15)\n"
                              "-ky_unit_test  run the unit tests and close\n";
    struct Case {
        std::vector<std::string> args;
        const char* platform;  // nullptr: the variable is not set
    };
    for (const Case& c : {Case{{"-help"}, nullptr}, Case{{"-H"}, nullptr}, Case{{"--help"}, nullptr},
                          Case{{"-demo", "-help"}, nullptr},
                          Case{{"-help"}, "xcb"}, Case{{"-help"}, "wayland"}}) {
        SCOPED_TRACE(c.platform ? c.platform : "unset");
        SCOPED_TRACE(c.args.back());
        // Without an init file as well: the usage needs nothing of the program's folder.
        TindrelRun run(false);
        run.UnsetEnv("DISPLAY");
        run.UnsetEnv("WAYLAND_DISPLAY");
        run.UnsetEnv("QT_QPA_PLATFORM");
        if (c.platform) run.SetEnv(std::string("QT_QPA_PLATFORM=") + c.platform);
        EXPECT_EQ(run.Run(c.args, {}), 0) << run.Stderr();
        const std::string out = run.Stdout();
        const auto titleEnd = out.find("\n\n");
        ASSERT_NE(titleEnd, std::string::npos) << out;
        EXPECT_TRUE(std::regex_match(out.substr(0, titleEnd), std::regex("Tindrel v[0-9]+\\.[0-9]+\\.[0-9]+"))) << out;
        EXPECT_EQ(out.substr(titleEnd + 2), usage);
        EXPECT_EQ(run.Stderr(), "");
        EXPECT_TRUE(run.Transcript().empty()) << run.TranscriptText();
    }
}

// The offscreen platform has no window manager; Qt's warnings that it cannot
// raise a window or pass on its size limits are not shown there. Other
// warnings still are: without a runtime folder Qt says so.
TEST(StartupE2E, OffscreenRunShowsNoWindowManagerWarnings) {
    TindrelRun run;
    run.UnsetEnv("XDG_RUNTIME_DIR");
    EXPECT_EQ(run.Run({"-demo"}, {"@menu AdvancedForm/File/Quit"}), 0) << run.TranscriptText() << run.Stderr();
    EXPECT_EQ(run.Stderr().find("This plugin does not support"), std::string::npos) << run.Stderr();
    EXPECT_NE(run.Stderr().find("XDG_RUNTIME_DIR"), std::string::npos) << run.Stderr();
}

// --- transcript -----------------------------------------------------------

TEST(StartupE2E, PromptWithoutAScriptLineEndsWithCode70) {
    TindrelRun run;
    EXPECT_EQ(run.Run({"-help"}, {}), 70) << run.TranscriptText() << run.Stderr();
    ASSERT_FALSE(run.Transcript().empty());
    const TranscriptLine& last = run.Transcript().back();
    EXPECT_EQ(last.kind, "msgbox");
    EXPECT_EQ(last.answer, "NO-ANSWER");
    // One line per event, four tab-separated fields, line breaks escaped.
    std::istringstream lines(run.TranscriptText());
    std::string line;
    int usageLines = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
        usageLines += line.rfind("msgbox\tTindrel v", 0) == 0 && line.find("\tUsage: \\r\\n filename") != std::string::npos;
    }
    EXPECT_EQ(usageLines, 1) << run.TranscriptText();
}

TEST(StartupE2E, ActionLineWhereAnAnswerIsNeededEndsWithCode70) {
    TindrelRun run(false);
    EXPECT_EQ(run.Run({}, {kQuit}), 70) << run.TranscriptText() << run.Stderr();
    const TranscriptLine* box = run.Find("msgbox", "Unable to find the initialization file");
    ASSERT_NE(box, nullptr) << run.TranscriptText();
    EXPECT_EQ(box->answer, "NO-ANSWER");
}

} // namespace
} // namespace tdl::test
