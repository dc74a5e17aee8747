/*
 * Saves a product's register values to a data file with TindrelData and loads them into a
 * TindrelController, checking the file's text, the errors for unfit files and what an interrupted
 * or failing save leaves on disk. The fixture reads an init file, hands it to a controller, lists
 * the products and chooses Alpha, in that order. SaveData puts values into that shared
 * controller's registers and writes them out. The tests then reload the file, edit its text, or
 * save it again while the process is killed, denied write rights or given a failing folder flush.
 */
#include "model/Globals.h"
#include "model/TindrelController.h"
#include "model/TindrelData.h"
#include "InitFixture.h"
#include "RecordingDevice.h"
#include "FailingFileOps.h"
#include "KillChild.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace tdl;
using namespace tdl::test;

namespace {

// The literal does not fit a signed 32-bit integer, so the cast makes it the negative number
// -2147221504, the form in which Number() reports it. The expected errors are small offsets from
// it, such as kBase + 6.
constexpr int32_t kBase = static_cast<int32_t>(0x80040000u);

// Turns each notification into one line of text, so a single comparison of the list checks which
// events came, with what content and in what order.
class Events : public ControllerEventSink {
public:
    std::vector<std::string> lines;
    void CurrentProductChanged(int32_t&, int32_t&, std::string& name) override
    {
        lines.push_back("CurrentProductChanged " + name);
    }
    void DataFileOpened(const std::string& path, const std::string& name) override
    {
        lines.push_back("DataFileOpened " + path + " " + name);
    }
};

// Runs the call in a child process without the rights to override file
// permissions; returns the call's answer.
bool InUnprivilegedChild(const std::function<bool()>& call)
{
    // The child works on its own copy of the memory, so whatever the call changes in the model or
    // the document is gone when it exits; just the files it touches and its exit status reach the
    // parent.
    pid_t child = ::fork();
    if (child == 0) {
        // Root ignores permission bits, so a read-only folder would not stop it. The group is
        // changed first because a process that has given up its root user id may no longer change
        // its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(call() ? 1 : 0);
    }
    // The exit status carries the answer: 1 for true, 0 for false, 3 when the rights could not be
    // dropped.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 3 makes the function return false as well, which a caller that expects false would
    // take for a pass; this expectation fails the test in that case.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the child could not drop its rights";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initPath = folder.Write("init.xml", FixtureText());
        ASSERT_TRUE(initFile.InitToRead(initPath));
        controller.Init(&initFile);
        // The returned names are not needed, but the listing is: a controller that skips it
        // refuses even a good data file with kBase + 13, as the end of the refusal test shows.
        controller.GetDeviceNames("Option_Name_All", "");
        ASSERT_TRUE(controller.InitDevice("Alpha"));
    }

    // A data file of product Alpha with the given register values, in order.
    std::string SaveData(const std::string& name, const std::vector<int32_t>& values)
    {
        // Value i goes to register i, so the list may not be longer than the product's register
        // count, which is 5 for Alpha. The registers keep these values after the save.
        for (size_t i = 0; i < values.size(); ++i)
            controller.GetI2CRegister(static_cast<int16_t>(i))->value(values[i]);
        // The product has to be in the document before its values can be written into it, and
        // SaveFile comes last to put the result on disk. The checks are EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        TindrelData data;
        const std::string path = (folder.Path() / name).string();
        EXPECT_TRUE(data.InitToWrite(initFile, path));
        EXPECT_TRUE(data.AddProduct(initFile, "Alpha"));
        EXPECT_TRUE(data.WriteSimpleData(controller));
        EXPECT_TRUE(data.SaveFile());
        return path;
    }

    // Members are destroyed in reverse order, so the controller goes before initFile, whose
    // address it was given, and the folder goes last.
    TempFolder folder{"datafile"};
    std::string initPath;
    TindrelData initFile;
    TindrelController controller;
};

TEST_F(DataFileTest, SavesAndReloadsRegisterValues)
{
    const std::vector<int32_t> values{0x00, 0xFF, 0x1F, 0x00, 0x1F};
    const std::string path = SaveData("saved.xml", values);

    plat::XmlElement root = plat::XmlElement::Create();
    ASSERT_TRUE(root.LoadXmlFile(path));
    EXPECT_EQ(root.Tag(), "TindrelData");
    const std::string text = ReadText(path);
    const size_t xmlns = text.find("xmlns=");
    const size_t modified = text.find("lastModified=");
    const size_t version = text.find("version=\"2.4.0\"");
    // A missing text gives npos, the largest size_t. A missing xmlns or lastModified therefore
    // fails one of the two comparisons, but a missing version would pass them, hence the last
    // condition.
    EXPECT_TRUE(xmlns < modified && modified < version && version != std::string::npos);
    EXPECT_EQ(root.GetChild(0).Tag(), "VID");
    EXPECT_EQ(root.GetChild(0).Content(), "7A31");
    EXPECT_EQ(root.NumChildrenHavingTag("FunctionalComponent"), 1);
    std::vector<std::string> contents;
    // Passing the last hit back as the start continues the search after it, and an empty element
    // ends the loop.
    for (plat::XmlElement v = root.SearchForTag(root, "Value"); v; v = root.SearchForTag(v, "Value"))
        contents.push_back(v.Content());
    // Values are stored as hexadecimal text without prefix or padding: 0x00 becomes "0" and 0xFF
    // becomes "FF".
    EXPECT_EQ(contents, (std::vector<std::string>{"0", "FF", "1F", "0", "1F"}));

    // Saving again adds no second component and rewrites the values only.
    controller.GetI2CRegister(2)->value(0x20);
    TindrelData again;
    // A document opened for reading can also be changed and saved; SaveFile takes no path and
    // writes back to the one it was opened from.
    ASSERT_TRUE(again.InitToRead(path));
    EXPECT_TRUE(again.AddProduct(initFile, "Alpha"));
    EXPECT_TRUE(again.WriteSimpleData(controller));
    EXPECT_TRUE(again.SaveFile());
    ASSERT_TRUE(root.LoadXmlFile(path));
    EXPECT_EQ(root.NumChildrenHavingTag("FunctionalComponent"), 1);
    int valueCount = 0;
    for (plat::XmlElement v = root.SearchForTag(root, "Value"); v; v = root.SearchForTag(v, "Value"))
        ++valueCount;
    // Still one value for each of the five registers: a second set appended by the repeated write
    // would give 10.
    EXPECT_EQ(valueCount, 5);

    TindrelController fresh;
    Events events;
    fresh.Init(&initFile);
    fresh.GetDeviceNames("Option_Name_All", "");
    fresh.Subscribe(&events);
    ASSERT_TRUE(fresh.InitDeviceFromFile(path));
    // The exact comparison also shows that loading a file raises no CurrentProductChanged,
    // although the controller had no product before.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"DataFileOpened " + path + " Alpha"}));
    EXPECT_EQ(fresh.deviceName(), "Alpha");
    EXPECT_EQ(fresh.pid(), 0x1A2B);
    // Register 2 holds 0x20 from the second save, not the 0x1F of the first.
    const std::vector<int32_t> expected{0x00, 0xFF, 0x20, 0x00, 0x1F};
    ASSERT_EQ(fresh.GetI2CRegisterCount(), 5);
    for (int16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(fresh.GetI2CRegister(i)->value(), expected[static_cast<size_t>(i)]);
        // Loaded registers count as dirty whatever their value, including those that were loaded
        // as 0x00.
        EXPECT_TRUE(fresh.GetI2CRegister(i)->IsDirty());
    }
    EXPECT_EQ(fresh.GetPropertyCount(), 2);

    // A saved product of a component keeps the current product when it is
    // one of the component's products, else takes the component's first.
    ASSERT_TRUE(fresh.InitDevice("Beta"));
    ASSERT_TRUE(fresh.InitDeviceFromFile(path));
    EXPECT_EQ(fresh.deviceName(), "Beta");
    // Beta shares the file's component with Alpha and therefore stayed chosen; Gamma does not, so
    // this load moves the controller to Alpha.
    ASSERT_TRUE(fresh.InitDevice("Gamma"));
    ASSERT_TRUE(fresh.InitDeviceFromFile(path));
    EXPECT_EQ(fresh.deviceName(), "Alpha");
}

TEST_F(DataFileTest, RefusesFilesThatAreNotDataFilesOfAKnownProduct)
{
    // Five different values, so that the text "<Value>3</Value>" picks out one register for the
    // case that removes it.
    const std::string good = ReadText(SaveData("good.xml", {1, 2, 3, 4, 5}));
    // Cuts out the whole component, closing tag included: 22 is the length of
    // "</FunctionalComponent>". The cases below add this piece a second time or remove it.
    const std::string component = good.substr(good.find("<FunctionalComponent>"),
                                              good.find("</FunctionalComponent>") + 22 - good.find("<FunctionalComponent>"));
    struct Case { const char* what; std::string content; int32_t number; const char* source; std::string text; };
    const std::string source = "TindrelController::InitDeviceFromFile";
    // Each case is the good file with one or two edits, so the expected error belongs to that
    // edit. Where two edits meet, the expected error shows which check runs first.
    const std::vector<Case> cases = {
        {"wrong root tag", Replace(Replace(good, "<TindrelData", "<SignalTindrel"), "</TindrelData>", "</SignalTindrel>"),
         kBase + 6, "", "File {path} is not a data file.  Must have root tag of TindrelData"},
        {"version below the minimum", Replace(good, "version=\"2.4.0\"", "version=\"2.3.99\""), kBase + 6, "",
         "File version does not meet minimum of 2.4.0"},
        {"two components", Replace(good, "</TindrelData>", component + "</TindrelData>"), kBase + 6, "",
         "Invalid file {path} has more than on FunctionalComponent tag."},
        {"no component", Replace(good, component, ""), 91, "", "Object variable or With block variable not set"},
        {"unknown component", Replace(good, "<Name>Comp One</Name>", "<Name>Comp X</Name>"), kBase + 13, "",
         "Cannot locate product Comp X in init file " + initPath},
        // The init file is intact: the data file names a product it does not list.
        {"unknown product of a known component", Replace(good, "<Name>Alpha</Name>", "<Name>Alpha X</Name>"),
         kBase + 13, "", "Cannot locate product Alpha X in init file " + initPath},
        {"register without value", Replace(good, "<Value>3</Value>", ""), kBase + 9, "",
         "Invalid syntax in initialization file " + initPath},
        {"interface other than I2C", Replace(good, "<ConfigInterface>i2c</ConfigInterface>", "<ConfigInterface>USB</ConfigInterface>"),
         kBase + 9, "", "Invalid syntax in initialization file " + initPath},
        {"bytes that are not XML", "\x01\x02 not xml <", kBase + 6, "", "Unable to load data file {path}"},
        // The product comes before the version: an old file the init file
        // cannot place is named by what it holds.
        {"old file of an unknown component",
         Replace(Replace(good, "version=\"2.4.0\"", "version=\"2.3.99\""), "<Name>Comp One</Name>", "<Name>Comp X</Name>"),
         kBase + 13, "", "Cannot locate product Comp X in init file " + initPath},
        {"old file of an unknown product",
         Replace(Replace(good, "version=\"2.4.0\"", "version=\"2.3.99\""), "<Name>Alpha</Name>", "<Name>Alpha X</Name>"),
         kBase + 13, "", "Cannot locate product Alpha X in init file " + initPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("bad.xml", c.content);
        auto err = ErrorOf([&] { controller.InitDeviceFromFile(path); });
        EXPECT_EQ(err.Number(), c.number);
        EXPECT_EQ(err.Source(), source);
        std::string text = c.text;
        // The path is known only once the file is written, so the table holds a placeholder of 6
        // characters that is filled in here.
        if (size_t at = text.find("{path}"); at != std::string::npos)
            text.replace(at, 6, path);
        EXPECT_EQ(err.Description(), text);
        // A refused file leaves the product and its registers as they were, which also lets the
        // next case start from the same controller.
        EXPECT_EQ(controller.deviceName(), "Alpha");
        EXPECT_EQ(controller.GetI2CRegisterCount(), 5);
    }
    // A file of the component that holds only products the init file lists,
    // but not the current one: named as the file's fault, model unchanged.
    ASSERT_TRUE(controller.InitDevice("Beta"));
    // The file was saved with Alpha alone named to AddProduct, yet it has an entry for Beta too,
    // because the two belong to one component.
    const size_t beta = good.find("<Product name=\"Beta\">");
    ASSERT_NE(beta, std::string::npos);
    // The search for the closing tag starts at Beta's opening tag; from the start of the text it
    // could find the end of an earlier product.
    const size_t betaEnd = good.find("</Product>", beta) + std::string("</Product>").size();
    const std::string trimmed = folder.Write("trimmed.xml", std::string(good).erase(beta, betaEnd - beta));
    auto lacking = ErrorOf([&] { controller.InitDeviceFromFile(trimmed); });
    EXPECT_EQ(lacking.Number(), kBase + 6);
    EXPECT_EQ(lacking.Source(), source);
    EXPECT_EQ(lacking.Description(), "File " + trimmed + " holds no settings for product Beta");
    EXPECT_EQ(controller.deviceName(), "Beta");

    // An old file of another product than the one chosen is that product's,
    // not too old for the chosen one; the chosen product stays.
    ASSERT_TRUE(controller.InitDevice("Gamma"));
    // The same version edit gave the version error while Alpha was chosen. A current file would
    // load here and switch to Alpha, as the first test shows; an old one is refused and names the
    // products it fits.
    const std::string old = folder.Write("old.xml", Replace(good, "version=\"2.4.0\"", "version=\"2.3.99\""));
    auto other = ErrorOf([&] { controller.InitDeviceFromFile(old); });
    EXPECT_EQ(other.Number(), kBase + 6);
    EXPECT_EQ(other.Source(), source);
    EXPECT_EQ(other.Description(), "File " + old + " is a Alpha or Beta file, not a Gamma file");
    EXPECT_EQ(controller.deviceName(), "Gamma");
    // With no product chosen, the version is all there is to say.
    TindrelController unchosen;
    unchosen.Init(&initFile);
    unchosen.GetDeviceNames("Option_Name_All", "");
    other = ErrorOf([&] { unchosen.InitDeviceFromFile(old); });
    EXPECT_EQ(other.Description(), "File version does not meet minimum of 2.4.0");

    // A controller that never listed the products knows no component.
    TindrelController unlisted;
    unlisted.Init(&initFile);
    const std::string path = folder.Write("good2.xml", good);
    auto err = ErrorOf([&] { unlisted.InitDeviceFromFile(path); });
    EXPECT_EQ(err.Number(), kBase + 13);
    EXPECT_EQ(err.Description(), "Cannot locate product Comp One in init file " + initPath);
}

TEST_F(DataFileTest, SavesAreAtomicAndFailuresAreReported)
{
    const std::string path = SaveData("atomic.xml", {1, 1, 1, 1, 1});
    TindrelData data;
    // The saves are compared as whole texts, so saving the same value again has to give the same
    // bytes, lastModified included.
    ASSERT_TRUE(data.InitToRead(path));
    controller.GetI2CRegister(0)->value(0xAA);
    ASSERT_TRUE(data.WriteSimpleData(controller) && data.SaveFile());
    const std::string newer = ReadText(path);
    controller.GetI2CRegister(0)->value(0x55);
    ASSERT_TRUE(data.WriteSimpleData(controller) && data.SaveFile());
    const std::string older = ReadText(path);
    ASSERT_NE(older, newer);

    // The fixed seed gives the same sequence of delays, from 0 to 2999 microseconds, in each test
    // run; where in a save the kill lands still depends on scheduling.
    std::mt19937 random(12345);
    for (int run = 0; run < 60; ++run) {
        pid_t child = ::fork();
        if (child == 0) {
            // The loop has no exit, so the child can end only by the kill and does not run on into
            // the parent's code. Even rounds write 0x55 and odd ones 0xAA, matching the two texts
            // taken above.
            for (int i = 0;; ++i) {
                controller.GetI2CRegister(0)->value(i % 2 ? 0xAA : 0x55);
                data.WriteSimpleData(controller);
                data.SaveFile();
            }
        }
        ::usleep(static_cast<useconds_t>(random() % 3000));
        ASSERT_TRUE(plat::testing::KillChild(child)) << "the saving child ended before the kill, run " << run;
        // An empty, cut or mixed file would equal neither text.
        const std::string now = ReadText(path);
        ASSERT_TRUE(now == older || now == newer) << "run " << run;
        plat::XmlElement parsed = plat::XmlElement::Create();
        ASSERT_TRUE(parsed.LoadXml(now));
    }
    // A save killed between naming its file and the rename may leave that
    // file under its hidden temporary name: a whole one (a later save
    // removes it once it is old).
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        // A match at position 0 means the name starts with the prefix; other files in the folder
        // are skipped.
        if (entry.path().filename().string().rfind(".atomic.xml.save-tmp-", 0) != 0)
            continue;
        const std::string left = ReadText(entry.path());
        EXPECT_TRUE(left == older || left == newer) << entry.path();
    }

    // A folder the process may not write to: false, and the file unchanged.
    const std::string before = ReadText(path);
    ::chmod(folder.Path().c_str(), 0555);
    // The folder, not the file, is write-protected, because a save creates its temporary file
    // there and renames it. 0x77 is in neither saved text, so a save that got through would show
    // in the comparison below.
    controller.GetI2CRegister(0)->value(0x77);
    EXPECT_FALSE(InUnprivilegedChild([&] { return data.WriteSimpleData(controller) && data.SaveFile(); }));
    TindrelData created;
    EXPECT_FALSE(InUnprivilegedChild([&] {
        return created.InitToWrite(initFile, (folder.Path() / "new.xml").string()) && created.SaveFile();
    }));
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(ReadText(path), before);
}

// A save whose file is in place but whose folder could not be flushed is a
// save: the caller hears success, the file has the new bytes, and the error
// log tells the flush's failure with the system's reason, once.
TEST_F(DataFileTest, AFailedFolderFlushAfterTheRenameIsASavedFileAndALogEntry)
{
    const std::string path = SaveData("flushed.xml", {1, 1, 1, 1, 1});
    const std::string before = ReadText(path);
    TindrelData data;
    ASSERT_TRUE(data.InitToRead(path));
    controller.GetI2CRegister(0)->value(0xAA);
    ASSERT_TRUE(data.WriteSimpleData(controller));

    // The log is written to the current folder, so the test moves into an empty one, where the log
    // can hold nothing but this save's entry.
    const std::filesystem::path logFolder = folder.Path() / "log";
    std::filesystem::create_directories(logFolder);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(logFolder);
    bool saved = false;
    int failures = 0;
    {
        // The failure is in force for this block only, and its count has to be read before the
        // object is gone.
        plat::FailingFileOps failing(plat::FailingFileOps::Call::FolderSync);
        saved = data.SaveFile();
        failures = failing.Failures();
    }
    // The current folder belongs to the whole process. It is put back before the checks, and no
    // ASSERT stands in between that could return early and leave later tests in the log folder.
    std::filesystem::current_path(previous);

    // One failure proves that the save reached the folder flush and did not try it again.
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(saved) << data.LastErrorText();
    EXPECT_EQ(data.LastErrorText(), "");
    const std::string after = ReadText(path);
    EXPECT_NE(after, before) << "the new bytes are not in place";
    const std::string log = ReadText(logFolder / "TindrelError.log");
    // Comparing the whole log, not searching it, is what proves the single entry. Its number is 0,
    // as the save itself did not fail.
    EXPECT_EQ(log, "\n0 raised from TindrelData::SaveFile\nSaved " + path + ", but its folder " + folder.Path().string() +
                       " could not be flushed: Input/output error\n");
}
