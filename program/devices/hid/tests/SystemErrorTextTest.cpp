/*
 * Pins the exact glibc wording for errno values, 0 included, so another C library or message
 * language could fail it.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "devices/hid/SystemErrorText.h"

TEST(SystemErrorText, GivesTheLibraryTextOrNothing) {
    EXPECT_EQ(tdl::SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(tdl::SystemErrorText(EACCES), "Permission denied");
    EXPECT_EQ(tdl::SystemErrorText(0), "Success");
    EXPECT_EQ(tdl::SystemErrorText(99999), "");
    EXPECT_EQ(tdl::SystemErrorText(-5), "");
}
