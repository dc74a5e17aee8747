// HIDDevice against the scripted fake board: connect, write, read with its
// retries and hostile replies, the link check, and the device chooser.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <sstream>

#include "error/ProgramError.h"
#include "hid/FakeHidTransport.h"
#include "devices/hid/HIDDevice.h"
#include "model/RegisterObject.h"
#include "devices/packetlog/PacketLogging.h"
#include "devices/testing/ScriptedUi.h"

using plat::FakeHidBoard;
using Reply = plat::FakeHidBoard::Reply;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int32_t kVendor = 0x7A31;
constexpr int32_t kProduct = 0x0042;

// Counts each outcome event and ignores the IDs passed with it. Comparing the success and failure
// counters shows that a transfer was reported once, and by the right event.
struct CountingSink : tdl::DeviceEventSink {
    int writeFailure = 0, readFailure = 0, writeSuccess = 0, readSuccess = 0, connectSuccess = 0;
    void WriteFailure(int32_t, int32_t) override { ++writeFailure; }
    void ReadFailure(int32_t, int32_t) override { ++readFailure; }
    void WriteSuccess(int32_t, int32_t) override { ++writeSuccess; }
    void ReadSuccess(int32_t, int32_t) override { ++readSuccess; }
    void ConnectSuccess(int32_t) override { ++connectSuccess; }
};

// Passes only if f raises a plat::ProgramError whose number, source and text all match. An
// exception of another type is not caught here, so it fails the test.
template <typename F>
void ExpectError(F f, int32_t number, const std::string& source, const std::string& description) {
    try {
        f();
        ADD_FAILURE() << "no error raised, expected " << number;
    } catch (const plat::ProgramError& e) {
        EXPECT_EQ(e.Number(), number);
        EXPECT_EQ(e.Source(), source);
        EXPECT_EQ(e.Description(), description);
    }
}

// Each test gets a new fake board, an unconnected device over the same transport and a log kept in
// memory. Members are built in the order they are declared, so transport_ must come before board_
// and device_, which both need it.
class HIDDeviceTest : public ::testing::Test {
protected:
    HIDDeviceTest()
        : transport_(std::make_shared<plat::FakeHidTransport>()),
          board_(transport_->AddBoard("/dev/hidraw0", kVendor, kProduct, 0x0203)), device_(transport_),
          log_(std::make_shared<std::ostringstream>()) {
        device_.Subscribe(&sink_);
        // The log is set by a static call and not per device, so the destructor must clear it;
        // otherwise packets sent after this test would still go to its stream.
        tdl::PacketLogging::SetPacketLog(log_);
    }
    ~HIDDeviceTest() override {
        tdl::PacketLogging::SetPacketLog(nullptr);
    }

    bool Connect() {
        int32_t product = kProduct, vendor = kVendor;
        return device_.connect(product, vendor);
    }
    void Write(int32_t processor, int32_t parameter, Bytes data) {
        int16_t connector = -1;
        device_.WriteTo(processor, parameter, data, static_cast<int16_t>(data.size()), connector);
    }
    Bytes Read(int32_t processor, int32_t parameter, int16_t& count) {
        int16_t connector = -1;
        return device_.ReadFrom(processor, parameter, count, connector);
    }
    // Log lines with the date and time masked.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(log_->str());
        for (std::string line; std::getline(in, line);) {
            EXPECT_EQ(line.back(), '\r');
            line.pop_back();
            // Packet lines end in a date. The last double space and bracket mark where it starts,
            // so the text before it, such as (Success with 65), stays for comparison.
            const size_t date = line.rfind("  [");
            if (line.rfind("Packet ", 0) == 0 && date != std::string::npos && line.back() == ']')
                line = line.substr(0, date) + "  [DATE]";
            lines.push_back(line);
        }
        return lines;
    }
    // Lines without the hex of the reports, to compare the sequence.
    std::vector<std::string> Kinds() const {
        // The first nine characters of a packet line are Packet Tx or Packet Rx; other lines, such
        // as retry and error messages, are kept whole.
        std::vector<std::string> kinds;
        for (const std::string& line : Lines())
            kinds.push_back(line.rfind("Packet ", 0) == 0 ? line.substr(0, 9) : line);
        return kinds;
    }
    // Leaves out reads made with a wait of 0, so that the list holds only the waits for a reply:
    // recorded waits of 0, 1000, 1000 come back as 1000, 1000.
    std::vector<int> ReplyWaits() const {
        std::vector<int> waits;
        for (int w : board_.ReadWaits())
            if (w != 0) waits.push_back(w);
        return waits;
    }

    std::shared_ptr<plat::FakeHidTransport> transport_;
    FakeHidBoard& board_;
    tdl::HIDDevice device_;
    std::shared_ptr<std::ostringstream> log_;
    CountingSink sink_;
};

} // namespace

// Beside the wanted board there is one with the same vendor but another product, and one whose IDs
// cannot be read. The search for product 0x5555 further down must pass over all three without
// raising an error.
TEST_F(HIDDeviceTest, ConnectFindsTheBoardByItsIds) {
    FakeHidBoard& other = transport_->AddBoard("/dev/hidraw1", kVendor, 0x0099);
    FakeHidBoard& unreadable = transport_->AddBoard("/dev/hidraw2", kVendor, kProduct);
    unreadable.SetAttributesReadable(false);
    EXPECT_FALSE(device_.IsConnected());
    EXPECT_EQ(device_.FirmwareVersion(), "unknown");
    EXPECT_EQ(device_.DeviceType(), "USB-HID Device");
    EXPECT_EQ(device_.DevicePath(), "");

    ASSERT_TRUE(Connect());
    EXPECT_TRUE(device_.IsConnected());
    EXPECT_EQ(sink_.connectSuccess, 1);
    EXPECT_EQ(device_.ProductID(), kProduct);
    EXPECT_EQ(device_.ProductVendorID(), kVendor);
    // The board was added with 0x0203 as its version; the high byte gives the 2 and the low byte
    // the 3.
    EXPECT_EQ(device_.FirmwareVersion(), "v2.3");
    EXPECT_EQ(device_.DevicePath(), "/dev/hidraw0");
    EXPECT_EQ(device_.productName(), "Fake board");
    EXPECT_EQ(device_.ReportLengths().input, 65);
    EXPECT_EQ(device_.ReportLengths().output, 65);

    // Already connected to a matching board: nothing is searched or opened again.
    ASSERT_TRUE(Connect());
    EXPECT_EQ(sink_.connectSuccess, 1);
    EXPECT_EQ(board_.OpenHandles(), 1);

    // No match leaves the connection as it was; probe handles are closed.
    int32_t product = 0x5555, vendor = kVendor;
    EXPECT_FALSE(device_.connect(product, vendor));
    EXPECT_TRUE(device_.IsConnected());
    EXPECT_EQ(device_.DevicePath(), "/dev/hidraw0");
    EXPECT_EQ(other.OpenHandles(), 0);
    EXPECT_EQ(unreadable.OpenHandles(), 0);

    product = 0x0099;
    ASSERT_TRUE(device_.connect(product, vendor));
    EXPECT_EQ(device_.DevicePath(), "/dev/hidraw1");
    EXPECT_EQ(board_.OpenHandles(), 0);

    device_.Disconnect();
    EXPECT_FALSE(device_.IsConnected());
    EXPECT_EQ(other.OpenHandles(), 0);
    EXPECT_EQ(device_.ProductID(), 0);
    EXPECT_EQ(device_.productName(), "");
}

// ConnectToPath returns false for a path that does not open, but raises 301 when the node opens
// and its IDs cannot be read. In that second case the probe's handle is closed and the earlier
// link to /dev/hidraw0 stays.
TEST_F(HIDDeviceTest, ConnectToPathAndDiscoveryErrors) {
    EXPECT_FALSE(device_.ConnectToPath("/dev/hidraw9"));
    ASSERT_TRUE(device_.ConnectToPath("/dev/hidraw0"));
    EXPECT_EQ(device_.DevicePath(), "/dev/hidraw0");
    EXPECT_EQ(sink_.connectSuccess, 1);

    FakeHidBoard& unreadable = transport_->AddBoard("/dev/hidraw3", 1, 2);
    unreadable.SetAttributesReadable(false);
    ExpectError([&] { device_.ConnectToPath("/dev/hidraw3"); }, 301, "HIDDevice::GetHIDAttributes",
                "Unable to get HID Attributes.");
    EXPECT_EQ(unreadable.OpenHandles(), 0);
    EXPECT_EQ(device_.DevicePath(), "/dev/hidraw0");

    // Disconnect comes first because a connect that already has a matching board returns without a
    // search, and neither of the list errors below would then be reached.
    device_.Disconnect();
    transport_->SetEnumerable(false);
    ExpectError([&] { Connect(); }, 301, "HIDDevice::QueryForHID", "Could not attach to PnP node");
    transport_->SetEnumerable(true);
    transport_->AddBoard("", 1, 2);
    ExpectError([&] { Connect(); }, 301, "HIDDevice::QueryForHID", "Could not get the name of this HID device");
}

// Why there is no link, in every way a connect or its check can fail: the
// reason names the IDs looked for, each device node that was there and
// what it was, and the system's error of one that would not open.
TEST(HIDDeviceLinkFailure, TheReasonNamesWhatWasFoundAndWhy) {
    struct Case {
        const char* name;
        std::function<void(plat::FakeHidTransport&)> setUp;
        bool connected;
        std::string reason;
    };
    // The reasons print IDs in hex without leading zeros, so kProduct 0x0042 reads 0x42 and 0x046D
    // reads 0x46D.
    const std::string wanted = "vendor ID 0x7A31, product ID 0x42";
    const Case cases[] = {
        {"no device at all", [](plat::FakeHidTransport&) {}, false,
         "no HID device is present (looked for " + wanted + ")"},
        {"the list cannot be read", [](plat::FakeHidTransport& t) { t.SetEnumerable(false); }, false,
         "the list of HID devices cannot be read (Could not attach to PnP node)"},
        {"other devices only",
         [](plat::FakeHidTransport& t) {
             t.AddBoard("/dev/hidraw0", 0x046D, 0xC52B);
             t.AddBoard("/dev/hidraw1", kVendor, 0x0099);
         },
         false,
         "no HID device of " + wanted +
             " was found; /dev/hidraw0 is vendor ID 0x46D, product ID 0xC52B; /dev/hidraw1 is vendor ID 0x7A31, "
             "product ID 0x99"},
        {"the board's node may not be opened",
         [](plat::FakeHidTransport& t) { t.AddBoard("/dev/hidraw0", kVendor, kProduct).SetOpenable(false); }, false,
         "no HID device of " + wanted + " was found; /dev/hidraw0 cannot be opened: Permission denied"},
        {"a device that does not say what it is",
         [](plat::FakeHidTransport& t) { t.AddBoard("/dev/hidraw0", 1, 2).SetAttributesReadable(false); }, false,
         "no HID device of " + wanted + " was found; /dev/hidraw0 does not tell its vendor and product IDs"},
        {"the board", [](plat::FakeHidTransport& t) { t.AddBoard("/dev/hidraw0", kVendor, kProduct); }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto transport = std::make_shared<plat::FakeHidTransport>();
        c.setUp(*transport);
        tdl::HIDDevice device(transport);
        EXPECT_EQ(device.LinkFailureReason(), "not connected (no connection to a board was asked for)");
        int32_t product = kProduct, vendor = kVendor;
        bool connected = false;
        // The case with an unreadable list raises an error instead of returning false. It is
        // swallowed so that the reason is checked on that path too, with connected still false.
        try {
            connected = device.connect(product, vendor);
        } catch (const plat::ProgramError&) {
        }
        EXPECT_EQ(connected, c.connected);
        EXPECT_EQ(device.LinkFailureReason(), c.reason);
    }
}

TEST_F(HIDDeviceTest, ALinkThatFailsItsCheckOrPathSaysWhich) {
    EXPECT_FALSE(device_.ConnectToPath("/dev/hidraw9"));
    EXPECT_EQ(device_.LinkFailureReason(), "/dev/hidraw9 cannot be opened: No such file or directory");
    ASSERT_TRUE(Connect());
    EXPECT_EQ(device_.LinkFailureReason(), "");
    board_.SetRegister(2, 3, {0x00});
    // With writes ignored the register goes on reading 0x00, so the 0x80 test byte never comes
    // back and the check gives up after 3 tries. The reason still names the path although the
    // failed check has ended the link.
    board_.SetIgnoreWrites(true);
    EXPECT_FALSE(device_.VerifyCommunications(2, 3));
    EXPECT_EQ(device_.LinkFailureReason(), "/dev/hidraw0 did not answer the check of its register after 3 tries");
    board_.SetIgnoreWrites(false);
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(device_.VerifyCommunications(2, 3));
    EXPECT_EQ(device_.LinkFailureReason(), "");
}

TEST_F(HIDDeviceTest, WriteSendsOneReportWithThePacket) {
    ASSERT_TRUE(Connect());
    Write(1, 0x10, {0x2A});

    ASSERT_EQ(board_.OutputReports().size(), 1u);
    Bytes expected(65, 0);
    // After the report ID come processor 1 and parameter 0x10, two bytes each with the low byte
    // first, then 0x21 with the data count 1 in its low bits, then the data byte. The rest of the
    // 65 bytes must be zero.
    const Bytes head{0x01, 0x01, 0x00, 0x10, 0x00, 0x21, 0x2A};
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(board_.OutputReports()[0], expected);
    EXPECT_EQ(board_.Register(1, 0x10), Bytes{0x2A});
    EXPECT_EQ(sink_.writeSuccess, 1);
    EXPECT_EQ(sink_.writeFailure, 0);

    std::string line = "Packet Tx: 1 1 0 10 0 21 2A ";
    for (int i = 0; i < 58; ++i) line += "0 ";
    line += "  (Success with 65)  [DATE]";
    EXPECT_EQ(Lines(), std::vector<std::string>{line});

    // With logging off the write goes out the same.
    tdl::PacketLogging::SetPacketLog(nullptr);
    Write(1, 0x10, {0x2B});
    EXPECT_EQ(board_.Register(1, 0x10), Bytes{0x2B});
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(HIDDeviceTest, WriteAndReadErrors) {
    Bytes data{1};
    int16_t count = 1, connector = -1;
    int32_t processor = 1, parameter = 2;
    ExpectError([&] { device_.WriteTo(processor, parameter, data, 1, connector); }, 303, "HIDDevice::WriteTo",
                "Cannot write packet to USB-HID Device because not connected.");
    ExpectError([&] { device_.ReadFrom(processor, parameter, count, connector); }, 303, "HIDDevice::ReadFrom",
                "Cannot read packet from USB-HID Device because not connected.");

    ASSERT_TRUE(Connect());
    connector = 0;
    ExpectError([&] { device_.WriteTo(processor, parameter, data, 1, connector); }, 305, "HIDDevice::WriteTo",
                "ASPI is not expected parameter");
    ExpectError([&] { device_.ReadFrom(processor, parameter, count, connector); }, 305, "HIDDevice::ReadFrom",
                "ASPI is not expected parameter");
    connector = -1;
    // The parameter has two bytes in the packet, so 0x10000 is the first value that does not fit.
    // None of the refused calls may have sent a report, which the last line checks.
    parameter = 0x10000;
    EXPECT_THROW(device_.WriteTo(processor, parameter, data, 1, connector), plat::ProgramError);
    EXPECT_TRUE(board_.OutputReports().empty());
}

TEST_F(HIDDeviceTest, PacketsLongerThanTheReportAreRefused) {
    // Reports of 8 bytes each way: 7 bytes of packet, so at most 2 data bytes.
    board_.SetReportDescriptor({0x75, 0x08, 0x95, 0x07, 0x85, 0x01, 0x91, 0x02, 0x85, 0x02, 0x91, 0x02, 0x81, 0x02});
    ASSERT_TRUE(Connect());
    EXPECT_EQ(device_.ReportLengths().output, 8);
    Write(1, 2, {5, 6});
    EXPECT_EQ(board_.Register(1, 2), (Bytes{5, 6}));
    // Three data bytes make 1 + 5 + 3 = 9 bytes, one over the limit of 8. A read request is
    // measured with room for the bytes it asks for, so a count of 3 is refused in the same way,
    // and only the first write has reached the board.
    ExpectError([&] { Write(1, 2, {5, 6, 7}); }, 302, "HIDDevice::WriteTo",
                "Attempt to write packet with too much data of 9 bytes.  Max is 8");
    int16_t count = 3;
    ExpectError([&] { Read(1, 2, count); }, 302, "HIDDevice::ReadFrom",
                "Attempt to write READ Request with too much data of 9 bytes.  Max is 8");
    EXPECT_EQ(board_.OutputReports().size(), 1u);
}

// A descriptor that cannot be read gives the fallback length of 65, while one that is read but
// malformed gives 0. With length 0 no packet fits, so a write raises an error before anything is
// sent.
TEST_F(HIDDeviceTest, ReportLengthsComeFromTheDescriptor) {
    board_.SetDescriptorReadable(false);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(device_.ReportLengths().input, 65);
    EXPECT_EQ(device_.ReportLengths().output, 65);
    device_.Disconnect();

    board_.SetDescriptorReadable(true);
    board_.SetReportDescriptor({0xA1, 0x01}); // malformed: the capability query fails
    ASSERT_TRUE(Connect());
    EXPECT_EQ(device_.ReportLengths().output, 0);
    EXPECT_THROW(Write(1, 2, {3}), plat::ProgramError);
    EXPECT_TRUE(board_.OutputReports().empty());
}

TEST_F(HIDDeviceTest, AFailedWriteIsAnEventNotAnError) {
    ASSERT_TRUE(Connect());
    board_.SetWriteError(EIO);
    EXPECT_NO_THROW(Write(1, 0x10, {0x2A}));
    EXPECT_EQ(sink_.writeFailure, 1);
    EXPECT_EQ(sink_.writeSuccess, 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find("  (Success with 0)"), std::string::npos);

    int16_t count = 1;
    // A read first has to write its request. When that write fails the result is an empty vector,
    // unlike a read without a valid reply, which returns as many zero bytes as were asked for.
    EXPECT_TRUE(Read(1, 0x10, count).empty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sink_.readFailure, 1);
}

TEST_F(HIDDeviceTest, ReadReturnsTheRegisterValue) {
    ASSERT_TRUE(Connect());
    board_.SetRegister(3, 0x21, {0x34, 0x12});
    int16_t count = 2;
    // After a good read the vector is as long as the input report less its ID byte, not as long as
    // the count asked for. The count tells how many of the leading bytes are register data: here
    // 2, with 62 zeros after them.
    const Bytes value = Read(3, 0x21, count);
    ASSERT_EQ(value.size(), 64u); // input report less its ID byte
    EXPECT_EQ(value[0], 0x34);
    EXPECT_EQ(value[1], 0x12);
    EXPECT_EQ(Bytes(value.begin() + 2, value.end()), Bytes(62, 0));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sink_.readSuccess, 1);

    Bytes request(65, 0);
    const Bytes head{0x02, 0x03, 0x00, 0x21, 0x00, 0x22};
    std::copy(head.begin(), head.end(), request.begin());
    ASSERT_EQ(board_.OutputReports().size(), 1u);
    EXPECT_EQ(board_.OutputReports()[0], request);
    // The request leaves no Tx line when the first report answers it. It is logged only when a
    // retry follows, as in the next test.
    EXPECT_EQ(Kinds(), std::vector<std::string>{"Packet Rx"});
    EXPECT_EQ(Lines()[0].substr(0, 32), "Packet Rx: 2 3 0 21 0 22 34 12 0");
    EXPECT_NE(Lines()[0].find("(Success with 65)"), std::string::npos);
}

TEST_F(HIDDeviceTest, ReadRetriesOnReportsForAnotherAddress) {
    ASSERT_TRUE(Connect());
    board_.SetRegister(1, 5, {0x77});
    // Each mismatch adds three lines: the error, the request and the retry number. Two mismatches
    // and a good report therefore give 2 * 3 + 1 = 7 lines and three waits of 1000 ms.
    board_.ScriptNextRead({Reply::WrongAddress, Reply::WrongAddress, Reply::Correct});
    int16_t count = 1;
    const Bytes value = Read(1, 5, count);
    EXPECT_EQ(value[0], 0x77);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sink_.readSuccess, 1);
    EXPECT_EQ(sink_.readFailure, 0);
    const std::vector<std::string> expected = {
        "ERROR on Packet Rx: Read address does not match requested address.",
        "Packet Tx",
        "Retrying Rx: try # 1",
        "ERROR on Packet Rx: Read address does not match requested address.",
        "Packet Tx",
        "Retrying Rx: try # 2",
        "Packet Rx",
    };
    EXPECT_EQ(Kinds(), expected);
    // The request is logged again with the packet size as its count.
    EXPECT_EQ(Lines()[1].substr(0, 25), "Packet Tx: 2 1 0 5 0 21 0");
    EXPECT_NE(Lines()[1].find("(Success with 6)"), std::string::npos);
    EXPECT_EQ(ReplyWaits(), (std::vector<int>{1000, 1000, 1000}));

    // The report read by the last retry counts as well.
    log_->str("");
    board_.ScriptNextRead({Reply::WrongAddress, Reply::WrongAddress, Reply::WrongAddress, Reply::Correct});
    count = 1;
    EXPECT_EQ(Read(1, 5, count)[0], 0x77);
    EXPECT_EQ(sink_.readSuccess, 2);
}

TEST_F(HIDDeviceTest, FourMismatchesFailTheRead) {
    ASSERT_TRUE(Connect());
    board_.SetRegister(1, 5, {0x77});
    board_.SetDefaultReply(Reply::WrongAddress);
    int16_t count = 1;
    const Bytes value = Read(1, 5, count);
    EXPECT_EQ(value, Bytes{0});
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sink_.readFailure, 1);
    EXPECT_EQ(sink_.readSuccess, 0);
    // The first read and three retries take four reports. The first three mismatches log three
    // lines each, and the fourth is logged as a plain Packet Rx with no error line after it, which
    // makes 3 * 3 + 1 = 10.
    EXPECT_EQ(Kinds().size(), 10u);
    EXPECT_EQ(Kinds()[8], "Retrying Rx: try # 3");
    EXPECT_EQ(Kinds()[9], "Packet Rx");
}

TEST_F(HIDDeviceTest, ASilentBoardEndsTheReadAfterItsWaits) {
    ASSERT_TRUE(Connect());
    board_.SetDefaultReply(Reply::Silent);
    int16_t count = 1;
    const auto start = std::chrono::steady_clock::now();
    const Bytes value = Read(0, 0, count); // address 0: an empty buffer must not pass as its reply
    // The four waits would add up to 4 seconds on a real board; the fake only records them, so
    // this limit catches a long sleep added between tries.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(value, Bytes{0});
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sink_.readFailure, 1);
    EXPECT_EQ(sink_.readSuccess, 0);
    // One wait for the reply and one per retry, each bounded.
    EXPECT_EQ(ReplyWaits(), (std::vector<int>{1000, 1000, 1000, 1000}));
    EXPECT_NE(Lines().back().find("(Success with 0)"), std::string::npos);
}

TEST_F(HIDDeviceTest, AReplyWithFewerBytesThanAskedIsTakenWithItsCount) {
    ASSERT_TRUE(Connect());
    board_.SetRegister(3, 0x21, {0x34, 0x12});
    board_.SetDefaultReply(Reply::FewerBytes);
    int16_t count = 2;
    const Bytes value = Read(3, 0x21, count);
    ASSERT_EQ(value.size(), 64u);
    EXPECT_EQ(value[0], 0x34);
    EXPECT_EQ(Bytes(value.begin() + 1, value.end()), Bytes(63, 0));
    EXPECT_EQ(count, 1) << "the board's count is handed up";
    EXPECT_EQ(sink_.readSuccess, 1);
    EXPECT_EQ(sink_.readFailure, 0);

    // A register reads only the bytes returned and keeps the others.
    tdl::RegisterObject reg;
    reg.Init(3, 0x21, 0, 16, "R", "");
    // 0x7F7F fills both bytes so that a kept byte can be seen: the one byte returned, 0x34,
    // replaces the low byte and the high byte stays 0x7F, which gives 0x7F34.
    reg.value(0x7F7F);
    int16_t connector = -1;
    EXPECT_EQ(reg.ReadValue(device_, connector), 0x7F34);
}

TEST_F(HIDDeviceTest, HostileRepliesFailTheRead) {
    ASSERT_TRUE(Connect());
    board_.SetRegister(1, 5, {0x77});
    // Each of these replies must end in one ReadFailure, a count of 0 and a single zero byte. The
    // register holds 0x77, which would show up in value if data from a refused report reached the
    // caller.
    for (const Reply reply : {Reply::CountLie, Reply::Short, Reply::HeaderOnly, Reply::ExtraByte}) {
        board_.SetDefaultReply(reply);
        const int failuresBefore = sink_.readFailure;
        int16_t count = 1;
        const Bytes value = Read(1, 5, count);
        EXPECT_EQ(value, Bytes{0}) << static_cast<int>(reply);
        EXPECT_EQ(count, 0) << static_cast<int>(reply);
        EXPECT_EQ(sink_.readFailure, failuresBefore + 1) << static_cast<int>(reply);
    }
    EXPECT_EQ(sink_.readSuccess, 0);

    // A report longer than the input report is cut to it by the transport.
    board_.SetDefaultReply(Reply::OverLong);
    int16_t count = 1;
    EXPECT_EQ(Read(1, 5, count).size(), 64u);
    EXPECT_EQ(count, 1);
}

// A read call that fails is not retried: the log holds just the error line, with neither a retry
// nor a Packet Rx line, and one failure event is raised.
TEST_F(HIDDeviceTest, AFailingReadCallIsLoggedAndFailsOnce) {
    ASSERT_TRUE(Connect());
    board_.SetReadError(EPIPE);
    int16_t count = 1;
    Read(1, 5, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sink_.readFailure, 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"ERROR on Packet Rx: Rx Error. Could not read an Input Report 1. "
                                                "GetLastError code: " +
                                                std::to_string(EPIPE)});
}

TEST_F(HIDDeviceTest, ALateReplyIsNotTakenForTheNextOne) {
    ASSERT_TRUE(Connect());
    board_.SetRegister(1, 5, {0x77});
    // The answer to an earlier request for the same register, still queued.
    Bytes stale(65, 0);
    // The stale report has the address and the one-byte count of the real answer, so a check of
    // its header cannot tell them apart; only the value, 0x11 instead of 0x77, shows which one was
    // taken. The queue must therefore be emptied before the request goes out. The single log line
    // shows that no try was spent on the old report.
    const Bytes head{0x02, 0x01, 0x00, 0x05, 0x00, 0x21, 0x11};
    std::copy(head.begin(), head.end(), stale.begin());
    board_.QueueInputReport(stale);
    int16_t count = 1;
    EXPECT_EQ(Read(1, 5, count)[0], 0x77);
    EXPECT_EQ(Kinds(), std::vector<std::string>{"Packet Rx"});
}

TEST_F(HIDDeviceTest, VerifyCommunicationsLeavesTheRegisterAsItWas) {
    ASSERT_TRUE(Connect());
    board_.SetRegister(1, 0x1A, {0x37});
    EXPECT_TRUE(device_.VerifyCommunications(1, 0x1A));
    EXPECT_EQ(board_.Register(1, 0x1A), Bytes{0x37});
    EXPECT_TRUE(device_.IsConnected());
    const std::vector<std::string> kinds = Kinds();
    EXPECT_EQ(kinds.front(), "Verifying Communications on sigProc=1 and param=1A");
    EXPECT_EQ(kinds.back(), "Communications verified after 1 tries");
    // The test byte went out before the old value was put back.
    bool wroteTestByte = false;
    // An output report begins with ID 1 for a write, and byte 6, after the ID and the 5 header
    // bytes, is the first data byte. The final register value alone would not show that the test
    // byte was ever sent.
    for (const Bytes& report : board_.OutputReports())
        if (report[0] == 1 && report[6] == 0x80) wroteTestByte = true;
    EXPECT_TRUE(wroteTestByte);
}

TEST_F(HIDDeviceTest, VerifyCommunicationsFailsOnABoardAnsweringZero) {
    ASSERT_TRUE(Connect());
    board_.SetRegister(2, 3, {0x00});
    // The board still answers reads with valid replies, so the check fails on the value alone. The
    // failed check also ends the connection.
    board_.SetIgnoreWrites(true);
    EXPECT_FALSE(device_.VerifyCommunications(2, 3));
    EXPECT_EQ(board_.Register(2, 3), Bytes{0x00});
    EXPECT_FALSE(device_.IsConnected());
    EXPECT_EQ(Kinds().back(), "ERROR: Communication verification failed after 3 tries");
}

// Without a link the check returns false after its opening log line and sends nothing; it raises
// no error, unlike WriteTo and ReadFrom in the same state.
TEST_F(HIDDeviceTest, VerifyCommunicationsOffline) {
    EXPECT_FALSE(device_.VerifyCommunications(0xABC, 0));
    EXPECT_EQ(Lines(), std::vector<std::string>{"Verifying Communications on sigProc=ABC and param=0"});
    EXPECT_TRUE(board_.OutputReports().empty());
}

// The check has to put the old value back at the end. If it wrote the test byte without having
// read that value, the register's content would be lost, so the board may see nothing but read
// requests, ID 2.
TEST_F(HIDDeviceTest, VerifyCommunicationsWritesNothingWhenTheOldValueCannotBeRead) {
    ASSERT_TRUE(Connect());
    board_.SetRegister(1, 2, {0x44});
    board_.SetDefaultReply(Reply::Silent);
    EXPECT_FALSE(device_.VerifyCommunications(1, 2));
    for (const Bytes& report : board_.OutputReports()) EXPECT_EQ(report[0], 2) << "only read requests";
    EXPECT_EQ(board_.Register(1, 2), Bytes{0x44});
}

TEST_F(HIDDeviceTest, BrowseWithNoDeviceShowsTheMessage) {
    tdl::testing::ScriptedUi ui({"OK"});
    // The fixture's transport already holds a board, so an empty list needs a device of its own
    // over a new transport.
    tdl::HIDDevice empty(std::make_shared<plat::FakeHidTransport>());
    EXPECT_EQ(empty.Browse(), "");
    const auto transcript = ui.Transcript();
    ASSERT_EQ(transcript.size(), 1u);
    EXPECT_EQ(transcript[0][0], "msgbox");
    EXPECT_EQ(transcript[0][2], "There were no HID devices discovered on this system");
    EXPECT_EQ(ui.ExitCode(), -1);
}

TEST_F(HIDDeviceTest, BrowseReturnsThePickedPath) {
    transport_->AddBoard("/dev/hidraw1", 1, 2);
    tdl::testing::ScriptedUi ui({"/dev/hidraw1", ""});
    EXPECT_EQ(device_.Browse(), "/dev/hidraw1");
    EXPECT_EQ(device_.Browse(), "");
    const auto transcript = ui.Transcript();
    ASSERT_EQ(transcript.size(), 2u);
    EXPECT_EQ(transcript[0][2], "\n/dev/hidraw0\n/dev/hidraw1");  // no prompt, then the paths
    EXPECT_EQ(ui.ExitCode(), -1);
}

// Connect and write both still do their work here; the sum of the two counters would rise if
// either event reached the sink.
TEST_F(HIDDeviceTest, UnsubscribedSinksHearNothing) {
    device_.Unsubscribe(&sink_);
    ASSERT_TRUE(Connect());
    Write(1, 2, {3});
    EXPECT_EQ(sink_.connectSuccess + sink_.writeSuccess, 0);
}
