/*
 * Checks the time stamp's text forms, carrying and ordering, then the helpers that copy strings,
 * swap word bytes and free string arrays. Each test builds its own values, so they share no state
 * and can run in any order. The expected texts fix the exact spacing: two blanks from ToString,
 * one from the stream operator.
 */
#include "stack/core/KySystemError.h"
#include "stack/diag/KyTimeStamp.h"
#include "stack/diag/StringUtils.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ky;

TEST(KyTimeStamp, TextForms)
{
    KyTimeStamp stamp(2005, 3, 7, 14, 5, 9, 42);
    EXPECT_EQ(stamp.ToString(), "03/07/2005  14:05:09.042");
    std::ostringstream out;
    out << stamp;
    EXPECT_EQ(out.str(), "03/07/2005 14:05:09.042");
    EXPECT_EQ(stamp.DayOfWeek(), 1);  // a Monday
    // A five-digit year makes ToString throw rather than return a longer or cut text.
    KyTimeStamp wide(10000, 1, 1, 0, 0, 0, 0);
    EXPECT_THROW(wide.ToString(), KySystemError);
}

TEST(KyTimeStamp, AddingCarriesUpToTheHourOnly)
{
    KyTimeStamp stamp(2005, 3, 7, 23, 59, 59, 900);
    // 59.900 s plus 150 ms is 60.050 s, which carries through second and minute into the hour.
    stamp.AddMilliseconds(150);
    EXPECT_EQ(stamp.ToString(), "03/07/2005  24:00:00.050");  // the hour is not wrapped
    KyTimeStamp later(2005, 3, 7, 10, 0, 0, 0);
    // 3725 s is 1 h 2 min 5 s.
    later.AddSeconds(3725);
    EXPECT_EQ(later.ToString(), "03/07/2005  11:02:05.000");
    later.AddMinutes(61);
    EXPECT_EQ(later.Hour(), 12);
    EXPECT_EQ(later.Minute(), 3);
    KyTimeStamp a(2005, 3, 7, 10, 0, 0, 0), b(2005, 3, 7, 10, 0, 0, 1);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
    KyTimeStamp now;
    EXPECT_GE(now.Year(), 2024);
}

TEST(StringUtils, SafeStrncpy)
{
    char buffer[8];
    // The count includes the NUL, so 4 leaves room for three characters.
    EXPECT_EQ(SafeStrncpy(buffer, "abcdef", 4), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(SafeStrncpy(nullptr, "abc", 4), nullptr);
    buffer[0] = 'x';
    EXPECT_EQ(SafeStrncpy(buffer, nullptr, 1), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_STREQ(SafeStrncpy(buffer, "ab", sizeof buffer), "ab");
}

TEST(StringUtils, SwapWordsAndFree)
{
    uint16_t words[3] = {0x1234, 0xABCD, 0x00FF};
    // Source and destination may be the same array.
    SwapWords(words, words, 3);
    EXPECT_EQ(words[0], 0x3412);
    EXPECT_EQ(words[1], 0xCDAB);
    EXPECT_EQ(words[2], 0xFF00);
    uint16_t copy[2] = {};
    SwapWords(copy, words, 2);
    EXPECT_EQ(copy[0], 0x1234);

    char** first = new char*[2]{new char[4], new char[4]};
    char** second = new char*[1]{new char[2]};
    FreeStringArrays(2, first, 1, second, new char[16]);  // leak-free under ASan
    FreeStringArrays(0, nullptr, 0, nullptr, nullptr);
}
