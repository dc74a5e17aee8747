/*
 * Compares XmlElementModels, which adds copies of one tag with one attribute chosen by value
 * index, with documents built by NewChild. While the object lives, its document can have one more
 * child, the holder of the models, and the end of the object takes that child away. The tests
 * therefore let the object go out of scope before they save or compare. Where the models cannot be
 * made, Shared returns false and AddCopy still has to add the child.
 */
#include "xml/XmlElementModels.h"

#include "xml/XmlElement.h"

#include "XmlSaveTest.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using plat::XmlElement;
using plat::XmlElementModels;

namespace {

using XmlElementModelsTest = XmlSaveTest;

// Values a register list may hold; each copy saves as NewChild saves it.
const std::vector<std::string> kValues = {
    "Volume", "A&B", "<tag>", "say \"hi\"", "it's", "a > b", "tab\there", "two\nlines", "cr\r\nlf",
    "  spaced  ", "", "Lautst\xC3\xA4rke", "&amp;", "]]>", "x", "Volume2",
};

TEST_F(XmlElementModelsTest, CopiesSaveAsNewChildWouldAndTheModelsLeaveNoTrace)
{
    XmlElement expected = NewDocument();
    XmlElement actual = NewDocument();
    XmlElement plainParent = expected.NewChild("Source", "1");
    XmlElement parent = actual.NewChild("Source", "1");
    {
        XmlElementModels models(actual, "RegisterValue", "name", kValues);
        EXPECT_TRUE(models.Shared());
        for (size_t i = 0; i < kValues.size(); ++i) {
            // Every third text is empty: i = 0 gives "", 1 gives "7", 2 gives "14" and 3 gives ""
            // again, so copies with and without text stand side by side.
            const std::string text = i % 3 == 0 ? "" : std::to_string(i * 7);
            plainParent.NewChild("RegisterValue", text, "name", kValues[i]);
            models.AddCopy(parent, i, text);
        }
        // The same list again, as a second connector.
        XmlElement second = actual.NewChild("Source", "2");
        XmlElement plainSecond = expected.NewChild("Source", "2");
        for (size_t i = 0; i < kValues.size(); ++i) {
            plainSecond.NewChild("RegisterValue", "5", "name", kValues[i]);
            models.AddCopy(second, i, "5");
        }
    }
    EXPECT_EQ(actual.NumChildren(), 3);  // VID and two connectors: the holder is gone
    EXPECT_EQ(Saved(actual), Saved(expected));
}

TEST_F(XmlElementModelsTest, ChangingOneCopyLeavesTheOthersAsTheyWere)
{
    XmlElement document = NewDocument();
    XmlElement first = document.NewChild("Source", "1");
    XmlElement second = document.NewChild("Source", "2");
    {
        XmlElementModels models(document, "RegisterValue", "name", {"Volume", "Gain"});
        models.AddCopy(first, 0, "1");
        models.AddCopy(first, 1, "2");
        models.AddCopy(second, 0, "3");
        models.AddCopy(second, 1, "4");
    }
    // The copies share their texts; a change to one must not reach the other.
    XmlElement volume = first.FirstChildWithTag("RegisterValue");
    volume.Tag("Renamed");
    volume.AddAttribute("unit", "dB");
    volume.Content("99");
    document.NewChild("After", "x");
    XmlElement other = second.FirstChildWithTag("RegisterValue");
    EXPECT_EQ(other.Tag(), "RegisterValue");
    EXPECT_EQ(other.GetAttrValue("name"), "Volume");
    EXPECT_EQ(other.Content(), "3");
    // The name came with the copy; a new tag, a further attribute and a new text must leave it
    // alone.
    EXPECT_EQ(volume.GetAttrValue("name"), "Volume");
    EXPECT_EQ(volume.Content(), "99");
}

// Where no models can be made, or the parent is of another document, each
// child is added as NewChild adds it; the saved text is the same.
TEST_F(XmlElementModelsTest, FallsBackToNewChild)
{
    struct Case {
        const char* what;
        std::string tag;
        std::string attribute;
        std::vector<std::string> values;
        bool otherDocument;
    } cases[] = {
        {"a tag that is no plain name", "Register Value", "name", {"a"}, false},
        {"an attribute that is no plain name", "RegisterValue", "1name", {"a"}, false},
        {"a value holding a NUL", "RegisterValue", "name", {"a", std::string("b\0c", 3)}, false},
        {"a parent of another document", "RegisterValue", "name", {"a", "b"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlElement expected = NewDocument();
        XmlElement actual = NewDocument();
        XmlElement elsewhere = NewDocument();
        XmlElement plainParent = expected.NewChild("Source", "1");
        XmlElement parent = (c.otherDocument ? elsewhere : actual).NewChild("Source", "1");
        {
            XmlElementModels models(actual, c.tag, c.attribute, c.values);
            // In the first three cases no models can be made. In the last one they exist, but the
            // parent belongs to a document that is not theirs, so sharing is on and the copy still
            // has to be a plain child.
            EXPECT_EQ(models.Shared(), c.otherDocument);
            for (size_t i = 0; i < c.values.size(); ++i) {
                plainParent.NewChild(c.tag.c_str(), "7", c.attribute.c_str(), c.values[i]);
                models.AddCopy(parent, i, "7");
            }
        }
        EXPECT_EQ(Saved(c.otherDocument ? elsewhere : actual), Saved(expected));
        // With the parent elsewhere this document has just VID, otherwise VID and Source. A holder
        // left behind would make it one more.
        EXPECT_EQ(actual.NumChildren(), c.otherDocument ? 1 : 2);
    }
}

// The object's end has to clean up during stack unwinding too, as it does at the end of a block.
// The copy already added stays, so a writer that fails halfway leaves its children but no models.
TEST_F(XmlElementModelsTest, AnExceptionLeavingTheWriterTakesTheModelsAway)
{
    XmlElement document = NewDocument();
    XmlElement parent = document.NewChild("Source", "1");
    const uint64_t before = document.Revision();
    try {
        XmlElementModels models(document, "RegisterValue", "name", {"Volume"});
        models.AddCopy(parent, 0, "1");
        // VID, Source and the holder, which is still there while the models live.
        EXPECT_EQ(document.NumChildren(), 3);
        throw std::runtime_error("read failed");
    } catch (const std::runtime_error&) {
    }
    // Unwinding destroyed the models before the handler ran, so the holder is already gone here.
    EXPECT_EQ(document.NumChildren(), 2);
    EXPECT_NE(document.Revision(), before);
    XmlElement expected = NewDocument();
    expected.NewChild("Source", "1").NewChild("RegisterValue", "1", "name", "Volume");
    EXPECT_EQ(Saved(document), Saved(expected));
}

} // namespace
