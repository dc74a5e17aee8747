/*
 * Checks that a known errno value gives its text, an unknown one an empty string.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "modules/Utility.h"

TEST(Utility, SystemErrorTexts) {
    EXPECT_EQ(corvane::Utility::SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(corvane::Utility::SystemErrorText(987654), "");
    errno = EACCES;
    EXPECT_EQ(corvane::Utility::LastSystemError(), EACCES);
}
