#include "rtf/RtfText.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(RtfTextTest, KeepsTextParagraphsAndEscapesDropsTables)
{
    EXPECT_EQ(RtfText::ToPlainText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                                   "\\f0 {\\b Title}\\par Caf\\'e9 \\{x\\}\\tab y\\par}"),
              "Title\nCaf\xC3\xA9 {x}\ty\n");
    EXPECT_EQ(RtfText::ToPlainText("{\\rtf1{\\*\\generator Writer;}Hello}"), "Hello");
    EXPECT_EQ(RtfText::ToPlainText("plain text"), "plain text");
    // Cut short: what was read so far, nothing beyond the input.
    EXPECT_EQ(RtfText::ToPlainText("{\\rtf1 abc\\'4"), "abc");
    EXPECT_EQ(RtfText::ToPlainText("{\\rtf1 abc\\"), "abc");
}

} // namespace
} // namespace plat
