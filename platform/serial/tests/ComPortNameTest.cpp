/*
 * Checks how COM names and numbers turn into device paths, and which numbered ports are reported
 * as existing. An environment variable can override the path of a port; it holds for the whole
 * process, so each test unsets the ones it set.
 */
#include "serial/ComPortName.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <cstdlib>

using plat::ComPortName;

TEST(ComPortNameTest, MapsComNumbersThroughTheEnvironment)
{
    ::unsetenv("CORVANE_COM3");
    // With no override the device number is one below the COM number, so 3 gives ttyS2, and 0 has
    // no path.
    EXPECT_EQ(ComPortName::Map(3), "/dev/ttyS2");
    EXPECT_EQ(ComPortName::Map(1), "/dev/ttyS0");
    EXPECT_EQ(ComPortName::Map(0), "");
    ::setenv("CORVANE_COM3", "/tmp/some-port", 1);
    EXPECT_EQ(ComPortName::Map(3), "/tmp/some-port");
    EXPECT_EQ(ComPortName::Resolve("COM3"), "/tmp/some-port");
    EXPECT_EQ(ComPortName::Resolve("com3"), "/tmp/some-port");
    ::unsetenv("CORVANE_COM3");
    EXPECT_EQ(ComPortName::Resolve("COM12"), "/dev/ttyS11");
    EXPECT_EQ(ComPortName::Resolve("/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(ComPortName::Resolve("COM"), "");
    EXPECT_EQ(ComPortName::Resolve("COMx"), "");
    EXPECT_EQ(ComPortName::Resolve("LPT1"), "");
    EXPECT_EQ(ComPortName::Resolve("COM99999999999"), "");
}

TEST(ComPortNameTest, ListsOnlyMappedPortsThatExist)
{
    plat::testing::PtyPair three, five;
    // Pointing all eight at a missing path keeps the machine's own ttyS devices out of the list.
    for (unsigned n = 1; n <= 8; ++n)
        ::setenv(("CORVANE_COM" + std::to_string(n)).c_str(), "/nonexistent/port", 1);
    three.MapAs(3);
    five.MapAs(5);
    ::setenv("CORVANE_COM6", "/etc/hostname", 1); // exists, but no terminal
    EXPECT_EQ(ComPortName::ExistingPorts(8), (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(ComPortName::ExistingPorts(4), (std::vector<uint32_t>{3}));
    EXPECT_TRUE(ComPortName::ExistingPorts(0).empty());
    for (unsigned n = 1; n <= 8; ++n)
        ::unsetenv(("CORVANE_COM" + std::to_string(n)).c_str());
}
