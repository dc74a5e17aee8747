/*
 * Checks that the link settings act as plain values: built with defaults, changed through setters
 * that report success, copied and compared. For driver settings the type decides which setters
 * take effect, so the type has to be chosen first, and Init puts the fields back to that type's
 * defaults. A refused call returns false and mostly leaves the old value, with a null text as the
 * exception. Authentication settings shorten long texts instead of refusing them.
 */
#include "stack/link/AuthenticationSettings.h"
#include "stack/link/DriverSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using ky::AuthenticationSettings;
using ky::DriverSettings;

TEST(DriverSettingsTest, InitAndConstruction)
{
    DriverSettings s(1, 3);
    EXPECT_EQ(s.GetType(), 1u);
    EXPECT_EQ(s.GetCommID(), 3u);
    EXPECT_EQ(s.GetBaud(), 9600u);
    EXPECT_EQ(s.GetFlowControl(), 0u);
    EXPECT_EQ(s.GetFrameMode(), 0);
    EXPECT_EQ(s.GetLlcSnap(), 0);
    EXPECT_EQ(s.GetRxPriority(), 2);
    EXPECT_EQ(s.GetTxPriority(), 2);
    EXPECT_STREQ(s.GetParity(), "parity=N");
    EXPECT_EQ(s.GetAdapterName(), nullptr);

    // Type 8 lies beyond the known 0 to 7. Init returns false but still stores it together with
    // the defaults, so the return value is the sole sign of trouble.
    EXPECT_FALSE(s.Init(8));
    EXPECT_EQ(s.GetType(), 8u);
    EXPECT_EQ(s.GetBaud(), 9600u);
    EXPECT_EQ(s.GetLlcSnap(), 0);
    EXPECT_TRUE(s.Init(2));
    // The default depends on the type: on for 2, and off again once Init changes to 1, so nothing
    // is carried over.
    EXPECT_EQ(s.GetLlcSnap(), 1);
    EXPECT_TRUE(s.Init(1));
    EXPECT_EQ(s.GetLlcSnap(), 0);

    DriverSettings loop(0, 7);
    EXPECT_EQ(loop.GetCommID(), 7u) << "the constructor stores the comm id for any type";
    // The setter is stricter than the constructor: it refuses type 0 and the 7 stays.
    EXPECT_FALSE(loop.SetCommID(4));
    EXPECT_EQ(loop.GetCommID(), 7u);
}

TEST(DriverSettingsTest, SettersAreGatedByType)
{
    // Which setters each type accepts: commId, baud/flow/frame, llcSnap,
    // adapter, phone, host.
    struct Case { uint32_t type; bool comm, serial, llc, adapter, phone, host; };
    const Case cases[] = {
        {0, false, false, false, false, false, false}, {1, true, true, false, false, false, false},
        {2, true, false, true, true, false, false},    {3, true, true, false, false, false, false},
        {4, true, true, false, false, true, false},    {5, true, true, false, false, true, false},
        {6, true, false, false, false, false, true},   {7, true, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        // Fresh settings per type, so a value accepted for one type cannot hide a refusal for the
        // next.
        DriverSettings s(c.type, 0);
        EXPECT_EQ(s.SetCommID(5), c.comm) << c.type;
        EXPECT_EQ(s.SetBaud(19200), c.serial) << c.type;
        EXPECT_EQ(s.SetFlowControl(2), c.serial) << c.type;
        EXPECT_EQ(s.SetFrameMode(1), c.serial) << c.type;
        // A refused setter must not write: types without a serial line still show the default of
        // 9600.
        EXPECT_EQ(s.GetBaud(), c.serial ? 19200u : 9600u) << c.type;
        EXPECT_EQ(s.SetLlcSnap(0), c.llc) << c.type;
        EXPECT_EQ(s.SetAdapterName("eth0", 4), c.adapter) << c.type;
        EXPECT_EQ(s.SetPhoneNumber("5551234", 7), c.phone) << c.type;
        EXPECT_EQ(s.SetHostName("127.0.0.1", 9), c.host) << c.type;
        // These three are open to all eight types.
        EXPECT_TRUE(s.SetText("x", 1));
        EXPECT_TRUE(s.SetRxPriority(1));
        EXPECT_TRUE(s.SetTxPriority(0));
    }
}

TEST(DriverSettingsTest, TextSetters)
{
    DriverSettings udp(6, 1234);
    ASSERT_TRUE(udp.SetHostName("10.0.0.1", 8));
    const std::string big(1024, 'a');
    // The limit is 1023 characters, which with the terminator makes 1024 bytes. A text of 1024 is
    // refused whole, not cut.
    EXPECT_FALSE(udp.SetHostName(big.data(), 1024));
    EXPECT_STREQ(udp.GetHostName(), "10.0.0.1") << "too long: the old text stays";
    EXPECT_TRUE(udp.SetHostName(big.data(), 1023));
    EXPECT_EQ(std::strlen(udp.GetHostName()), 1023u);
    // Also returns false, but unlike the overlong text it does change the settings.
    EXPECT_FALSE(udp.SetHostName(nullptr, 5));
    EXPECT_STREQ(udp.GetHostName(), "") << "a null source empties the text";

    DriverSettings tcp(7, 1);
    EXPECT_FALSE(tcp.SetPhoneNumber("123", 3));

    DriverSettings ser(1, 1);
    ASSERT_TRUE(ser.SetText("parity=E", 8));
    EXPECT_STREQ(ser.GetParity(), "parity=E");
    // The length decides, not the terminator: three of the six characters are taken and a
    // terminator is added.
    ASSERT_TRUE(ser.SetText("abcdef", 3)) << "exactly length bytes";
    EXPECT_STREQ(ser.GetText(), "abc");

    DriverSettings eth(2, 0);
    ASSERT_TRUE(eth.SetAdapterName("eth1", 4));
    EXPECT_STREQ(eth.GetAdapterName(), "eth1");
}

TEST(DriverSettingsTest, EqualityAndCopy)
{
    DriverSettings a(1, 3);
    a.SetText("parity=O", 8);
    DriverSettings b(a);
    EXPECT_TRUE(a == b);
    // Equality covers the priorities as well, so two settings for the same port may still differ.
    b.SetTxPriority(1);
    EXPECT_FALSE(a == b) << "differ only in the tx priority";
    // Starts with another type and comm id, so the comparison below fails if assignment misses
    // either of them.
    DriverSettings c(0, 0);
    c = a;
    EXPECT_TRUE(c == a);
    c.SetText("parity=E", 8);
    EXPECT_TRUE(c != a);
}

TEST(AuthenticationSettingsTest, TextsAreCutTo23Characters)
{
    AuthenticationSettings none;
    EXPECT_EQ(none.GetType(), 1u);
    EXPECT_STREQ(none.GetUserName(), "");

    AuthenticationSettings a(0, "abcdefghijklmnopqrstuvwxyz1234", "secret");
    // The 30 characters end at the 23rd, which is "w". The cut is silent: nothing tells the caller
    // that the name was shortened.
    EXPECT_STREQ(a.GetUserName(), "abcdefghijklmnopqrstuvw");
    EXPECT_STREQ(a.GetPassword(), "secret");
    AuthenticationSettings b = a;
    EXPECT_TRUE(a == b);
    b.SetPassword("other");
    EXPECT_FALSE(a == b);
    // A null name counts as an empty one, so the getter still returns a usable string.
    b.SetUserName(nullptr);
    EXPECT_STREQ(b.GetUserName(), "");
}
