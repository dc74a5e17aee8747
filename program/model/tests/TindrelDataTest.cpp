/*
 * Checks the reading of a Tindrel XML file at two levels. The fixture tests write variants of one
 * sample text to a temporary folder and open them through TindrelData, following it from
 * uninitialised through open, closed and reopened to refused. The last test hands the same sample
 * text straight to the XML parser and drives FunctionalComponent on single elements, with no file
 * involved. Failures come in two forms: InitToRead returns false and leaves a text in
 * LastErrorText, while later calls throw errors whose number, source and description are compared.
 */
#include "model/FunctionalComponent.h"
#include "model/Globals.h"
#include "model/TindrelData.h"
#include "InitFixture.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

using namespace tdl;
using namespace tdl::test;

class TindrelDataTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so one test's files are not held in
    // another's folder object.
    TempFolder folder{"tindreldata"};
};

TEST_F(TindrelDataTest, ReadsTheInitFile)
{
    const std::string path = folder.Write("Tindrel.xml", FixtureText());
    TindrelData data;
    EXPECT_FALSE(data.IsInitialized());
    // Before initialisation the path is a default beside the program; InitToRead replaces it with
    // the path it was given.
    EXPECT_EQ(data.Path(), AppPath() + "/TindrelData.xml");
    ASSERT_TRUE(data.InitToRead(path));
    EXPECT_TRUE(data.IsInitialized());
    EXPECT_EQ(data.Path(), path);
    EXPECT_EQ(data.Version(), "2.5.0");
    EXPECT_EQ(data.VendorID(), 0x7A31);
    EXPECT_TRUE(data.CheckVendorID(0x7A31));  // "7a31" in the file
    EXPECT_EQ(data.RootNode().Tag(), "SignalTindrel");

    std::vector<std::string> names;
    EXPECT_EQ(data.ProductNameList(names), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    std::vector<std::string> links;
    EXPECT_EQ(data.SupportedCommList("Alpha", links), 3);
    EXPECT_EQ(links, (std::vector<std::string>{"SerialKynet", "Ethernet", "Demo"}));
    // An unknown product is a count of 0, not an error.
    EXPECT_EQ(data.SupportedCommList("Nobody", links), 0);

    EXPECT_TRUE(data.CheckForProduct(path, "Beta"));
    EXPECT_FALSE(data.CheckForProduct(path, "Comp One"));
    EXPECT_TRUE(data.CheckFileVersion(path));

    // A closed document is opened again at the path when needed.
    data.CloseFile();
    // Closing drops the document but not the initialised state, so the Version call below has to
    // reopen the file.
    EXPECT_TRUE(data.IsInitialized());
    EXPECT_EQ(data.Version(), "2.5.0");
}

TEST_F(TindrelDataTest, VersionVendorAndInitialisationGates)
{
    const std::string text = FixtureText();
    // The reason is matched as a prefix, so the parser's own detail after "XML parse error: " may
    // vary. The "2.5" row shows that a two-part version is refused even though 2.5 is above 2.4.
    struct Case { const char* name; std::string content; const char* reason; };
    // Each says why, and tells nobody itself: its caller names the file.
    const Case refused[] = {
        {"noversion.xml", Replace(text, " version=\"2.5.0\"", ""), "No version attribute"},
        {"old.xml", Replace(text, "version=\"2.5.0\"", "version=\"2.3.9\""),
         "File version 2.3.9 does not meet minimum of 2.4.0"},
        {"short.xml", Replace(text, "version=\"2.5.0\"", "version=\"2.5\""),
         "File version 2.5 does not meet minimum of 2.4.0"},
        {"broken.xml", text.substr(0, text.size() / 2), "XML parse error: "},
        {"empty.xml", "", "XML parse error: No document element found"},
    };
    std::vector<std::string> messages;
    // The hook holds a reference to the local vector, so it must be cleared before the test
    // returns. The checks up to that point are EXPECTs, which carry on after a failure; an ASSERT
    // would return early and leave the hook dangling.
    SetMessageHook([&](const std::string& m) { messages.push_back(m); });
    for (const Case& c : refused) {
        TindrelData data;
        EXPECT_FALSE(data.InitToRead(folder.Write(c.name, c.content))) << c.name;
        EXPECT_FALSE(data.IsInitialized()) << c.name;
        EXPECT_EQ(data.LastErrorText().rfind(c.reason, 0), 0u) << c.name << ": " << data.LastErrorText();
    }
    TindrelData missing;
    EXPECT_FALSE(missing.InitToRead((folder.Path() / "missing.xml").string()));
    EXPECT_EQ(missing.LastErrorText(), "File not found");
    SetMessageHook(nullptr);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());

    const std::string path = folder.Write("Tindrel.xml", text);
    TindrelData data;
    ASSERT_TRUE(data.InitToRead(path));
    auto err = ErrorOf([&] { data.CheckVendorID(0x7A30); });
    EXPECT_EQ(err.Number(), 1001);
    EXPECT_EQ(err.Source(), "TindrelData::CheckVendorID");
    // The expected ID is printed in upper-case hex, while the found one keeps the file's own
    // spelling, "7a31".
    EXPECT_EQ(err.Description(),
              "Supplied vendorID parameter does not match the VID in " + path + ": expected 7A30, found 7a31");
    // A file without a VID says so.
    const std::string noVid = folder.Write("NoVid.xml", Replace(text, "<VID>7a31</VID>", ""));
    TindrelData withoutVid;
    // A missing VID does not stop initialisation; it only surfaces when the vendor is checked.
    ASSERT_TRUE(withoutVid.InitToRead(noVid));
    err = ErrorOf([&] { withoutVid.CheckVendorID(0x7A31); });
    EXPECT_EQ(err.Description(),
              "Supplied vendorID parameter does not match the VID in " + noVid + ": expected 7A31, found no VID");

    // The second call fails even with the same valid path, and it also takes away the initialised
    // state, so the calls below meet error 1000.
    EXPECT_FALSE(data.InitToRead(path));  // a second initialisation
    EXPECT_FALSE(data.IsInitialized());
    err = ErrorOf([&] { data.VendorID(); });
    EXPECT_EQ(err.Number(), 1000);
    EXPECT_EQ(err.Source(), "TindrelData");
    EXPECT_EQ(err.Description(), "TindrelData must be initialized before use.");
    std::vector<std::string> names;
    EXPECT_EQ(ErrorOf([&] { data.ProductNameList(names); }).Number(), 1000);

    TindrelData none;
    const std::string noComponents = folder.Write(
        "nocomp.xml", "<SignalTindrel version=\"2.5.0\"><VID>7A31</VID></SignalTindrel>");
    // A version and a VID are enough to initialise; the lack of components is reported only when
    // products are listed.
    ASSERT_TRUE(none.InitToRead(noComponents));
    err = ErrorOf([&] { none.ProductNameList(names); });
    EXPECT_EQ(err.Number(), 1001);
    EXPECT_EQ(err.Source(), "TindrelData::ProductList property");
    EXPECT_EQ(err.Description(), "No Functional Components found in file " + noComponents);

    // A closed document that cannot be reopened gives error 403.
    const std::string gone = folder.Write("gone.xml", text);
    TindrelData unopened;
    ASSERT_TRUE(unopened.InitToRead(gone));
    // The order matters: with the document closed and its file then removed, RootNode is forced
    // into a reopening that must fail.
    unopened.CloseFile();
    std::filesystem::remove(gone);
    err = ErrorOf([&] { unopened.RootNode(); });
    EXPECT_EQ(err.Number(), 403);
    EXPECT_EQ(err.Source(), "TindrelData::OpenXMLFile");
    EXPECT_EQ(err.Description().rfind("Failed to open " + gone + "-", 0), 0u);
}

TEST(FunctionalComponentTest, ParsesProductsAndCommLinks)
{
    plat::XmlElement root = plat::XmlElement::Create();
    ASSERT_TRUE(root.LoadXml(FixtureText()));
    plat::XmlElement option = root.SearchForTag(root, "Option");
    FunctionalComponent reader;
    std::vector<std::string> names{"kept"};
    // The parent serves as an element of the wrong kind: the count is 0 and the caller's list
    // stays untouched.
    plat::XmlElement notOption = option.GetParent();
    EXPECT_EQ(reader.ParseProducts(notOption, names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(reader.ParseProducts(option, names), 2);
    // A successful parse replaces the list, so "kept" is gone. The list ends in an empty entry
    // that the count of 2 leaves out, so callers must go by the count, not the size.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", ""}));
    plat::XmlElement product = option.GetChild(0);
    EXPECT_EQ(reader.GetProductCommLinks(product, names), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"SerialKynet", "Ethernet", "Demo"}));
    EXPECT_EQ(reader.GetProductCommLinks(option, names), 0);
}
