// The library's copies of a client's records.
#include "ClientRecords.h"

#include <gtest/gtest.h>

#include <string>

using ky::ClientRecords;

// Each text goes in as both user name and password. A field keeps 23 characters and a zero at
// index 23: 40 letters come out as 23, exactly 23 pass uncut, and a null text becomes an empty
// one.
TEST(ClientRecords, AuthTextsAreCutTo23Characters)
{
    const std::string longName(40, 'u');
    const struct {
        const char* in;
        std::string out;
    } cases[] = {{longName.c_str(), std::string(23, 'u')}, {"elm dew", "elm dew"}, {nullptr, ""},
                 {"exactly-twenty-three-ch", "exactly-twenty-three-ch"}};
    for (const auto& c : cases) {
        const ky::CVAuthSettings auth = ClientRecords::Auth(7, c.in, c.in);
        EXPECT_EQ(auth.settingType, 7u);
        EXPECT_EQ(std::string(auth.username), c.out);
        EXPECT_EQ(std::string(auth.password), c.out);
        EXPECT_EQ(auth.username[23], 0);
    }
}

TEST(ClientRecords, UnterminatedFieldsAreReadWithinTheirRoom)
{
    // The raw record's text fields are filled to their last byte, so neither has a terminator.
    // Reading them as C strings would run past their end; the copy must stop at 23 characters and
    // add its own zero.
    CVAuthSettings raw;
    raw.settingType = 0;
    std::fill(std::begin(raw.username), std::end(raw.username), 'n');
    std::fill(std::begin(raw.password), std::end(raw.password), 'p');
    const ky::CVAuthSettings copy = ClientRecords::Auth(raw);
    EXPECT_EQ(std::string(copy.username), std::string(23, 'n'));
    EXPECT_EQ(std::string(copy.password), std::string(23, 'p'));
}

TEST(ClientRecords, DiagnosticsWithACountNeedTheirArrays)
{
    const char* paths[] = {"a.acp"};
    const uint32_t types[] = {0}, points[] = {5};
    ky::CVDiagnostics out;
    // With a count of 0 the arrays may be null. With a count of 1 the paths, types and points are
    // each required, while the fifth member may stay null.
    EXPECT_TRUE(ClientRecords::Diagnostics(CVDiagnostics{0, nullptr, nullptr, nullptr, nullptr}, out));
    EXPECT_TRUE(ClientRecords::Diagnostics(CVDiagnostics{1, paths, types, points, nullptr}, out));
    EXPECT_FALSE(ClientRecords::Diagnostics(CVDiagnostics{1, nullptr, types, points, nullptr}, out));
    EXPECT_FALSE(ClientRecords::Diagnostics(CVDiagnostics{1, paths, nullptr, points, nullptr}, out));
    EXPECT_FALSE(ClientRecords::Diagnostics(CVDiagnostics{1, paths, types, nullptr, nullptr}, out));
}
