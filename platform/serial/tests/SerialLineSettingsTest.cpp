/*
 * Pins down the parser of the set-up text and the termios record made from its result. Parse fills
 * a settings object, SetFlowControl adds the handshake separately, and ToTermios turns both into
 * flags, speeds and control characters. No device is needed, since the tests look only at values
 * in memory.
 */
#include "serial/SerialLineSettings.h"

#include <gtest/gtest.h>

using plat::SerialLineSettings;

TEST(SerialLineSettingsTest, ParsesTheSetUpText)
{
    struct Case {
        const char* text;
        uint32_t baud;
        SerialLineSettings::Parity parity;
        uint8_t data;
        SerialLineSettings::StopBits stop;
    };
    using P = SerialLineSettings::Parity;
    using S = SerialLineSettings::StopBits;
    // Keys and values may be in either letter case with several blanks between clauses, and a
    // clause left out keeps its default: "parity=s" alone still gives 9600 baud, 8 data bits and
    // one stop bit.
    const Case cases[] = {
        {"baud=9600 parity=N data=8 stop=1", 9600, P::None, 8, S::One},
        {"baud=115200 parity=E data=7 stop=2", 115200, P::Even, 7, S::Two},
        {"BAUD=19200  PARITY=o  DATA=5 STOP=1.5", 19200, P::Odd, 5, S::OneAndHalf},
        {"baud=300 parity=m data=6 stop=1", 300, P::Mark, 6, S::One},
        {"parity=s", 9600, P::Space, 8, S::One},
    };
    for (const Case& c : cases) {
        SerialLineSettings s;
        ASSERT_TRUE(s.Parse(c.text)) << c.text;
        EXPECT_EQ(s.baud, c.baud) << c.text;
        EXPECT_EQ(s.parity, c.parity) << c.text;
        EXPECT_EQ(s.dataBits, c.data) << c.text;
        EXPECT_EQ(s.stopBits, c.stop) << c.text;
    }
}

TEST(SerialLineSettingsTest, RefusesBadTextsAndKeepsItsValues)
{
    const char* bad[] = {"", "   ", "baud=", "baud=0", "baud=96x0", "parity=X", "data=9", "data=4",
                         "stop=3", "speed=9600", "baud 9600", "=9600", "baud=9600 parity=N data=8 stop=1 junk",
                         "baud=99999999999", "xon=maybe", "dtr=tg", "555-1234"};
    for (const char* text : bad) {
        SerialLineSettings s;
        // 4800 differs from the default 9600, so a text that is refused only at its last clause,
        // such as the one ending in "junk", would show if it had already stored its baud rate.
        s.baud = 4800;
        EXPECT_FALSE(s.Parse(text)) << text;
        EXPECT_EQ(s.baud, 4800u) << text;
        EXPECT_EQ(s.parity, SerialLineSettings::Parity::None) << text;
    }
}

TEST(SerialLineSettingsTest, FlowControlModesMapOntoTermios)
{
    struct Case { uint32_t mode; bool ixon; bool ixoff; bool crtscts; };
    // Mode 1 is XON/XOFF both ways, mode 2 is RTS/CTS, and a mode outside the known ones, here 7,
    // acts like 0.
    const Case cases[] = {{0, false, false, false}, {1, true, true, false}, {2, false, false, true}, {7, false, false, false}};
    for (const Case& c : cases) {
        SerialLineSettings s;
        ASSERT_TRUE(s.Parse("baud=9600 parity=N data=8 stop=1"));
        s.SetFlowControl(c.mode);
        termios t {};
        ASSERT_TRUE(s.ToTermios(t));
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.ixon) << c.mode;
        EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.ixoff) << c.mode;
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts) << c.mode;
        EXPECT_EQ(t.c_cc[VSTART], 0x11);
        EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    }
}

TEST(SerialLineSettingsTest, TermiosCarriesFramingAndImmediateReads)
{
    SerialLineSettings s;
    ASSERT_TRUE(s.Parse("baud=57600 parity=O data=7 stop=2"));
    termios t {};
    ASSERT_TRUE(s.ToTermios(t));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B57600));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B57600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_TRUE(t.c_cflag & PARENB);
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
    // With both at 0 a read returns at once, even when no byte is there.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    // Parse accepts 12345; that it has no speed constant shows only in ToTermios.
    ASSERT_TRUE(s.Parse("baud=12345"));
    EXPECT_FALSE(s.ToTermios(t)) << "no termios speed for 12345";
}
