// Failures met by an operator keep their reason: the program is run with a
// scripted UI, the messages are read from the transcript and the reasons
// from TindrelError.log in the run's current folder.
#include "ReadJson.h"
#include "TindrelRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace fs = std::filesystem;

namespace tdl::test {
namespace {

const char* const kQuit = "@menu AdvancedForm/File/Quit";

std::string ErrorLog(const TindrelRun& run) {
    const fs::path log = run.Root() / "TindrelError.log";
    return fs::exists(log) ? TindrelRun::ReadFile(log) : std::string();
}

bool Has(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

size_t Occurrences(const std::string& text, const std::string& fragment) {
    size_t n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

// A data file the advanced view refuses: the box keeps its fixed text and
// adds why (the system's reason, the parser's, or the load's), the log
// keeps that box once, and the window stays as it was.
TEST(ErrorReasonE2E, BadDataFilesShowAndLogTheirReasonOnce) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no such file
        std::string reason;
    };
    for (const Case& c :
         {Case{"broken.xml", "<?xml version=\"1.0\"?>\n<TindrelData version=\"2.5.0\">\n  <VID>7A31\n</TindrelData>\n",
               "XML parse error: Start-end tags mismatch at line 4, column 3"},
          Case{"empty.xml", "", "XML parse error: No document element found at line 1, column 1"},
          Case{"text.xml", "\n\nnot XML at all\n", "XML parse error: No document element found at line 4, column 1"},
          Case{"missing.xml", nullptr, "No such file or directory"},
          Case{"other.xml", "<Settings version=\"2.5.0\"/>\n",
               "File {path} is not a data file.  Must have root tag of TindrelData"},
          Case{"old.xml", "<TindrelData version=\"1.0.0\"/>\n", "File version does not meet minimum of 2.4.0"},
          // Named by the init file the operator knows, not by the working
          // copy the program read it from (gone once the program ends).
          Case{"nobody.xml",
               "<TindrelData version=\"2.5.0\"><VID>7A31</VID><FunctionalComponent><Name>Nobody</Name>"
               "</FunctionalComponent></TindrelData>\n",
               "Cannot locate product Nobody in init file {init}"},
          // A known component whose product the init file does not list: the
          // data file's fault, not a syntax error of the intact init file.
          Case{"unknown-product.xml",
               "<TindrelData version=\"2.5.0\"><VID>7A31</VID><FunctionalComponent><Name>Video Digitizer</Name>"
               "<Option><Product name=\"Pelder-X\"><ProductDescription><Name>Pelder-X</Name><PID>0209</PID>"
               "<ConfigInterface>I2C</ConfigInterface></ProductDescription></Product></Option>"
               "</FunctionalComponent></TindrelData>\n",
               "Cannot locate product Pelder-X in init file {init}"},
          // The same when the file is old as well: its product is named
          // before any version rule.
          Case{"old-unknown-product.xml",
               "<TindrelData version=\"1.0.0\"><VID>7A31</VID><FunctionalComponent><Name>Video Digitizer</Name>"
               "<Option><Product name=\"Pelder-X\"><ProductDescription><Name>Pelder-X</Name><PID>0209</PID>"
               "<ConfigInterface>I2C</ConfigInterface></ProductDescription></Product></Option>"
               "</FunctionalComponent></TindrelData>\n",
               "Cannot locate product Pelder-X in init file {init}"},
          Case{"old-nobody.xml",
               "<TindrelData version=\"1.0.0\"><VID>7A31</VID><FunctionalComponent><Name>Nobody</Name>"
               "</FunctionalComponent></TindrelData>\n",
               "Cannot locate product Nobody in init file {init}"}}) {
        SCOPED_TRACE(c.name);
        TindrelRun run;
        const fs::path file = run.Root() / c.name;
        if (c.text) TindrelRun::WriteFile(file, c.text);
        std::string reason = c.reason;
        if (const size_t at = reason.find("{path}"); at != std::string::npos) reason.replace(at, 6, file.string());
        const std::string init = (run.ProgramDir() / "Tindrel.xml").string();
        if (const size_t at = reason.find("{init}"); at != std::string::npos) reason.replace(at, 6, init);
        const fs::path before = run.Root() / "before.json";
        const fs::path after = run.Root() / "after.json";
        EXPECT_EQ(run.Run({"-demo"}, {"@product AdvancedForm Wirelyn", "@dump AdvancedForm " + before.string(),
                                      "@menu AdvancedForm/File/Open", file.string(), "OK",
                                      "@dump AdvancedForm " + after.string(), kQuit}),
                  0)
            << run.TranscriptText() << run.Stderr();
        // The window as it was: product, caption, rows and their values.
        QJsonObject was = ReadJson(before);
        QJsonObject is = ReadJson(after);
        ASSERT_FALSE(was.isEmpty());
        was.remove("status");
        is.remove("status");
        EXPECT_EQ(was, is) << TindrelRun::ReadFile(before) << "\n" << TindrelRun::ReadFile(after);
        const TranscriptLine* box = run.Find("msgbox", "Unable to open ");
        ASSERT_NE(box, nullptr) << run.TranscriptText();
        EXPECT_EQ(box->text,
                  "Unable to open " + file.string() + ". Please try again with a different name.\n\n" + reason);
        const std::string log = ErrorLog(run);
        EXPECT_EQ(Occurrences(log, box->text), 1u) << log;
        EXPECT_EQ(Occurrences(log, reason), 1u) << log;
    }
}

// A corrupt init file is reported under the operator's own file name, with
// the parser's reason, never under the name of the working copy.
TEST(ErrorReasonE2E, BadInitFileIsNamedAsTheOperatorKnowsIt) {
    TindrelRun run(false);
    const fs::path init = run.ProgramDir() / "Tindrel.xml";
    TindrelRun::WriteFile(init, "<?xml version=\"1.0\"?>\n<SignalTindrel version=\"2.5.0\">\n  <VID>7a31</Vid>\n");
    EXPECT_EQ(run.Run({"-demo"}, {"OK"}), 2) << run.TranscriptText() << run.Stderr();
    const std::string expected =
        "Unable to read " + init.string() + ": XML parse error: Start-end tags mismatch at line 3, column";
    const TranscriptLine* box = run.Find("msgbox", "Unable to read ");
    ASSERT_NE(box, nullptr) << run.TranscriptText();
    EXPECT_EQ(box->text.rfind(expected, 0), 0u) << box->text;
    EXPECT_FALSE(Has(run.TranscriptText(), run.TempDir().string())) << run.TranscriptText();
    EXPECT_TRUE(Has(ErrorLog(run), expected)) << ErrorLog(run);
}

// A save whose file cannot be created (its folder is a regular file) shows
// the system's reason in the box's description and in the log.
TEST(ErrorReasonE2E, FailedSaveShowsTheSystemsReason) {
    TindrelRun run;
    const fs::path notAFolder = run.Root() / "plain-file";
    TindrelRun::WriteFile(notAFolder, "x");
    const fs::path target = notAFolder / "settings.xml";
    EXPECT_EQ(run.Run({"-demo"}, {"@product AdvancedForm Wirelyn", "@menu AdvancedForm/File/Save As", target.string(),
                                  "OK", kQuit, "No"}),
              0)
        << run.TranscriptText() << run.Stderr();
    const std::string expected = "Error while saving file " + target.string() + ". Unable to create a file in " +
                                 notAFolder.string() + ": Not a directory";
    const TranscriptLine* box = run.Find("msgbox", "Error while saving file");
    ASSERT_NE(box, nullptr) << run.TranscriptText();
    EXPECT_EQ(box->text, expected);
    EXPECT_TRUE(Has(ErrorLog(run), expected)) << ErrorLog(run);
    EXPECT_FALSE(fs::exists(target));
}

// A data file of another product, opened in the advanced view with a
// product chosen (the wizards' File > Open, the other doors to a data file,
// have their table in the wizards' tests): the box and the log say whose file it is, not that it is too old for the
// chosen product (the Pelder minimum is below Wirelyn's), and the view
// stays as it was. A file of the chosen product that is too old is still
// refused for its version.
TEST(ErrorReasonE2E, FileOfAnotherProductIsNamedInTheAdvancedView) {
    TindrelRun saving;
    const fs::path folder = saving.Root();
    const fs::path pelder = folder / "pelder.xml";
    ASSERT_EQ(saving.Run({"-demo"}, {"@product AdvancedForm Pelder", "@menu AdvancedForm/File/Save As", pelder.string(),
                                     kQuit}),
              0)
        << saving.TranscriptText() << saving.Stderr();
    const std::string saved = TindrelRun::ReadFile(pelder);
    ASSERT_NE(saved.find("version=\"2.0.0\""), std::string::npos) << saved;
    const fs::path oldWirelyn = folder / "old-wirelyn.xml";
    {
        TindrelRun again;
        ASSERT_EQ(again.Run({"-demo"}, {"@product AdvancedForm Wirelyn", "@menu AdvancedForm/File/Save As",
                                        oldWirelyn.string(), kQuit}),
                  0)
            << again.TranscriptText() << again.Stderr();
        std::string wirelyn = TindrelRun::ReadFile(oldWirelyn);
        const std::string version = "version=\"2.4.0\"";
        const auto at = wirelyn.find(version);
        ASSERT_NE(at, std::string::npos) << wirelyn;
        wirelyn.replace(at, version.size(), "version=\"2.3.0\"");
        TindrelRun::WriteFile(oldWirelyn, wirelyn);
    }

    struct Row {
        fs::path file;
        std::string reason;
    };
    const Row rows[] = {
        {pelder, "File " + pelder.string() + " is a Pelder file, not a Wirelyn file"},
        {oldWirelyn, "File version does not meet minimum of 2.4.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.filename().string());
        TindrelRun run;
        run.CopyWizardResources();
        const fs::path before = run.Root() / "before.json";
        const fs::path after = run.Root() / "after.json";
        EXPECT_EQ(run.Run({"-demo"}, {"@product AdvancedForm Wirelyn", "@dump AdvancedForm " + before.string(),
                                      "@menu AdvancedForm/File/Open", row.file.string(), "OK",
                                      "@dump AdvancedForm " + after.string(), kQuit}),
                  0)
            << run.TranscriptText() << run.Stderr();
        QJsonObject was = ReadJson(before);
        QJsonObject is = ReadJson(after);
        ASSERT_FALSE(was.isEmpty());
        EXPECT_TRUE(was["checked"].toArray().contains(QJsonValue("Product/Wirelyn"))) << TindrelRun::ReadFile(before);
        was.remove("status");
        is.remove("status");
        EXPECT_EQ(was, is) << TindrelRun::ReadFile(before) << "\n" << TindrelRun::ReadFile(after);
        const TranscriptLine* box = run.Find("msgbox", "Unable to open ");
        ASSERT_NE(box, nullptr) << run.TranscriptText();
        EXPECT_EQ(box->text, "Unable to open " + row.file.string() + ". Please try again with a different name.\n\n" +
                                 row.reason);
        const std::string log = ErrorLog(run);
        EXPECT_EQ(Occurrences(log, box->text), 1u) << log;
    }
}

// A data file of another product, opened in the Wirelyn wizard: the box and
// the log say whose file it is (not that its version is too old), and the
// wizard stays unmodified (Quit asks nothing).
TEST(ErrorReasonE2E, FileOfAnotherProductLeavesTheWizardUnmodified) {
    TindrelRun run;
    const fs::path pelder = run.Root() / "pelder.xml";
    ASSERT_EQ(run.Run({"-demo"}, {"@product AdvancedForm Pelder", "@menu AdvancedForm/File/Save As", pelder.string(),
                                  kQuit}),
              0)
        << run.TranscriptText() << run.Stderr();
    ASSERT_TRUE(fs::exists(pelder));

    for (const char* folder : {"Images", "HelpTips"})
        fs::copy(fs::path(TINDREL_BIN_DIR) / folder, run.ProgramDir() / folder, fs::copy_options::recursive);
    EXPECT_EQ(run.Run({"-demo", "-wWirelyn"}, {"Gristan videoCage (0x32C3)", "@item WIRELYN_Wizard Open",
                                                pelder.string(), "OK", "@item WIRELYN_Wizard Quit"}),
              0)
        << run.TranscriptText() << run.Stderr();
    const std::string expected = "Unable to open " + pelder.string() + ": it is a Pelder file, not a Wirelyn file";
    const TranscriptLine* box = run.Find("msgbox", "Unable to open");
    ASSERT_NE(box, nullptr) << run.TranscriptText();
    EXPECT_EQ(box->text, expected);
    EXPECT_EQ(run.Find("msgbox", "before closing"), nullptr) << run.TranscriptText();
    EXPECT_TRUE(Has(ErrorLog(run), expected)) << ErrorLog(run);
    EXPECT_FALSE(Has(ErrorLog(run), "File version")) << ErrorLog(run);
}

} // namespace
} // namespace tdl::test
