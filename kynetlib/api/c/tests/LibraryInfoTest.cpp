/*
 * Checks the text and return code of CVGetLibraryVersion for a range of buffer sizes, and which
 * code a null buffer gets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KynetLib.h"

TEST(CVGetLibraryVersion, TextDependsOnTheBufferSizeAndNeverOverruns) {
    // Sizes sit on both sides of each change in the result: 2 and 3, 6 and 7, 8 and 9.
    const struct {
        uint16_t size;
        uint32_t code;
        const char* text; // nullptr: buffer untouched
    } cases[] = {
        {0, 0xFF020006u, nullptr}, {2, 0xFF020006u, nullptr}, {3, 0xFF000000u, "1"},
        {6, 0xFF000000u, "1"},     {7, 0xFF000000u, "1.5"},   {8, 0xFF000000u, "1.5"},
        {9, 0xFF000000u, "1.5.19"}, {64, 0xFF000000u, "1.5.19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[80];
        // With 80 bytes of '#' and sizes up to 64, a write just past the given size stays inside
        // the array and shows up.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(CVGetLibraryVersion(buffer, c.size), c.code);
        if (c.text == nullptr) {
            EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
            continue;
        }
        EXPECT_STREQ(buffer, c.text);
        // Nothing after the terminator, and never at or past buffer[size].
        const size_t used = std::strlen(c.text) + 1;
        EXPECT_LE(used, c.size);
        EXPECT_EQ(std::string(buffer + used, sizeof buffer - used), std::string(sizeof buffer - used, '#'));
    }
}

TEST(CVGetLibraryVersion, NullBufferIsRefused) {
    EXPECT_EQ(CVGetLibraryVersion(nullptr, 9), 0xFF020002u);
    // The size is judged first: 2 is too small even without a buffer.
    EXPECT_EQ(CVGetLibraryVersion(nullptr, 2), 0xFF020006u);
}
