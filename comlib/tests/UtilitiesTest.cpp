/*
 * Checks the conversion between product type values and their texts in both directions, directly
 * and through late-bound calls. Unknown input raises no error in either direction but gives a
 * fixed fallback.
 */
#include <gtest/gtest.h>

#include "error/ProgramError.h"
#include "utilities/Utilities.h"

using corvane::CVProductType;
using corvane::Utilities;

TEST(Utilities, ProductTypeTextsBothWays) {
    Utilities u;
    const struct {
        int32_t value;
        const char* text;
    } rows[] = {
        {0, "CVProductType_Sorvik"},          {1, "CVProductType_Gristan"},
        {10, "CVProductType_SorvikFP"},       {12, "CVProductType_3KeyRVK"},
        {15, "CVProductType_Sorvik_StatusPanel"}, {19, "CVProductType_Class_Enclosure"},
        {20, "CVProductType_Class_All"},      {23, "CVProductType_12KeyRVK_LP"},
        {24, "CVProductType_SorvikD"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(u.CVProductTypeToString(static_cast<CVProductType>(r.value)), r.text);
        EXPECT_EQ(u.StringToCVProductType(r.text), r.value);
    }
    // Every row goes there and back.
    for (int32_t v = 0; v <= 24; ++v) {
        const auto t = static_cast<CVProductType>(v);
        EXPECT_EQ(u.StringToCVProductType(u.CVProductTypeToString(t)), t);
    }
}

TEST(Utilities, UnknownValuesAndTexts) {
    Utilities u;
    // 25 is the first value past the table; the others try negative and far larger numbers.
    for (int32_t v : {25, -1, 1000, INT32_MIN}) {
        EXPECT_EQ(u.CVProductTypeToString(static_cast<CVProductType>(v)), "unrecognized CVProductType") << v;
    }
    // The match is exact: other case, a trailing blank or a missing prefix all count as unknown.
    for (const char* text : {"cvproducttype_sorvik", "", "CVProductType_", "CVProductType_Sorvik ", "Sorvik",
                             "unrecognized CVProductType"}) {
        // The fallback is also the proper value of "CVProductType_Class_All", so a caller cannot
        // tell the two apart by the result.
        EXPECT_EQ(u.StringToCVProductType(text), corvane::CVProductType_Class_All) << '"' << text << '"';
    }
}

TEST(Utilities, LateBoundMembers) {
    Utilities u;
    const plat::ComValue nineteen[] = {plat::ComValue("19")};
    // The member is found by its name in lower case, and the text "19" is converted to a number
    // first.
    EXPECT_EQ(u.Invoke("cvproducttypetostring", nineteen).AsString(), "CVProductType_Class_Enclosure");
    const plat::ComValue text[] = {plat::ComValue("CVProductType_SorvikFP")};
    EXPECT_EQ(u.Invoke("StringToCVProductType", text).AsLong(), 10);
    // A missing argument is an error, not an unknown text, so there is no fallback.
    EXPECT_THROW(u.Invoke("StringToCVProductType", {}), plat::ProgramError);
}
