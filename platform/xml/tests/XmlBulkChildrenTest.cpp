/*
 * Checks that children added through an XmlBulkChildren cannot be told apart from children added
 * one by one with NewChild. BuildBoth runs one build function on two fresh documents, each time
 * with a different Add, and the tests then compare the saved text or the answers of the reading
 * calls. The build functions pick a child's name by its index into a value list, so both sides get
 * the same names in the same order. The later tests cover the index limit, parents of another
 * document, empty handles and a save that fails.
 */
#include "xml/XmlBulkChildren.h"

#include "xml/XmlChildIndex.h"
#include "xml/XmlElement.h"

#include "error/ProgramError.h"

#include "XmlSaveTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using plat::XmlBulkChildren;
using plat::XmlElement;

namespace {

// Adds one child below a parent: values[index] as its name, the text as its
// own text.
using Add = std::function<void(XmlElement& parent, size_t index, const std::string& text)>;

class XmlBulkChildrenTest : public XmlSaveTest {
protected:
    // The same document twice: its children added by NewChild, and through
    // an XmlBulkChildren.
    struct Pair {
        XmlElement plain;
        XmlElement bulk;
    };
    // Calls make twice for two separate documents and gives both the same build, so a difference
    // between the results comes from the way the children were added. The XmlBulkChildren is gone
    // once this returns, as long as build keeps no copy of its Add; the returned document must
    // therefore hold its children without it.
    static Pair BuildBoth(const std::vector<std::string>& values,
                          const std::function<void(XmlElement& root, const Add& add)>& build,
                          const std::function<XmlElement()>& make = NewDocument)
    {
        Pair pair{make(), make()};
        build(pair.plain, [&](XmlElement& parent, size_t index, const std::string& text) {
            // at() throws for an index outside the list, so a wrong index in a build function
            // cannot read past the values.
            parent.NewChild("RegisterValue", text, "name", values.at(index));
        });
        auto bulk = std::make_shared<XmlBulkChildren>(pair.bulk, "RegisterValue", "name", values);
        // std::function needs a callable that can be copied; through the shared pointer all copies
        // of this one add with the same XmlBulkChildren.
        build(pair.bulk, [bulk](XmlElement& parent, size_t index, const std::string& text) {
            bulk->Add(parent, index, text);
        });
        return pair;
    }
};

// Build functions refer to these by position, from 0 for Volume to 3 for PLL Div MSB, so a new
// order changes which child an index means. The NewChild reader further down also relies on there
// being four.
const std::vector<std::string> kNames = {"Volume", "Gain", "Mute", "PLL Div MSB"};

// Connectors as a data file holds them: numbered, each with its values (the
// first with an element before them).
void Connectors(XmlElement& root, const Add& add, int connectors, const std::string& text = "")
{
    XmlElement product = root.NewChild("EnclosureData", "").NewChild("Product", "");
    product.AddAttribute("name", "Wirelyn");
    for (int c = 1; c <= connectors; ++c) {
        XmlElement connector = product.NewChild("Source", std::to_string(c));
        if (c == 1)
            connector.NewChild("Head", "");
        // The default text is c * 10 + r - 7: connector 1 gets 3 to 6, connector 2 gets 13 to 16
        // and connector 3 gets 23 to 26. No two added children share a text, so among them 15
        // belongs to Mute of connector 2 alone.
        for (size_t r = 0; r < kNames.size(); ++r)
            add(connector, r, text.empty() ? std::to_string(c * 10 + static_cast<int>(r) - 7) : text);
    }
}

// Whatever the layout, the text or the names, the saved file holds the bytes
// it holds when every child is added by NewChild; saving twice changes
// nothing.
TEST_F(XmlBulkChildrenTest, SavesTheBytesNewChildWouldSave)
{
    struct Case {
        const char* what;
        std::vector<std::string> values;
        std::function<void(XmlElement&, const Add&)> build;
    } cases[] = {
        {"connectors with their number as text", kNames, [](XmlElement& root, const Add& add) { Connectors(root, add, 3); }},
        {"children right below the root", kNames,
         [](XmlElement& root, const Add& add) {
             add(root, 0, "1");
             add(root, 1, "2");
         }},
        {"a parent without text, one with elements and text before", kNames,
         [](XmlElement& root, const Add& add) {
             XmlElement bare = root.NewChild("Bare", "");
             add(bare, 0, "1");
             add(bare, 2, "3");
             XmlElement mixed = root.NewChild("Mixed", "");
             mixed.NewChild("First", "");
             // The text is set after First exists, so the child added next joins a parent that
             // already has both an element and text.
             mixed.Content("after");
             add(mixed, 1, "4");
             XmlElement deep = mixed.NewChild("Deeper", "5").NewChild("Deepest", "");
             add(deep, 3, "-6");
         }},
        {"names that need escapes", {"A&B", "<tag>", "say \"hi\"", "it's", "a > b", "tab\there", "two\nlines", "\xC3\xA4"},
         [](XmlElement& root, const Add& add) {
             XmlElement parent = root.NewChild("Source", "1");
             // The bound is the length of this case's own list; a ninth pass would make at() throw
             // on the plain side.
             for (size_t i = 0; i < 8; ++i)
                 add(parent, i, std::to_string(i));
         }},
        {"texts that need escapes or are empty", kNames,
         [](XmlElement& root, const Add& add) {
             XmlElement parent = root.NewChild("Source", "1");
             const char* texts[] = {"a<b", "x & y", "", "tab\there", "\xC3\xA4", "say \"hi\"", "1"};
             // Seven texts go over four names, so i = 4, 5 and 6 wrap round to Volume, Gain and
             // Mute, and the parent holds those names twice.
             for (size_t i = 0; i < 7; ++i)
                 add(parent, i % kNames.size(), texts[i]);
         }},
        {"a parent added to again after another", kNames,
         [](XmlElement& root, const Add& add) {
             XmlElement first = root.NewChild("Source", "1");
             XmlElement second = root.NewChild("Source", "2");
             add(first, 0, "1");
             add(second, 0, "2");
             // The order of adding now differs from the order in the document: the texts are added
             // as 1, 2, 3, 4, but the file must read 1, 3, 2, 4.
             add(first, 1, "3");
             add(second, 1, "4");
         }},
        {"elements appended after the children", kNames,
         [](XmlElement& root, const Add& add) {
             XmlElement parent = root.NewChild("Source", "1");
             add(parent, 0, "1");
             parent.NewChild("Tail", "t");
             // Tail already follows the first added child, so this one may not be joined to it:
             // the order has to stay 1, Tail, 2.
             add(parent, 1, "2");
             root.NewChild("Last", "l");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair = BuildBoth(c.values, c.build);
        const std::string expected = Saved(pair.plain);
        EXPECT_EQ(Saved(pair.bulk), expected);
        EXPECT_EQ(Saved(pair.bulk), expected);
        // Made into elements (a search for any text needs them all), they
        // still save the same.
        EXPECT_FALSE(pair.bulk.SearchForContent(pair.bulk, "no such text"));
        EXPECT_EQ(pair.bulk.NumChildren(), pair.plain.NumChildren());
        EXPECT_EQ(Saved(pair.bulk), expected);
    }
}

// A print long enough to be passed on in pieces: wherever a piece ends,
// across a mark or not, the bytes are those of NewChild.
TEST_F(XmlBulkChildrenTest, LongSavesAreWholeWhereverTheirPiecesEnd)
{
    for (size_t pad = 0; pad < 70; ++pad) {
        SCOPED_TRACE(pad);
        Pair pair = BuildBoth(kNames, [pad](XmlElement& root, const Add& add) {
            // Each round makes this text one byte longer and so moves everything after it by one
            // byte; a fixed piece boundary meets 70 neighbouring places of the output. The + 1
            // keeps the text from being empty in the first round. The 1100 connectors with four
            // names each give 4400 added children.
            root.NewChild("Pad", std::string(pad + 1, 'x'));
            Connectors(root, add, 1100);
        });
        EXPECT_EQ(Saved(pair.bulk), Saved(pair.plain));
    }
}

// A save of one element shows only the children below it; a loaded file's
// own processing instruction of the same name stays as it is.
TEST_F(XmlBulkChildrenTest, SavesOfPartsAndLoadedFilesAreAsWithNewChild)
{
    Pair parts = BuildBoth(kNames, [](XmlElement& root, const Add& add) {
        XmlElement inside = root.NewChild("Inside", "");
        XmlElement outside = root.NewChild("Outside", "");
        XmlElement connector = inside.NewChild("Source", "1");
        add(connector, 0, "1");
        // Added between the connector's two children, so a save of Inside has to leave out one
        // from the middle of the adding order.
        add(outside, 1, "2");
        add(connector, 2, "3");
    });
    EXPECT_EQ(Saved(parts.bulk.FirstChildWithTag("Inside")), Saved(parts.plain.FirstChildWithTag("Inside")));
    EXPECT_EQ(Saved(parts.bulk), Saved(parts.plain));

    auto loaded = [] {
        XmlElement root = XmlElement::Create();
        // None of these three instructions comes from an Add, whatever their data looks like, so
        // each must be saved as it was read, also next to the children that are added to Source
        // below.
        EXPECT_TRUE(root.LoadXml("<Data><Source>1<?kept 0.0?></Source><?kept ?><Other><?kept x?></Other></Data>"));
        return root;
    };
    Pair pair = BuildBoth(
        kNames,
        [](XmlElement& root, const Add& add) {
            XmlElement source = root.FirstChildWithTag("Source");
            add(source, 0, "1");
            add(source, 1, "2");
        },
        loaded);
    EXPECT_EQ(Saved(pair.bulk), Saved(pair.plain));
}

// Every way of reading the document finds the children as NewChild leaves
// them; each reader starts from a document with them kept.
TEST_F(XmlBulkChildrenTest, EveryReaderSeesTheChildren)
{
    auto build = [](XmlElement& root, const Add& add) { Connectors(root, add, 3); };
    auto source = [](XmlElement& root) {
        // Leads to connector 1, whose children are Head and then the four values. With Head at 0,
        // GetChild(2) is Gain and GetChild(3) is Mute with the text 5.
        return root.FirstChildWithTag("EnclosureData").FirstChildWithTag("Product").FirstChildWithTag("Source");
    };
    struct Reader {
        const char* what;
        std::function<std::string(XmlElement& root)> read;
    } readers[] = {
        {"NumChildren", [&](XmlElement& root) { return std::to_string(source(root).NumChildren()); }},
        {"GetChild", [&](XmlElement& root) { return source(root).GetChild(2).GetAttrValue("name"); }},
        {"NumChildrenHavingTag",
         [&](XmlElement& root) { return std::to_string(source(root).NumChildrenHavingTag("RegisterValue")); }},
        {"FirstChildWithTag", [&](XmlElement& root) { return source(root).FirstChildWithTag("RegisterValue").Content(); }},
        {"NextSibling",
         [](XmlElement& root) { return root.SearchForTag(root, "Head").NextSibling().GetAttrValue("name"); }},
        {"NewChild",
         [&](XmlElement& root) {
             // Connector 2 has no Head, so its values take the places 0 to 3 and Tail must become
             // child 4.
             XmlElement parent = source(root).NextSibling();
             parent.NewChild("Tail", "");
             return parent.GetChild(4).Tag();
         }},
        {"SearchForTag", [](XmlElement& root) { return root.SearchForTag(root, "RegisterValue").Content(); }},
        {"SearchForContent", [](XmlElement& root) { return root.SearchForContent(root, "15").GetAttrValue("name"); }},
        {"SearchForAttribute",
         [](XmlElement& root) { return root.SearchForAttribute(root, "RegisterValue", "name", "Mute").Content(); }},
        {"SearchForTagAndContent",
         [](XmlElement& root) { return root.SearchForTagAndContent(root, "RegisterValue", "25").GetAttrValue("name"); }},
        {"SearchForContentAndTag",
         [](XmlElement& root) { return root.SearchForContentAndTag("24", "RegisterValue").first.GetAttrValue("name"); }},
        {"a search for another tag",
         [](XmlElement& root) { return root.SearchForTagAndContent(root, "Source", "2").GetChild(1).Content(); }},
        {"XmlChildIndex",
         [&](XmlElement& root) {
             plat::XmlChildIndex index(source(root).NextSibling(), "RegisterValue", "name");
             return index.Find("Gain").Content();
         }},
        {"AddChildTree",
         [&](XmlElement& root) {
             // The copy must bring along all five children of connector 1, so the answer is "5 5":
             // the count, then the text of Mute.
             XmlElement copy = root.NewChild("Copy", "").AddChildTree(source(root));
             return std::to_string(copy.NumChildren()) + " " + copy.GetChild(3).Content();
         }},
        {"CopyFrom",
         [&](XmlElement& root) {
             XmlElement copy = XmlElement::Create();
             copy.CopyFrom(source(root));
             return std::to_string(copy.NumChildren()) + " " + copy.GetChild(3).Content();
         }},
        {"CopyFrom onto the parent",
         [&](XmlElement& root) {
             XmlElement other = XmlElement::Create();
             other.Tag("Other");
             // The copy replaces the connector with an empty Other, so the answer is 0, and the
             // children added before must not turn up again in the save.
             source(root).CopyFrom(other);
             return std::to_string(root.SearchForTag(root, "Other").NumChildren());
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.what);
        Pair pair = BuildBoth(kNames, build);
        const std::string expected = reader.read(pair.plain);
        // Two empty answers would compare equal as well; this shows that the reader found
        // something in the plain document.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(reader.read(pair.bulk), expected);
        // Readers that edit, such as AddChildTree, have edited both documents alike by now, so the
        // saves must still agree.
        EXPECT_EQ(Saved(pair.bulk), Saved(pair.plain));
    }
}

TEST_F(XmlBulkChildrenTest, EdgesOfAdding)
{
    XmlElement document = NewDocument();
    XmlElement parent = document.NewChild("Source", "1");
    XmlBulkChildren bulk(document, "RegisterValue", "name", kNames);
    const uint64_t before = document.Revision();
    bulk.Add(parent, 0, "1");
    // Adding counts as a change of the document at once, though nothing has read or saved the
    // child yet.
    EXPECT_NE(document.Revision(), before);
    // The size is the first index that is out of range; the last valid one here is 3.
    EXPECT_THROW(bulk.Add(parent, kNames.size(), "1"), std::out_of_range);

    // A parent of another document gets a plain child.
    XmlElement other = NewDocument();
    XmlElement otherParent = other.NewChild("Source", "2");
    bulk.Add(otherParent, 1, "2");
    EXPECT_EQ(otherParent.FirstChildWithTag("RegisterValue").GetAttrValue("name"), "Gain");

    // Two objects adding to one document keep the order of adding.
    XmlBulkChildren second(document, "Value", "id", {"a"});
    second.Add(parent, 0, "2");
    bulk.Add(parent, 1, "3");
    // Three children are the texts 1, 2 and 3. The refused index and the child for the other
    // document have therefore left nothing in this parent.
    EXPECT_EQ(parent.NumChildren(), 3);
    // Child 1 comes from second and has the tag Value, child 2 comes from bulk and has the text 3,
    // which joined make "Value3".
    EXPECT_EQ(parent.GetChild(1).Tag() + parent.GetChild(2).Content(), "Value3");

    XmlElement none;
    EXPECT_THROW(bulk.Add(none, 0, "1"), plat::ProgramError);
    try {
        // Without a document the constructor itself throws, before there is an object to add with.
        // The try block is there because the error's number is checked as well as its type.
        XmlBulkChildren nothing(none, "RegisterValue", "name", kNames);
        ADD_FAILURE() << "no document accepted";
    } catch (const plat::ProgramError& error) {
        EXPECT_EQ(error.Number(), 91);
    }
}

// A save that fails loses nothing: the next one writes every child.
TEST_F(XmlBulkChildrenTest, AFailedSaveKeepsTheChildren)
{
    Pair pair = BuildBoth(kNames, [](XmlElement& root, const Add& add) { Connectors(root, add, 5); });
    // The target lies below a plain file, so its path cannot be opened whoever runs the test, root
    // included.
    const fs::path notAFolder = dir_ / "file";
    std::ofstream(notAFolder) << "x";
    EXPECT_FALSE(pair.bulk.SaveXml((notAFolder / "saved.xml").string()));
    EXPECT_EQ(Saved(pair.bulk), Saved(pair.plain));
}

} // namespace
