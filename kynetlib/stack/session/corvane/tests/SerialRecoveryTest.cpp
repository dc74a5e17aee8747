// A serial link that meets a flaky or dead line: wakes with nothing to read
// and a failed read leave the link working; a hang-up is reported once and
// the next request opens the port afresh. On pseudo-terminals, against the
// simulated node.
#include "FlakyLine.h"
#include "KynetCorvaneSession.h"
#include "SerialTestRig.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/CommDriverClient.h"
#include "stack/link/SerialDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace ky::test {
namespace {

using simnode::Bytes;
using simnode::PtySerialTransport;
using simnode::SerialTestRig;
using simnode::SimNode;
using namespace std::chrono_literals;

constexpr uint32_t kNode = 0x00000105;

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The driver alone under a client that records what it is told.
class RecordingClient : public CommDriverClient<SerialDriver> {
public:
    explicit RecordingClient(const DriverSettings& settings) : CommDriverClient<SerialDriver>(settings) {
        StartDriver();
    }
    ~RecordingClient() override { StopDriver(); }
    void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind) override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (kind == CommDriver::kReceiveError)
            ++errors_;
        else
            received_.insert(received_.end(), bytes, bytes + length);
    }
    Bytes Received() {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }
    int Errors() {
        std::lock_guard<std::mutex> guard(mutex_);
        return errors_;
    }

private:
    std::mutex mutex_;
    Bytes received_;
    int errors_ = 0;
};

TEST(SerialRecoveryTest, EmptyWakesAreNoFailureAndAFailedReadIsReportedAndReadOn) {
    PtySerialTransport line;  // not started: the test writes its master side
    ::setenv("CORVANE_COM42", line.SlavePath().c_str(), 1);
    FlakyLine flaky(line.SlavePath());
    RecordingClient client{DriverSettings(kDriverSerial, 42)};

    flaky.EmptyReads(3);
    ASSERT_TRUE(line.SendRaw({0x01, 0x02}));
    ASSERT_TRUE(WaitFor([&] { return client.Received().size() == 2; }, 2000ms));
    EXPECT_EQ(flaky.Pending(), 0u) << "the three empty wakes happened";
    EXPECT_EQ(client.Errors(), 0) << "an empty wake is not a failure";

    flaky.FailingReads(1);
    ASSERT_TRUE(line.SendRaw({0x03}));
    ASSERT_TRUE(WaitFor([&] { return client.Received().size() == 3; }, 2000ms));
    EXPECT_EQ(flaky.Pending(), 0u);
    EXPECT_EQ(client.Errors(), 1) << "the failed read is reported once, as kind 4";
    EXPECT_EQ(client.Received(), (Bytes{0x01, 0x02, 0x03}));
    EXPECT_FALSE(client.GetDriver()->IsLinkDown());
    ::unsetenv("CORVANE_COM42");
}

TEST(SerialRecoveryTest, ARequestSucceedsThroughEmptyWakesAndATransientError) {
    SerialTestRig rig{kNode};
    KynetCorvaneSession session(kNode, 0, &rig.manager);
    session.SetReplyTimeout(1000);
    ASSERT_EQ(session.TxPingRequest(), rc::Success);

    FlakyLine flaky(rig.line.SlavePath());
    flaky.EmptyReads(2);
    flaky.FailingReads(1);
    flaky.EmptyReads(2);
    EXPECT_EQ(session.TxPingRequest(), rc::Success);
    EXPECT_EQ(flaky.Pending(), 0u) << "every fault met the link";
    EXPECT_EQ(session.TxPingRequest(), rc::Success);
    EXPECT_EQ(rig.node.Requests().size(), 3u);
}

TEST(SerialRecoveryTest, AfterAHangUpTheNextRequestOpensThePortAfresh) {
    simnode::TestCommMediator mediator;
    KynetSocketManager manager(SerialTestRig::kLibrary, &mediator);
    auto line = std::make_unique<PtySerialTransport>();
    auto node = std::make_unique<SimNode>(*line, kNode);
    ::setenv("CORVANE_COM43", line->SlavePath().c_str(), 1);
    mediator.SetSettings(DriverSettings(kDriverSerial, 43));
    auto first = std::make_unique<KynetCorvaneSession>(kNode, 0, &manager);
    first->SetReplyTimeout(1000);
    ASSERT_EQ(first->TxPingRequest(), rc::Success);
    ASSERT_TRUE(mediator.IsOpen());

    // The far end goes away: the line hangs up under the open link.
    node.reset();
    line.reset();
    EXPECT_TRUE(WaitFor([&] { return !mediator.IsOpen(); }, 2000ms)) << "the mediator notices the dead line";
    first->SetReplyTimeout(200);
    EXPECT_EQ(first->TxPingRequest(), rc::Timeout);

    // The port is back (a new line under the same name); the next request
    // goes out on it.
    line = std::make_unique<PtySerialTransport>();
    node = std::make_unique<SimNode>(*line, kNode);
    ::setenv("CORVANE_COM43", line->SlavePath().c_str(), 1);
    first.reset();
    KynetCorvaneSession session(kNode, 0, &manager);
    session.SetReplyTimeout(1000);
    EXPECT_EQ(session.TxPingRequest(), rc::Success);
    EXPECT_TRUE(mediator.IsOpen());
    EXPECT_EQ(node->Requests().size(), 1u);
    mediator.Close();
    ::unsetenv("CORVANE_COM43");
}

}  // namespace
}  // namespace ky::test
