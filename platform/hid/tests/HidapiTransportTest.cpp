// The hidraw back end on a machine without HID devices: the list is reachable
// and empty, and opening a path that is no device fails cleanly.
#include <gtest/gtest.h>

#include "hid/HidapiTransport.h"

TEST(HidapiTransport, EnumerationWorksAndFindsNoDeviceHere) {
    plat::HidapiTransport transport;
    std::vector<std::string> paths{"stale"};
    ASSERT_TRUE(transport.Enumerate(paths));
    EXPECT_TRUE(paths.empty()) << "this machine has no hidraw devices";
}

TEST(HidapiTransport, OpeningANonDeviceFails) {
    plat::HidapiTransport transport;
    EXPECT_EQ(transport.Open("/dev/hidraw-none"), nullptr);
    EXPECT_EQ(transport.Open(""), nullptr);
}
