#include "xml/XmlChildIndex.h"
#include "xml/XmlElement.h"

#include "error/ProgramError.h"

#include "WriteFailureTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using plat::XmlElement;

namespace {

XmlElement Parse(const char* text)
{
    XmlElement e = XmlElement::Create();
    EXPECT_TRUE(e.LoadXml(text)) << e.LastErrorText();
    return e;
}

const char* kDoc = R"(<?xml version="1.0"?>
<Root version="2.5.0">
  <!-- comments are not children -->
  <A id="1">alpha<B>beta</B></A>
  <B>beta</B>
  <C><B>gamma</B><D k="v">beta</D></C>
</Root>)";

// Runs the call in a child process without the rights to override file
// permissions; returns the call's answer.
bool InUnprivilegedChild(const std::function<bool()>& call)
{
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(call() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the child could not drop its rights";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

TEST(XmlElementTest, WalksElementChildrenOnly)
{
    XmlElement root = Parse(kDoc);
    EXPECT_EQ(root.Tag(), "Root");
    EXPECT_EQ(root.NumChildren(), 3);
    EXPECT_EQ(root.GetChild(0).Content(), "alpha");
    EXPECT_TRUE(root.GetChild(3).IsNone());
    EXPECT_EQ(root.NumChildrenHavingTag("B"), 1);
    EXPECT_EQ(root.GetNthChildWithTag("C", 0).FirstChildWithTag("D").GetAttrValue("k"), "v");
    EXPECT_EQ(root.GetChild(0).NextSibling().Tag(), "B");
    EXPECT_TRUE(root.GetChild(2).NextSibling().IsNone());
    EXPECT_EQ(root.GetChild(1).GetParent(), root);
    EXPECT_TRUE(root.GetParent().IsNone());
    EXPECT_EQ(root.GetAttrValue("missing"), "");
    EXPECT_TRUE(root.HasAttribute("version"));
}

TEST(XmlElementTest, SearchesInDocumentOrderAfterTheStart)
{
    XmlElement root = Parse(kDoc);
    XmlElement first = root.SearchForContent(root, "beta");
    ASSERT_FALSE(first.IsNone());
    EXPECT_EQ(first.GetParent().Tag(), "A");  // the nested B comes first
    XmlElement second = root.SearchForContent(first, "beta");
    EXPECT_EQ(second.GetParent(), root);
    XmlElement third = root.SearchForContent(second, "beta");
    EXPECT_EQ(third.Tag(), "D");
    EXPECT_TRUE(root.SearchForContent(third, "beta").IsNone());

    EXPECT_EQ(root.SearchForTagAndContent(root, "B", "gamma").GetParent().Tag(), "C");
    EXPECT_EQ(root.SearchForTag(root, "D").Content(), "beta");
    EXPECT_EQ(root.SearchForAttribute(root, "A", "id", "1").Content(), "alpha");
    EXPECT_TRUE(root.SearchForAttribute(root, "A", "id", "2").IsNone());
    // A search below a child sees only that child's subtree.
    XmlElement c = root.GetChild(2);
    EXPECT_TRUE(c.SearchForTagAndContent(c, "B", "beta").IsNone());
}

TEST(XmlElementTest, EditsCopiesAndSavesAtomically)
{
    fs::path dir = fs::temp_directory_path() / ("xmlel_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    XmlElement doc = XmlElement::Create();
    doc.Tag("TindrelData");
    doc.AddAttribute("b", "2");
    doc.AddAttribute("a", "1");
    doc.NewChild("VID", "7A31");
    XmlElement other = Parse(kDoc);
    XmlElement copied = doc.AddChildTree(other.GetChild(2));
    copied.FirstChildWithTag("B").Content("changed");
    EXPECT_EQ(other.GetChild(2).FirstChildWithTag("B").Content(), "gamma");

    const std::string path = (dir / "out.xml").string();
    // Every failing file call leaves the old file whole and is reported.
    plat::ExpectOldFileKeptOnWriteFailures("XML save (data files)", path, [&](std::string& reason) {
        const bool saved = doc.SaveXml(path);
        reason = doc.LastErrorText();
        return saved;
    });
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(doc.SaveXml(path)) << doc.LastErrorText();
    struct stat replaced {};
    ASSERT_EQ(::stat(path.c_str(), &replaced), 0);
    EXPECT_NE(replaced.st_ino, before.st_ino); // a new file renamed into place, not the old one rewritten
    XmlElement back = XmlElement::Create();
    ASSERT_TRUE(back.LoadXmlFile(path));
    EXPECT_EQ(back.GetChild(1).FirstChildWithTag("B").Content(), "changed");
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_LT(text.find("b=\"2\""), text.find("a=\"1\""));

    XmlElement fresh = XmlElement::Create();
    fresh.CopyFrom(back);
    EXPECT_EQ(fresh.Tag(), "TindrelData");
    EXPECT_EQ(fresh.FirstChildWithTag("VID").Content(), "7A31");
    fresh.FirstChildWithTag("VID").Content("0000");
    EXPECT_EQ(back.FirstChildWithTag("VID").Content(), "7A31");

    // A failed save reports failure and leaves the old file whole.
    ::chmod(dir.c_str(), 0555);
    EXPECT_FALSE(InUnprivilegedChild([&] { return fresh.SaveXml(path) || fresh.LastErrorText().empty(); }));
    ::chmod(dir.c_str(), 0755);
    XmlElement again = XmlElement::Create();
    ASSERT_TRUE(again.LoadXmlFile(path));
    EXPECT_EQ(again.FirstChildWithTag("VID").Content(), "7A31");

    // A read-only file is not replaced; a writable one keeps its permissions.
    ::chmod(dir.c_str(), 0777);
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(InUnprivilegedChild([&] { return fresh.SaveXml(path) || fresh.LastErrorText().empty(); }));
    ::chmod(dir.c_str(), 0755);
    ASSERT_TRUE(again.LoadXmlFile(path));
    EXPECT_EQ(again.FirstChildWithTag("VID").Content(), "7A31");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(fresh.SaveXml(path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // Saving through a link updates the file it points to and keeps the link.
    const fs::path link = dir / "link.xml";
    fs::create_symlink("out.xml", link);
    doc.FirstChildWithTag("VID").Content("1234");
    ASSERT_TRUE(doc.SaveXml(link.string())) << doc.LastErrorText();
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_TRUE(again.LoadXmlFile(path));
    EXPECT_EQ(again.FirstChildWithTag("VID").Content(), "1234");
    fs::remove(link);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);  // no temporary file left behind
    fs::remove_all(dir);
}

TEST(XmlElementTest, FailuresAreReportedNotThrown)
{
    XmlElement e = XmlElement::Create();
    EXPECT_FALSE(e.LoadXml("<a><b></a>"));
    EXPECT_NE(e.LastErrorText().find("XML parse error"), std::string::npos);
    EXPECT_FALSE(e.LoadXml(""));
    EXPECT_FALSE(e.LoadXmlFile("/nonexistent/file.xml"));
    XmlElement none;
    EXPECT_EQ(none.Tag(), "");
    EXPECT_EQ(none.NumChildren(), 0);
    try {
        none.NewChild("x", "");
        FAIL();
    } catch (const plat::ProgramError& err) {
        EXPECT_EQ(err.Number(), 91);
    }
}

TEST(XmlElementTest, DeepNestingDoesNotExhaustTheStack)
{
    std::string text;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    XmlElement e = XmlElement::Create();
    ASSERT_TRUE(e.LoadXml(text));
    EXPECT_EQ(e.SearchForContent(e, "x").Tag(), "a");
    EXPECT_TRUE(e.SearchForContent(e, "y").IsNone());
}

TEST(XmlElementTest, ChildIndexFindsTheFirstChildWithAKey)
{
    XmlElement root = Parse(R"(<P><S n="b">2</S><T n="a">x</T><S n="a">1</S><S n="a">3</S><S>1<V/></S><S n="c"/></P>)");
    plat::XmlChildIndex byName(root, "S", "n");
    plat::XmlChildIndex byText(root, "S", "");
    struct Case { const plat::XmlChildIndex* index; const char* key; int child; };  // -1: none
    const Case cases[] = {
        {&byName, "a", 2}, {&byName, "b", 0}, {&byName, "c", 5}, {&byName, "", 4}, {&byName, "x", -1},
        {&byText, "1", 2}, {&byText, "2", 0}, {&byText, "3", 3}, {&byText, "", 5},  {&byText, "x", -1},
    };
    for (const Case& c : cases) {
        XmlElement found = c.index->Find(c.key);
        if (c.child < 0)
            EXPECT_TRUE(found.IsNone()) << c.key;
        else
            EXPECT_TRUE(found == root.GetChild(c.child)) << c.key;
    }
    // Asked for in document order, and again: the second child with a key is
    // never the one found.
    EXPECT_TRUE(byName.Find("b") == root.GetChild(0));
    EXPECT_TRUE(byName.Find("a") == root.GetChild(2));
    EXPECT_TRUE(byName.Find("a") == root.GetChild(2));
    XmlElement added = root.NewChild("S", "9");
    added.AddAttribute("n", "d");
    byName.Add(added);
    EXPECT_TRUE(byName.Find("d") == added);
    XmlElement second = root.NewChild("S", "");
    second.AddAttribute("n", "a");
    byName.Add(second);
    EXPECT_TRUE(byName.Find("a") == root.GetChild(2)) << "a key already indexed keeps its first child";
    EXPECT_TRUE(plat::XmlChildIndex().Find("a").IsNone());
}

TEST(XmlElementTest, RevisionChangesWithEveryChange)
{
    XmlElement root = Parse("<R><A>1</A></R>");
    XmlElement child = root.GetChild(0);
    const std::vector<std::function<void()>> changes = {
        [&] { child.Content("2"); },
        [&] { child.Tag("B"); },
        [&] { child.AddAttribute("k", "v"); },
        [&] { child.NewChild("C", ""); },
        [&] { root.AddChildTree(child); },
        [&] { child.CopyFrom(Parse("<D/>")); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        const uint64_t before = root.Revision();
        (void)child.Content();
        (void)root.SearchForTag(root, "A");
        EXPECT_EQ(root.Revision(), before) << "reading changes nothing";
        changes[i]();
        EXPECT_NE(root.Revision(), before) << "change " << i;
        EXPECT_EQ(child.Revision(), root.Revision());
    }
    EXPECT_EQ(XmlElement().Revision(), 0u);
}
