// The serial driver alone, under a recording client, on a pseudo-terminal.
#include "LinkTestSupport.h"
#include "PtyPair.h"
#include "stack/link/CommDriverClient.h"
#include "stack/link/SerialDriver.h"

#include <gtest/gtest.h>

#include <mutex>

using ky::CommDriver;
using ky::DriverSettings;
using ky::SerialDriver;
using ky::test::Bytes;
using plat::testing::PtyPair;

namespace {

class RecordingSerialClient : public ky::CommDriverClient<SerialDriver> {
public:
    explicit RecordingSerialClient(const DriverSettings& settings) : CommDriverClient<SerialDriver>(settings)
    {
        // Started in the body, not the initialiser list, because mutex_ and calls_ exist by then
        // and a first byte may be delivered at once.
        StartDriver();
    }
    // Stopping here, before the members and the base go, keeps a late delivery from locking a
    // destroyed mutex or missing this override.
    ~RecordingSerialClient() override { StopDriver(); }

    void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back({Bytes(bytes, bytes + length), kind});
    }
    struct Call {
        Bytes bytes;
        uint32_t kind;
        bool operator==(const Call&) const = default;
    };
    // Returns a copy taken under the lock, so a test can compare it while the driver goes on
    // delivering.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }
    // Returns once at least n calls are recorded; there may be more, so the tests also compare the
    // contents or the exact count.
    bool WaitCalls(size_t n, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Calls().size() < n) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<Call> calls_;
};

} // namespace

TEST(SerialDriverTest, DeliversEveryByteAloneAndReportsAHangUpOnce)
{
    PtyPair pty;
    pty.MapAs(14);
    RecordingSerialClient client {DriverSettings(ky::kDriverSerial, 14)};
    pty.Write({0x01, 0x02, 0x03});
    ASSERT_TRUE(client.WaitCalls(3, 2000));
    using Call = RecordingSerialClient::Call;
    EXPECT_EQ(client.Calls(), (std::vector<Call> {{{0x01}, 5}, {{0x02}, 5}, {{0x03}, 5}}));

    pty.CloseMaster();
    ASSERT_TRUE(client.WaitCalls(4, 2000));
    EXPECT_EQ(client.Calls()[3], (Call {{}, CommDriver::kReceiveError}));
    EXPECT_TRUE(client.GetDriver()->IsLinkDown());
    // A loop that went on reporting the dead line would add a fifth call within this wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(client.Calls().size(), 4u) << "the receive loop has ended";
    ::unsetenv("CORVANE_COM14");
}

TEST(SerialDriverTest, AWriteThatTimesOutReportsStatus1)
{
    PtyPair pty; // nobody reads: the line fills up
    pty.MapAs(15);
    RecordingSerialClient client {DriverSettings(ky::kDriverSerial, 15)};
    // 1 << 20 is 1,048,576 bytes, far more than a pseudo-terminal holds unread, so Send must block
    // until its 50 ms run out.
    const Bytes lots(1 << 20, 0x41);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.GetDriver()->Send(lots.data(), static_cast<uint32_t>(lots.size()), 50), ky::TxRequest::kPartial);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    const Bytes small = {0x42};
    // Still nobody has read from the master side, so this byte finds room only if the stuck output
    // was discarded.
    EXPECT_TRUE(client.Send(small.data(), 1)) << "the output was purged, the line takes more";
    ::unsetenv("CORVANE_COM15");
}

TEST(SerialDriverTest, StoppingReleasesABlockedSender)
{
    PtyPair pty;
    pty.MapAs(16);
    RecordingSerialClient client {DriverSettings(ky::kDriverSerial, 16)};
    const Bytes lots(1 << 20, 0x41);
    uint32_t status = 99;
    // The timeout is 300000 ms, five minutes, so a return within the 500 ms checked below can only
    // come from StopThreads.
    std::thread sender([&] { status = client.GetDriver()->Send(lots.data(), static_cast<uint32_t>(lots.size()), 300000); });
    // Gives the sender time to fill the line and block, so that the stop meets a Send in progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.GetDriver()->StopThreads(2000));
    // Joining first makes the write to status visible here and ends the lambda's use of the locals
    // it captured by reference.
    sender.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(status, ky::TxRequest::kFailed);
    ::unsetenv("CORVANE_COM16");
}
