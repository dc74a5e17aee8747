// The loop-back driver and frame, and the null frame over the loop-back
// driver.
#include "LinkTestSupport.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/KyNullFrame.h"
#include "stack/link/LoopBackFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using ky::CommDriver;
using ky::CommDriverClient;
using ky::DriverSettings;
using ky::LoopBackDriver;
using ky::PktBuffer;
using ky::test::Bytes;
using ky::test::RecordingLink;

namespace {

// A client that records every delivery of its loop-back driver.
class RecordingClient : public CommDriverClient<LoopBackDriver> {
public:
    // The driver starts in the constructor's body, when the mutex, list and counter already exist,
    // because a delivery may come from then on.
    RecordingClient() : CommDriverClient<LoopBackDriver>(DriverSettings(ky::kDriverLoopBack, 0)) { StartDriver(); }
    // Stopping belongs in this destructor and not in a base class: here the members and this
    // class's OnDriverData are still in place for a delivery under way.
    ~RecordingClient() override { StopDriver(); }

    void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The bytes are copied, so a record does not depend on the driver's buffer after the call.
        // The counter goes up only after the record is stored, so whoever sees a count of n finds
        // at least n deliveries in the list.
        deliveries_.push_back({Bytes(bytes, bytes + length), kind});
        ++count_;
    }
    struct Delivery {
        Bytes bytes;
        uint32_t kind;
    };
    // Returns a copy made under the lock, so a test can walk through it while further deliveries
    // arrive.
    std::vector<Delivery> Deliveries()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return deliveries_;
    }
    // Polls the atomic counter every millisecond without taking the lock. The count is checked
    // before the deadline, so deliveries already there succeed even with a time-out of zero.
    bool WaitCount(size_t n, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (count_.load() < n) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<Delivery> deliveries_;
    std::atomic<size_t> count_ {0};
};

// The segment lives on this function's stack, so a link must be done with the buffer object by the
// time its Transmit returns.
uint32_t Transmit(ky::PktHandlerChain& link, const Bytes& packet)
{
    PktBuffer segment(packet.data(), static_cast<uint32_t>(packet.size()));
    PktBuffer* p = &segment;
    return link.Transmit(&p);
}

} // namespace

TEST(LoopBackDriverTest, SentBytesComeBackWhole)
{
    // Counted before the client exists; the inner block then destroys the client, so its threads
    // must be gone for the count to fall back.
    const int threadsBefore = ky::test::ThreadCount();
    {
        RecordingClient client;
        const Bytes hello = {1, 2, 3, 4, 5};
        EXPECT_TRUE(client.Send(hello.data(), static_cast<uint32_t>(hello.size())));
        ASSERT_TRUE(client.WaitCount(1, 1000));
        ASSERT_EQ(client.Deliveries().size(), 1u);
        EXPECT_EQ(client.Deliveries()[0].bytes, hello);
        EXPECT_EQ(client.Deliveries()[0].kind, CommDriver::kBytesReceived);
    }
    EXPECT_TRUE(ky::test::WaitThreadCount(threadsBefore, 1000)) << "both threads ended";
}

TEST(LoopBackDriverTest, EveryQueuedStringIsDeliveredWithoutAFurtherSend)
{
    RecordingClient client;
    // Two senders at once: each string stays whole, none waits for a later send.
    constexpr int kPerThread = 100;
    auto sender = [&client](uint8_t tag) {
        for (int i = 0; i < kPerThread; ++i) {
            // Eight equal bytes per string: a delivery mixing two senders, or one cut or joined,
            // matches neither expected value.
            const Bytes bytes(8, tag);
            client.Send(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
    };
    std::thread a(sender, 0xA1), b(sender, 0xB2);
    a.join();
    b.join();
    // Both senders have finished, so nothing sent later can push out a string still queued; all
    // 200 must arrive unaided.
    ASSERT_TRUE(client.WaitCount(2 * kPerThread, 3000));
    // Gives a surplus delivery time to show up, so that the exact count below also catches
    // duplicates.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto deliveries = client.Deliveries();
    ASSERT_EQ(deliveries.size(), size_t {2 * kPerThread});
    for (const auto& d : deliveries)
        EXPECT_TRUE(d.bytes == Bytes(8, 0xA1) || d.bytes == Bytes(8, 0xB2));
}

TEST(LoopBackDriverTest, ASendAfterStoppingFailsAtOnce)
{
    DriverSettings settings(ky::kDriverLoopBack, 0);
    RecordingClient client;
    // The client's destructor stops the driver again afterwards, so stopping must also work on
    // threads that have already ended.
    client.GetDriver()->StopThreads(1000);
    const uint8_t byte = 1;
    EXPECT_EQ(client.GetDriver()->Send(&byte, 1, 1000), ky::TxRequest::kFailed);
}

TEST(LoopBackFrameTest, AnswersWithAShortMessageFromTheAddressee)
{
    RecordingLink upper; // outlives the frame's receive thread
    ky::LoopBackFrame frame(DriverSettings(ky::kDriverLoopBack, 1));
    EXPECT_EQ(frame.SetLower(&upper), 4u);
    frame.SetUpper(&upper);

    const Bytes request = {0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x00, 0x00, 0x01, 0x05, 0x01, 0x20,
                           0x00, 0xFF, 0xDF, 0xFA, 0x03, 0x04, 0x00, 0x11, 0x22};
    EXPECT_EQ(Transmit(frame, request), ky::pkt::TxPass);
    ASSERT_TRUE(upper.WaitPackets(1, 1000));
    // Compared with the request, bytes 2 to 4 and 6 to 8 have changed places (FF DF FA with 00 01
    // 05), byte 11 has gone from 0 to 1, and the four bytes after the first 16 are left out. Bytes
    // 12 to 15 come back unchanged.
    const Bytes answer = {0x40, 0x00, 0x00, 0x01, 0x05, 0x00, 0xFF, 0xDF,
                          0xFA, 0x01, 0x20, 0x01, 0xFF, 0xDF, 0xFA, 0x03};
    EXPECT_EQ(upper.Packets()[0], answer);

    EXPECT_EQ(Transmit(frame, Bytes(90, 0x40)), ky::rc::BadValue);
    EXPECT_EQ(Transmit(frame, Bytes(5, 0x40)), ky::pkt::TxPass) << "sent, but too short to answer";
    // An unwanted answer would come later on another thread, so the test waits before checking
    // that the first answer is still the only one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(upper.Packets().size(), 1u);
}

TEST(NullFrameTest, PassesPacketsThroughAndReports4)
{
    // Declared before the frame, so it is destroyed after it and a late delivery still finds its
    // receiver.
    RecordingLink upper;
    ky::KyNullFrame<LoopBackDriver> frame(DriverSettings(ky::kDriverLoopBack, 0));
    frame.SetUpper(&upper);
    // 89 bytes is the longest packet tried here that must pass; the values 0 to 88 all differ, so
    // a lost or moved byte shows.
    Bytes packet(89);
    for (size_t i = 0; i < packet.size(); ++i)
        packet[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Transmit(frame, packet), 4u);
    ASSERT_TRUE(upper.WaitPackets(1, 1000));
    EXPECT_EQ(upper.Packets()[0], packet);
    EXPECT_EQ(Transmit(frame, Bytes(100, 0x40)), ky::rc::BadValue) << "never cut to 89 and reported sent";
}
