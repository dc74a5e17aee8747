// Where a driver's sends are written: on the sender's thread when nothing is
// ahead of them, else queued and written in order by the transmit thread;
// and what becomes of queued sends when the driver stops.
#include "stack/link/CommDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records each write with its thread; a write of the byte 0xB1 blocks until
// released or woken for stopping (then it fails).
class GateDriver : public ky::CommDriver {
public:
    GateDriver() : CommDriver(ky::DriverSettings(ky::kDriverLoopBack, 0)) {}
    // The threads have to end here and not in the base class: they run this class's overrides and
    // use its mutex and condition, which are gone by the time the base destructor runs.
    ~GateDriver() override { StopThreads(1000); }

    struct Written {
        uint8_t byte;
        std::thread::id thread;
    };

    // Returns a copy taken under the lock, so a test can inspect it while the transmit thread is
    // still adding entries.
    std::vector<Written> Writes()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return writes_;
    }
    // Returns once a 0xB1 write is inside Write, or false after five seconds. Tests call it before
    // queueing more sends, so that these find a write in progress.
    bool WaitBlocked()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 5s, [this] { return blocked_; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Stays set, so a later 0xB1 write would pass without blocking.
        released_ = true;
        changed_.notify_all();
    }

protected:
    // There is nothing to receive; the loop sleeps until stop_ is set and WakeRx makes it look
    // again.
    uint32_t RxLoop() override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stop_.load(); });
        return 0;
    }
    void Write(ky::TxRequest& request) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Recorded before blocking, so the write in progress already counts in Writes(). That is
        // why the tests see a size of 1 while the gate is closed.
        writes_.push_back({request.buffer[0], std::this_thread::get_id()});
        if (request.buffer[0] == 0xB1) {
            blocked_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_ || stop_.load(); });
            // A release wins over a stop if both have happened. For other bytes the status is left
            // as it came, and the tests expect such sends to report kSent.
            request.status = released_ ? ky::TxRequest::kSent : ky::TxRequest::kFailed;
        }
    }
    void WakeRx() override { Wake(); }
    // Opens the gate for a Write that is blocked, then lets the base class do its own waking as
    // well.
    void WakeTx() override
    {
        Wake();
        CommDriver::WakeTx();
    }

private:
    void Wake()
    {
        // stop_ is not guarded by this mutex. Taking the lock before notifying keeps the wake-up
        // from falling between a waiter's check of stop_ and its going to sleep, where it would be
        // lost.
        std::lock_guard<std::mutex> guard(mutex_);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Written> writes_;
    bool blocked_ = false;
    bool released_ = false;
};

// Sends one byte from a thread of its own.
struct Sender {
    Sender(ky::CommDriver& driver, uint8_t value)
        : byte(value), thread([this, &driver] {
              id = std::this_thread::get_id();
              status = driver.Send(&byte, 1, 1000);
          })
    {
    }
    ~Sender()
    {
        // Tests may join earlier to read the results; a thread still joinable at destruction would
        // end the process.
        if (thread.joinable())
            thread.join();
    }
    uint8_t byte = 0;
    std::thread::id id;
    uint32_t status = 99;
    // Declared last because members are initialised in declaration order: the thread starts at
    // once and uses byte, id and status. The latter two may be read only after joining.
    std::thread thread;
};

} // namespace

TEST(CommDriverTest, ASendWithNothingAheadIsWrittenOnTheSendersThread)
{
    GateDriver driver;
    uint8_t byte = 0x01;
    EXPECT_EQ(driver.Send(&byte, 1, 1000), ky::TxRequest::kFailed) << "no threads yet: nobody serves it";
    ASSERT_TRUE(driver.StartThreads());
    for (uint8_t b : {0x01, 0x02, 0x03})
        EXPECT_EQ(driver.Send(&b, 1, 1000), ky::TxRequest::kSent);
    const auto writes = driver.Writes();
    ASSERT_EQ(writes.size(), 3u);
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].byte, i + 1);
        EXPECT_EQ(writes[i].thread, std::this_thread::get_id()) << "send " << i;
    }
}

TEST(CommDriverTest, SendsThatQueueBehindAWriteGoOutInOrderFromTheTransmitThread)
{
    GateDriver driver;
    ASSERT_TRUE(driver.StartThreads());
    Sender first(driver, 0xB1);
    ASSERT_TRUE(driver.WaitBlocked());
    Sender second(driver, 0x02);
    // Nothing signals that a send has been queued, so the test gives it time. Without the pause
    // the order of the second and third would be open.
    std::this_thread::sleep_for(200ms);  // the second is queued before the third
    Sender third(driver, 0x03);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(driver.Writes().size(), 1u) << "nothing passes a write in progress";
    driver.Release();
    first.thread.join();
    second.thread.join();
    third.thread.join();
    EXPECT_EQ(first.status, ky::TxRequest::kSent);
    EXPECT_EQ(second.status, ky::TxRequest::kSent);
    EXPECT_EQ(third.status, ky::TxRequest::kSent);
    const auto writes = driver.Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].byte, 0xB1);
    EXPECT_EQ(writes[0].thread, first.id) << "nothing was ahead of the first";
    // Order of queueing is kept, and both come from one thread that is neither of their senders.
    EXPECT_EQ(writes[1].byte, 0x02);
    EXPECT_EQ(writes[2].byte, 0x03);
    EXPECT_NE(writes[1].thread, second.id) << "queued sends go out from the transmit thread";
    EXPECT_EQ(writes[1].thread, writes[2].thread);
    EXPECT_NE(writes[2].thread, third.id);

    // The queue is empty again: the next send is written by its sender.
    uint8_t byte = 0x04;
    EXPECT_EQ(driver.Send(&byte, 1, 1000), ky::TxRequest::kSent);
    EXPECT_EQ(driver.Writes().back().thread, std::this_thread::get_id());
}

TEST(CommDriverTest, StoppingReleasesTheWriteInProgressAndFailsQueuedSends)
{
    GateDriver driver;
    ASSERT_TRUE(driver.StartThreads());
    Sender first(driver, 0xB1);
    ASSERT_TRUE(driver.WaitBlocked());
    Sender queued(driver, 0x02);
    std::this_thread::sleep_for(200ms);
    // The first send is stuck in Write and the second waits in the queue. Stopping must bring both
    // callers back, otherwise the joins below would hang.
    EXPECT_TRUE(driver.StopThreads(1000));
    first.thread.join();
    queued.thread.join();
    EXPECT_EQ(first.status, ky::TxRequest::kFailed) << "woken for stopping";
    EXPECT_EQ(queued.status, ky::TxRequest::kFailed);
    EXPECT_EQ(driver.Writes().size(), 1u) << "a queued send is given up, not written";
    uint8_t byte = 0x05;
    // After stopping, a send fails as it does before StartThreads.
    EXPECT_EQ(driver.Send(&byte, 1, 1000), ky::TxRequest::kFailed);
}
