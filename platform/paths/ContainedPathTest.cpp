/*
 * Checks Inside on path text alone, so the folders named here need not exist. One test runs a
 * table of absolute cases, pairing each path with the normal form it must come back as, or with
 * null for a refusal. The other uses relative names, whose results depend on the current folder of
 * the test process.
 */
#include "paths/ContainedPath.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(ContainedPathTest, NamesThatLeaveTheFolderAreRefused)
{
    const fs::path prog = "/opt/tindrel";
    const fs::path tips = prog / "HelpTips";
    const fs::path images = prog / "Images";
    struct Case { fs::path folder; fs::path path; const char* expected; };  // null: refused
    // For sub/../../HelpTipsX/tip.rtf the first .. cancels sub and the second cancels HelpTips,
    // leaving /opt/tindrel/HelpTipsX/tip.rtf, which is ../HelpTipsX/tip.rtf seen from the folder.
    const Case cases[] = {
        {tips, tips / "brightness.rtf", "/opt/tindrel/HelpTips/brightness.rtf"},
        {tips, tips / "sub/../tip.rtf", "/opt/tindrel/HelpTips/tip.rtf"},
        {tips, tips / "./sub/./tip.rtf", "/opt/tindrel/HelpTips/sub/tip.rtf"},
        {tips, "/opt/tindrel/HelpTips/CommunicationFailure.rtf", "/opt/tindrel/HelpTips/CommunicationFailure.rtf"},
        {tips, tips / "../../outside.txt", nullptr},
        {tips, tips / "../Tindrel.xml", nullptr},
        {tips, tips / "sub/../../HelpTipsX/tip.rtf", nullptr},
        {tips, tips / "/etc/passwd", nullptr},                 // an absolute name stays absolute
        {tips, "/opt/tindrel/HelpTipsOther/tip.rtf", nullptr},  // a neighbour that only starts alike
        {tips, tips / "", nullptr},                            // the folder itself
        {tips, tips / "..", nullptr},
        {tips, tips / ".", nullptr},
        {images, prog / "Images/../Images/x.jpg", "/opt/tindrel/Images/x.jpg"},
        {images, prog / "Images/../../outside.jpg", nullptr},
        {images, prog / "Tindrel.xml", nullptr},
    };
    for (const Case& c : cases) {
        const auto inside = plat::ContainedPath::Inside(c.folder, c.path);
        if (c.expected == nullptr)
            EXPECT_FALSE(inside.has_value()) << c.path << " -> " << inside.value_or("");
        else
            EXPECT_EQ(inside.value_or("(refused)"), fs::path(c.expected)) << c.path;
    }
}

TEST(ContainedPathTest, RelativeFoldersAreTakenFromTheCurrentFolder)
{
    const fs::path here = fs::current_path();
    // A refusal becomes an empty path through value_or, which cannot equal the expected one, so it
    // shows as a failed check.
    EXPECT_EQ(plat::ContainedPath::Inside("res", "res/a.rtf").value_or(""), here / "res" / "a.rtf");
    EXPECT_EQ(plat::ContainedPath::Inside("res/", here / "res" / "a.rtf").value_or(""), here / "res" / "a.rtf");
    EXPECT_FALSE(plat::ContainedPath::Inside("res", "res/../a.rtf").has_value());
}
