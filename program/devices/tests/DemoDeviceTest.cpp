/*
 * Checks the demo link through its public calls: how it answers as a device, how it stores
 * registers by processor and parameter, and which errors it raises. The small helpers wrap a read,
 * a write and a caught error number so that each case fits on one line. A test builds its own
 * device, because the fill seen in an unwritten register depends on the reads and writes made
 * earlier on that same object.
 */
#include "devices/DemoDevice.h"

#include "error/ProgramError.h"

#include <gtest/gtest.h>

using tdl::DemoDevice;

namespace {

struct Read {
    std::vector<uint8_t> bytes;
    int16_t count;
};

// The count goes in as 1 and comes back changed by ReadFrom, so it is returned beside the bytes.
// It can be smaller than the byte array: after {0x34, 0x12} is written the count is 2, but four
// bytes arrive.
Read ReadAt(DemoDevice& d, int32_t processor, int32_t parameter)
{
    int16_t count = 1;
    int16_t connector = -1;
    std::vector<uint8_t> bytes = d.ReadFrom(processor, parameter, count, connector);
    return {bytes, count};
}

void WriteAt(DemoDevice& d, int32_t processor, int32_t parameter, std::vector<uint8_t> bytes)
{
    int16_t connector = 5;
    d.WriteTo(processor, parameter, bytes, static_cast<int16_t>(bytes.size()), connector);
}

// Gives 0 when the call raises nothing, so a missing error shows up as a failed comparison with
// the expected number. An exception of another type is not caught and fails the test.
int ErrorNumber(const std::function<void()>& call)
{
    try {
        call();
    } catch (const plat::ProgramError& err) {
        return err.Number();
    }
    return 0;
}

} // namespace

TEST(DemoDeviceTest, AnswersAsTheDemoLink)
{
    DemoDevice d;
    EXPECT_EQ(d.ProductID(), 1);
    EXPECT_EQ(d.ProductVendorID(), 0);
    EXPECT_EQ(d.productName(), "Demo device has no name");
    EXPECT_EQ(d.DeviceType(), "Demo device");
    EXPECT_EQ(d.DevicePath(), "");
    EXPECT_EQ(d.FirmwareVersion(), "v0.0");
    EXPECT_TRUE(d.VerifyCommunications(0, 0));
    EXPECT_FALSE(d.IsConnected());
    // The return value and the connected state are separate: this path answers false, yet the link
    // counts as connected afterwards.
    EXPECT_FALSE(d.ConnectToPath("Gristan cage1"));
    EXPECT_TRUE(d.IsConnected());
    d.Disconnect();
    EXPECT_TRUE(d.ConnectToPath("SorvikTarn cage1 (0Xc234)"));
    int32_t pid = 9, vid = 9;
    d.Disconnect();
    EXPECT_TRUE(d.connect(pid, vid));
    EXPECT_TRUE(d.IsConnected());
    EXPECT_EQ(d.Browse(), "");
    DemoDevice withDialog([] { return std::string("Gristan cage1 (0x1234)"); });
    EXPECT_EQ(withDialog.Browse(), "Gristan cage1 (0x1234)");
}

TEST(DemoDeviceTest, KeepsEveryRegisterApart)
{
    DemoDevice d;
    WriteAt(d, 1, 5, {0x34, 0x12});
    Read r = ReadAt(d, 1, 5);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x34, 0x12, 0, 0}));
    // Registers that would share a slot of a flat store stay apart.
    WriteAt(d, 1, 100, {0x11});
    // With 100 positions to a processor, processor 1 parameter 100 and processor 2 parameter 0
    // would both be position 200.
    WriteAt(d, 2, 0, {0x22});
    EXPECT_EQ(ReadAt(d, 1, 100).bytes[0], 0x11);
    EXPECT_EQ(ReadAt(d, 2, 0).bytes[0], 0x22);
    // Reaching a higher processor loses nothing.
    ReadAt(d, 40, 0);
    EXPECT_EQ(ReadAt(d, 1, 5).bytes[1], 0x12);
    WriteAt(d, 0x0A00, 250, {0x7F, 0, 0, 0x01});
    Read wide = ReadAt(d, 0x0A00, 250);
    EXPECT_EQ(wide.count, 4);
    EXPECT_EQ(wide.bytes, (std::vector<uint8_t>{0x7F, 0, 0, 0x01}));
}

TEST(DemoDeviceTest, UnwrittenRegistersReadTheFillOfTheFirstReach)
{
    DemoDevice d;
    Read first = ReadAt(d, 2, 0);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(first.bytes[0], 1);
    EXPECT_EQ(ReadAt(d, 1, 7).bytes[0], 1);
    // The first read filled positions up to 300 with 1, so this write grows the store from 301 and
    // leaves 128 there. Position 401 therefore reads 128, while 299 keeps its 1.
    WriteAt(d, 5, 3, {9});
    EXPECT_EQ(ReadAt(d, 4, 1).bytes[0], 128);  // reached by the write
    EXPECT_EQ(ReadAt(d, 5, 4).bytes[0], 128);
    EXPECT_EQ(ReadAt(d, 2, 99).bytes[0], 1);   // reached by the first read
}

TEST(DemoDeviceTest, ParameterZeroOfTheNextProcessorBelongsToTheEarlierGrowth)
{
    // Reading processor 2 grows the store up to position 300, which is
    // parameter 0 of processor 3; the write to processor 4 grows it from 301.
    DemoDevice d;
    ReadAt(d, 2, 0);
    WriteAt(d, 4, 0, {9});
    EXPECT_EQ(ReadAt(d, 3, 0).bytes[0], 1);
    EXPECT_EQ(ReadAt(d, 3, 1).bytes[0], 128);
    EXPECT_EQ(ReadAt(d, 5, 0).bytes[0], 128);   // position 500, the write's growth
    EXPECT_EQ(ReadAt(d, 5, 1).bytes[0], 1);     // grown by this read
}

TEST(DemoDeviceTest, RefusesWhatTheConversionsRefuse)
{
    DemoDevice d;
    EXPECT_EQ(ErrorNumber([&] { WriteAt(d, 1, 1, {1, 2, 3, 4, 5}); }), 10);
    EXPECT_EQ(ErrorNumber([&] { WriteAt(d, 1, 1, {}); }), 13);
    EXPECT_EQ(ErrorNumber([&] { WriteAt(d, -1, 1, {1}); }), 9);
    // The top byte 0x80 sets bit 31, so the stored number is negative. The write is accepted, and
    // the error comes when the number is turned back into bytes.
    WriteAt(d, 1, 2, {0, 0, 0, 0x80});
    EXPECT_EQ(ErrorNumber([&] { ReadAt(d, 1, 2); }), 10);
}
