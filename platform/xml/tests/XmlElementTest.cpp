/*
 * Tests XmlElement, a handle on an element of an XML document, and XmlChildIndex, which finds
 * children by a key. Searches are checked against fixed answers and against plain walks with
 * GetChild and NextSibling, so those two calls must work for the search tests to mean anything.
 * The file tests compare loading from disk with loading the same text from memory, and look at
 * what a save leaves on disk when writes fail, permissions forbid it or the path is a link. Failed
 * loads and saves are expected to return false and leave a text in LastErrorText, while adding to
 * an empty handle throws.
 */
#include "xml/XmlChildIndex.h"
#include "xml/XmlElement.h"

#include "error/ProgramError.h"

#include "WriteFailureTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using plat::XmlElement;

namespace {

// A failed parse is recorded but does not stop the caller, which gets the handle all the same; the
// printed error text then explains why its later checks fail.
XmlElement Parse(const char* text)
{
    XmlElement e = XmlElement::Create();
    EXPECT_TRUE(e.LoadXml(text)) << e.LastErrorText();
    return e;
}

// Three elements have the text beta, in document order the B inside A, the B below Root and the D
// inside C. The search tests step through them in this order.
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
    // The call works on a copy of this process's memory, so what it does to an XmlElement is lost
    // to the parent and only the exit status comes back: 0 for false, 1 for true, 3 when the
    // rights could not be dropped. _exit leaves without running the exit handlers or flushing the
    // buffers inherited from the test program.
    pid_t child = ::fork();
    if (child == 0) {
        // Root passes over file permissions, so a test run as root has to change its user first.
        // The group goes before the user, because after giving up user 0 the process may no longer
        // change its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(call() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A status of 3 or a crash is no answer of the call. The function returns false then as well,
    // so without this check a caller that expects false would pass.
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
    EXPECT_EQ(root.GetChild(0).ContentView(), "alpha");
    EXPECT_EQ(root.GetChild(0).TagView(), root.GetChild(0).Tag());
    // An index past the last child gives an empty handle, and its tag and content read as empty
    // texts instead of failing.
    EXPECT_TRUE(root.GetChild(3).IsNone());
    EXPECT_EQ(root.GetChild(3).TagView(), "");
    EXPECT_EQ(root.GetChild(3).ContentView(), "");
    // Only direct children count: the B elements inside A and C are left out.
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
    // A search begins after its start, so passing each hit back in steps through all of them: the
    // B in A, the B below Root, the D, then none.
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
    // C holds a B with gamma and a D with beta, but no element that has both the tag and the text;
    // the B elements with beta lie outside it.
    EXPECT_TRUE(c.SearchForTagAndContent(c, "B", "beta").IsNone());
}

// Every search from every start finds the first element after the start, in
// document order below the searched element, that a plain walk over the
// element children finds.
TEST(XmlElementTest, SearchesAfterEveryStartMatchAPlainWalk)
{
    // Tags, texts and the attribute n repeat at several depths, so a search that skips or repeats
    // a branch gives another element. In document order the walk collects A, B, A, C, B, C, A, B,
    // C, C.
    XmlElement root = Parse(R"(<R><A n="x">k<B n="y"><A>k</A>j</B><C n="x"/></A>t<B><!--k--><C>k</C></B>)"
                            R"(<A><B n="x"><C/></B></A><C n="y">k</C></R>)");
    std::vector<XmlElement> order;  // every element below the root, in document order
    std::function<void(const XmlElement&)> walk = [&](const XmlElement& e) {
        for (XmlElement c = e.GetChild(0); c; c = c.NextSibling()) {
            order.push_back(c);
            walk(c);
        }
    };
    walk(root);
    ASSERT_EQ(order.size(), 10u);
    // Besides the root, order[0] is the first A with entries 1 to 3 below it, and order[1] is the
    // B with only entry 2 below it. Many starts therefore lie outside the searched element.
    for (const XmlElement& top : {root, order[0], order[1]}) {
        // The searched element itself and the empty handle both stand for a search from the
        // beginning; the loop adds every other element as a start.
        std::vector<XmlElement> starts{top, XmlElement()};
        for (size_t i = 0; i < order.size(); ++i)
            starts.push_back(order[i]);
        for (const XmlElement& start : starts) {
            // Where the plain walk begins: after the start, among the top's descendants.
            size_t first = 0;
            // Stays false for a start outside the top, and then nothing may be found. With
            // order[0] as top, the start order[2] gives first = 3 and has the top among its
            // ancestors; the start order[4] has just the root above it.
            bool below = start.IsNone() || start == top;
            for (size_t i = 0; i < order.size() && !start.IsNone() && !(start == top); ++i)
                if (order[i] == start) {
                    first = i + 1;
                    for (XmlElement up = start.GetParent(); up; up = up.GetParent())
                        below = below || up == top;
                }
            auto expected = [&](const std::function<bool(const XmlElement&)>& match) {
                for (size_t i = first; below && i < order.size(); ++i) {
                    // An element after the start can also lie behind the end of the top. From
                    // order[3] the next entry is 4, which is not below order[0], so a search there
                    // must end with nothing.
                    bool inside = false;
                    for (XmlElement up = order[i].GetParent(); up; up = up.GetParent())
                        inside = inside || up == top;
                    if (inside && match(order[i]))
                        return order[i];
                }
                return XmlElement();
            };
            // No element has the tag D, so each search for it must come back empty from every
            // start.
            for (const char* tag : {"A", "B", "C", "D"}) {
                EXPECT_TRUE(top.SearchForTag(start, tag) == expected([&](const XmlElement& e) { return e.Tag() == tag; }))
                    << tag;
                EXPECT_TRUE(top.SearchForAttribute(start, tag, "n", "x") ==
                            expected([&](const XmlElement& e) { return e.Tag() == tag && e.GetAttrValue("n") == "x"; }))
                    << tag;
                EXPECT_TRUE(top.SearchForTagAndContent(start, tag, "k") ==
                            expected([&](const XmlElement& e) { return e.Tag() == tag && e.Content() == "k"; }))
                    << tag;
            }
            // The empty text matches elements without a text of their own, such as the B that
            // holds just a comment and a C.
            for (const char* text : {"k", "j", ""})
                EXPECT_TRUE(top.SearchForContent(start, text) ==
                            expected([&](const XmlElement& e) { return e.Content() == text; }))
                    << text;
        }
    }
}

// A search from the top finds the element that a walk over every element in
// document order finds first, also where an element's own text comes after
// its children (mixed content) or is not its only text, or where the text
// also stands elsewhere (attributes, names, comments, longer texts).
TEST(XmlElementTest, SearchesFromTheTopFindTheFirstElementInDocumentOrder)
{
    struct Case {
        const char* what;
        const char* text;
        const char* tag;  // null: any tag
        const char* content;
        const char* found;  // its i attribute; null: none
    };
    // Several rows put an element's text behind its children, where the first matching text does
    // not belong to the first matching element. In "tag: several ancestors" the text k of X 3
    // comes first, then that of Name 2, then that of Name 1, yet Name 1 begins before the others
    // and is the answer.
    const Case cases[] = {
        {"text after a child", R"(<R><A i="1"><B i="2">k</B>k</A></R>)", nullptr, "k", "1"},
        {"own text is the first text", R"(<R><A i="1">j<B i="2">k</B>k</A></R>)", nullptr, "k", "2"},
        {"a later text is not the own text", R"(<R><A i="1">j<B/>k</A><C i="2">k</C></R>)", nullptr, "k", "2"},
        {"top element never found", R"(<R i="0">k<A i="1">k</A></R>)", nullptr, "k", "1"},
        {"CDATA", R"(<R><A i="1"><![CDATA[k]]></A></R>)", nullptr, "k", "1"},
        {"entity", R"(<R><A i="1">a&amp;b</A></R>)", nullptr, "a&b", "1"},
        {"comment before the text", R"(<R><A i="1"><!--c-->k</A></R>)", nullptr, "k", "1"},
        {"longer text", R"(<R><A i="1">kk</A><B i="2">k</B></R>)", nullptr, "k", "2"},
        {"text ending in it", R"(<R><A i="1">xk</A><B i="2">k</B></R>)", nullptr, "k", "2"},
        {"nothing", R"(<R><A i="1">x</A></R>)", nullptr, "k", nullptr},
        {"elsewhere only", R"(<R k="k"><k i="1" k="k"><!--k--><?k k?></k></R>)", nullptr, "k", nullptr},
        {"elsewhere first", R"(<R><k i="1" a="k"><!--k--></k><B i="2">k</B></R>)", nullptr, "k", "2"},
        {"text after the top", R"(<W><R><A i="1">x</A></R><B i="2">k</B></W>)", nullptr, "k", nullptr},
        {"empty text: no text at all", R"(<R><A i="1"><C i="3">x</C></A></R>)", nullptr, "", "1"},
        {"empty text: later element", R"(<R><A i="1">x</A><B i="2"/></R>)", nullptr, "", "2"},
        {"tag: inner element", R"(<R><X i="1"><Name i="2">k</Name>k</X></R>)", "Name", "k", "2"},
        {"any tag: outer element", R"(<R><X i="1"><Name i="2">k</Name>k</X></R>)", nullptr, "k", "1"},
        {"tag: outer element", R"(<R><Name i="1"><X i="2">k</X>k</Name></R>)", "Name", "k", "1"},
        {"tag: an earlier other tag", R"(<R><D i="1">k</D><Name i="2">k</Name></R>)", "Name", "k", "2"},
        {"tag: several ancestors", R"(<R><Name i="1"><Name i="2"><X i="3">k</X>k</Name>k</Name></R>)", "Name", "k",
         "1"},
        {"tag: text of another tag inside", R"(<R><Name i="1">j<X i="2">k</X></Name><Name i="3">k</Name></R>)",
         "Name", "k", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlElement document = Parse(c.text);
        // Below the outer element where the case has one.
        XmlElement root = document.Tag() == "W" ? document.GetChild(0) : document;
        XmlElement found = c.tag ? root.SearchForTagAndContent(root, c.tag, c.content)
                                 : root.SearchForContent(root, c.content);
        // One walk for both finds what the two searches find.
        const auto both = root.SearchForContentAndTag(c.content, c.tag ? c.tag : "Name");
        EXPECT_TRUE(both.first == root.SearchForContent(root, c.content));
        EXPECT_TRUE(both.second == root.SearchForTagAndContent(root, c.tag ? c.tag : "Name", c.content));
        if (c.found == nullptr) {
            EXPECT_TRUE(found.IsNone()) << found.GetAttrValue("i");
            continue;
        }
        ASSERT_FALSE(found.IsNone());
        EXPECT_EQ(found.GetAttrValue("i"), c.found);
        // The same element as a search from no start finds.
        XmlElement none;
        // An empty start takes in everything below the root, just as the root itself does as a
        // start.
        EXPECT_TRUE(found == (c.tag ? root.SearchForTagAndContent(none, c.tag, c.content)
                                    : root.SearchForContent(none, c.content)));
    }
}

// A file reads as the same text in memory does, and fails as it does, with
// the same line and column.
TEST(XmlElementTest, FilesLoadAsTheirTextDoes)
{
    // The process number keeps two test runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("xmlfile_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string good = "<?xml version=\"1.0\"?>\r\n<R a=\"x&lt;y\">\r\n  <A>one&amp;two</A>\r\n<B><![CDATA[<c>]]></B></R>";
    const std::string bad = "<R>\n  <A>x</A>\n  <B></C>\n</R>";
    const std::string goodPath = (dir / "good.xml").string();
    const std::string badPath = (dir / "bad.xml").string();
    const std::string emptyPath = (dir / "empty.xml").string();
    std::ofstream(goodPath, std::ios::binary) << good;
    std::ofstream(badPath, std::ios::binary) << bad;
    std::ofstream(emptyPath, std::ios::binary) << "";

    XmlElement fromFile = XmlElement::Create();
    ASSERT_TRUE(fromFile.LoadXmlFile(goodPath)) << fromFile.LastErrorText();
    XmlElement fromText = Parse(good.c_str());
    EXPECT_EQ(fromFile.GetAttrValue("a"), "x<y");
    EXPECT_EQ(fromFile.FirstChildWithTag("A").Content(), "one&two");
    EXPECT_EQ(fromFile.FirstChildWithTag("B").Content(), "<c>");
    EXPECT_EQ(fromFile.NumChildren(), fromText.NumChildren());

    for (const std::string& path : {badPath, emptyPath}) {
        SCOPED_TRACE(path);
        XmlElement e = XmlElement::Create();
        EXPECT_FALSE(e.LoadXmlFile(path));
        XmlElement t = XmlElement::Create();
        EXPECT_FALSE(t.LoadXml(path == badPath ? bad : ""));
        // The texts can be equal only if the message for a file does not add the file's path.
        EXPECT_EQ(e.LastErrorText(), t.LastErrorText());
    }
    XmlElement bad3 = XmlElement::Create();
    bad3.LoadXml(bad);
    // The wrong end tag </C> stands in the third line of the text, with lines counted from 1.
    EXPECT_NE(bad3.LastErrorText().find("at line 3, column"), std::string::npos) << bad3.LastErrorText();

    // Not a plain file: a folder fails to read; a pipe reads to its end.
    XmlElement folder = XmlElement::Create();
    EXPECT_FALSE(folder.LoadXmlFile(dir.string()));
    EXPECT_EQ(folder.LastErrorText(), "Unable to read file " + dir.string());
    const std::string pipePath = (dir / "pipe.xml").string();
    ASSERT_EQ(::mkfifo(pipePath.c_str(), 0600), 0);
    // Opening a pipe for writing waits until someone opens it for reading, so the writer needs its
    // own thread; on one thread the test would block before the load. If LoadXmlFile did not open
    // the pipe, the join below would wait for ever.
    std::thread writer([&] { std::ofstream(pipePath, std::ios::binary) << good; });
    XmlElement piped = XmlElement::Create();
    EXPECT_TRUE(piped.LoadXmlFile(pipePath)) << piped.LastErrorText();
    writer.join();
    EXPECT_EQ(piped.FirstChildWithTag("A").Content(), "one&two");
    fs::remove_all(dir);
}

TEST(XmlElementTest, EditsCopiesAndSavesAtomically)
{
    fs::path dir = fs::temp_directory_path() / ("xmlel_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    XmlElement doc = XmlElement::Create();
    doc.Tag("TindrelData");
    // b is added before a, so that the check of the saved text can tell the order of adding from
    // an alphabetical one.
    doc.AddAttribute("b", "2");
    doc.AddAttribute("a", "1");
    doc.NewChild("VID", "7A31");
    XmlElement other = Parse(kDoc);
    XmlElement copied = doc.AddChildTree(other.GetChild(2));
    copied.FirstChildWithTag("B").Content("changed");
    // The change above was made in the copy; the tree it was taken from must still hold its own
    // text.
    EXPECT_EQ(other.GetChild(2).FirstChildWithTag("B").Content(), "gamma");

    const std::string path = (dir / "out.xml").string();
    // Every failing file call leaves the old file whole and is reported.
    plat::ExpectOldFileKeptOnWriteFailures("XML save (data files)", path, [&](std::string& reason) {
        // Gives back the result and the reason together, so that a failure without a text can be
        // noticed as well.
        const bool saved = doc.SaveXml(path);
        reason = doc.LastErrorText();
        return saved;
    });
    struct stat before {};
    // The file has to exist by now, as the next save must replace one for the two inode numbers to
    // be compared.
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(doc.SaveXml(path)) << doc.LastErrorText();
    struct stat replaced {};
    ASSERT_EQ(::stat(path.c_str(), &replaced), 0);
    EXPECT_NE(replaced.st_ino, before.st_ino); // a new file renamed into place, not the old one rewritten
    XmlElement back = XmlElement::Create();
    ASSERT_TRUE(back.LoadXmlFile(path));
    // VID was added first and is child 0, so the copied C is child 1.
    EXPECT_EQ(back.GetChild(1).FirstChildWithTag("B").Content(), "changed");
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_LT(text.find("b=\"2\""), text.find("a=\"1\""));

    // A tree appended below itself holds what it held before, once.
    XmlElement self = Parse("<S><T>x</T></S>");
    // The tree being copied contains the place it is added to, so copying must not go on into the
    // new part, which would never end. S with T becomes S, T, S, T, and the inner T has the text x
    // but no child.
    self.FirstChildWithTag("T").AddChildTree(self);
    EXPECT_EQ(self.FirstChildWithTag("T").FirstChildWithTag("S").FirstChildWithTag("T").NumChildren(), 0);
    EXPECT_EQ(self.FirstChildWithTag("T").FirstChildWithTag("S").FirstChildWithTag("T").Content(), "x");

    XmlElement fresh = XmlElement::Create();
    fresh.CopyFrom(back);
    EXPECT_EQ(fresh.Tag(), "TindrelData");
    EXPECT_EQ(fresh.FirstChildWithTag("VID").Content(), "7A31");
    // From here on fresh and the saved file differ, 0000 against 7A31, so the checks below can
    // tell whether a refused save got through.
    fresh.FirstChildWithTag("VID").Content("0000");
    EXPECT_EQ(back.FirstChildWithTag("VID").Content(), "7A31");

    // A failed save reports failure and leaves the old file whole.
    ::chmod(dir.c_str(), 0555);
    // Without write permission on the folder no new file can be made in it. The call gives true if
    // the save worked or left no reason, so the expected false demands both a failure and a text.
    EXPECT_FALSE(InUnprivilegedChild([&] { return fresh.SaveXml(path) || fresh.LastErrorText().empty(); }));
    ::chmod(dir.c_str(), 0755);
    XmlElement again = XmlElement::Create();
    ASSERT_TRUE(again.LoadXmlFile(path));
    EXPECT_EQ(again.FirstChildWithTag("VID").Content(), "7A31");

    // A read-only file is not replaced; a writable one keeps its permissions.
    ::chmod(dir.c_str(), 0777);
    ::chmod(path.c_str(), 0444);
    // Everyone may write to the folder now, so renaming a new file over this one would succeed in
    // spite of its 0444. The save has to look at the permissions of the file itself to refuse.
    EXPECT_FALSE(InUnprivilegedChild([&] { return fresh.SaveXml(path) || fresh.LastErrorText().empty(); }));
    ::chmod(dir.c_str(), 0755);
    ASSERT_TRUE(again.LoadXmlFile(path));
    EXPECT_EQ(again.FirstChildWithTag("VID").Content(), "7A31");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(fresh.SaveXml(path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits. Since a save puts a new file in
    // place, 0640 has to be carried over from the old one.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // Saving through a link updates the file it points to and keeps the link.
    const fs::path link = dir / "link.xml";
    // The target is relative to the folder of the link, not to the working directory of the test,
    // and the save has to resolve it that way.
    fs::create_symlink("out.xml", link);
    doc.FirstChildWithTag("VID").Content("1234");
    ASSERT_TRUE(doc.SaveXml(link.string())) << doc.LastErrorText();
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_TRUE(again.LoadXmlFile(path));
    EXPECT_EQ(again.FirstChildWithTag("VID").Content(), "1234");
    // is_regular_file follows links, so a link left here would be counted as a second file.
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
    // The texts belong to the handle: a copy starts with them and keeps them
    // when the handle it came from loads again, and a walk's handles have none.
    const std::string failure = e.LastErrorText();
    EXPECT_NE(failure, "");
    XmlElement copy = e;
    XmlElement assigned;
    assigned = e;
    ASSERT_TRUE(e.LoadXml("<a><b/></a>"));
    // A load that succeeds clears the text of the handle it was called on; the two copies still
    // hold the old failure.
    EXPECT_EQ(e.LastErrorText(), "");
    EXPECT_EQ(copy.LastErrorText(), failure);
    EXPECT_EQ(assigned.LastErrorText(), failure);
    EXPECT_EQ(e.GetChild(0).LastErrorText(), "");
    EXPECT_FALSE(copy.LoadXml("<a>"));
    // The copy has its own failure now, and the handle assigned from the same source must not see
    // it.
    EXPECT_NE(copy.LastErrorText(), failure);
    EXPECT_EQ(assigned.LastErrorText(), failure);
    XmlElement none;
    EXPECT_EQ(none.Tag(), "");
    EXPECT_EQ(none.NumChildren(), 0);
    try {
        // Reading an empty handle gives empty values, but a new child has no document to go into,
        // so this call throws instead.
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
    // The one text sits inside 200000 nested elements and is the own text of the innermost only,
    // so the search has to go down through all of them. A search that called itself at each level
    // would need as many stack frames.
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    XmlElement e = XmlElement::Create();
    ASSERT_TRUE(e.LoadXml(text));
    EXPECT_EQ(e.SearchForContent(e, "x").Tag(), "a");
    // Without a match the walk must also come back up from the innermost element and end at the
    // searched one.
    EXPECT_TRUE(e.SearchForContent(e, "y").IsNone());
}

TEST(XmlElementTest, ChildIndexFindsTheFirstChildWithAKey)
{
    XmlElement root = Parse(R"(<P><S n="b">2</S><T n="a">x</T><S n="a">1</S><S n="a">3</S><S>1<V/></S><S n="c"/></P>)");
    plat::XmlChildIndex byName(root, "S", "n");
    // An empty attribute name makes each child's own text the key.
    plat::XmlChildIndex byText(root, "S", "");
    struct Case { const plat::XmlChildIndex* index; const char* key; int child; };  // -1: none
    // By name, "a" gives child 2, because the T at 1 has another tag and the S at 3 comes later,
    // and "" gives child 4, which has no n. By text, "1" gives child 2 although child 4 has the
    // same text, and "x" gives none, as only the T holds it.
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
    EXPECT_STREQ(byName.FindText("a"), "1");
    // A child that is found but has no text gives "", while a key that is not there gives a null
    // pointer, so callers can tell the two apart.
    EXPECT_STREQ(byName.FindText("c"), "");
    EXPECT_EQ(byName.FindText("x"), nullptr);
    // Asked for in document order, and again: the second child with a key is
    // never the one found.
    EXPECT_TRUE(byName.Find("b") == root.GetChild(0));
    EXPECT_TRUE(byName.Find("a") == root.GetChild(2));
    EXPECT_TRUE(byName.Find("a") == root.GetChild(2));
    XmlElement added = root.NewChild("S", "9");
    added.AddAttribute("n", "d");
    // The child was appended after the index was made, so it is handed over here; its key must be
    // set before that.
    byName.Add(added);
    EXPECT_TRUE(byName.Find("d") == added);
    XmlElement second = root.NewChild("S", "");
    second.AddAttribute("n", "a");
    byName.Add(second);
    EXPECT_TRUE(byName.Find("a") == root.GetChild(2)) << "a key already indexed keeps its first child";
    // An index made without a parent answers every search with an empty handle.
    EXPECT_TRUE(plat::XmlChildIndex().Find("a").IsNone());
}

// In whatever order keys are asked for, and with children added between, the
// index finds what a walk over every child finds.
TEST(XmlElementTest, ChildIndexFindsWhatAWalkFindsInAnyOrder)
{
    const char* text = R"(<P><S n="a"/><S n="b"/><T n="c"/><S n="a"/><S n="c"/><S/><S n="b"/><S n="d"/><S n="a"/></P>)";
    const std::vector<std::string> keys = {"a", "b", "c", "d", "", "x"};
    // The reference for the index: it goes through the children from the start each time and
    // returns the first S with the key. A missing n reads as "", so the key "" means the S without
    // the attribute.
    auto walk = [](const XmlElement& root, const std::string& key) {
        for (XmlElement c = root.GetChild(0); c; c = c.NextSibling())
            if (c.Tag() == "S" && c.GetAttrValue("n") == key)
                return c;
        return XmlElement();
    };
    // The keys of the S children in document order, the second "a" or "b"
    // among them, which is never the one found.
    const std::vector<std::string> inOrder = {"a", "b", "a", "c", "", "b", "d", "a"};
    // The fixed seed gives the same sequence in every run, so a failure can be repeated from the
    // round and step in its message.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        XmlElement root = Parse(text);
        plat::XmlChildIndex index(root, "S", "n");
        // Sixteen steps go through the eight keys of inOrder twice, so a round in document order
        // also asks for keys again after the end was reached.
        for (size_t step = 0; step < 16; ++step) {
            if (random() % 8 == 0) {
                XmlElement added = root.NewChild("S", "");
                // The new key is often one that is already there, and then the earlier child must
                // still be found. It can also be "x", which the text lacks, so a key that was not
                // found before can turn up later in the round.
                added.AddAttribute("n", keys[random() % keys.size()]);
                index.Add(added);
            }
            // Every third round asks in document order, the others at random.
            const std::string& key = round % 3 == 0 ? inOrder[step % inOrder.size()] : keys[random() % keys.size()];
            EXPECT_TRUE(index.Find(key) == walk(root, key)) << "round " << round << ", step " << step << ", key " << key;
        }
    }
}

