/*
 * Runs the serial port against a pseudo-terminal, with the test playing the far end on the master
 * side. A port is opened, then set up, and only then used for I/O; a wake event goes into the
 * waits to show that they can be ended early.
 */
#include "serial/SerialPort.h"
#include "serial/WakeEvent.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>

using plat::SerialLineSettings;
using plat::SerialPort;
using plat::testing::PtyPair;

namespace {

// A refused text is noted as a failure but does not stop the test, because ASSERT macros cannot be
// used in a function that returns a value.
SerialLineSettings Settings(const char* text, uint32_t flow = 0)
{
    SerialLineSettings s;
    EXPECT_TRUE(s.Parse(text));
    s.SetFlowControl(flow);
    return s;
}

} // namespace

TEST(SerialPortTest, AppliesSettingsAndRestoresTheEarlierOnesOnClose)
{
    PtyPair pty;
    termios before = pty.SlaveSettings();
    // Speed, line mode and echo are all made different from what Apply sets, so that the checks
    // after Close can tell restored settings from applied ones.
    cfsetospeed(&before, B1200);
    cfsetispeed(&before, B1200);
    before.c_lflag |= ICANON | ECHO;
    before.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
    pty.SetSlaveSettings(before);

    SerialPort port;
    ASSERT_EQ(port.Open(pty.SlavePath()), 0);
    ASSERT_EQ(port.Apply(Settings("baud=115200 parity=N data=8 stop=2", 2)), 0);
    termios during = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B115200));
    EXPECT_TRUE(during.c_cflag & CSTOPB);
    EXPECT_TRUE(during.c_cflag & CRTSCTS);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));

    port.Close();
    termios after = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B1200));
    EXPECT_FALSE(after.c_cflag & (CSTOPB | CRTSCTS));
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
    port.Close(); // a second close does nothing
}

TEST(SerialPortTest, OpenErrors)
{
    SerialPort port;
    EXPECT_EQ(port.Open("/nonexistent/port"), ENOENT);
    EXPECT_EQ(port.Open(""), ENOENT);
    EXPECT_EQ(port.Open("/dev/null"), ENOTTY);
    EXPECT_FALSE(port.IsOpen());

    PtyPair pty;
    SerialPort first, second;
    ASSERT_EQ(first.Open(pty.SlavePath()), 0);
    // The lock belongs to one opening and not to the process, so a second object in the same
    // process is refused too.
    EXPECT_EQ(second.Open(pty.SlavePath()), EBUSY) << "same process";
    first.Close();
    EXPECT_EQ(second.Open(pty.SlavePath()), 0) << "free again after close";
    second.Close();

    // Another process holding the port.
    plat::testing::ForeignLockHolder holder(pty.SlavePath());
    EXPECT_EQ(second.Open(pty.SlavePath()), EBUSY) << "other process";
    holder.Release();
    EXPECT_EQ(second.Open(pty.SlavePath()), 0);
}

TEST(SerialPortTest, MovesBytesBothWaysAndSeesAHangUp)
{
    PtyPair pty;
    SerialPort port;
    ASSERT_EQ(port.Open(pty.SlavePath()), 0);
    ASSERT_EQ(port.Apply(Settings("baud=9600 parity=N data=8 stop=1")), 0);
    plat::WakeEvent wake;

    // 0x0A would go out as 0x0D 0x0A under the usual newline mapping, so equal bytes at the far
    // end show that output is not processed.
    const uint8_t out[] = {0xAA, 0x55, 0x00, 0x0A, 0x0D, 0x11, 0x13};
    size_t written = 0;
    ASSERT_EQ(port.Write(out, sizeof out, 1000, wake.Fd(), written), SerialPort::WriteResult::Done);
    EXPECT_EQ(written, sizeof out);
    EXPECT_EQ(pty.Read(sizeof out, 1000), std::vector<uint8_t>(out, out + sizeof out)) << "raw, unaltered";

    EXPECT_EQ(port.WaitReadable(wake.Fd(), 20), SerialPort::Wait::TimedOut);
    pty.Write({0x0D, 0x00, 0x78});
    ASSERT_EQ(port.WaitReadable(wake.Fd(), 1000), SerialPort::Wait::Readable);
    uint8_t in[16];
    // The wait ends as soon as one byte is there; the pause lets the others arrive, so that a
    // single Read gets all three.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(port.Read(in, sizeof in), 3);
    EXPECT_EQ(in[0], 0x0D);
    EXPECT_EQ(port.Read(in, sizeof in), 0) << "nothing more: returns at once";

    wake.Signal();
    EXPECT_EQ(port.WaitReadable(wake.Fd(), -1), SerialPort::Wait::Woken);
    // The event stays readable until cleared, and would otherwise end the next wait as Woken
    // before the hang-up is seen.
    wake.Clear();

    pty.CloseMaster();
    EXPECT_EQ(port.WaitReadable(wake.Fd(), 1000), SerialPort::Wait::HungUp);
}

TEST(SerialPortTest, AWriteThatCannotGoOutTimesOutOrIsWoken)
{
    PtyPair pty; // nobody reads the master: the line fills up
    SerialPort port;
    ASSERT_EQ(port.Open(pty.SlavePath()), 0);
    ASSERT_EQ(port.Apply(Settings("baud=9600 parity=N data=8 stop=1")), 0);
    plat::WakeEvent wake;
    // One mebibyte is far more than a pseudo-terminal buffers, so the write stops partway and uses
    // up its 50 ms.
    std::vector<uint8_t> lots(1 << 20, 0x41);
    size_t written = 0;
    EXPECT_EQ(port.Write(lots.data(), lots.size(), 50, wake.Fd(), written), SerialPort::WriteResult::TimedOut);
    EXPECT_LT(written, lots.size());
    // The line is still full from the first write, so the second has to wait and finds the event
    // already signalled.
    wake.Signal();
    EXPECT_EQ(port.Write(lots.data(), lots.size(), 5000, wake.Fd(), written), SerialPort::WriteResult::Woken);
    port.DiscardOutput();
}
