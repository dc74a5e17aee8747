/*
 * Checks the case-folding helpers on ASCII text, empty strings and UTF-8 bytes. Equality and
 * search run over the same table of pairs, because a pair can pass one and fail the other.
 */
#include "text/TextCase.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCase, LowerAndUpperChangeLettersOnly) {
    EXPECT_EQ(plat::Lower("Tarn-HD15 (0x32C3)"), "tarn-hd15 (0x32c3)");
    EXPECT_EQ(plat::Upper("-wWirelyn_2"), "-WWIRELYN_2");
    EXPECT_EQ(plat::Lower(""), "");
    // Bytes beyond ASCII (here UTF-8) pass through untouched.
    EXPECT_EQ(plat::Lower("\xC3\x84Z"), "\xC3\x84z");
}

TEST(TextCase, ComparisonAndSearchIgnoreCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
        bool contains;
    };
    // The search looks for b inside a, so order matters: "Tindrel.xml" contains "tindrel.xm", but
    // the swapped pair does not match.
    const Case cases[] = {
        {"Demo Device", "demo device", true, true},
        {"Tindrel.xml", "TINDREL.XML", true, true},
        {"Tindrel.xml", "tindrel.xm", false, true},
        {"Tindrel.xm", "tindrel.xml", false, false},
        {"SerialKynet", "kynet", false, true},
        {"SerialKynet", "Kynets", false, false},
        {"abc", "", false, true},
        {"", "", true, true},
        {"a\xC3\x84", "A\xC3\xA4", false, false},  // the C locale folds ASCII letters only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(plat::ContainsNoCase(c.a, c.b), c.contains) << c.a << " / " << c.b;
    }
}

} // namespace
